#include "authoring/ProjectFile.h"

#include <climits>
#include <string>
#include <string_view>
#include <tuple>

#include <nlohmann/json.hpp>

#include "common/Error.h"
#include "common/Files.h"

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace kv::authoring {
namespace {

constexpr char kFormatName[] = "Kestrelview show";

const std::pair<QuitMode, const char*> kQuitNames[] = {{QuitMode::MouseMove, "mouse-move"},
                                                       {QuitMode::Click, "click"},
                                                       {QuitMode::Key, "key"},
                                                       {QuitMode::Any, "any"},
                                                       {QuitMode::None, "none"}};

// The folder relative paths are taken against.
fs::path FolderOf(const fs::path& file) { return fs::absolute(file).lexically_normal().parent_path(); }

std::string Portable(const fs::path& p) {
    std::string text = PathToUtf8(p);
#ifdef _WIN32
    for (char& c : text)
        if (c == '\\') c = '/';
#endif
    return text;
}

// Relative to the project's folder when both lie on the same drive (or share the root).
std::string Stored(const fs::path& p, const fs::path& folder) {
    const fs::path whole = fs::absolute(p).lexically_normal();
    if (whole.root_name() != folder.root_name()) return Portable(whole);
    const fs::path relative = whole.lexically_relative(folder);
    return Portable(relative.empty() ? whole : relative);
}

Json Paths(const std::vector<fs::path>& paths, const fs::path& folder) {
    Json list = Json::array();
    for (const auto& p : paths) list.push_back(Stored(p, folder));
    return list;
}

// Reading: every fault names the file and the member.
class Reader {
public:
    Reader(const fs::path& file) : name_(PathToUtf8(file)), folder_(FolderOf(file)) {}

    [[noreturn]] void Fail(const std::string& what) const { throw Error(name_ + ": " + what); }
    [[noreturn]] void WrongType(const std::string& key, const char* expected) const {
        Fail("\"" + key + "\" must be " + expected);
    }

    fs::path Path(const Json& value, const std::string& key) const {
        if (!value.is_string() || value.get_ref<const std::string&>().empty()) WrongType(key, "a file name");
        const fs::path p = PathFromUtf8(value.get_ref<const std::string&>());
        return (p.is_absolute() ? p : folder_ / p).lexically_normal();
    }
    std::vector<fs::path> PathList(const Json& value, const std::string& key) const {
        if (!value.is_array()) WrongType(key, "a list of file names");
        std::vector<fs::path> out;
        for (const auto& item : value) out.push_back(Path(item, key));
        return out;
    }
    std::optional<fs::path> OptionalPath(const Json& value, const std::string& key) const {
        if (value.is_null()) return std::nullopt;
        return Path(value, key);
    }
    bool Flag(const Json& value, const std::string& key) const {
        if (!value.is_boolean()) WrongType(key, "true or false");
        return value.get<bool>();
    }
    int Whole(const Json& value, const std::string& key) const {
        if (!value.is_number_integer()) WrongType(key, "a whole number");
        if (value.is_number_unsigned() ? value.get<uint64_t>() > static_cast<uint64_t>(INT_MAX)
                                       : (value.get<int64_t>() < INT_MIN || value.get<int64_t>() > INT_MAX))
            WrongType(key, "a whole number (this one is too large)");
        return static_cast<int>(value.get<int64_t>());
    }
    std::string Text(const Json& value, const std::string& key, const char* expected) const {
        if (!value.is_string()) WrongType(key, expected);
        return value.get<std::string>();
    }

private:
    std::string name_;
    fs::path folder_;
};

}  // namespace

void SaveProject(const Project& project, const fs::path& file) {
    const fs::path folder = FolderOf(file);
    Json j;
    j["format"] = kFormatName;
    j["version"] = kProjectFormatVersion;
    j["show"] = project.Kind == ShowKind::Flash ? "flash" : "pictures";
    j["pictures"] = Paths(project.Pictures, folder);
    j["flash"] = Paths(project.Flash, folder);
    j["music"] = Paths(project.Music, folder);
    j["playerMovie"] = project.PlayerMovie ? Json(Stored(*project.PlayerMovie, folder)) : Json(nullptr);
    j["frameTile"] = project.FrameTile ? Json(Stored(*project.FrameTile, folder)) : Json(nullptr);
    j["useFrame"] = project.UseFrame;
    j["interval"] = project.IntervalSeconds;
    std::string quit = std::to_string(static_cast<int>(project.Quit));
    for (const auto& [mode, name] : kQuitNames)
        if (mode == project.Quit) quit = name;
    j["quit"] = quit;
    j["design"] = project.Design.Screen
                      ? std::string("screen")
                      : std::to_string(project.Design.Width) + "x" + std::to_string(project.Design.Height);
    j["effects"] = project.Effects.All ? Json("all") : Json(project.Effects.Styles);
    j["noResize"] = project.NoResize;

    const std::string text = j.dump(2) + "\n";
    AtomicFileWriter out(file);
    out.Write(text.data(), text.size());
    out.Commit();
}

Project OpenProject(const fs::path& file) {
    const Reader r(file);
    // A project names at most a few hundred files: a file far larger is none, and is
    // refused before it is read.
    constexpr uintmax_t kMaxProjectBytes = 4u << 20;
    std::error_code ec;
    if (const uintmax_t size = fs::file_size(file, ec); !ec && size > kMaxProjectBytes)
        r.Fail("the project file is larger than 4 MiB");
    Bytes bytes;
    try {
        bytes = ReadFileBytes(file);
    } catch (const Error&) {
        r.Fail("the project file cannot be read");
    }
    Json j;
    try {
        j = Json::parse(bytes.begin(), bytes.end());
    } catch (const Json::exception& e) {  // also a number too large to hold
        std::string what = e.what();
        if (auto end = what.find("] "); what.rfind("[json.", 0) == 0 && end != std::string::npos) what.erase(0, end + 2);
        r.Fail("not a show project file (" + what + ")");
    }
    if (!j.is_object() || !j.contains("format") || j["format"] != kFormatName)
        r.Fail("not a show project file (no \"format\": \"" + std::string(kFormatName) + "\")");
    if (!j.contains("version")) r.Fail("the project file gives no format version");
    const int version = r.Whole(j["version"], "version");
    if (version != kProjectFormatVersion)
        r.Fail("project format version " + std::to_string(version) + " is not known (this program reads version " +
               std::to_string(kProjectFormatVersion) + ")");

    Project p;
    for (const auto& [key, value] : j.items()) {
        if (key == "format" || key == "version") continue;
        if (key == "show") {
            const std::string show = r.Text(value, key, "\"pictures\" or \"flash\"");
            if (show != "pictures" && show != "flash") r.WrongType(key, "\"pictures\" or \"flash\"");
            p.Kind = show == "flash" ? ShowKind::Flash : ShowKind::Pictures;
        } else if (key == "pictures") {
            p.Pictures = r.PathList(value, key);
        } else if (key == "flash") {
            p.Flash = r.PathList(value, key);
        } else if (key == "music") {
            p.Music = r.PathList(value, key);
        } else if (key == "playerMovie") {
            p.PlayerMovie = r.OptionalPath(value, key);
        } else if (key == "frameTile") {
            p.FrameTile = r.OptionalPath(value, key);
        } else if (key == "useFrame") {
            p.UseFrame = r.Flag(value, key);
        } else if (key == "interval") {
            p.IntervalSeconds = r.Whole(value, key);
        } else if (key == "quit") {
            const char* expected = "one of \"mouse-move\", \"click\", \"key\", \"any\", \"none\"";
            const std::string quit = r.Text(value, key, expected);
            bool known = false;
            for (const auto& [mode, name] : kQuitNames)
                if (quit == name) p.Quit = mode, known = true;
            if (!known) r.WrongType(key, expected);
        } else if (key == "design") {
            const char* expected = "\"screen\" or a size like \"1024x768\" (sides 1 to 32768)";
            const std::string design = r.Text(value, key, expected);
            if (design == "screen") {
                p.Design = DesignSize{};
            } else if (const auto size = SizeFromText(design)) {
                p.Design.Screen = false;
                std::tie(p.Design.Width, p.Design.Height) = *size;
            } else {
                r.WrongType(key, expected);
            }
        } else if (key == "effects") {
            const char* expected = "\"all\" or a list of style numbers";
            if (value.is_string()) {
                if (value.get_ref<const std::string&>() != "all") r.WrongType(key, expected);
                p.Effects = EffectChoice{};
            } else if (value.is_array()) {
                p.Effects.All = false;
                p.Effects.Styles.clear();
                for (const auto& style : value) p.Effects.Styles.push_back(r.Whole(style, key));
            } else {
                r.WrongType(key, expected);
            }
        } else if (key == "noResize") {
            p.NoResize = r.Flag(value, key);
        } else {
            r.Fail("unknown member \"" + key + "\"");
        }
    }
    return p;
}

}  // namespace kv::authoring
