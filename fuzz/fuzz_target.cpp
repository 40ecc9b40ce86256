// The libFuzzer entry: one call sequence per input, which must leave no host
// object alive and no lifetime problem behind.
#include <cstdio>
#include <cstdlib>

#include "call_sequence.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzzing::Outcome outcome = fuzzing::runCallSequence(data, size);
    if (!outcome.clean) {
        std::fprintf(stderr, "reference balance broken:\n%s\n", outcome.report.c_str());
        std::abort();
    }
    return 0;
}
