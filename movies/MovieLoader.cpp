#include "movies/MovieLoader.h"

#include <cctype>
#include <fstream>
#include <system_error>

#include "common/Files.h"
#include "common/Text.h"

namespace kv::movies {

namespace fs = std::filesystem;

namespace {

// The scheme of a URL ("http", "file"), lower case; empty for a relative path. A single
// letter before ':' is a drive ("C:/show/a.swf"), not a scheme.
std::string Scheme(std::string_view url) {
    size_t i = 0;
    while (i < url.size() && (std::isalnum(static_cast<unsigned char>(url[i])) || url[i] == '+' || url[i] == '-' ||
                              url[i] == '.'))
        ++i;
    if (i < 2 || i >= url.size() || url[i] != ':' || !std::isalpha(static_cast<unsigned char>(url[0]))) return {};
    std::string s(url.substr(0, i));
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// True when `inner` is `outer` or lies below it (both normal and absolute).
bool Inside(const fs::path& outer, const fs::path& inner) {
    auto o = outer.begin(), i = inner.begin();
    for (; o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // the trailing separator of "dir/"
        if (i == inner.end() || *o != *i) return false;
    }
    return true;
}

}  // namespace

std::string UrlPath(std::string_view url) {
    const size_t end = url.find_first_of("?#");
    url = url.substr(0, end);
    std::string out;
    out.reserve(url.size());
    for (size_t i = 0; i < url.size(); ++i) {
        if (url[i] == '%' && i + 2 < url.size() && HexDigit(url[i + 1]) >= 0 && HexDigit(url[i + 2]) >= 0) {
            out += static_cast<char>(HexDigit(url[i + 1]) * 16 + HexDigit(url[i + 2]));
            i += 2;
        } else {
            out += url[i];
        }
    }
    return out;
}

MovieLoader::MovieLoader(fs::path folder) {
    if (folder.empty()) return;
    std::error_code ec;
    fs::path canonical = fs::weakly_canonical(fs::absolute(folder, ec), ec);
    folder_ = ec ? fs::path() : canonical;
}

fs::path MovieLoader::Resolve(std::string_view url) const {
    if (folder_.empty() || url.empty()) return {};
    const std::string scheme = Scheme(url);
    std::string path;
    if (scheme == "file") {
        path = UrlPath(url.substr(5));
        // file:///C:/a, file:///a and file://localhost/a name absolute paths
        if (path.rfind("//localhost/", 0) == 0) path = path.substr(11);
        else if (path.rfind("//", 0) == 0) path = path.substr(2);
        if (path.size() >= 3 && path[0] == '/' && std::isalpha(static_cast<unsigned char>(path[1])) && path[2] == ':')
            path = path.substr(1);
    } else if (scheme.empty()) {
        path = UrlPath(url);
    } else {
        return {};
    }
    if (path.empty() || path.find('\0') != std::string::npos) return {};
    std::error_code ec;
    fs::path p = PathFromUtf8(path);
    if (p.is_relative()) p = folder_ / p;
    // Links are followed before the check, so that none leads out of the folder.
    fs::path real = fs::weakly_canonical(p, ec);
    if (ec) return {};
    if (!Inside(folder_, real)) return {};
    return real;
}

MovieLoader::Result MovieLoader::Read(std::string_view url) const {
    Result r;
    const fs::path file = Resolve(url);
    if (file.empty()) {
        r.Error = "cannot load " + std::string(url) + ": not a file beside the movie";
        return r;
    }
    std::error_code ec;
    const fs::file_status status = fs::status(file, ec);
    if (ec || !fs::is_regular_file(status)) {
        r.Error = "cannot load " + std::string(url) + ": no such file";
        return r;
    }
    const uintmax_t size = fs::file_size(file, ec);
    if (ec || size > kMaxFileBytes) {
        r.Error = "cannot load " + std::string(url) + ": too large";
        return r;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        r.Error = "cannot load " + std::string(url) + ": cannot be read";
        return r;
    }
    r.Bytes.resize(static_cast<size_t>(size));
    in.read(reinterpret_cast<char*>(r.Bytes.data()), static_cast<std::streamsize>(r.Bytes.size()));
    r.Bytes.resize(static_cast<size_t>(in.gcount()));
    r.Ok = true;
    return r;
}

}  // namespace kv::movies
