#pragma once
// The face that draws text in fonts a movie names but does not embed ("_sans", "Arial",
// "Times New Roman" ...): DejaVu Sans's Latin characters, built into the engine.
#include "movies/Movie.h"

namespace kv::movies {

// The device font, read once; its glyphs are in DefineFont3's units (20480 to the em).
const Font& DeviceFont();

}  // namespace kv::movies
