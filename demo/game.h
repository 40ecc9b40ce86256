// The demo game, written as a host program uses the library: a SpriteSurface on a
// window, a tiled backdrop with painted terrain, a player steered with KeyTest,
// two teams and a few hazards bouncing about and colliding, the view following the
// player with Scroll, and a score panel redrawn as a sprite. Every rule works on
// whole numbers and a seeded generator, so frame N looks the same on every
// platform and at every speed.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "picture_files.h"
#include "pictures.h"
#include "rng.h"

namespace demo {

struct GameSettings {
    uint32_t seed = 1;
    int32_t depth = 32;
    int32_t frames = 600;       // 0: no limit
    bool scriptedInput = true;  // play the input script
    // Give the script's keys as key messages (which the frame loop dispatches
    // between frames) rather than setting the keyboard state at once.
    bool keysAsMessages = true;
    std::vector<int32_t> shots;               // frames to picture (the last one always)
    const PictureFolder* pictures = nullptr;  // where they go; none: no pictures
    bool grid = false;                        // tile borders and "column,row" labels
};

class Game {
public:
    static constexpr int32_t kScreenWidth = 640;
    static constexpr int32_t kScreenHeight = 480;
    static constexpr int32_t kTileColumns = 30;
    static constexpr int32_t kTileRows = 22;
    static constexpr int32_t kWorldWidth = kTileColumns * 64;
    static constexpr int32_t kWorldHeight = kTileRows * 64;

    Game(Host& host, GameSettings settings);
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // Makes the window, the surface and every sprite. False when the plug-in has
    // not registered the SpriteSurface control.
    bool start();
    // Plays until the frame limit, Esc, a click or stop().
    void run();
    // After run(): runs the calls still queued (the last frame's bookkeeping) and
    // prints the statistics of the last frames.
    void settle();
    // Pictures the last frame, closes the surface and drops every reference the
    // game holds. Returns the number of lifetime problems and of objects left
    // alive that the host found, plus the number of pictures not written.
    int finish();

    // Ends the frame loop after the current pass.
    void stop();

    standin::Window* window() const { return window_; }
    int32_t framesMade() const { return frame_; }
    const std::vector<std::string>& pictures() const { return pictures_; }

    // Called after each frame has reached the window (a live view shows it here
    // and feeds its input in).
    std::function<void()> afterFrame;

private:
    enum class Kind : uint8_t { Blue, Red, Hazard, Player, Burst };
    struct Actor {
        HostObject sprite = nullptr;
        Kind kind = Kind::Blue;
        int32_t x = 0, y = 0;    // position in sixteenths of a pixel
        int32_t vx = 0, vy = 0;  // sixteenths of a pixel per frame
        int32_t size = 0;
        int32_t timer = 0;  // frames left of a burst or of the player's recovery
        bool alive = false;
    };
    struct Respawn {
        int32_t frame;
        Kind kind;
    };

    // Event handlers.
    void onNextFrame();
    void onCollision(HostObject s1, HostObject s2);
    void onPaintTile(HostObject graphics, int32_t column, int32_t row);
    // Bookkeeping after a frame has been composed (a call posted by onNextFrame).
    void onFrameShown(std::chrono::steady_clock::time_point started);
    // Prints the line of the frames since the last one.
    void printStatistics();

    // A new sprite of a kind at a pixel position with a velocity; its actor's index, or -1.
    int32_t spawn(Kind kind, int32_t px, int32_t py, int32_t vx, int32_t vy);
    // Closes an actor's sprite and drops the game's reference on it.
    void kill(int32_t index);
    // A hazard's victim: closed, a burst in its place, a replacement due later.
    void pop(int32_t index);
    // Moves a team sprite to the other team: new Group, new Image.
    void convert(int32_t index, Kind kind);
    // Sends two actors away from each other.
    void repel(int32_t a, int32_t b);
    // A hazard stuns the player: out of the collision tests for a while.
    void hitPlayer();
    // The actor showing a sprite, or -1.
    int32_t actorOf(HostObject sprite) const;

    // This frame's keys of the input script.
    void giveScriptedInput();
    // Moves the player by the arrow keys KeyTest reports.
    void steerPlayer();
    // Moves the teams and hazards, bouncing at the world's edges.
    void moveActors();
    // Counts down bursts and the player's recovery.
    void ageEffects();
    // Brings back the replacements that are due.
    void respawn();
    // Scrolls the view when the player leaves the screen's middle.
    void followPlayer();
    // Marks the player's tile as visited and has it repainted.
    void visitTile();
    // A new score panel picture when its text changed.
    void drawScore();
    // Keeps the score panel at the screen's top-left corner.
    void placeScore();
    // Writes an actor's position into its sprite's X and Y.
    void place(const Actor& actor);
    // Writes the window's pixels as the picture of a frame.
    void savePicture(int32_t frame);

    // What each kind looks like, where it collides, how it stacks, how big it is.
    HostObject pictureOf(Kind kind) const;
    static int32_t groupOf(Kind kind);
    static int32_t priorityOf(Kind kind);
    static int32_t sizeOf(Kind kind);

    Host& host_;
    GameSettings settings_;
    Rng rng_;
    standin::Window* window_ = nullptr;
    HostObject control_ = nullptr;
    SpritePictures pics_;
    HostObject backdrop_ = nullptr;
    HostObject score_ = nullptr;
    std::string scoreText_;

    std::vector<Actor> actors_;
    std::vector<int32_t> freeSlots_;
    std::unordered_map<HostObject, int32_t> byObject_;
    int32_t player_ = -1;
    std::vector<Respawn> respawns_;
    std::vector<uint8_t> visited_;
    int32_t visitedColumn_ = INT32_MIN, visitedRow_ = INT32_MIN;

    int32_t frame_ = 0;
    size_t scriptNext_ = 0;
    size_t shotNext_ = 0;
    int32_t blue_ = 0, red_ = 0, pops_ = 0, scorePoints_ = 0, hits_ = 0;
    std::vector<std::string> pictures_;
    int32_t lastSaved_ = 0;
    int failedPictures_ = 0;

    // Statistics of the current second of play.
    double workMs_ = 0;
    uint64_t copiesAtStart_ = 0;
    int32_t blockStart_ = 1;
};

}  // namespace demo
