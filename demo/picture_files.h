// The demo's picture files: a folder checked before the game starts, the
// earlier pictures of the same kind removed, each picture written under a
// temporary name and renamed once complete, so no half-written picture is left.
#pragma once

#include <cstdint>
#include <string>

#include "standin_host.h"

namespace demo {

class PictureFolder {
public:
    // `kind` names the pictures: kind-NNNN.png.
    PictureFolder(std::string dir, std::string kind);

    // Makes the folder when missing, checks that a file can be made in it and
    // removes its earlier pictures of this kind (and their temporary files).
    // False with the system's reason in `error`.
    bool prepare(std::string& error);

    // Writes the window's pixels as the picture of a frame; its path, or "" with
    // the reason in `error`.
    std::string write(const standin::Window& window, int32_t frame, std::string& error) const;

    // The folder as an absolute path, for messages.
    std::string shownPath() const;

private:
    // Whether a file name is one of this kind's pictures or their temporary files.
    bool isOwnPicture(const std::string& name) const;

    std::string dir_;
    std::string kind_;
};

}  // namespace demo
