// Reading a whole movie: the header, then the tags in order into characters and the
// frames of the main timeline and of the sprites.
#include <algorithm>
#include <cmath>
#include <map>

#include "common/ByteOrder.h"
#include "common/Error.h"
#include "common/Files.h"
#include "movies/Movie.h"
#include "movies/MovieStream.h"
#include "movies/MovieText.h"
#include "movies/MovieUnpack.h"
#include "movies/ShapeReader.h"
#include "movies/script/Vm.h"

namespace kv::movies {
namespace {

enum Tag : uint16_t {
    kEnd = 0,
    kShowFrame = 1,
    kDefineShape = 2,
    kFreeCharacter = 3,
    kPlaceObject = 4,
    kRemoveObject = 5,
    kDefineBits = 6,
    kDefineButton = 7,
    kJpegTables = 8,
    kSetBackgroundColor = 9,
    kDefineFont = 10,
    kDefineText = 11,
    kDoAction = 12,
    kDoInitAction = 59,
    kExportAssets = 56,
    kScriptLimits = 65,
    kDefineFontInfo = 13,
    kDefineSound = 14,
    kStartSound = 15,
    kSoundStreamHead = 18,
    kSoundStreamBlock = 19,
    kDefineBitsLossless = 20,
    kDefineBitsJpeg2 = 21,
    kDefineShape2 = 22,
    kPlaceObject2 = 26,
    kRemoveObject2 = 28,
    kDefineShape3 = 32,
    kDefineText2 = 33,
    kDefineButton2 = 34,
    kDefineBitsJpeg3 = 35,
    kDefineBitsLossless2 = 36,
    kDefineEditText = 37,
    kDefineSprite = 39,
    kFrameLabel = 43,
    kSoundStreamHead2 = 45,
    kDefineMorphShape = 46,
    kDefineFont2 = 48,
    kDefineVideoStream = 60,
    kVideoFrame = 61,
    kDefineFontInfo2 = 62,
    kFileAttributes = 69,
    kPlaceObject3 = 70,
    kDoAbc = 72,
    kCsmTextSettings = 74,
    kDefineFont3 = 75,
    kDoAbc2 = 82,
    kDefineShape4 = 83,
    kDefineMorphShape2 = 84,
    kStartSound2 = 89,
    kDefineBitsJpeg4 = 90,
};

// ---- JPEG streams ------------------------------------------------------------------------

bool StartsWith(std::span<const uint8_t> data, std::initializer_list<uint8_t> prefix) {
    return data.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), data.begin());
}

bool IsPngOrGif(std::span<const uint8_t> data) {
    return StartsWith(data, {0x89, 'P', 'N', 'G'}) || StartsWith(data, {'G', 'I', 'F', '8'});
}

