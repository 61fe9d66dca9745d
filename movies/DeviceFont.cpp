#include "movies/DeviceFont.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

namespace kv::movies {

// A one-font movie written at build time (cmake/make-device-font.py).
extern const uint8_t kDeviceFontMovie[];
extern const size_t kDeviceFontMovieSize;

const Font& DeviceFont() {
    static const Font font = [] {
        const Movie m = ReadMovie(std::span<const uint8_t>(kDeviceFontMovie, kDeviceFontMovieSize), "device font");
        for (const Frame& f : m.Main.Frames)
            for (const auto& c : f.Commands)
                if (const auto* define = std::get_if<DefineCommand>(&c); define && define->Body)
                    if (const auto* found = std::get_if<Font>(&define->Body->Body)) return *found;
        return Font{};
    }();
    return font;
}

}  // namespace kv::movies
