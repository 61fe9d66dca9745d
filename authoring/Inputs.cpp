#include "authoring/Inputs.h"

#include <system_error>

#include "authoring/MovieChecks.h"
#include "common/Error.h"
#include "graphics/Bmp.h"
#include "graphics/ImageFile.h"
#include "movies/Movie.h"

namespace fs = std::filesystem;

namespace kv::authoring {

std::string InputName(const fs::path& path) { return PathToUtf8(path); }

Bytes ReadInput(const fs::path& p) {
    std::error_code ec;
    if (!fs::exists(p, ec)) throw Error(InputName(p) + ": no such file");
    if (fs::is_directory(p, ec)) throw Error(InputName(p) + ": is a folder, not a file");
    try {
        return ReadFileBytes(p);
    } catch (const Error&) {
        throw Error(InputName(p) + ": cannot be read");
    }
}

std::string MediaExtension(const fs::path& p) {
    std::string ext = PathToUtf8(p.extension());
    if (ext.size() < 2) throw Error(InputName(p) + ": needs a file name extension (the player opens it by its name)");
    if (ext.size() > 9) throw Error(InputName(p) + ": the extension '" + ext + "' is longer than 9 characters");
    for (unsigned char c : ext)
        if (c >= 0x80) throw Error(InputName(p) + ": the extension '" + ext + "' must be plain ASCII");
    return ext;
}

void CheckFlashMovie(const fs::path& p, const Bytes& data) {
    bool ok = data.size() >= 8 && (data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S';
    if (!ok) throw Error(InputName(p) + ": not a Flash movie (no FWS, CWS or ZWS header)");
}

std::vector<std::string> FlashMovieWarnings(const fs::path& p, const Bytes& data) {
    std::vector<std::string> warnings;
    try {
        for (const auto& w : MovieWarnings(movies::ReadMovie(data, InputName(p))))
            warnings.push_back(InputName(p) + ": " + w);
    } catch (const Error& e) {
        warnings.push_back(std::string(e.what()) + "; the built-in player cannot play it");
    }
    return warnings;
}

Bytes PrepareFrameTile(const fs::path& p) {
    Bitmap tile;
    try {
        tile = DecodeImage(ReadInput(p));
    } catch (const Error& e) {
        std::string message = e.what();
        throw Error(message.rfind(InputName(p), 0) == 0 ? message : InputName(p) + ": " + message);
    }
    if (tile.Width() != tile.Height())
        throw Error(InputName(p) + ": the frame tile must be square, not " + std::to_string(tile.Width()) + "x" +
                    std::to_string(tile.Height()));
    return WriteBmp(tile, 24);
}

}  // namespace kv::authoring
