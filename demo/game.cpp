// The game's rules and its use of the surface's members.
#include "game.h"

#include <algorithm>
#include <cstdio>

#include "block_font.h"
#include "input_script.h"
#include "present_counter.h"

namespace demo {
namespace {

// Host key codes KeyTest understands.
constexpr int32_t kKeyUp = 126, kKeyDown = 125, kKeyLeft = 123, kKeyRight = 124, kKeyEsc = 53;

// Actor positions and velocities are kept in this unit, while the control's properties take whole
// pixels; spawn() multiplies by it and place() divides.
constexpr int32_t kFix = 16;         // sixteenths of a pixel
constexpr int32_t kPlayerSpeed = 4;  // pixels per frame
constexpr int32_t kBurstFrames = 24;
constexpr int32_t kRecoveryFrames = 90;
constexpr int32_t kRespawnDelay = 60;
// Members of each team, so start() makes twice as many team sprites.
constexpr int32_t kTeamCount = 150;
constexpr int32_t kHazardCount = 14;
// The player stays inside this margin of the screen; beyond it the view scrolls.
constexpr int32_t kMarginX = 200, kMarginY = 160;

// -1 for a negative value, else 1.
int32_t sign(int32_t v) {
    // Zero counts as positive, so repel() still gets a direction when two actors share a
    // coordinate.
    return v < 0 ? -1 : 1;
}

}  // namespace

// The seed is read from settings_ because the parameter has been moved from by then; settings_
// must therefore be declared before rng_ in the class.
Game::Game(Host& host, GameSettings settings)
    : host_(host),
      settings_(std::move(settings)),
      rng_(settings_.seed),
      visited_(static_cast<size_t>(kTileColumns * kTileRows), 0) {}

HostObject Game::pictureOf(Kind kind) const {
    switch (kind) {
        case Kind::Blue: return pics_.blue;
        case Kind::Red: return pics_.red;
        case Kind::Hazard: return pics_.hazard;
        case Kind::Player: return pics_.player;
        case Kind::Burst: return pics_.burst;
    }
    return nullptr;
}

// Blue members and the player share a group, and onCollision has no outcome for that pair. Hazards
// are handled there against teams, the player and each other. A burst gets 0, the value
// hitPlayer() also uses to take the player out of collisions.
int32_t Game::groupOf(Kind kind) {
    switch (kind) {
        case Kind::Blue:
        case Kind::Player: return 1;
        case Kind::Red: return 2;
        case Kind::Hazard: return -1;
        case Kind::Burst: return 0;
    }
    return 0;
}

// The score panel is given 50 in start(), above each value here.
int32_t Game::priorityOf(Kind kind) {
    switch (kind) {
        case Kind::Blue:
        case Kind::Red: return 10;
        case Kind::Hazard: return 20;
        case Kind::Burst: return 30;
        case Kind::Player: return 40;
    }
    return 0;
}

// Side length in pixels, used for the world's bounds, the scroll margins and the centres of
// actors. It is copied into Actor::size at spawn, so a later change of picture does not alter it.
int32_t Game::sizeOf(Kind kind) {
    switch (kind) {
        case Kind::Blue:
        case Kind::Red: return kTeamSize;
        case Kind::Hazard: return kHazardSize;
        case Kind::Player: return kPlayerSize;
        case Kind::Burst: return kBurstSize;
    }
    return 0;
}

// Returns false when the control class is not registered or the control cannot be made. The
// pictures must exist before the first spawn(), which looks them up through pictureOf().
bool Game::start() {
    if (host_.registeredControl("SpriteSurface") == nullptr) return false;
    window_ = host_.newWindow(kScreenWidth, kScreenHeight);
    control_ = host_.newControl(window_, "SpriteSurface", 0, 0, kScreenWidth, kScreenHeight);
    if (control_ == nullptr) return false;

    // The handlers are in place before the surface opens: it keeps a collision
    // tracker only when the program handles Collision at that moment.
    host_.onNextFrame(control_, [this](HostObject) { onNextFrame(); });
    host_.onCollision(control_, [this](HostObject, HostObject s1, HostObject s2) { onCollision(s1, s2); });
    host_.onPaintTile(control_,
                      [this](HostObject, HostObject g, int32_t column, int32_t row) { onPaintTile(g, column, row); });
    host_.openControl(control_);

    host_.setInteger(control_, "Depth", settings_.depth);
    host_.setInteger(control_, "FrameSpeed", 1);
    host_.setBoolean(control_, "ClickToStop", true);
    backdrop_ = makeBackdrop(host_, 32);
    host_.setPicture(control_, "Backdrop", backdrop_);
    pics_ = makeSpritePictures(host_, 32);

    // The player starts in the middle of the world with the view centred on it.
    int32_t px = kWorldWidth / 2 - kPlayerSize / 2, py = kWorldHeight / 2 - kPlayerSize / 2;
    // The halves of the player's size cancel, leaving half the world less half the screen as the
    // scroll position.
    host_.setInteger(control_, "ScrollX", px + kPlayerSize / 2 - kScreenWidth / 2);
    host_.setInteger(control_, "ScrollY", py + kPlayerSize / 2 - kScreenHeight / 2);

    // Alternating kinds gives both teams 150 members. The | 1 makes each velocity odd and so never
    // zero: 0 becomes 1 and -40 becomes -39, in sixteenths of a pixel a frame, so no member stands
    // still on either axis.
    for (int32_t i = 0; i < 2 * kTeamCount; ++i) {
        Kind kind = i % 2 == 0 ? Kind::Blue : Kind::Red;
        spawn(kind, rng_.range(0, kWorldWidth - kTeamSize), rng_.range(0, kWorldHeight - kTeamSize),
              rng_.range(-40, 40) | 1, rng_.range(-40, 40) | 1);
    }
    for (int32_t i = 0; i < kHazardCount; ++i)
        spawn(Kind::Hazard, rng_.range(0, kWorldWidth - kHazardSize), rng_.range(0, kWorldHeight - kHazardSize),
              rng_.range(-20, 20) | 1, rng_.range(-20, 20) | 1);
    // Stays -1 if the sprite could not be made, which the per-frame player methods check. The
    // player is never passed to kill(), so this index holds for the whole game.
    player_ = spawn(Kind::Player, px, py, 0, 0);

    // The score panel is made as a plain Sprite object and attached.
    score_ = host_.newInstance("Sprite");
    host_.setInteger(score_, "Priority", 50);
    // Gives the panel its picture before it is attached to the surface.
    drawScore();
    host_.call(control_, "Attach", score_);
    placeScore();
    return true;
}

// Takes the position in pixels but the velocity in sixteenths. Returns the actor's index, or -1
// with nothing recorded or counted when the control makes no sprite. actors_ may grow here, so a
// reference to an Actor must not be used after a call.
int32_t Game::spawn(Kind kind, int32_t px, int32_t py, int32_t vx, int32_t vy) {
    HostObject sprite = host_.call<HostObject>(control_, "NewSprite", pictureOf(kind), px, py);
    if (sprite == nullptr) return -1;
    host_.setInteger(sprite, "Group", groupOf(kind));
    host_.setInteger(sprite, "Priority", priorityOf(kind));
    Actor actor;
    actor.sprite = sprite;
    actor.kind = kind;
    actor.x = px * kFix;
    actor.y = py * kFix;
    actor.vx = vx;
    actor.vy = vy;
    actor.size = sizeOf(kind);
    actor.timer = kind == Kind::Burst ? kBurstFrames : 0;
    actor.alive = true;
    int32_t index;
    // Slots are reused, not erased, because player_, byObject_ and freeSlots_ refer to actors by
    // index. The whole Actor is overwritten, so nothing of the former occupant, such as its timer,
    // remains.
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
        actors_[static_cast<size_t>(index)] = actor;
    } else {
        index = static_cast<int32_t>(actors_.size());
        actors_.push_back(actor);
    }
    byObject_[sprite] = index;
    if (kind == Kind::Blue) ++blue_;
    if (kind == Kind::Red) ++red_;
    return index;
}