// One JPEG stream from the parts a movie stores: the tables (JPEGTables) and the image,
// each of which may start with an erroneous end-of-image/start-of-image pair, and the
// image itself may hold the tables as a stream of their own. Walks the markers, keeps the
// first start-of-image, drops the others and every end-of-image, and ends the stream with
// one end-of-image.
std::vector<uint8_t> JoinJpeg(std::span<const uint8_t> tables, std::span<const uint8_t> image) {
    std::vector<uint8_t> all;
    all.reserve(tables.size() + image.size());
    all.insert(all.end(), tables.begin(), tables.end());
    all.insert(all.end(), image.begin(), image.end());
    std::vector<uint8_t> out;
    out.reserve(all.size() + 2);
    const size_t n = all.size();
    bool started = false;
    size_t i = 0;
    auto copy = [&](size_t from, size_t to) {
        out.insert(out.end(), all.begin() + static_cast<ptrdiff_t>(from), all.begin() + static_cast<ptrdiff_t>(to));
    };
    while (i < n) {
        if (all[i] != 0xFF || i + 1 >= n || all[i + 1] == 0xFF) {  // data, or a fill byte
            out.push_back(all[i++]);
            continue;
        }
        const uint8_t m = all[i + 1];
        if (m == 0x00 || m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {  // stuffing, markers without length
            copy(i, i + 2);
            i += 2;
        } else if (m == 0xD8) {
            if (!started) copy(i, i + 2);
            started = true;
            i += 2;
        } else if (m == 0xD9) {
            i += 2;
        } else if (i + 4 > n) {
            copy(i, n);
            i = n;
        } else {  // a marker segment: its length counts itself
            const size_t end = std::min(n, i + 2 + static_cast<size_t>(all[i + 2] << 8 | all[i + 3]));
            copy(i, end);
            i = end;
        }
    }
    out.insert(out.end(), {0xFF, 0xD9});
    return out;
}

// ---- actions --------------------------------------------------------------------------

// A block of actions kept as stored: the machine reads it as it runs.
std::shared_ptr<const script::Code> ReadCode(MovieStream& in, uint8_t version) {
    auto code = std::make_shared<script::Code>();
    const auto bytes = in.Rest();
    code->Bytes.assign(bytes.begin(), bytes.end());
    code->Version = version;
    return code;
}

// ---- the tags ----------------------------------------------------------------------------

class Reader {
public:
    explicit Reader(Movie& movie) : movie_(movie) {}

    // Reads tags into the timeline up to End or the end of the data; returns whether an
    // End tag came. A last frame without ShowFrame is added at End; when the data just
    // stops it is left in `frame` for the caller to judge.
    bool ReadTimeline(MovieStream& in, Timeline& timeline, bool sprite, Frame& frame) {
        while (in.Remaining() > 0) {
            const size_t at = in.Position();
            const auto cut = [&] { return MovieFault(Format("it ends inside a tag at byte %zu", at + 8)); };
            if (in.Remaining() < 2) throw cut();
            const uint16_t word = in.U16();
            const uint16_t code = static_cast<uint16_t>(word >> 6);
            uint32_t length = word & 0x3F;
            if (length == 0x3F) {
                if (in.Remaining() < 4) throw cut();
                length = in.U32();
            }
            if (length > in.Remaining()) throw MovieFault(Format("it ends inside tag %u at byte %zu", code, at + 8));
            const std::span<const uint8_t> body = in.Bytes(length);
            if (code == kEnd) {
                if (!frame.Commands.empty() || frame.Label) timeline.Frames.push_back(std::move(frame));
                frame = Frame();
                return true;
            }
            if (code == kShowFrame) {
                timeline.Frames.push_back(std::move(frame));
                frame = Frame();
                continue;
            }
            try {
                MovieStream tag(body);
                if (sprite) {
                    ReadControlTag(code, tag, frame);
                } else {
                    ReadTag(code, tag, frame);
                }
            } catch (const MovieFault& f) {
                throw MovieFault(Format("tag %u at byte %zu is damaged: %s", code, at + 8, f.what()));
            } catch (const std::bad_alloc&) {
                throw MovieFault(Format("tag %u at byte %zu is too large", code, at + 8));
            }
        }
        return false;
    }

private:
    // A name exported again names the later character (export names match whatever their
    // case).
    void AddExport(std::string name, uint16_t id) {
        auto& exports = movie_.Exports;
        const std::string folded = script::FoldName(name);
        exports.erase(std::remove_if(exports.begin(), exports.end(),
                                     [&](const auto& e) { return script::FoldName(e.first) == folded; }),
                      exports.end());
        exports.emplace_back(std::move(name), id);
    }

    // DefineSound: kept as stored; the player only needs its format and length for now.
    void ReadSound(MovieStream& in) {
        auto sound = std::make_shared<SoundData>();
        const uint16_t id = in.U16();
        const uint8_t flags = in.U8();
        sound->Format = flags >> 4;
        sound->RateCode = (flags >> 2) & 3;
        sound->Bits16 = (flags & 2) != 0;
        sound->Stereo = (flags & 1) != 0;
        sound->SampleCount = in.U32();
        const auto data = in.Rest();
        sound->Data.assign(data.begin(), data.end());
        movie_.Sounds.emplace_back(id, std::move(sound));
    }

    void NotPlayed(const char* what) {
        if (std::find(movie_.NotPlayed.begin(), movie_.NotPlayed.end(), what) == movie_.NotPlayed.end())
            movie_.NotPlayed.emplace_back(what);
    }

    std::shared_ptr<Character> Define(Frame& frame, uint16_t id, auto&& body) {
        auto c = std::make_shared<Character>();
        c->Body = std::forward<decltype(body)>(body);
        frame.Commands.push_back(DefineCommand{id, c});
        return c;
    }

    // Tags a sprite's timeline may hold.
    bool ReadControlTag(uint16_t code, MovieStream& in, Frame& frame) {
        switch (code) {
            case kPlaceObject: ReadPlace1(in, frame); return true;
            case kPlaceObject2: ReadPlace(in, frame, false); return true;
            case kPlaceObject3: ReadPlace(in, frame, true); return true;
            case kRemoveObject:
                in.U16();
                frame.Commands.push_back(RemoveCommand{in.U16()});
                return true;
            case kRemoveObject2: frame.Commands.push_back(RemoveCommand{in.U16()}); return true;
            case kDoAction: frame.Commands.push_back(ActionsCommand{ReadCode(in, movie_.Version)}); return true;
            case kDoInitAction: {
                const uint16_t sprite = in.U16();
                frame.Commands.push_back(InitActionsCommand{sprite, ReadCode(in, movie_.Version)});
                return true;
            }
            case kFrameLabel: frame.Label = in.String(movie_.Version); return true;
            case kScriptLimits:
                movie_.MaxRecursion = in.U16();
                return true;
            case kExportAssets: {
                const uint16_t count = in.U16();
                for (uint16_t i = 0; i < count && in.Remaining() > 0; ++i) {
                    const uint16_t id = in.U16();
                    AddExport(in.String(movie_.Version), id);
                }
                return true;
            }
            case kDefineSound:
                ReadSound(in);
                NotPlayed("sound");
                return true;
            case kStartSound:
            case kSoundStreamHead:
            case kSoundStreamBlock:
            case kSoundStreamHead2:
            case kStartSound2: NotPlayed("sound"); return true;
            case kDefineVideoStream:
            case kVideoFrame: NotPlayed("video"); return true;
            default: return false;
        }
    }

    void ReadTag(uint16_t code, MovieStream& in, Frame& frame) {
        if (ReadControlTag(code, in, frame)) return;
        const uint8_t version = movie_.Version;
        switch (code) {
            case kDefineShape:
            case kDefineShape2:
            case kDefineShape3:
            case kDefineShape4: {
                const int kind = code == kDefineShape ? 1 : code == kDefineShape2 ? 2 : code == kDefineShape3 ? 3 : 4;
                const uint16_t id = in.U16();
                Define(frame, id, ReadShape(in, kind, version));
                break;
            }
            case kDefineMorphShape:
            case kDefineMorphShape2: {
                const uint16_t id = in.U16();
                Define(frame, id, ReadMorphShape(in, code == kDefineMorphShape ? 1 : 2, version));
                break;
            }
            case kFreeCharacter: frame.Commands.push_back(DefineCommand{in.U16(), nullptr}); break;
            case kSetBackgroundColor: {
                const Rgba c = in.Rgb();
                if (!movie_.Background) movie_.Background = c;
                frame.Commands.push_back(BackgroundCommand{c});
                break;
            }
            case kJpegTables: {
                const auto t = in.Rest();
                jpegTables_.assign(t.begin(), t.end());
                break;
            }
            case kDefineBits: {
                const uint16_t id = in.U16();
                BitmapData b;
                b.Kind = BitmapData::Format::Jpeg;
                b.Data = JoinJpeg(jpegTables_, in.Rest());
                Define(frame, id, std::move(b));
                break;
            }
            case kDefineBitsJpeg2:
            case kDefineBitsJpeg3:
            case kDefineBitsJpeg4: ReadJpegBits(code, in, frame); break;
            case kDefineBitsLossless:
            case kDefineBitsLossless2: {
                const uint16_t id = in.U16();
                BitmapData b;
                b.Kind = BitmapData::Format::Lossless;
                b.HasAlpha = code == kDefineBitsLossless2;
                b.LosslessFormat = in.U8();
                b.Width = in.U16();
                b.Height = in.U16();
                if (b.LosslessFormat == 3) b.ColorTableSize = in.U8();
                const auto data = in.Rest();
                b.Data.assign(data.begin(), data.end());
                Define(frame, id, std::move(b));
                break;
            }
            case kDefineFont: ReadFont1(in, frame); break;
            case kDefineFont2:
            case kDefineFont3: ReadFont23(in, frame, code == kDefineFont3); break;
            case kDefineFontInfo:
            case kDefineFontInfo2: ReadFontInfo(in, code == kDefineFontInfo2); break;
            case kDefineText:
            case kDefineText2: ReadText(in, frame, code == kDefineText2); break;
            case kDefineEditText: ReadEditText(in, frame); break;
            case kCsmTextSettings: ReadTextSettings(in); break;
            case kDefineButton:
            case kDefineButton2: ReadButton(in, frame, code == kDefineButton2); break;
            case kDefineSprite: {
                const uint16_t id = in.U16();
                Sprite sprite;
                sprite.DeclaredFrameCount = in.U16();
                sprite.Frames.Bytes = static_cast<uint32_t>(in.Remaining());
                Frame last;
                ReadTimeline(in, sprite.Frames, true, last);
                // A sprite's tags end with its tag: a last frame without ShowFrame counts.
                if (!last.Commands.empty() || last.Label) sprite.Frames.Frames.push_back(std::move(last));
                Define(frame, id, std::move(sprite));
                break;
            }
            case kFileAttributes:
                if (in.Remaining() > 0) {
                    const uint8_t flags = in.U8();
                    movie_.ActionScript3 = flags & 0x08;
                    movie_.UseNetwork = flags & 0x01;
                }
                break;
            case kDoAbc:
            case kDoAbc2: NotPlayed("ActionScript 3 code"); break;
            default: break;  // not needed to draw the movie
        }
    }

    void ReadPlace1(MovieStream& in, Frame& frame) {
        PlaceCommand p;
        p.CharacterId = in.U16();
        p.Depth = in.U16();
        p.Placement = in.ReadMatrix();
        if (in.Remaining() > 0) p.Colors = in.ReadColorTransform(false);
        frame.Commands.push_back(std::move(p));
    }

    void ReadPlace(MovieStream& in, Frame& frame, bool third) {
        const uint8_t flags = in.U8();
        const uint8_t flags2 = third ? in.U8() : 0;
        PlaceCommand p;
        p.Move = (flags & 0x01) != 0;
        p.Depth = in.U16();
        const bool hasCharacter = (flags & 0x02) != 0;
        if (third && ((flags2 & 0x08) || ((flags2 & 0x10) && hasCharacter))) in.String(movie_.Version);  // class name
        if (hasCharacter) p.CharacterId = in.U16();
        if (flags & 0x04) p.Placement = in.ReadMatrix();
        if (flags & 0x08) p.Colors = in.ReadColorTransform(true);
        if (flags & 0x10) p.Ratio = in.U16();
        if (flags & 0x20) p.Name = in.String(movie_.Version);
        if (flags & 0x40) p.ClipDepth = in.U16();
        if (third) {
            if (flags2 & 0x01) p.Filters = ReadFilters(in);
            if (flags2 & 0x02) p.BlendMode = ReadBlendMode(in);
            if (flags2 & 0x04) p.CacheAsBitmap = in.U8() != 0;
            if (flags2 & 0x20) p.Visible = in.U8() != 0;
            if (flags2 & 0x40) p.OpaqueBackground = in.RgbaColor();
        }
        if (flags & 0x80) {
            try {
                p.ClipActions = ReadClipActions(in);
            } catch (const MovieFault&) {
                // Damaged handlers are dropped; the placement stands.
            }
        }
        frame.Commands.push_back(std::move(p));
    }

    std::shared_ptr<const std::vector<ClipAction>> ReadClipActions(MovieStream& in) {
        const bool wide = movie_.Version >= 6;
        auto readFlags = [&]() -> uint32_t {
            // Stored high bit first: KeyUp KeyDown MouseUp MouseDown MouseMove Unload EnterFrame
            // Load, then DragOver RollOut RollOver ReleaseOutside Release Press Initialize Data,
            // then (version 6) five reserved bits, Construct, KeyPress, DragOut.
            const uint8_t b0 = in.U8(), b1 = in.U8();
            uint8_t b2 = 0;
            if (wide) {
                b2 = in.U8();
                in.U8();
            }
            uint32_t e = 0;
            const uint32_t first[8] = {ClipAction::Load, ClipAction::EnterFrame, ClipAction::Unload,
                                       ClipAction::MouseMove, ClipAction::MouseDown, ClipAction::MouseUp,
                                       ClipAction::KeyDown, ClipAction::KeyUp};
            const uint32_t second[8] = {ClipAction::Data, ClipAction::Initialize, ClipAction::Press,
                                        ClipAction::Release, ClipAction::ReleaseOutside, ClipAction::RollOver,
                                        ClipAction::RollOut, ClipAction::DragOver};
            for (int i = 0; i < 8; ++i) {
                if (b0 & (1 << i)) e |= first[i];
                if (b1 & (1 << i)) e |= second[i];
            }
            if (b2 & 1) e |= ClipAction::DragOut;
            if (b2 & 2) e |= ClipAction::KeyPress;
            if (b2 & 4) e |= ClipAction::Construct;
            return e;
        };
        auto list = std::make_shared<std::vector<ClipAction>>();
        in.U16();     // reserved
        readFlags();  // all events
        while (in.Remaining() > 0) {
            const uint32_t events = readFlags();
            if (events == 0) break;
            uint32_t size = in.U32();
            ClipAction a;
            a.Events = events;
            if ((events & ClipAction::KeyPress) && size > 0) {
                a.Key = in.U8();
                --size;
            }
            MovieStream body(in.Bytes(std::min<size_t>(size, in.Remaining())));
            a.Code = ReadCode(body, movie_.Version);
            list->push_back(std::move(a));
        }
        return list;
    }

    void ReadJpegBits(uint16_t code, MovieStream& in, Frame& frame) {
        const uint16_t id = in.U16();
        BitmapData b;
        std::span<const uint8_t> image, alpha;
        if (code == kDefineBitsJpeg2) {
            image = in.Rest();
        } else {
            const uint32_t alphaAt = in.U32();
            if (code == kDefineBitsJpeg4) b.DeblockFilter = in.U16();
            image = in.Bytes(alphaAt);
            alpha = in.Rest();
        }
        if (IsPngOrGif(image)) {
            b.Kind = BitmapData::Format::Png;
            b.Data.assign(image.begin(), image.end());
        } else {
            b.Data = JoinJpeg({}, image);
            if (!alpha.empty()) {
                b.Kind = BitmapData::Format::JpegAlpha;
                b.AlphaData.assign(alpha.begin(), alpha.end());
            }
        }
        Define(frame, id, std::move(b));
    }

    // ---- fonts and text ----

    void ReadFont1(MovieStream& in, Frame& frame) {
        const uint16_t id = in.U16();
        const auto table = in.Rest();
        Font font;
        MovieStream offsets(table);
        if (!table.empty()) {
            const size_t first = offsets.U16();
            const size_t count = first / 2;
            std::vector<size_t> at{first};
            for (size_t i = 1; i < count; ++i) at.push_back(offsets.U16());
            at.push_back(table.size());
            for (size_t i = 0; i < count; ++i) font.Glyphs.push_back(Glyph(table, at[i], at[i + 1]));
        }
        fonts_[id] = Define(frame, id, std::move(font));
    }

    static Shape Glyph(std::span<const uint8_t> table, size_t from, size_t to) {
        if (from > to || to > table.size()) throw MovieFault("a glyph lies outside its font");
        if (from == to) {
            Shape empty;
            empty.Fills.resize(1);
            return empty;
        }
        MovieStream g(table.subspan(from, to - from));
        return ReadGlyphShape(g);
    }

    void ReadFont23(MovieStream& in, Frame& frame, bool third) {
        const uint16_t id = in.U16();
        Font font;
        font.EmSize = third ? 20480.0f : 1024.0f;
        const uint8_t flags = in.U8();
        font.HasLayout = (flags & 0x80) != 0;
        const bool wideOffsets = (flags & 0x08) != 0, wideCodes = (flags & 0x04) != 0;
        font.Italic = (flags & 0x02) != 0;
        font.Bold = (flags & 0x01) != 0;
        in.U8();  // language
        font.Name = FontName(in.Bytes(in.U8()));
        const size_t count = in.U16();
        const size_t base = in.Position();
        const auto table = in.Data().subspan(base);
        std::vector<size_t> at;
        for (size_t i = 0; i < count; ++i) at.push_back(wideOffsets ? in.U32() : in.U16());
        // Some writers leave out the code table's offset of a font without glyphs.
        size_t codesAt = in.Position() - base;
        if (count > 0 || in.Remaining() > 0) codesAt = wideOffsets ? in.U32() : in.U16();
        at.push_back(codesAt);
        for (size_t i = 0; i < count; ++i) font.Glyphs.push_back(Glyph(table, at[i], at[i + 1]));
        if (codesAt > table.size()) throw MovieFault("a font's code table lies outside it");
        MovieStream rest(table.subspan(codesAt));
        for (size_t i = 0; i < count; ++i) font.Codes.push_back(wideCodes ? rest.U16() : rest.U8());
        if (font.HasLayout) {
            font.Ascent = rest.U16();
            font.Descent = rest.U16();
            font.Leading = rest.S16();
            for (size_t i = 0; i < count; ++i) font.Advances.push_back(rest.S16());
            // The glyph bounds and the kerning pairs are not needed.
        }
        fonts_[id] = Define(frame, id, std::move(font));
    }

    std::string FontName(std::span<const uint8_t> name) {
        size_t n = name.size();
        while (n > 0 && name[n - 1] == 0) --n;
        return MovieStream::ToUtf8(name.data(), n, movie_.Version);
    }

    // Adds the name, style and character codes to a font defined before.
    void ReadFontInfo(MovieStream& in, bool second) {
        const auto found = fonts_.find(in.U16());
        if (found == fonts_.end()) return;
        Font& font = std::get<Font>(found->second->Body);
        font.Name = FontName(in.Bytes(in.U8()));
        const uint8_t flags = in.U8();
        font.Italic = (flags & 0x04) != 0;
        font.Bold = (flags & 0x02) != 0;
        const bool wide = second || (flags & 0x01) != 0;
        if (second) in.U8();  // language
        font.Codes.clear();
        for (size_t i = 0; i < font.Glyphs.size() && in.Remaining() > 0; ++i) font.Codes.push_back(wide ? in.U16() : in.U8());
    }

    void ReadText(MovieStream& in, Frame& frame, bool withAlpha) {
        const uint16_t id = in.U16();
        Text text;
        text.Bounds = in.Rect();
        text.TextMatrix = in.ReadMatrix();
        const int glyphBits = in.U8(), advanceBits = in.U8();
        if (glyphBits > 32 || advanceBits > 32) throw MovieFault("a text's glyph fields are too wide");
        TextRecord state;
        while (in.Remaining() > 0) {
            const uint8_t flags = in.U8();
            if (flags == 0) break;
            if (flags & 0x08) state.FontId = in.U16();
            if (flags & 0x04) state.Color = in.Color(withAlpha);
            if (flags & 0x01) state.X = in.S16();
            if (flags & 0x02) state.Y = in.S16();
            if (flags & 0x08) state.Height = in.U16();
            const uint8_t count = in.U8();
            TextRecord record = state;
            float advance = 0;
            for (uint8_t i = 0; i < count; ++i) {
                TextRecord::Glyph g;
                g.Index = in.Bits(glyphBits);
                g.Advance = static_cast<float>(in.SignedBits(advanceBits));
                advance += g.Advance;
                record.Glyphs.push_back(g);
            }
            in.Align();
            text.Records.push_back(std::move(record));
            state.X += advance;  // the next record's pen starts where this one's ended
        }
        Define(frame, id, std::move(text));
    }

    void ReadEditText(MovieStream& in, Frame& frame) {
        const uint16_t id = in.U16();
        EditText e;
        e.Bounds = in.Rect();
        const uint8_t f1 = in.U8(), f2 = in.U8();
        const bool hasText = f1 & 0x80, hasColor = f1 & 0x04, hasMaxLength = f1 & 0x02;
        e.WordWrap = f1 & 0x40;
        e.Multiline = f1 & 0x20;
        e.HasFont = f1 & 0x01;
        e.Password = f1 & 0x10;
        e.ReadOnly = f1 & 0x08;
        e.AutoSize = f2 & 0x40;
        e.NoSelect = f2 & 0x10;
        const bool hasFontClass = f2 & 0x80, hasLayout = f2 & 0x20;
        e.Border = f2 & 0x08;
        e.Background = e.Border;
        e.Html = f2 & 0x02;
        e.UseOutlines = f2 & 0x01;
        if (e.HasFont) e.FontId = in.U16();
        if (hasFontClass) in.String(movie_.Version);
        if (e.HasFont) e.Height = in.U16();
        if (hasColor) e.Color = in.RgbaColor();
        if (hasMaxLength) e.MaxLength = in.U16();
        if (hasLayout) {
            e.Align = std::min<uint8_t>(in.U8(), 3);
            e.LeftMargin = in.U16();
            e.RightMargin = in.U16();
            e.Indent = in.U16();
            e.Leading = in.S16();
        }
        e.VariableName = in.String(movie_.Version);
        if (hasText) {
            e.InitialText = in.String(movie_.Version);
            if (e.Html) {
                e.HtmlText = e.InitialText;
                e.InitialText = HtmlToPlainText(e.InitialText);
            }
        }
        if (!e.UseOutlines) NotPlayed("device-font text");
        editTexts_[id] = Define(frame, id, std::move(e));
    }

    // CSMTextSettings: how an edit text defined before it is anti-aliased.
    void ReadTextSettings(MovieStream& in) {
        const auto found = editTexts_.find(in.U16());
        if (found == editTexts_.end() || in.Remaining() < 9) return;
        auto* e = std::get_if<EditText>(&found->second->Body);
        if (!e) return;
        const uint8_t flags = in.U8();
        e->AdvancedAntiAlias = (flags >> 6) == 1;
        e->GridFit = static_cast<uint8_t>((flags >> 3) & 7);
        e->Thickness = in.F32();
        e->Sharpness = in.F32();
    }

    void ReadButton(MovieStream& in, Frame& frame, bool second) {
        const uint16_t id = in.U16();
        if (second) {
            in.U8();   // track as menu
            in.U16();  // actions offset
        }
        Button button;
        while (in.Remaining() > 0) {
            const uint8_t flags = in.U8();
            if (flags == 0) break;
            Button::Record r;
            r.CharacterId = in.U16();
            r.Depth = in.U16();
            r.Placement = in.ReadMatrix();
            if (second) {
                r.Colors = in.ReadColorTransform(true);
                if (flags & 0x10) r.Filters = ReadFilters(in);
                if (flags & 0x20) r.BlendMode = ReadBlendMode(in);
            }
            if (flags & 0x01) button.UpRecords.push_back(r);
        }
        std::stable_sort(button.UpRecords.begin(), button.UpRecords.end(),
                         [](const Button::Record& a, const Button::Record& b) { return a.Depth < b.Depth; });
        Define(frame, id, std::move(button));
    }

    uint8_t ReadBlendMode(MovieStream& in) {
        return in.U8();
    }

    // A filter list; damaged data (an unknown kind, a list running past the record) is a
    // fault of the tag.
    std::shared_ptr<const FilterList> ReadFilters(MovieStream& in) {
        auto fixed = [&] { return static_cast<float>(static_cast<int32_t>(in.U32()) / 65536.0); };
        auto list = std::make_shared<FilterList>();
        const uint8_t count = in.U8();
        for (uint8_t i = 0; i < count; ++i) {
            Filter f;
            const uint8_t kind = in.U8();
            if (kind > 7) throw MovieFault("a filter of an unknown kind");
            f.Kind = static_cast<FilterKind>(kind);
            // The flags byte that ends the shadows, glows and bevels.
            auto flagsByte = [&](bool hasOnTop) {
                const uint8_t b = in.U8();
                f.Inner = (b & 0x80) != 0;
                f.Knockout = (b & 0x40) != 0;
                f.CompositeSource = (b & 0x20) != 0;
                if (hasOnTop) f.OnTop = (b & 0x10) != 0;
                f.Passes = hasOnTop ? (b & 0x0F) : (b & 0x1F);
            };
            switch (f.Kind) {
                case FilterKind::DropShadow:
                    f.Color = in.RgbaColor();
                    f.BlurX = fixed(), f.BlurY = fixed(), f.Angle = fixed(), f.Distance = fixed();
                    f.Strength = in.Fixed8();
                    flagsByte(false);
                    break;
                case FilterKind::Blur:
                    f.BlurX = fixed(), f.BlurY = fixed();
                    f.Passes = in.U8() >> 3;
                    break;
                case FilterKind::Glow:
                    f.Color = in.RgbaColor();
                    f.BlurX = fixed(), f.BlurY = fixed();
                    f.Strength = in.Fixed8();
                    flagsByte(false);
                    break;
                case FilterKind::Bevel:
                    f.Color = in.RgbaColor();
                    f.Highlight = in.RgbaColor();
                    f.BlurX = fixed(), f.BlurY = fixed(), f.Angle = fixed(), f.Distance = fixed();
                    f.Strength = in.Fixed8();
                    flagsByte(true);
                    break;
                case FilterKind::GradientGlow:
                case FilterKind::GradientBevel: {
                    const uint8_t colours = in.U8();
                    for (uint8_t k = 0; k < colours; ++k) f.GradientColors.push_back(in.RgbaColor());
                    for (uint8_t k = 0; k < colours; ++k) f.GradientRatios.push_back(in.U8());
                    f.BlurX = fixed(), f.BlurY = fixed(), f.Angle = fixed(), f.Distance = fixed();
                    f.Strength = in.Fixed8();
                    flagsByte(true);
                    break;
                }
                case FilterKind::Convolution: {
                    f.MatrixX = in.U8(), f.MatrixY = in.U8();
                    f.Divisor = in.F32(), f.Bias = in.F32();
                    const size_t n = static_cast<size_t>(f.MatrixX) * f.MatrixY;
                    if (n * 4 > in.Remaining()) throw MovieFault("a convolution filter past the end of its record");
                    f.Kernel.resize(n);
                    for (float& k : f.Kernel) k = in.F32();
                    f.ClampColor = in.RgbaColor();
                    const uint8_t b = in.U8();
                    f.Clamp = (b & 0x02) != 0;
                    f.PreserveAlpha = (b & 0x01) != 0;
                    break;
                }
                case FilterKind::ColorMatrix:
                    for (float& v : f.Matrix) v = in.F32();
                    break;
            }
            list->push_back(std::move(f));
        }
        return list;
    }

    Movie& movie_;
    std::vector<uint8_t> jpegTables_;
    std::map<uint16_t, std::shared_ptr<Character>> fonts_;
    std::map<uint16_t, std::shared_ptr<Character>> editTexts_;
};

constexpr const char* kDamagedData = "its compressed data is damaged";

}  // namespace

