// Picture files: the folder check, the clean-up of earlier pictures, writes by
// temporary name and rename.
#include "picture_files.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace demo {
namespace fs = std::filesystem;

namespace {

// Added after ".png", so an unfinished picture does not end like a complete one, yet isOwnPicture
// can still recognise it.
constexpr const char* kTemporarySuffix = ".part";

// "filename: reason".
std::string reasonFor(const fs::path& path, const std::string& reason) {
    return path.string() + ": " + reason;
}

}  // namespace

PictureFolder::PictureFolder(std::string dir, std::string kind) : dir_(std::move(dir)), kind_(std::move(kind)) {}

std::string PictureFolder::shownPath() const {
    std::error_code ec;
    fs::path absolute = fs::absolute(dir_, ec);
    // Normalising works on the text alone, so "." and ".." go without the folder having to exist.
    // If no absolute path can be made, the folder is shown as given.
    return (ec ? fs::path(dir_) : absolute.lexically_normal()).string();
}

bool PictureFolder::isOwnPicture(const std::string& name) const {
    // kind-, at least four digits, .png, and perhaps the temporary suffix.
    std::string rest = name;
    const std::string prefix = kind_ + "-";
    // With kind "frame", "window-0001.png" fails here, so a headless run keeps the pictures of a
    // windowed one.
    if (rest.compare(0, prefix.size(), prefix) != 0) return false;
    rest.erase(0, prefix.size());
    size_t digits = 0;
    while (digits < rest.size() && std::isdigit(static_cast<unsigned char>(rest[digits])) != 0) ++digits;
    // Matches the %04d in write: frame 12 is "0012", while frame 1000000 has seven digits.
    if (digits < 4) return false;
    rest.erase(0, digits);
    return rest == ".png" || rest == std::string(".png") + kTemporarySuffix;
}

bool PictureFolder::prepare(std::string& error) {
    std::error_code ec;
    fs::path dir(dir_);
    // A folder that already exists is no error here.
    fs::create_directories(dir, ec);
    if (ec) {
        error = reasonFor(dir, ec.message());
        return false;
    }
    if (!fs::is_directory(dir, ec)) {
        error = reasonFor(dir, "not a folder");
        return false;
    }
    // A file can be made here: the only sure test of permissions.
    fs::path probe = dir / (kind_ + "-probe" + kTemporarySuffix);
    // The probe's name has no digits, so the clean-up below would not match it; it is removed
    // separately.
    std::FILE* file = std::fopen(probe.string().c_str(), "wb");
    if (file == nullptr) {
        error = reasonFor(dir, std::strerror(errno));
        return false;
    }
    std::fclose(file);
    fs::remove(probe, ec);
    for (const fs::directory_entry& entry : fs::directory_iterator(dir, ec)) {
        if (!entry.is_regular_file(ec) || !isOwnPicture(entry.path().filename().string())) continue;
        // remove also returns false when the file is already gone; only a set error code stops the
        // preparation.
        if (!fs::remove(entry.path(), ec) && ec) {
            error = reasonFor(entry.path(), ec.message());
            return false;
        }
    }
    // A folder that cannot be listed gives an end iterator, so the loop is skipped and the reason
    // is found here.
    if (ec) {
        error = reasonFor(dir, ec.message());
        return false;
    }
    return true;
}

std::string PictureFolder::write(const standin::Window& window, int32_t frame, std::string& error) const {
    char name[32];
    std::snprintf(name, sizeof name, "%s-%04d.png", kind_.c_str(), static_cast<int>(frame));
    fs::path path = fs::path(dir_) / name;
    fs::path temporary = path;
    // The temporary file lies in the same folder as the final one, so the rename need not cross
    // file systems.
    temporary += kTemporarySuffix;
    std::string reason;
    if (!window.savePng(temporary.string(), &reason)) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = reasonFor(path, reason);
        return "";
    }
    std::error_code ec;
    // An existing picture of the same frame is replaced.
    fs::rename(temporary, path, ec);
    if (ec) {
        // A separate code for the clean-up, so that ec still holds the reason the rename failed.
        std::error_code ignored;
        fs::remove(temporary, ignored);
        error = reasonFor(path, ec.message());
        return "";
    }
    return path.string();
}

}  // namespace demo