// Frees the slot without shrinking actors_, so loops over it may call this. A second call for a
// dead actor does nothing, which keeps the team counts right and stops a slot from being listed as
// free twice.
void Game::kill(int32_t index) {
    Actor& a = actors_[static_cast<size_t>(index)];
    if (!a.alive) return;
    if (a.kind == Kind::Blue) --blue_;
    if (a.kind == Kind::Red) --red_;
    a.alive = false;
    // Once the entry is gone, a collision still reported for this sprite gets -1 from actorOf()
    // and is ignored. Close needs the object, so it comes before the reference is given up.
    byObject_.erase(a.sprite);
    host_.call(a.sprite, "Close");
    host_.unlock(a.sprite);
    a.sprite = nullptr;
    freeSlots_.push_back(index);
}

// Gives -1 for a sprite that has been killed and for the score panel, which is never entered in
// the map.
int32_t Game::actorOf(HostObject sprite) const {
    auto it = byObject_.find(sprite);
    return it == byObject_.end() ? -1 : it->second;
}

void Game::run() {
    host_.call(control_, "Run");
}

void Game::stop() {
    if (control_ != nullptr) host_.call(control_, "Stop");
}

// Advances the game by one frame. Keys are set before the player is steered, and the view follows
// only after the player has moved. The panel is placed last because its screen position depends on
// the scroll position.
void Game::onNextFrame() {
    auto started = std::chrono::steady_clock::now();
    ++frame_;
    // The window still shows the previous frame: picture it if it is one asked for.
    while (shotNext_ < settings_.shots.size() && settings_.shots[shotNext_] < frame_) {
        // With a shot asked for at frame 10, this saves it at the start of frame 11. The list must
        // be in ascending order, since only its next entry is examined; entries for frames already
        // past are skipped.
        if (settings_.shots[shotNext_] == frame_ - 1) savePicture(frame_ - 1);
        ++shotNext_;
    }
    // Window copies made before the first frame, such as those from opening, stay out of the
    // statistics.
    if (frame_ == 1) copiesAtStart_ = standin::presentCount();

    if (settings_.scriptedInput) giveScriptedInput();
    steerPlayer();
    moveActors();
    ageEffects();
    respawn();
    followPlayer();
    visitTile();
    drawScore();
    placeScore();

    // A frame limit of 0 never matches, as frame_ is already at least 1 here. The call below is
    // posted on the stopping frame too, so that frame can still be timed when settle() pumps the
    // messages.
    if (frame_ == settings_.frames || host_.call<int32_t>(control_, "KeyTest", kKeyEsc) != 0) stop();
    // Dispatched by the frame loop once this frame has been checked and composed.
    host_.postCall([this, started] { onFrameShown(started); });
}

