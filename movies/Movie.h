#pragma once
// A movie as read from its file: the header's facts, the characters it defines, and the
// main timeline, a list of frames each holding the commands that frame carries out in
// order. Character definitions are commands too: a movie may define an id again (the
// new character replaces the old one from that frame on) or free it.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include "movies/Filters.h"
#include "movies/MovieGeometry.h"
#include "movies/Shape.h"
#include "movies/script/Interpreter.h"

namespace kv::movies {

// ---- characters ----------------------------------------------------------------------

// A bitmap as stored: decoded on demand (DecodeBitmap in movies/MovieBitmaps.h), so that a
// movie of many full-screen frames costs its compressed size until a frame is shown.
struct BitmapData {
    enum class Format : uint8_t {
        Jpeg,          // Data: a complete JPEG stream (the movie's JPEG tables already joined in)
        JpegAlpha,     // Data: a JPEG stream; AlphaData: zlib-compressed alpha plane, one byte a pixel
        Png,           // Data: a PNG or GIF file stored in a JPEG bitmap tag (version 8 and later)
        Lossless,      // Data: zlib-compressed pixels of BitsLossless or BitsLossless2
    };
    Format Kind = Format::Jpeg;
    std::vector<uint8_t> Data;
    std::vector<uint8_t> AlphaData;
    // Lossless only: the tag's format byte (3 colour-mapped, 4 15-bit, 5 24/32-bit),
    // size, colour table size less one, and whether it came from BitsLossless2 (alpha).
    uint8_t LosslessFormat = 0;
    uint16_t Width = 0, Height = 0;
    uint16_t ColorTableSize = 0;
    bool HasAlpha = false;
    uint16_t DeblockFilter = 0;  // BitsJPEG4 only; ignored when drawing
};

struct Font {
    std::string Name;
    // Glyph outlines in EM units: 1024 to the EM square (DefineFont3: 20480), each a
    // shape with the one fill style 1 and no lines.
    std::vector<Shape> Glyphs;
    std::vector<uint16_t> Codes;      // the character code of each glyph (DefineFont2/3)
    float EmSize = 1024;
    bool HasLayout = false;
    float Ascent = 0, Descent = 0, Leading = 0;  // EM units
    std::vector<float> Advances;                 // EM units, one a glyph
    bool Bold = false, Italic = false;
};

struct TextRecord {
    uint16_t FontId = 0;
    Rgba Color;
    float X = 0, Y = 0;   // the pen's start, twips in the text's space
    float Height = 0;     // the font's height, twips
    struct Glyph {
        uint32_t Index = 0;
        float Advance = 0;  // twips
    };
    std::vector<Glyph> Glyphs;
};

struct Text {
    TwipsRect Bounds;
    Matrix TextMatrix;
    std::vector<TextRecord> Records;
};

struct EditText {
    TwipsRect Bounds;
    bool HasFont = false;
    uint16_t FontId = 0;
    float Height = 0;  // twips
    Rgba Color;
    bool UseOutlines = false;  // drawn with the font's embedded glyphs; device-font text is not drawn
    bool WordWrap = false, Multiline = false, Html = false, Border = false;
    bool Background = false;  // the box filled (a movie's field with a border has a white one)
    Rgba BorderColor{0, 0, 0, 255}, BackgroundColor{255, 255, 255, 255};
    uint8_t Align = 0;         // 0 left, 1 right, 2 centre, 3 justify
    float LeftMargin = 0, RightMargin = 0, Indent = 0, Leading = 0;  // twips
    std::string VariableName;
    std::string InitialText;   // UTF-8 (tags stripped from HTML text)
    // What scripts see of the field: the flags the player does not draw by, and HTML text as written.
    bool Password = false, ReadOnly = false, NoSelect = false, AutoSize = false;
    uint16_t MaxLength = 0;    // 0: no limit
    std::string HtmlText;
    // Formats a script gives the field.
    float LetterSpacing = 0, BlockIndent = 0;  // twips
    std::vector<float> TabStops;               // twips
    bool Underline = false;
    // How the text is anti-aliased, when the movie says (CSMTextSettings).
    std::optional<bool> AdvancedAntiAlias;
    uint8_t GridFit = 0;  // 0 none, 1 pixel, 2 subpixel
    float Thickness = 0, Sharpness = 0;
};

// A button drawn in its up state.
struct Button {
    struct Record {
        uint16_t CharacterId = 0;
        uint16_t Depth = 0;
        Matrix Placement;
        ColorTransform Colors;
        std::shared_ptr<const FilterList> Filters;  // null: none
        std::optional<uint8_t> BlendMode;           // as PlaceCommand::BlendMode
    };
    std::vector<Record> UpRecords;  // in depth order
};

// ---- timelines -----------------------------------------------------------------------

struct Sprite;
struct Character;

struct DefineCommand {  // binds Id to Body from this frame on; a null Body frees the id
    uint16_t Id = 0;
    std::shared_ptr<const Character> Body;
};

// An event handler a placed clip carries (onClipEvent): the events it answers and its actions.
struct ClipAction {
    enum Event : uint32_t {  // the flags as the record stores them
        Load = 1u << 0, EnterFrame = 1u << 1, Unload = 1u << 2, MouseMove = 1u << 3, MouseDown = 1u << 4,
        MouseUp = 1u << 5, KeyDown = 1u << 6, KeyUp = 1u << 7, Data = 1u << 8, Initialize = 1u << 9,
        Press = 1u << 10, Release = 1u << 11, ReleaseOutside = 1u << 12, RollOver = 1u << 13, RollOut = 1u << 14,
        DragOver = 1u << 15, DragOut = 1u << 16, KeyPress = 1u << 17, Construct = 1u << 18,
    };
    uint32_t Events = 0;
    uint8_t Key = 0;  // KeyPress: the key
    std::shared_ptr<const script::Code> Code;
};

struct PlaceCommand {  // PlaceObject, PlaceObject2, PlaceObject3
    uint16_t Depth = 0;
    bool Move = false;  // modifies the object at Depth (with CharacterId: replaces its character)
    std::optional<uint16_t> CharacterId;
    std::optional<Matrix> Placement;
    std::optional<ColorTransform> Colors;
    std::optional<uint16_t> Ratio;
    std::optional<std::string> Name;
    std::optional<uint16_t> ClipDepth;  // the object is a mask for the depths above it up to this
    std::shared_ptr<const std::vector<ClipAction>> ClipActions;
    std::shared_ptr<const FilterList> Filters;  // null: the placement sets none
    // As stored: 0 and 1 normal, 2 layer, 3 multiply, 4 screen, 5 lighten, 6 darken,
    // 7 difference, 8 add, 9 subtract, 10 invert, 11 alpha, 12 erase, 13 overlay, 14 hardlight.
    std::optional<uint8_t> BlendMode;
    std::optional<bool> CacheAsBitmap;
    std::optional<bool> Visible;
    std::optional<Rgba> OpaqueBackground;
};

struct RemoveCommand {
    uint16_t Depth = 0;
};

struct BackgroundCommand {
    Rgba Color;
};

struct ActionsCommand {  // DoAction: runs after the frame's display list is built
    std::shared_ptr<const script::Code> Code;
};

struct InitActionsCommand {  // DoInitAction: runs once, before the frame's other actions
    uint16_t SpriteId = 0;
    std::shared_ptr<const script::Code> Code;
};

using FrameCommand =
    std::variant<DefineCommand, PlaceCommand, RemoveCommand, BackgroundCommand, ActionsCommand, InitActionsCommand>;

struct Frame {
    std::vector<FrameCommand> Commands;
    std::optional<std::string> Label;
};

struct Timeline {
    std::vector<Frame> Frames;
    // The bytes it was read from, as loading counts them: a whole movie's unpacked size
    // with its header, a sprite's tags after its id and frame count.
    uint32_t Bytes = 0;
};

struct Sprite {
    uint16_t DeclaredFrameCount = 0;
    Timeline Frames;  // each frame ends at a ShowFrame; the last one may lack it
};

struct Character {
    std::variant<Shape, MorphShape, BitmapData, Font, Text, EditText, Button, Sprite> Body;
};

// ---- the movie ------------------------------------------------------------------------

enum class Compression : uint8_t { None, Zlib, Lzma };

// DefineSound: an event sound's format and its samples as stored (not decoded).
struct SoundData {
    uint8_t Format = 0;    // 0 raw, 1 ADPCM, 2 MP3, 3 raw little-endian, 4-6 Nellymoser, 11 Speex
    uint8_t RateCode = 0;  // 0: 5.5 kHz, 1: 11 kHz, 2: 22 kHz, 3: 44 kHz
    bool Bits16 = false;
    bool Stereo = false;
    uint32_t SampleCount = 0;  // a channel's samples
    std::vector<uint8_t> Data;

