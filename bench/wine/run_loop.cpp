// Runs of the frame loop in child processes: the scene, the child's measurement
// and the parent's rounds.
#include "run_loop.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "ratio_table.h"
#include "scene_model.h"
#include "standin_host.h"

namespace bench {
namespace {

using standin::HostObject;

constexpr char kChildOption[] = "--run-loop-child";
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kSize = 32;
constexpr int kMaxRounds = 3;  // each round is two child processes of a second's Run

// One scene of Run: its cases are the name with "/idle" and "/spinning".
struct LoopCase {
    const char* name;
    int32_t frameSpeed;
    uint32_t sprites;  // all moving
    const char* label;
    std::optional<double> limit;
};

// The target: the loop's own cost, frames light enough that the wait is what the
// switch changes. Beside it, frames heavier by 20 sprites, whose work is the same
// either way, at 16 ms and at 266 ms a frame.
const LoopCase kLoopCases[] = {
    {"run_16ms", 1, 1, "Run at 16 ms a frame: CPU time idle / spinning", 0.1},
    {"run_16ms_20_sprites", 1, 20, "Run at 16 ms a frame, 20 sprites: CPU time idle / spinning", std::nullopt},
    {"run_266ms_20_sprites", 16, 20, "Run at FrameSpeed 16 (266 ms), 20 sprites: CPU time idle / spinning",
     std::nullopt},
};

std::string caseName(const LoopCase& c, bool idle) {
    return std::string(c.name) + (idle ? "/idle" : "/spinning");
}

// Frames a second that the runs achieved, per case name, for the notes.
std::map<std::string, std::vector<double>> gRates;

// User and kernel time of this process, in seconds.
double processCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user)) return 0;
    const auto seconds = [](const FILETIME& t) {
        return static_cast<double>((static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime) * 1e-7;
    };
    return seconds(kernel) + seconds(user);
}

// The child's run: a 640 x 480 surface over a tiled backdrop with moving
// sprites, moved in NextFrame, ClickToStop left on as a program leaves it; Run
// until `seconds` have passed. Prints CPU seconds per second of Run and frames
// per second.
int childRun(int32_t frameSpeed, uint32_t spriteCount, double seconds) {
    standin::Host& host = standin::Host::instance();
    if (!host.loadPlugin()) {
        std::fprintf(stderr, "cannot load %s\n", standin::Host::defaultPluginPath().c_str());
        return 1;
    }
    std::vector<HostObject> pictures;
    for (int32_t k = 0; k < 4; ++k) pictures.push_back(makeSpritePicture(host, kSize, 100 + k));
    const HostObject backdrop = makeBackdropPicture(host, 64, 64);
    const HostObject control = host.newControl(host.newWindow(kWidth, kHeight), "SpriteSurface", 0, 0, kWidth, kHeight);
    host.openControl(control);
    host.setInteger(control, "Depth", 32);
    host.setPicture(control, "Backdrop", backdrop);
    host.setInteger(control, "FrameSpeed", frameSpeed);
    std::vector<SceneSprite> model = sceneSprites(spriteCount, spriteCount, kWidth, kHeight, kSize, 4, 21);
    std::vector<HostObject> sprites;
    for (const SceneSprite& m : model)
        sprites.push_back(host.call<HostObject>(control, "NewSprite", pictures[m.picture], m.x, m.y));
    long frames = 0;
    const double start = now();
    host.onNextFrame(control, [&](HostObject) {
        ++frames;
        stepSprites(model, kWidth, kHeight, kSize);
        for (size_t k = 0; k < model.size(); ++k) {
            host.setInteger(sprites[k], "X", model[k].x);
            host.setInteger(sprites[k], "Y", model[k].y);
        }
        if (now() - start >= seconds) host.call(control, "Stop");
    });
    const double cpuBefore = processCpuSeconds();
    host.call(control, "Run");
    const double wall = now() - start;
    const double cpu = processCpuSeconds() - cpuBefore;
    host.closeControl(control);
    for (HostObject s : sprites) host.unlock(s);
    for (HostObject p : pictures) host.unlock(p);
    host.unlock(backdrop);
    std::printf("%.6f %.3f\n", cpu / wall, frames / wall);
    return 0;
}