// The time runs from the start of onNextFrame to the dispatch of this call, so it covers the
// surface's work on the frame as well as the game's rules.
void Game::onFrameShown(std::chrono::steady_clock::time_point started) {
    workMs_ += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    if (frame_ % 60 == 0) printStatistics();
    if (afterFrame) afterFrame();
}

// Prints the averages since the last report and starts a new block. The sprite count adds one for
// the score panel, which is not in byObject_.
void Game::printStatistics() {
    // Both ends count: frames 1 to 60 make 60. When settle() follows a report at frame 120, the
    // block starts at 121 and the result is 0, so the return below avoids a division by zero.
    int32_t frames = frame_ - blockStart_ + 1;
    if (frames <= 0) return;
    uint64_t copies = standin::presentCount() - copiesAtStart_;
    // The panel as the last frame shows it.
    std::printf("frames %4d-%4d: %6.2f ms/frame, %5.1f window copies/frame, %3zu sprites, popped %3d, panel %s\n",
                blockStart_, frame_, workMs_ / frames, static_cast<double>(copies) / frames, byObject_.size() + 1,
                pops_, scoreText_.c_str());
    std::fflush(stdout);
    workMs_ = 0;
    copiesAtStart_ = standin::presentCount();
    blockStart_ = frame_ + 1;
}

void Game::giveScriptedInput() {
    auto script = inputScript();
    // Relies on the script being ordered by frame. Events for the current frame are all delivered;
    // those for an earlier frame are consumed without effect.
    while (scriptNext_ < script.size() && script[scriptNext_].frame <= frame_) {
        const KeyEvent& e = script[scriptNext_++];
        if (e.frame != frame_) continue;
        if (settings_.keysAsMessages)
            host_.postKey(e.virtualKey, e.down);
        else
            host_.setKeyState(e.virtualKey, e.down);
    }
}

