#pragma once
// Text laid out in a text field's box: lines, runs of one style in each, every glyph's
// place, and the measured size of the whole text. The renderer draws the glyphs from it;
// text fields read their measures from it (textWidth, textHeight, scrolling, autoSize).
//
// Everything is in twips in the field's own space. The text starts two pixels inside the
// box (the gutter) plus the paragraph's margins; lines are as high as the tallest style on
// them, and the paragraph's leading lies between lines.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "movies/Movie.h"

namespace kv::movies {

// The gap between a field's box and its text, twips.
constexpr float kTextGutter = 40;

enum class TextAlign : uint8_t { Left, Right, Center, Justify };
// The alignment a movie stores as a number (0 left, 1 right, 2 centre, 3 justify; others left).
TextAlign TextAlignFromCode(int code);
// "left", "right", "center", "justify" in any case; none for another word.
std::optional<TextAlign> TextAlignFromName(std::string_view name);
// The name in lower case.
const char* TextAlignName(TextAlign align);

// UTF-8 as code points. A byte that starts no valid sequence (a stray continuation byte,
// a sequence cut short, an overlong form) stands for the Latin-1 character of that byte.
std::u32string DecodeUtf8(std::string_view text);

// The format of a run of characters.
struct TextStyle {
    const Font* Face = nullptr;  // the embedded font; null: a device font, measured by estimate and not drawn
    float Size = 240;            // twips
    Rgba Color;
    float LetterSpacing = 0;     // twips after each character
    bool Underline = false;
};

struct TextParagraph {
    TextAlign Align = TextAlign::Left;
    float LeftMargin = 0, RightMargin = 0, Indent = 0, BlockIndent = 0, Leading = 0;  // twips
    std::vector<float> TabStops;  // twips from where the line starts; none: every half inch
};

// The style of the characters before End (code points); the last span's style runs on to
// the end of the text.
struct TextSpan {
    size_t End = 0;
    TextStyle Style;
};

// What to lay out.
struct TextBlock {
    std::u32string Text;  // '\r' or '\n' end a line
    std::vector<TextSpan> Spans;  // at least one
    TextParagraph Paragraph;
    TwipsRect Bounds;
    bool WordWrap = false, Multiline = false;
};

struct PlacedGlyph {
    char32_t Code = 0;
    int32_t Glyph = -1;  // the font's glyph; -1: none (a character the font lacks, or a device font)
    float X = 0;         // the pen
    float Advance = 0;
};

// Characters of one span on one line.
struct LineRun {
    size_t Span = 0;  // index into the block's spans
    std::vector<PlacedGlyph> Glyphs;
};

struct TextLine {
    size_t Begin = 0, End = 0;  // the characters it holds (code points, its line end not counted)
    float Top = 0, Baseline = 0;
    float Ascent = 0, Descent = 0;
    float Left = 0, Width = 0;  // where its first character stands, and its width without trailing spaces
    std::vector<LineRun> Runs;
};

struct TextLayout {
    std::vector<TextLine> Lines;
    float Width = 0;   // the widest line
    float Height = 0;  // from the first line's top to the last one's bottom
    // Lines from `first` that fit in the box's height (at least one while any remain).
    size_t LinesShown(size_t first, const TwipsRect& bounds) const;
};

TextLayout LayOutText(const TextBlock& block);

// The embedded font of a face name (bold and italic matched when a font of the name has
// them); null for none.
using FontFinder = std::function<const Font*(const std::string& face, bool bold, bool italic)>;

// An edit text's text as a block: `text` is HTML when `html` is set (each run in the font,
// size and colour its tags give, the field's own where they give none), plain text otherwise.
// `font` is the field's font (null: a device font).
TextBlock EditTextBlock(const EditText& edit, const std::string& text, bool html, const Font* font,
                        const FontFinder& findFont);

class MoviePlayer;
// The id of the font with glyphs the player's movie defines by that name (any case), the
// one matching bold and italic first; none when it defines none.
std::optional<uint16_t> FindFontId(const MoviePlayer& player, const std::string& face, bool bold, bool italic);
// The fonts the player's movie defines, found by name.
FontFinder MovieFonts(const MoviePlayer& player);

}  // namespace kv::movies
