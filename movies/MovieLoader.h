#pragma once
// Reads the files a movie's scripts ask for (loadMovie, loadVariables, LoadVars.load,
// XML.load, MovieClipLoader.loadClip). Only local files are read: a URL relative to the
// folder the movie plays from, or a file: URL, and only when it names a regular file
// inside that folder and no larger than the cap. Nothing is fetched over the network: an
// http: URL, or any other scheme, fails as an unreachable server does.
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace kv::movies {

class MovieLoader {
public:
    // Files larger than this are not read.
    static constexpr uintmax_t kMaxFileBytes = uintmax_t{64} << 20;

    // An empty folder: every load fails.
    explicit MovieLoader(std::filesystem::path folder = {});

    const std::filesystem::path& Folder() const { return folder_; }

    struct Result {
        bool Ok = false;
        std::vector<uint8_t> Bytes;
        std::string Error;  // why it failed
    };
    Result Read(std::string_view url) const;

    // The file inside the folder a URL names; empty when it names none (another scheme,
    // a path that leaves the folder, no folder).
    std::filesystem::path Resolve(std::string_view url) const;

private:
    std::filesystem::path folder_;
};

// The URL's path with %XX escapes decoded, without its query ("?a=1") or fragment.
std::string UrlPath(std::string_view url);

}  // namespace kv::movies
