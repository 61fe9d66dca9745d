#pragma once
// A show project: everything that makes a show, apart from where it is written. kvpack
// build fills one from its command line; the studio edits one and keeps it in a project
// file (ProjectFile.h). Paths are as the caller gives them (relative ones against the
// current folder).
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/Error.h"
#include "common/Files.h"

namespace kv::authoring {

// A project whose settings cannot make a show (a count over its limit, a setting out of
// range, a setting that belongs to the other kind of show). kvpack reports it as a bad
// command line; the message uses kvpack's option names.
class ProjectError : public kv::Error {
public:
    explicit ProjectError(const std::string& message) : kv::Error(message) {}
};

enum class ShowKind { Pictures, Flash };

// The values stored in the settings' QuitMode.
enum class QuitMode : int32_t { MouseMove = 1, Click = 2, Key = 3, Any = 4, None = 5 };

inline constexpr int kMaxPictures = 256;
inline constexpr int kMaxMusic = 256;
inline constexpr int kMaxFlash = 255;  // index 255 is the player movie
inline constexpr int kMaxInterval = 86400;
inline constexpr int kMaxDesignSide = 32768;

// The screen size the show is made for: the screen it runs on, or a fixed size.
struct DesignSize {
    bool Screen = true;
    int Width = 0;   // when not Screen, 1 .. kMaxDesignSide
    int Height = 0;

    bool operator==(const DesignSize&) const = default;
};

// A size written as WIDTHxHEIGHT ("1024x768"; a capital X, and spaces around the numbers,
// as people type them, are taken too): its width and height when both are whole numbers
// from 1 to kMaxDesignSide, otherwise nothing.
std::optional<std::pair<int, int>> SizeFromText(std::string_view text);

// Which transition styles the show uses: every usable style from 1 to 118, or these.
struct EffectChoice {
    bool All = true;
    std::vector<int> Styles;  // when not All: style numbers 0 .. 122, none excluded

    bool operator==(const EffectChoice&) const = default;
};

struct Project {
    ShowKind Kind = ShowKind::Pictures;
    std::vector<std::filesystem::path> Pictures;  // picture files in showing order
    std::vector<std::filesystem::path> Flash;     // .swf movies in playing order
    std::vector<std::filesystem::path> Music;     // tracks in playing order
    std::optional<std::filesystem::path> PlayerMovie;  // plays a Flash show (nofile.swf)
    std::optional<std::filesystem::path> FrameTile;    // the picture frame's square tile
    bool UseFrame = false;                              // paint the frame (needs FrameTile)
    int IntervalSeconds = 8;
    QuitMode Quit = QuitMode::Any;
    DesignSize Design;
    EffectChoice Effects;
    bool NoResize = false;  // store JPEG pictures byte for byte

    bool operator==(const Project&) const = default;
};

// Throws ProjectError for the first setting that cannot make a show; reads no file.
void Validate(const Project& project);

// The package's effect flags for the choice (kEffectFlagCount bytes).
Bytes EffectFlags(const EffectChoice& effects);

// Picture inputs as given to kvpack build: each a picture file, or a folder whose .jpg,
// .jpeg, .jpe, .png and .bmp files are taken in name order. Throws kv::Error naming an
// input that does not exist, a folder that cannot be read or that holds no picture.
std::vector<std::filesystem::path> CollectPictures(const std::vector<std::string>& inputs);

}  // namespace kv::authoring