// Opposite keys cancel out, and a diagonal moves the full speed on both axes. The player can still
// be steered while it recovers from a hit.
void Game::steerPlayer() {
    if (player_ < 0) return;
    auto down = [this](int32_t key) { return host_.call<int32_t>(control_, "KeyTest", key) != 0; };
    int32_t dx = (down(kKeyRight) ? 1 : 0) - (down(kKeyLeft) ? 1 : 0);
    int32_t dy = (down(kKeyDown) ? 1 : 0) - (down(kKeyUp) ? 1 : 0);
    Actor& p = actors_[static_cast<size_t>(player_)];
    // The step is 4 * 16 = 64 units. The upper limit leaves room for the player's size, so the
    // whole sprite stays inside the world.
    p.x = std::clamp(p.x + dx * kPlayerSpeed * kFix, 0, (kWorldWidth - p.size) * kFix);
    p.y = std::clamp(p.y + dy * kPlayerSpeed * kFix, 0, (kWorldHeight - p.size) * kFix);
    place(p);
}

void Game::moveActors() {
    for (Actor& a : actors_) {
        if (!a.alive || a.kind == Kind::Player || a.kind == Kind::Burst) continue;
        const int32_t maxX = (kWorldWidth - a.size) * kFix, maxY = (kWorldHeight - a.size) * kFix;
        a.x += a.vx;
        a.y += a.vy;
        // Clamping as well as reversing keeps an actor from staying outside and turning round
        // again on the next frame. At x = 10 with vx = -25 the sum is -15, so x becomes 0 and vx
        // 25.
        if (a.x < 0 || a.x > maxX) {
            a.vx = -a.vx;
            a.x = std::clamp(a.x, 0, maxX);
        }
        if (a.y < 0 || a.y > maxY) {
            a.vy = -a.vy;
            a.y = std::clamp(a.y, 0, maxY);
        }
        place(a);
    }
}

// Only the sprite gets the rounded position; the fraction stays in the actor. At 25 sixteenths a
// frame from 0, the sprite shows at 1, 3 and 4 while x holds 25, 50 and 75.
void Game::place(const Actor& a) {
    host_.setInteger(a.sprite, "X", a.x / kFix);
    host_.setInteger(a.sprite, "Y", a.y / kFix);
}

// A timer of 0 means nothing is pending. Bursts count down to their removal, the player to the end
// of its recovery.
void Game::ageEffects() {
    for (size_t i = 0; i < actors_.size(); ++i) {
        Actor& a = actors_[i];
        if (!a.alive || a.timer == 0) continue;
        --a.timer;
        if (a.kind == Kind::Burst) {
            // Reached once, when the timer has gone from 24 to 12. Moving by a quarter of the full
            // size keeps the centre in place for a picture half as large.
            if (a.timer == kBurstFrames / 2) {
                // The burst shrinks about its centre.
                host_.setPicture(a.sprite, "Image", pics_.burstSmall);
                a.x += kBurstSize / 4 * kFix;
                a.y += kBurstSize / 4 * kFix;
                place(a);
            } else if (a.timer == 0) {
                kill(static_cast<int32_t>(i));
            }
        } else if (a.kind == Kind::Player && a.timer == 0) {
            // Undoes both changes made by hitPlayer(), the picture and the group, so the player
            // collides again.
            host_.setPicture(a.sprite, "Image", pics_.player);
            host_.setInteger(a.sprite, "Group", groupOf(Kind::Player));
        }
    }
}

// Looking at the front is enough: pop() appends entries with a constant delay, so they are already
// in order of frame. The kind is copied out before the entry is erased.
void Game::respawn() {
    while (!respawns_.empty() && respawns_.front().frame <= frame_) {
        Kind kind = respawns_.front().kind;
        respawns_.erase(respawns_.begin());
        spawn(kind, rng_.range(0, kWorldWidth - kTeamSize), rng_.range(0, kWorldHeight - kTeamSize),
              rng_.range(-40, 40) | 1, rng_.range(-40, 40) | 1);
    }
}

