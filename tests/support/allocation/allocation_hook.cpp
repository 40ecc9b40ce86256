// The replaced global operator new and delete of the programs that link this.
#include "allocation/allocation_hook.h"

#include <cstdlib>
#include <new>

namespace {

// Null is a constant initialiser, so allocations made while other globals are still being
// constructed already find a valid value here.
AllocationHook gHook = nullptr;

// Kept out of line, so that the compiler pairs no operator new with free().
__attribute__((noinline)) void* allocate(std::size_t size, const void* caller) noexcept {
    // The hook runs inside the allocation: one that itself uses operator new comes back here and
    // must stop its own recursion.
    if (gHook != nullptr && gHook(caller)) return nullptr;
    // malloc(0) may return null, which the callers would take for a failure.
    return std::malloc(size == 0 ? 1 : size);
}
__attribute__((noinline)) void deallocate(void* p) noexcept {
    std::free(p);
}

}  // namespace

// Returning the previous hook lets a caller put it back afterwards.
AllocationHook setAllocationHook(AllocationHook hook) {
    const AllocationHook previous = gHook;
    gHook = hook;
    return previous;
}

void* operator new(std::size_t size) {
    // The address must be taken here, in the operator itself; inside allocate it would name this
    // operator, not the code that asked.
    if (void* p = allocate(size, __builtin_return_address(0))) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size, __builtin_return_address(0))) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, __builtin_return_address(0));
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
    return allocate(size, __builtin_return_address(0));
}
void operator delete(void* p) noexcept {
    deallocate(p);
}
void operator delete[](void* p) noexcept {
    deallocate(p);
}
void operator delete(void* p, std::size_t) noexcept {
    deallocate(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    deallocate(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    deallocate(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    deallocate(p);
}
