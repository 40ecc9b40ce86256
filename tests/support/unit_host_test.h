// Fixture of unit tests that run the library's code, linked into the test
// program, in the stand-in host: its entry point registers with a fresh host, and
// the reference balance is checked after every test.
#pragma once

#include "host_fixture.h"

extern "C" void TARNPluginMain(void* (*resolver)(const char* name)) noexcept;

class UnitHostTest : public HostFixture {
protected:
    void SetUp() override {
        host.reset();
        host.useEntryPoint(&TARNPluginMain);
    }
};