void Game::followPlayer() {
    if (player_ < 0) return;
    const Actor& p = actors_[static_cast<size_t>(player_)];
    // The view's size as the program sees it: the control's bounds.
    const int32_t viewWidth = host_.getInteger(control_, "SurfaceWidth");
    const int32_t viewHeight = host_.getInteger(control_, "SurfaceHeight");
    int32_t scrollX = host_.getInteger(control_, "ScrollX"), scrollY = host_.getInteger(control_, "ScrollY");
    int32_t sx = p.x / kFix - scrollX, sy = p.y / kFix - scrollY;
    int32_t dx = 0, dy = 0;
    // The view moves only by the amount the player is past the margin. In a view 640 wide, a left
    // edge at 190 gives dx = -10, and a right edge at 450 gives dx = 10, as the far margin begins
    // at 440.
    if (sx < kMarginX) dx = sx - kMarginX;
    if (sx + p.size > viewWidth - kMarginX) dx = sx + p.size - (viewWidth - kMarginX);
    if (sy < kMarginY) dy = sy - kMarginY;
    if (sy + p.size > viewHeight - kMarginY) dy = sy + p.size - (viewHeight - kMarginY);
    // Limits the new scroll position to the world, then turns it back into a step: from 5 with dx
    // = -10 the target becomes 0 and the step -5. The inner max keeps the clamp's limits in order
    // when the view is larger than the world.
    dx = std::clamp(scrollX + dx, 0, std::max(0, kWorldWidth - viewWidth)) - scrollX;
    dy = std::clamp(scrollY + dy, 0, std::max(0, kWorldHeight - viewHeight)) - scrollY;
    if (dx != 0 || dy != 0) host_.call(control_, "Scroll", dx, dy);
}

// Marks the 64-pixel tile under the player's centre and has it repainted on the first visit only.
// A player 32 wide at x = 100 has its centre at 116, which is column 1.
void Game::visitTile() {
    if (player_ < 0) return;
    const Actor& p = actors_[static_cast<size_t>(player_)];
    int32_t column = (p.x / kFix + p.size / 2) / 64, row = (p.y / kFix + p.size / 2) / 64;
    if (column == visitedColumn_ && row == visitedRow_) return;
    visitedColumn_ = column;
    visitedRow_ = row;
    uint8_t& mark = visited_[static_cast<size_t>(row * kTileColumns + column)];
    if (mark != 0) return;
    // Set before PaintTile, because onPaintTile reads the mark to decide whether to draw
    // footprints.
    mark = 1;
    host_.call(control_, "PaintTile", column, row);
}

void Game::drawScore() {
    char text[64];
    std::snprintf(text, sizeof text, "F%d B%d R%d S%d H%d", frame_, blue_, red_, scorePoints_, hits_);
    // The text contains the frame number, so a new panel is made on each new frame; the comparison
    // saves work only when nothing at all has changed.
    if (text == scoreText_) return;
    scoreText_ = text;
    // A new picture each time: a surface makes its image of a picture once.
    HostObject panel = makeScorePanel(host_, 32, scoreText_);
    host_.setPicture(score_, "Image", panel);
    // Gives up this method's own reference once the sprite has been given the picture; otherwise
    // one panel would be kept for each redraw.
    host_.unlock(panel);
}

void Game::placeScore() {
    // Fixed on the screen: ScreenX and ScreenY follow the scroll position.
    host_.setInteger(score_, "ScreenX", 8);
    host_.setInteger(score_, "ScreenY", 8);
}

