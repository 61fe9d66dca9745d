#include "movies/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "movies/MoviePlayer.h"
#include "movies/MovieText.h"

namespace kv::movies {
namespace {

// A device font is measured as a serif face of these proportions (EM fractions).
constexpr float kDeviceAscent = 0.891f, kDeviceDescent = 0.216f, kDeviceAdvance = 0.5f;
// Tab stops when a paragraph sets none: every half inch.
constexpr float kDefaultTabStop = 720;

char LowerChar(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// What a style measures with: the font's scale and the glyph of each code.
class StyleMetrics {
public:
    explicit StyleMetrics(const TextStyle& s) : style_(s) {
        const Font* f = s.Face;
        if (f) {
            k_ = s.Size / (f->EmSize > 0 ? f->EmSize : 1024);
            for (size_t i = 0; i < f->Codes.size() && i < f->Glyphs.size(); ++i)
                glyphOf_.emplace(f->Codes[i], static_cast<int32_t>(i));
        }
    }
    float Ascent() const {
        const Font* f = style_.Face;
        if (!f) return style_.Size * kDeviceAscent;
        // whole twips, cut toward zero (as the advances are)
        return std::trunc(f->HasLayout && f->Ascent > 0 ? f->Ascent * k_ : style_.Size * 0.8f);
    }
    float Descent() const {
        const Font* f = style_.Face;
        if (!f) return style_.Size * kDeviceDescent;
        return std::trunc(f->HasLayout && f->Descent > 0 ? f->Descent * k_ : style_.Size * 0.2f);
    }
    // The glyph of a code (-1: none) and how far it moves the pen, letter spacing included.
    PlacedGlyph Measure(char32_t code) const {
        PlacedGlyph g;
        g.Code = code;
        const Font* f = style_.Face;
        if (!f) {
            g.Advance = style_.Size * (code == ' ' ? 0.25f : kDeviceAdvance);
        } else if (auto it = glyphOf_.find(code); it != glyphOf_.end()) {
            g.Glyph = it->second;
            const auto i = static_cast<size_t>(it->second);
            // advances are whole twips, cut toward zero
            g.Advance = std::trunc(f->HasLayout && i < f->Advances.size()
                                       ? f->Advances[i] * k_
                                       : static_cast<float>(std::max(f->Glyphs[i].Bounds.XMax, 0)) * k_);
        } else {
            g.Advance = code == ' ' ? style_.Size * 0.25f : 0.0f;  // a character the font lacks takes no room
        }
        g.Advance += style_.LetterSpacing;
        return g;
    }

private:
    const TextStyle& style_;
    float k_ = 1;
    std::unordered_map<uint32_t, int32_t> glyphOf_;
};

// A font name as names are compared: any case, without the NULs some movies end it with.
std::string LowerName(std::string_view s) {
    while (!s.empty() && s.back() == '\0') s.remove_suffix(1);
    std::string out;
    for (char c : s) out += LowerChar(c);
    return out;
}

bool IsLineEnd(char32_t c) { return c == '\r' || c == '\n'; }

}  // namespace

TextAlign TextAlignFromCode(int code) {
    switch (code) {
        case 1: return TextAlign::Right;
        case 2: return TextAlign::Center;
        case 3: return TextAlign::Justify;
        default: return TextAlign::Left;
    }
}

std::optional<TextAlign> TextAlignFromName(std::string_view name) {
    std::string lower;
    for (char c : name) lower += LowerChar(c);
    for (TextAlign a : {TextAlign::Left, TextAlign::Right, TextAlign::Center, TextAlign::Justify})
        if (lower == TextAlignName(a)) return a;
    return std::nullopt;
}

const char* TextAlignName(TextAlign align) {
    switch (align) {
        case TextAlign::Right: return "right";
        case TextAlign::Center: return "center";
        case TextAlign::Justify: return "justify";
        default: return "left";
    }
}

std::u32string DecodeUtf8(std::string_view s) {
    std::u32string out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();) {
        const auto b = static_cast<uint8_t>(s[i]);
        const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : 0;
        char32_t c = extra == 0 ? b : static_cast<char32_t>(b & (0x3F >> extra));
        bool ok = i + static_cast<size_t>(extra) < s.size();
        for (int j = 1; ok && j <= extra; ++j) {
            const auto n = static_cast<uint8_t>(s[i + static_cast<size_t>(j)]);
            if ((n & 0xC0) != 0x80) ok = false;
            c = c << 6 | (n & 0x3F);
        }
        // overlong three- and four-byte forms and code points past U+10FFFF are no characters
        if (ok && ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)))) ok = false;
        if (!ok || extra == 0) {
            out.push_back(b);
            ++i;
        } else {
            out.push_back(c);
            i += static_cast<size_t>(extra) + 1;
        }
    }
    return out;
}

