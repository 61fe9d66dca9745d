#pragma once
// Reading the movie's vector shapes: style arrays, shape records, morph shapes and font
// glyphs. Malformed data throws MovieFault (movies/MovieStream.h).
#include <cstdint>

#include "movies/MovieStream.h"
#include "movies/Shape.h"

namespace kv::movies {

// The body of DefineShape (kind 1), DefineShape2, 3 or 4 after the character id.
// `version` is the movie's version (it decides how bitmap fill kinds are drawn).
Shape ReadShape(MovieStream& in, int kind, uint8_t version);

// The body of DefineMorphShape (kind 1) or DefineMorphShape2 (kind 2) after the id:
// start and end shapes of identical structure.
MorphShape ReadMorphShape(MovieStream& in, int kind, uint8_t version);

// A glyph outline: shape records without style arrays, filled with fill style 1. Its
// bounds are those of its points.
Shape ReadGlyphShape(MovieStream& in);

}  // namespace kv::movies