const SoundData* Movie::FindSound(uint16_t id) const {
    for (const auto& [soundId, sound] : Sounds)
        if (soundId == id) return sound.get();
    return nullptr;
}

Movie ReadMovie(std::span<const uint8_t> file, const std::string& name) {
    auto unsupported = [&] { return Error(Format("Unsupported movie format in %s: not a Flash movie", name.c_str())); };
    auto damaged = [&](const char* what) { return Error(Format("Damaged movie file %s: %s", name.c_str(), what)); };
    if (file.size() < 3 || file[1] != 'W' || file[2] != 'S' || (file[0] != 'F' && file[0] != 'C' && file[0] != 'Z'))
        throw unsupported();
    if (file.size() < 8) throw damaged("it ends inside its header");
    Movie movie;
    movie.Packing = file[0] == 'F' ? Compression::None : file[0] == 'C' ? Compression::Zlib : Compression::Lzma;
    movie.Version = file[3];
    const uint32_t declared = LoadLE32(file.data() + 4);
    const uint64_t declaredBody = declared > 8 ? declared - 8u : 0;
    // A compressed movie says how long it is unpacked: one longer than any movie we
    // unpack is refused before anything is inflated or allocated.
    if (movie.Packing != Compression::None && declaredBody > kMaxMovieBody)
        throw damaged(Format("it declares %u bytes unpacked, over the limit of %u MiB", declared,
                             static_cast<unsigned>(kMaxMovieBody >> 20))
                          .c_str());
    std::optional<std::string> packFault;
    // An uncompressed movie is read to the end of its file, whatever it declares.
    std::vector<uint8_t> body;
    try {
        body = UnpackMovieBody(file.subspan(8), movie.Packing,
                               movie.Packing == Compression::None ? kMaxMovieBody : declaredBody, packFault);
    } catch (const std::bad_alloc&) {
        throw damaged("it is too large to be read");
    }

    MovieStream in(body);
    // A header that damaged compressed data cut short is reported as such.
    auto headerFault = [&](const char* what) {
        return damaged(packFault && *packFault == kDamagedData ? kDamagedData : what);
    };
    try {
        movie.Stage = in.Rect();
    } catch (const MovieFault&) {
        throw headerFault(in.Size() == 0 ? "it ends inside its header" : "it ends inside its frame size");
    }
    if (movie.Stage.XMax < movie.Stage.XMin || movie.Stage.YMax < movie.Stage.YMin)
        throw damaged("its frame size is negative");
    if (in.Remaining() < 4) throw headerFault("it ends inside its header");
    movie.FrameRate = in.U16();
    movie.DeclaredFrameCount = in.U16();

    movie.Main.Bytes = static_cast<uint32_t>(std::min<uint64_t>(uint64_t{8} + body.size(), UINT32_MAX));
    Reader reader(movie);
    try {
        Frame last;
        const bool ended = reader.ReadTimeline(in, movie.Main, false, last);
        // At the End tag the movie is whole, even if the compressed data goes on damaged.
        if (!ended) {
            const bool shorter = movie.Packing == Compression::None ? file.size() < declared : body.size() < declaredBody;
            if (packFault) {
                movie.Fault = *packFault;
            } else if (shorter) {
                movie.Fault = "it ends early";
            }
        }
        // Without an End tag, the frame in progress counts unless the movie was cut off.
        if (!movie.Fault && (!last.Commands.empty() || last.Label)) movie.Main.Frames.push_back(std::move(last));
    } catch (const MovieFault& f) {
        movie.Fault = packFault ? *packFault + " (" + f.what() + ")" : std::string(f.what());
    }
    return movie;
}

Movie ReadMovieFile(const std::filesystem::path& file) {
    const Bytes bytes = ReadFileBytes(file);
    return ReadMovie(bytes, PathToUtf8(file));
}

}  // namespace kv::movies