size_t TextLayout::LinesShown(size_t first, const TwipsRect& bounds) const {
    if (first >= Lines.size()) return 0;
    const float bottom = static_cast<float>(bounds.YMax) - kTextGutter;
    const float shift = Lines[first].Top - (static_cast<float>(bounds.YMin) + kTextGutter);
    size_t n = 0;
    for (size_t i = first; i < Lines.size(); ++i) {
        const TextLine& l = Lines[i];
        if (n > 0 && l.Baseline + l.Descent - shift > bottom + 0.5f) break;
        ++n;
    }
    return n;
}

TextLayout LayOutText(const TextBlock& block) {
    TextLayout out;
    if (block.Spans.empty()) return out;
    const TextParagraph& para = block.Paragraph;
    std::vector<StyleMetrics> metrics;
    metrics.reserve(block.Spans.size());
    for (const TextSpan& s : block.Spans) metrics.emplace_back(s.Style);

    // each character's span and measure (a tab's advance depends on where it stands)
    const std::u32string& text = block.Text;
    std::vector<PlacedGlyph> glyphs(text.size());
    std::vector<size_t> spanOf(text.size());
    size_t span = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        while (span + 1 < block.Spans.size() && i >= block.Spans[span].End) ++span;
        spanOf[i] = span;
        char32_t c = text[i];
        if (IsLineEnd(c) && !block.Multiline) c = ' ';
        glyphs[i] = metrics[span].Measure(c == '\t' ? ' ' : c);
        glyphs[i].Code = c;
    }
    auto spanAt = [&](size_t i) {
        if (i < spanOf.size()) return spanOf[i];
        return block.Spans.size() - 1;
    };
    auto tabAdvance = [&](size_t i, float at) {
        float stop = 0;
        for (float t : para.TabStops)
            if (t > at + 0.01f) {
                stop = t;
                break;
            }
        if (stop <= at) stop = (std::floor(at / kDefaultTabStop) + 1) * kDefaultTabStop;
        return stop - at + block.Spans[spanOf[i]].Style.LetterSpacing;
    };

    const float boxLeft = static_cast<float>(block.Bounds.XMin) + kTextGutter + para.LeftMargin + para.BlockIndent;
    const float boxRight = static_cast<float>(block.Bounds.XMax) - kTextGutter - para.RightMargin;
    float top = static_cast<float>(block.Bounds.YMin) + kTextGutter;

    auto emitLine = [&](size_t from, size_t to, bool first, bool lastOfParagraph) {
        TextLine line;
        line.Begin = from;
        line.End = to;
        const float x0 = boxLeft + (first ? para.Indent : 0);
        // pen positions from the line's start
        float x = 0;
        for (size_t i = from; i < to; ++i) {
            if (glyphs[i].Code == '\t') glyphs[i].Advance = tabAdvance(i, x);
            glyphs[i].X = x;
            x += glyphs[i].Advance;
        }
        // trailing spaces take room in text that starts at the left, not in text aligned by
        // its end or middle or spread over the line
        size_t end = to;
        if (para.Align != TextAlign::Left)
            while (end > from && (glyphs[end - 1].Code == ' ' || glyphs[end - 1].Code == '\t')) --end;
        line.Width = end > from ? glyphs[end - 1].X + glyphs[end - 1].Advance : 0;
        for (size_t i = from; i < std::max(end, from + 1); ++i) {
            const StyleMetrics& m = metrics[spanAt(i)];
            line.Ascent = std::max(line.Ascent, m.Ascent());
            line.Descent = std::max(line.Descent, m.Descent());
        }
        const float avail = boxRight - x0;
        float shift = 0, perSpace = 0;
        switch (para.Align) {
            case TextAlign::Right: shift = avail - line.Width; break;
            case TextAlign::Center: shift = (avail - line.Width) / 2; break;
            case TextAlign::Justify: {
                size_t content = end, spaces = 0;
                while (content > from && glyphs[content - 1].Code == ' ') --content;
                for (size_t i = from; i < content; ++i) spaces += glyphs[i].Code == ' ';
                if (!lastOfParagraph && spaces > 0 && avail > line.Width)
                    perSpace = (avail - line.Width) / static_cast<float>(spaces);
                break;
            }
            default: break;
        }
        shift = std::max(shift, 0.0f);
        line.Left = x0 + shift;
        float extra = 0;
        for (size_t i = from; i < end; ++i) {
            PlacedGlyph g = glyphs[i];
            g.X += x0 + shift + extra;
            if (g.Code == ' ') extra += perSpace;
            const size_t s = spanOf[i];
            if (line.Runs.empty() || line.Runs.back().Span != s) line.Runs.push_back(LineRun{s, {}});
            line.Runs.back().Glyphs.push_back(g);
        }
        line.Top = top;
        line.Baseline = top + line.Ascent;
        top = line.Baseline + line.Descent + para.Leading;
        out.Width = std::max(out.Width, line.Width);
        out.Lines.push_back(std::move(line));
    };

    size_t start = 0;
    while (true) {
        size_t pe = start;
        while (pe < text.size() && !(block.Multiline && IsLineEnd(text[pe]))) ++pe;
        // the paragraph [start, pe), in lines
        size_t from = start;
        bool first = true;
        do {
            size_t end = pe;
            if (block.WordWrap) {
                const float avail = boxRight - (boxLeft + (first ? para.Indent : 0));
                float width = 0;
                size_t lastBreak = std::u32string::npos;
                for (size_t i = from; i < pe; ++i) {
                    const float adv = glyphs[i].Code == '\t' ? tabAdvance(i, width) : glyphs[i].Advance;
                    const bool space = glyphs[i].Code == ' ' || glyphs[i].Code == '\t';
                    if (!space && i > from && width + adv > avail) {
                        // break after the last space, or before this character in a word too long
                        end = lastBreak != std::u32string::npos && lastBreak > from ? lastBreak : i;
                        break;
                    }
                    width += adv;
                    if (space) lastBreak = i + 1;
                }
            }
            emitLine(from, end, first, end == pe);
            from = end;
            first = false;
        } while (from < pe);
        if (pe >= text.size()) break;
        start = pe + (text[pe] == '\r' && pe + 1 < text.size() && text[pe + 1] == '\n' ? 2 : 1);
        if (start >= text.size()) break;  // a line end that ends the text starts no further line
    }
    if (!out.Lines.empty() && !text.empty()) {  // an empty text has its one line but no height
        const TextLine& last = out.Lines.back();
        out.Height = last.Baseline + last.Descent - out.Lines.front().Top;
    }
    return out;
}

