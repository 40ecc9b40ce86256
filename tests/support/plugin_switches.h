// Integration tests of the plug-in's environment switches: variables of this
// process set before the plug-in is started afresh (which reads them), and
// removed again after the test.
#pragma once

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "plugin_test.h"

// Sets (or, with null, removes) a variable of this process's environment.
void setEnvironmentVariable(const char* name, const char* value);

class SwitchedPluginTest : public PluginTest {
protected:
    // Sets the variables and starts the plug-in afresh, which reads them. Call it
    // while the test holds no surface, sprite or picture.
    void startWith(std::initializer_list<std::pair<const char*, const char*>> variables);
    void TearDown() override;

private:
    std::vector<std::string> set_;  // every variable set, removed at the end
};