// Draws one tile in its own coordinates, 0 to 63, over what the surface supplies. Decoration comes
// first, then footprints, then the grid, so later parts cover earlier ones. The decoration does
// not draw on rng_, so repainting leaves the game's random sequence unchanged.
void Game::onPaintTile(HostObject graphics, int32_t column, int32_t row) {
    FillRect fill = [this, graphics](int32_t x, int32_t y, int32_t w, int32_t h, uint32_t colour) {
        host_.graphicsFillRect(graphics, x, y, w, h, colour);
    };
    // This return also keeps the index into visited_ below within range.
    if (column < 0 || row < 0 || column >= kTileColumns || row >= kTileRows) {
        // Beyond the world's edge: dark rock.
        fill(0, 0, 64, 64, rgb(51, 51, 51));
        // The & 1 gives the right parity for negative columns and rows too, where % 2 could give
        // -1. Odd ones shift the stone from 8 to 32 across and from 12 to 32 down.
        fill(8 + (column & 1) * 24, 12 + (row & 1) * 20, 20, 12, rgb(102, 102, 102));
        return;
    }
    uint32_t h = tileHash(column, row, settings_.seed);
    // Values 4 to 7 take the default, so half of the remainders leave a tile undecorated.
    switch (h % 8) {
        case 0:  // a pond
            fill(10, 12, 44, 40, rgb(51, 102, 153));
            fill(14, 16, 36, 32, rgb(51, 153, 204));
            fill(20, 26, 10, 2, rgb(153, 204, 255));
            fill(30, 36, 12, 2, rgb(153, 204, 255));
            break;
        case 1:  // rocks
            fill(12, 30, 16, 12, rgb(102, 102, 102));
            fill(34, 20, 18, 14, rgb(153, 153, 153));
            fill(36, 22, 6, 4, rgb(204, 204, 204));
            break;
        // Each flower takes its place from bits above the three that chose this case. The
        // remainders limit x to 55 and y to 57, so a 4 x 4 flower stays inside the tile.
        case 2:  // flowers
            for (int32_t i = 0; i < 5; ++i)
                fill(8 + static_cast<int32_t>((h >> (3 + 4 * i)) % 48),
                     14 + static_cast<int32_t>((h >> (5 + 4 * i)) % 44), 4, 4,
                     i % 2 == 0 ? rgb(255, 102, 153) : rgb(255, 255, 51));
            break;
        case 3:  // a dark patch of grass
            fill(4, 20, 56, 36, rgb(102, 153, 51));
            break;
        default: break;
    }
    if (visited_[static_cast<size_t>(row * kTileColumns + column)] != 0) {
        // The player's footprints.
        fill(22, 40, 8, 10, rgb(153, 102, 51));
        fill(34, 34, 8, 10, rgb(153, 102, 51));
    }
    if (settings_.grid) {
        // Only the top and left edges are drawn; the neighbouring tiles supply the other two.
        fill(0, 0, 64, 1, rgb(102, 153, 102));
        fill(0, 0, 1, 64, rgb(102, 153, 102));
        char label[24];
        std::snprintf(label, sizeof label, "%d,%d", column, row);
        drawText(fill, label, 3, 3, 1, rgb(51, 102, 51));
    }
}

// Hazards are tested first, then the player, so the last branch is left with two team members.
void Game::onCollision(HostObject s1, HostObject s2) {
    int32_t a = actorOf(s1), b = actorOf(s2);
    // An earlier collision may already have killed one of the two sprites; the pair then has no
    // effect.
    if (a < 0 || b < 0) return;
    Kind ka = actors_[static_cast<size_t>(a)].kind, kb = actors_[static_cast<size_t>(b)].kind;
    if (ka == Kind::Hazard && kb == Kind::Hazard) {
        repel(a, b);
    } else if (ka == Kind::Hazard || kb == Kind::Hazard) {
        int32_t other = ka == Kind::Hazard ? b : a;
        if (actors_[static_cast<size_t>(other)].kind == Kind::Player)
            hitPlayer();
        else
            pop(other);
    } else if (ka == Kind::Player || kb == Kind::Player) {
        int32_t other = ka == Kind::Player ? b : a;
        // Touching a blue member changes nothing.
        if (actors_[static_cast<size_t>(other)].kind == Kind::Red) {
            convert(other, Kind::Blue);
            ++scorePoints_;
        }
    } else {
        // Two teams meet: the later member wins the other over, and they part.
        convert(b, ka);
        // If an earlier collision has already put both in one team, convert() does nothing and
        // they only part.
        repel(a, b);
    }
}

// Replaces a team member with a burst and queues a new member for later.
void Game::pop(int32_t index) {
    const Actor& victim = actors_[static_cast<size_t>(index)];
    // Everything needed from the victim is copied out first: kill() frees its slot and the burst
    // spawned below takes that same slot.
    int32_t cx = victim.x / kFix + victim.size / 2, cy = victim.y / kFix + victim.size / 2;
    Kind kind = victim.kind;
    kill(index);
    ++pops_;
    // The team that has fewer members gets the replacement.
    Kind replacement = blue_ < red_ || (blue_ == red_ && kind == Kind::Blue) ? Kind::Blue : Kind::Red;
    // The teams are compared after the kill, without members still waiting to respawn. From 150
    // each, popping a blue leaves 149 to 150, so blue is chosen; from 151 blue and 150 red it
    // leaves a tie, which goes to the victim's team. Popped at frame 100, the replacement comes at
    // frame 160.
    respawns_.push_back({frame_ + kRespawnDelay, replacement});
    spawn(Kind::Burst, cx - kBurstSize / 2, cy - kBurstSize / 2, 0, 0);
}

