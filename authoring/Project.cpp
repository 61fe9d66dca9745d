#include "authoring/Project.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "package/StyleList.h"

namespace fs = std::filesystem;

namespace kv::authoring {
namespace {

std::string Name(const fs::path& p) { return PathToUtf8(p); }

void CheckCount(size_t count, int limit, const char* option, const char* what) {
    if (count > static_cast<size_t>(limit))
        throw ProjectError(std::string("--") + option + ": " + std::to_string(count) + " " + what + ", at most " +
                           std::to_string(limit));
}

}  // namespace

std::optional<std::pair<int, int>> SizeFromText(std::string_view text) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    auto side = [](std::string_view digits) -> std::optional<int> {
        while (!digits.empty() && digits.front() == ' ') digits.remove_prefix(1);
        while (!digits.empty() && digits.back() == ' ') digits.remove_suffix(1);
        if (digits.empty()) return std::nullopt;
        int value = 0;
        for (char c : digits) {
            if (c < '0' || c > '9') return std::nullopt;
            value = value * 10 + (c - '0');
            if (value > kMaxDesignSide) return std::nullopt;
        }
        if (value < 1) return std::nullopt;
        return value;
    };
    const auto width = side(text.substr(0, x)), height = side(text.substr(x + 1));
    if (!width || !height) return std::nullopt;
    return std::pair{*width, *height};
}

void Validate(const Project& project) {
    const bool pictureShow = project.Kind == ShowKind::Pictures;
    // A show is made of one kind of item, and of at least one of them.
    if (pictureShow ? (project.Pictures.empty() || !project.Flash.empty())
                    : (project.Flash.empty() || !project.Pictures.empty()))
        throw ProjectError("give either --pictures or --flash");
    if (project.PlayerMovie && pictureShow) throw ProjectError("--player-movie belongs to a Flash show (--flash)");
    if (project.UseFrame && !project.FrameTile) throw ProjectError("--use-frame needs a frame tile (--frame)");
    if (project.IntervalSeconds < 0 || project.IntervalSeconds > kMaxInterval)
        throw ProjectError("--interval: '" + std::to_string(project.IntervalSeconds) +
                           "' is not a whole number from 0 to " + std::to_string(kMaxInterval));
    const int quit = static_cast<int>(project.Quit);
    if (quit < static_cast<int>(QuitMode::MouseMove) || quit > static_cast<int>(QuitMode::None))
        throw ProjectError("--quit: mode " + std::to_string(quit) + " is not one of mouse-move, click, key, any, none");
    const DesignSize& d = project.Design;
    if (!d.Screen && (d.Width < 1 || d.Width > kMaxDesignSide || d.Height < 1 || d.Height > kMaxDesignSide))
        throw ProjectError("--design: '" + std::to_string(d.Width) + "x" + std::to_string(d.Height) +
                           "' is not a size like 1024x768 (sides 1 to " + std::to_string(kMaxDesignSide) + ")");
    if (!project.Effects.All) {
        for (int style : project.Effects.Styles) {
            if (style < 0 || style >= kEffectFlagCount)
                throw ProjectError("--effects: '" + std::to_string(style) + "' is not a whole number from 0 to " +
                                   std::to_string(kEffectFlagCount - 1));
            if (IsExcludedStyle(style))
                throw ProjectError("--effects: style " + std::to_string(style) + " is never used by the show");
        }
        if (pictureShow && project.Effects.Styles.empty())
            throw ProjectError("--effects: a picture show needs at least one transition style");
    }
    CheckCount(project.Pictures.size(), kMaxPictures, "pictures", "pictures");
    CheckCount(project.Music.size(), kMaxMusic, "music", "tracks");
    CheckCount(project.Flash.size(), kMaxFlash, "flash", "movies");
}

Bytes EffectFlags(const EffectChoice& effects) {
    return effects.All ? DefaultEffectFlags() : EffectFlagsFor(effects.Styles);
}

std::vector<fs::path> CollectPictures(const std::vector<std::string>& inputs) {
    static const std::set<std::string> kPictureExtensions = {".jpg", ".jpeg", ".jpe", ".png", ".bmp"};
    std::vector<fs::path> files;
    for (const auto& input : inputs) {
        fs::path p = PathFromUtf8(input);
        std::error_code ec;
        if (fs::is_directory(p, ec)) {
            std::vector<fs::path> found;
            for (const auto& entry : fs::directory_iterator(p, ec))
                if (entry.is_regular_file() && kPictureExtensions.count(LowerExtension(entry.path())))
                    found.push_back(entry.path());
            if (ec) throw Error(input + ": the folder cannot be read");
            if (found.empty()) throw Error(input + ": no pictures (.jpg, .jpeg, .png, .bmp) in this folder");
            std::sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) { return Name(a) < Name(b); });
            files.insert(files.end(), found.begin(), found.end());
        } else {
            if (!fs::exists(p, ec)) throw Error(input + ": no such file or folder");
            files.push_back(p);
        }
    }
    return files;
}

}  // namespace kv::authoring