TextBlock EditTextBlock(const EditText& edit, const std::string& text, bool html, const Font* font,
                        const FontFinder& findFont) {
    TextBlock b;
    b.Bounds = edit.Bounds;
    b.WordWrap = edit.WordWrap;
    b.Multiline = edit.Multiline;
    b.Paragraph.Align = TextAlignFromCode(edit.Align);
    b.Paragraph.LeftMargin = edit.LeftMargin;
    b.Paragraph.RightMargin = edit.RightMargin;
    b.Paragraph.Indent = edit.Indent;
    b.Paragraph.BlockIndent = edit.BlockIndent;
    b.Paragraph.Leading = edit.Leading;
    b.Paragraph.TabStops = edit.TabStops;
    TextStyle base;
    base.Face = font;
    base.Size = edit.Height;
    base.Color = edit.Color;
    base.LetterSpacing = edit.LetterSpacing;
    base.Underline = edit.Underline;
    if (!html) {
        b.Text = DecodeUtf8(text);
        b.Spans.push_back(TextSpan{b.Text.size(), base});
        return b;
    }
    const StyledHtml styled = HtmlToStyledText(text);
    size_t from = 0;  // bytes
    for (const HtmlRun& run : styled.Runs) {
        const size_t to = std::min(run.End, styled.Text.size());
        if (to < from) continue;
        b.Text += DecodeUtf8(std::string_view(styled.Text).substr(from, to - from));
        from = to;
        TextStyle st = base;
        const HtmlStyle& h = run.Style;
        if (!h.Face.empty() && findFont) {
            // a face the movie has no font of keeps the field's font
            if (const Font* f = findFont(h.Face, h.Bold, h.Italic)) st.Face = f;
        }
        if (h.Size && std::isfinite(*h.Size)) st.Size = static_cast<float>(std::clamp(*h.Size, 0.0, 2000.0) * 20);
        if (h.Color) st.Color = Rgba{static_cast<uint8_t>(*h.Color >> 16), static_cast<uint8_t>(*h.Color >> 8),
                                     static_cast<uint8_t>(*h.Color), base.Color.A};
        if (h.LetterSpacing && std::isfinite(*h.LetterSpacing))
            st.LetterSpacing = static_cast<float>(std::clamp(*h.LetterSpacing, -1000.0, 1000.0) * 20);
        st.Underline = st.Underline || h.Underline;
        b.Spans.push_back(TextSpan{b.Text.size(), st});
    }
    if (b.Spans.empty()) b.Spans.push_back(TextSpan{b.Text.size(), base});
    return b;
}

std::optional<uint16_t> FindFontId(const MoviePlayer& player, const std::string& face, bool bold, bool italic) {
    std::optional<uint16_t> best;
    int bestScore = -1;
    const std::string wanted = LowerName(face);
    for (const auto& [id, c] : player.Root().Source->Dictionary) {
        const Font* f = c ? std::get_if<Font>(&c->Body) : nullptr;
        if (!f || f->Glyphs.empty() || LowerName(f->Name) != wanted) continue;
        const int score = (f->Bold == bold) + (f->Italic == italic);
        if (score > bestScore || (score == bestScore && id < *best)) {
            best = id;
            bestScore = score;
        }
    }
    return best;
}

FontFinder MovieFonts(const MoviePlayer& player) {
    return [&player](const std::string& face, bool bold, bool italic) -> const Font* {
        const std::optional<uint16_t> id = FindFontId(player, face, bold, italic);
        if (!id) return nullptr;
        const std::shared_ptr<const Character>& c = player.FindCharacter(*id);
        return c ? std::get_if<Font>(&c->Body) : nullptr;
    };
}

}  // namespace kv::movies
