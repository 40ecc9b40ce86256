// Fixture of the integration tests: a fresh host with the plug-in loaded from
// beside the test program, and the reference balance checked after every test.
#pragma once

#include "host_fixture.h"

class PluginTest : public HostFixture {
protected:
    void SetUp() override {
        host.reset();
        ASSERT_TRUE(host.loadPlugin()) << host.lifetimeReport().text();
    }
};
