// What every benchmark file shares: registration entry points and the switch
// between a full run and a smoke run.
#pragma once

#include <benchmark/benchmark.h>

#include <string>

namespace bench {

// True in a smoke run: scenes and counts stay the same, iterations are few.
bool smokeRun();

void registerMaskedCopyBenchmarks();
void registerCollisionBenchmarks();
void registerCompositionBenchmarks();
void registerScrollingBenchmarks();

// Registers a benchmark under `name` that runs `body` (which loops over the state).
template <typename Body>
void add(const std::string& name, Body body) {
    benchmark::RegisterBenchmark(name.c_str(), body)->Unit(benchmark::kMicrosecond);
}

}  // namespace bench