    double SampleRate() const { return RateCode == 0 ? 5512.5 : 11025.0 * (1 << (RateCode - 1)); }
    // How long it plays, in whole milliseconds (rounded).
    double DurationMs() const { return std::round(SampleCount * 1000.0 / SampleRate()); }
};

struct Movie {
    uint8_t Version = 0;
    Compression Packing = Compression::None;
    TwipsRect Stage;
    uint16_t FrameRate = 0;            // 8.8 fixed point frames a second
    uint16_t DeclaredFrameCount = 0;   // as the header says (ffmpeg writes 0)
    std::optional<Rgba> Background;    // the first SetBackgroundColor, if any
    Timeline Main;                     // one frame per ShowFrame; frames read before a fault
    bool ActionScript3 = false;        // FileAttributes says AS3: its code does not run
    bool UseNetwork = false;           // FileAttributes asks for network access rather than local files
    // ScriptLimits: the deepest nesting of calls the movie allows (0: not given).
    uint16_t MaxRecursion = 0;
    // ExportAssets: the names scripts attach characters by (attachMovie).
    std::vector<std::pair<std::string, uint16_t>> Exports;
    // DefineSound by id, wherever in the movie it was read.
    std::vector<std::pair<uint16_t, std::shared_ptr<const SoundData>>> Sounds;
    const SoundData* FindSound(uint16_t id) const;
    // What of the movie the built-in player does not play, one short phrase each ("sound",
    // "video", "ActionScript 3 code", "device-font text", ...), each at most once.
    std::vector<std::string> NotPlayed;
    // Set when the movie is truncated or malformed: what went wrong and where. The frames
    // read before the fault are kept and play.
    std::optional<std::string> Fault;

    // The number of frames the movie plays: the frames read (the header's count is only
    // a claim).
    uint32_t FrameCount() const { return static_cast<uint32_t>(Main.Frames.size()); }
    // Frames a second as the header gives them (0: not given; players take 12 then).
    double FramesPerSecond() const { return FrameRate / 256.0; }
    // The stage's size in whole pixels (20 twips a pixel), rounded.
    int StageWidth() const { return static_cast<int>(std::lround(Stage.Width() / 20.0)); }
    int StageHeight() const { return static_cast<int>(std::lround(Stage.Height() / 20.0)); }
};

// Reads a whole movie from its file's bytes. Raises kv::Error only when nothing can be
// played: not a movie ("Unsupported movie format in %s: not a Flash movie"), a header
// that cannot be read ("Damaged movie file %s: <what>"). A fault later in the file is
// kept in Movie::Fault. `name` is the file's name for the messages.
Movie ReadMovie(std::span<const uint8_t> file, const std::string& name);
Movie ReadMovieFile(const std::filesystem::path& file);

}  // namespace kv::movies
