// Replays the fuzzer's seed corpus and every input it once crashed on through
// the same call-sequence driver, without the fuzzer: each must run to its end,
// leave the reference balance clean and match its literal twins, and the full
// renders where those are made, at every comparison (a mismatch ends the
// program).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "call_sequence.h"

namespace {

namespace fs = std::filesystem;

// The files of one input folder beside this test's sources, in name order.
std::vector<fs::path> inputsIn(const char* folder) {
    std::vector<fs::path> files;
    fs::path dir = fs::path(FUZZ_INPUT_ROOT) / folder;
    if (fs::is_directory(dir))
        for (const fs::directory_entry& entry : fs::directory_iterator(dir))
            if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replays every input of the folder; the comparisons made, with twins and full renders.
fuzzing::Outcome replayFolder(const char* folder, size_t atLeast) {
    std::vector<fs::path> files = inputsIn(folder);
    EXPECT_GE(files.size(), atLeast) << "inputs in " << folder;
    fuzzing::Outcome total;
    for (const fs::path& file : files) {
        std::vector<uint8_t> bytes = bytesOf(file);
        fuzzing::Outcome outcome = fuzzing::runCallSequence(bytes.data(), bytes.size());
        EXPECT_TRUE(outcome.clean) << folder << "/" << file.filename().string() << ":\n" << outcome.report;
        total.comparisons += outcome.comparisons;
        total.fullRenders += outcome.fullRenders;
    }
    return total;
}

// The seeds also keep the oracle busy: frames of many sprites compared with
// their twins after each action, and with full renders where the rules promise them.
TEST(FuzzReplay, SeedCorpusRunsCleanAndMatchesItsTwins) {
    const fuzzing::Outcome total = replayFolder("corpus", 1);
    EXPECT_GE(total.comparisons, 100);
    EXPECT_GE(total.fullRenders, 10);
}

TEST(FuzzReplay, FormerCrashesRunClean) {
    replayFolder("regressions", 0);
}

TEST(FuzzReplay, EmptyAndTruncatedInputsEnd) {
    const uint8_t none[1] = {};
    EXPECT_TRUE(fuzzing::runCallSequence(none, 0).clean);
    for (const fs::path& file : inputsIn("corpus")) {
        std::vector<uint8_t> bytes = bytesOf(file);
        for (size_t cut = 1; cut < bytes.size(); cut += 1 + bytes.size() / 8)
            EXPECT_TRUE(fuzzing::runCallSequence(bytes.data(), cut).clean)
                << file.filename().string() << " cut at " << cut;
    }
}

}  // namespace