// Starts this program as a child for one run of the case with the idle switch
// on or off and reads its two figures; false when it failed.
bool runChild(const LoopCase& c, bool idle, double seconds, double* cpuPerSecond, double* framesPerSecond) {
    char exe[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, exe, sizeof exe);
    if (length == 0 || length >= sizeof exe) return false;
    const std::string command = std::string("\"") + exe + "\" " + kChildOption + " " + std::to_string(c.frameSpeed) +
                                " " + std::to_string(c.sprites) + " " + std::to_string(seconds);
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE readEnd = nullptr, writeEnd = nullptr;
    if (!CreatePipe(&readEnd, &writeEnd, &inherit, 0)) return false;
    SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION child{};
    SetEnvironmentVariableA("SPRITESURFACE_IDLE", idle ? "1" : "0");
    const BOOL started = CreateProcessA(nullptr, const_cast<char*>(command.c_str()), nullptr, nullptr, TRUE, 0, nullptr,
                                        nullptr, &startup, &child);
    SetEnvironmentVariableA("SPRITESURFACE_IDLE", nullptr);
    CloseHandle(writeEnd);
    std::string output;
    if (started) {
        char buffer[256];
        DWORD got = 0;
        while (ReadFile(readEnd, buffer, sizeof buffer, &got, nullptr) && got > 0) output.append(buffer, got);
        WaitForSingleObject(child.hProcess, INFINITE);
        CloseHandle(child.hProcess);
        CloseHandle(child.hThread);
    }
    CloseHandle(readEnd);
    return started && std::sscanf(output.c_str(), "%lf %lf", cpuPerSecond, framesPerSecond) == 2;
}

}  // namespace

bool runLoopChild(int argc, char** argv, int* exitCode) {
    if (argc != 5 || std::strcmp(argv[1], kChildOption) != 0) return false;
    *exitCode = childRun(std::atoi(argv[2]), static_cast<uint32_t>(std::atoi(argv[3])), std::atof(argv[4]));
    return true;
}

void addRunLoopRows() {
    addSection("targets: the frame loop, under Wine (process CPU time per second of Run)");
    for (const LoopCase& c : kLoopCases) addRatio(c.label, caseName(c, true), caseName(c, false), c.limit);
}

bool measureRunLoop(const RunSettings& settings) {
    std::vector<const LoopCase*> run;
    for (const LoopCase& c : kLoopCases)
        if (matches(caseName(c, true), settings.filter) || matches(caseName(c, false), settings.filter))
            run.push_back(&c);
    if (run.empty()) return false;
    const int rounds = std::min(settings.repetitions, kMaxRounds);
    std::mt19937 random(20261224);
    std::vector<std::pair<const LoopCase*, bool>> order;
    for (const LoopCase* c : run)
        for (const bool idle : {true, false}) order.emplace_back(c, idle);
    for (int r = 0; r < rounds; ++r) {
        std::shuffle(order.begin(), order.end(), random);
        for (const auto& [c, idle] : order) {
            const std::string name = caseName(*c, idle);
            double cpu = 0, rate = 0;
            if (!runChild(*c, idle, settings.runSeconds, &cpu, &rate)) {
                addError("a child run of " + name + " failed");
                return true;
            }
            addTime(name, cpu);
            gRates[name].push_back(rate);
            if (settings.verbose)
                std::printf("%-32s %.4f CPU seconds a second, %.1f frames a second\n", name.c_str(), cpu, rate);
        }
    }
    for (const LoopCase* c : run) {
        char note[240];
        std::snprintf(note, sizeof note,
                      "%s: Run at FrameSpeed %d, 640 x 480 surface, %u moving sprite%s, ClickToStop on, one child"
                      " process a run; %.1f frames a second idle, %.1f spinning",
                      c->name, c->frameSpeed, c->sprites, c->sprites == 1 ? "" : "s",
                      median(gRates[caseName(*c, true)]), median(gRates[caseName(*c, false)]));
        addNote(note);
    }
    return true;
}

}  // namespace bench
