// The environment switches' fixture: variables set, the plug-in restarted.
#include "plugin_switches.h"

#include <cstdlib>

#ifdef _WIN32
#include <windows.h>
#endif

// Changes variables of this process and restarts the plug-in under them: startWith sets and
// records each name before it resets the host and loads the plug-in, and TearDown walks the
// recorded names.
void setEnvironmentVariable(const char* name, const char* value) {
#ifdef _WIN32
    SetEnvironmentVariableA(name, value);
#else
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}

void SwitchedPluginTest::startWith(std::initializer_list<std::pair<const char*, const char*>> variables) {
    for (const auto& [name, value] : variables) {
        setEnvironmentVariable(name, value);
        set_.emplace_back(name);
    }
    host.reset();
    ASSERT_TRUE(host.loadPlugin()) << host.lifetimeReport().text();
}

void SwitchedPluginTest::TearDown() {
    // Variables are removed, not put back to a value they had before the test.
    for (const std::string& name : set_) setEnvironmentVariable(name.c_str(), nullptr);
    PluginTest::TearDown();
}
