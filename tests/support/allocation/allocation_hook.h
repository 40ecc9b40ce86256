// The test programs' global operator new and delete, replaced once for the
// programs that link this: every allocation through operator new asks the hook
// that a test sets, which may count it or make it fail. No hook: plain malloc.
#pragma once

// Called with the address of the code that asked for the memory; true makes
// the allocation fail (std::bad_alloc, or null for the nothrow forms).
using AllocationHook = bool (*)(const void* caller);
// Sets the hook; null for none. Returns the one it replaces.
AllocationHook setAllocationHook(AllocationHook hook);
