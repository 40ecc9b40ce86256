// GetEnvironmentVariableA and the environment block, served from the C library's
// environment of the process.
#include <cstdlib>
#include <cstring>
#include <string>

#include "win32_subset.h"

extern char** environ;

extern "C" {

// Copies the value with its NUL when it fits; otherwise answers the size needed.
DWORD GetEnvironmentVariableA(const char* name, char* buffer, DWORD size) {
    if (name == nullptr) return 0;
    const char* value = std::getenv(name);
    if (value == nullptr) return 0;
    const size_t length = std::strlen(value);
    if (buffer == nullptr || length >= size) return static_cast<DWORD>(length + 1);
    std::memcpy(buffer, value, length + 1);
    return static_cast<DWORD>(length);
}

// A copy of every NAME=value string, freed with FreeEnvironmentStringsA.
char* GetEnvironmentStringsA(void) {
    size_t total = 1;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) total += std::strlen(*e) + 1;
    auto* block = static_cast<char*>(std::malloc(total));
    if (block == nullptr) return nullptr;
    char* at = block;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const size_t length = std::strlen(*e) + 1;
        std::memcpy(at, *e, length);
        at += length;
    }
    *at = '\0';
    return block;
}

BOOL FreeEnvironmentStringsA(char* block) {
    std::free(block);
    return TRUE;
}

}  // extern "C"