// For team members only: any kind other than Blue is counted as Red. The two counts change
// together, so their sum stays the same, and the actor keeps its position and velocity.
void Game::convert(int32_t index, Kind kind) {
    Actor& a = actors_[static_cast<size_t>(index)];
    if (a.kind == kind) return;
    if (a.kind == Kind::Blue)
        --blue_, ++red_;
    else
        ++blue_, --red_;
    a.kind = kind;
    host_.setInteger(a.sprite, "Group", groupOf(kind));
    host_.setPicture(a.sprite, "Image", pictureOf(kind));
}

// Sets directions instead of negating them, so a pair reported again while still overlapping keeps
// moving apart. With a.x below b.x, a velocity of 25 for a becomes -25 and b's becomes positive;
// speeds are kept.
void Game::repel(int32_t ia, int32_t ib) {
    Actor& a = actors_[static_cast<size_t>(ia)];
    Actor& b = actors_[static_cast<size_t>(ib)];
    int32_t s = sign(a.x - b.x), t = sign(a.y - b.y);
    a.vx = s * std::abs(a.vx);
    a.vy = t * std::abs(a.vy);
    b.vx = -s * std::abs(b.vx);
    b.vy = -t * std::abs(b.vy);
}

void Game::hitPlayer() {
    Actor& p = actors_[static_cast<size_t>(player_)];
    // Contact during the 90 frames of recovery costs nothing more.
    if (p.timer != 0) return;
    ++hits_;
    // The score never goes below zero: 2 points become 0.
    scorePoints_ = std::max(0, scorePoints_ - 3);
    p.timer = kRecoveryFrames;
    // While it recovers the player takes no part in collisions.
    host_.setInteger(p.sprite, "Group", 0);
    host_.setPicture(p.sprite, "Image", pics_.playerHit);
}

void Game::savePicture(int32_t frame) {
    if (frame <= lastSaved_ || settings_.pictures == nullptr) return;
    // Recorded before the write, so a frame asked for twice is written once and a failed write is
    // not tried again.
    lastSaved_ = frame;
    std::string error;
    std::string path = settings_.pictures->write(*window_, frame, error);
    if (path.empty()) {
        std::fprintf(stderr, "demo: cannot write %s\n", error.c_str());
        ++failedPictures_;
        return;
    }
    pictures_.push_back(path);
}

// Lets the posted onFrameShown calls run, then reports the frames since the last full block of 60.
void Game::settle() {
    host_.pumpMessages();
    printStatistics();
}

int Game::finish() {
    // onNextFrame pictures only the frame before it, so the last one has to be taken here, while
    // the control is still open.
    if (frame_ > 0) savePicture(frame_);
    host_.closeControl(control_);
    // The surface is closed by now, so the sprites are only released, without the Close call that
    // kill() makes.
    for (Actor& a : actors_)
        if (a.alive) {
            host_.unlock(a.sprite);
            a.alive = false;
        }
    byObject_.clear();
    if (score_ != nullptr) host_.unlock(score_);
    score_ = nullptr;
    if (backdrop_ != nullptr) host_.unlock(backdrop_);
    backdrop_ = nullptr;
    releaseSpritePictures(host_, pics_);
    // Taken after the releases above, so that objects given up there are not listed as still
    // alive.
    standin::LifetimeReport report = host_.lifetimeReport();
    for (const std::string& problem : report.problems)
        std::fprintf(stderr, "demo: lifetime problem: %s\n", problem.c_str());
    for (const std::string& object : report.alive) std::fprintf(stderr, "demo: still alive: %s\n", object.c_str());
    // Zero means no lifetime problems, no objects left and no failed pictures; otherwise it is the
    // sum of the three.
    return static_cast<int>(report.problems.size() + report.alive.size()) + failedPictures_;
}

}  // namespace demo
