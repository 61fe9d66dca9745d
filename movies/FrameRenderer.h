#pragma once
// Draws a player's current frame into a bitmap: the stage scaled to fit a pixel
// rectangle with its proportions kept ("show all"), centred, the background colour
// around and behind it. The display list is walked in depth order with the matrices and
// colour transforms of every level; masks (objects with a clip depth) clip the depths
// above them; text is drawn from its fonts' glyph outlines (text in device fonts is not
// drawn); buttons show their up state (a sprite there shows its first frame). Nothing
// is drawn outside the stage: the bars beside it show the background colour.
//
// The renderer keeps caches across frames: decoded bitmaps (only those of characters
// bound in the player's dictionary now, so memory stays flat while a movie defines a
// new bitmap each frame), text laid out as shapes, and morphs at a ratio. Use one
// renderer for one player at a time.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/Bitmap.h"
#include "graphics/Geometry.h"
#include "movies/MoviePlayer.h"
#include "movies/ShapeRenderer.h"

namespace kv::movies {

class FrameRenderer {
public:
    // Turns a stored bitmap into premultiplied BGRA pixels; raises on a bad bitmap.
    using Decoder = std::function<Bitmap(const BitmapData&)>;

    FrameRenderer();  // decodes with DecodeBitmap
    explicit FrameRenderer(Decoder decode);
    ~FrameRenderer();

    // Draws the current frame of `player` into `area` of `target` (clipped to the target).
    // `background`, when given, is used instead of the movie's background colour.
    void Render(const MoviePlayer& player, Bitmap& target, const Rect& area,
                std::optional<Rgba> background = std::nullopt);

    // A bitmap that cannot be decoded draws nothing and is reported once: in Messages()
    // (at most kMaxMessages of them) and to OnMessage when set.
    static constexpr size_t kMaxMessages = 64;
    const std::vector<std::string>& Messages() const { return messages_; }
    std::function<void(const std::string&)> OnMessage;

    // The decoded bitmaps held now.
    size_t CachedBitmaps() const;

    // The stage's transform into target pixels for an area, and the pixels it covers.
    struct Placement {
        Matrix ToPixels;
        Rect Stage;  // empty for a stage without area
    };
    static Placement ShowAll(const TwipsRect& stage, const Rect& area);

    class Bitmaps;  // the decoded bitmaps (what bitmap fills draw)

private:
    struct Prepared;
    struct Frame;

    void DrawList(Frame& f, const TimelineState& owner, const Matrix& m, const ColorTransform& cx, int nest);
    void DrawObject(Frame& f, const PlacedObject& o, const TimelineState& owner, const Matrix& m,
                    const ColorTransform& cx, int nest);
    void DrawCharacter(Frame& f, const Character& c, const std::shared_ptr<const Character>& ptr,
                       const PlacedObject* o, const TimelineState* owner, const Matrix& m, const ColorTransform& cx,
                       int nest);
    void DrawFirstFrame(Frame& f, const Sprite& sprite, const TimelineState* owner, const Matrix& m,
                        const ColorTransform& cx, int nest);
    // Draws the object alone into a layer, then the layer over the target by its blend mode.
    void DrawLayered(Frame& f, const PlacedObject& o, const TimelineState& owner, const Matrix& m,
                     const ColorTransform& cx, int nest);
    // Draws an object a script masked with a clip (setMask) within that clip's content;
    // false (nothing drawn) when it has no such mask in force.
    bool DrawScriptMasked(Frame& f, const PlacedObject& o, const TimelineState& owner, const Matrix& m,
                          const ColorTransform& cx, int nest);
    // The object's opaque background: its bounds filled with the colour, below it.
    void DrawBackground(Frame& f, const PlacedObject& o, const TimelineState& owner, const Matrix& m, Rgba color,
                        int nest);
    Bitmap& AcquireLayer(const Bitmap& target, size_t level, const Rect& area);
    void Paint(Frame& f, const Shape& shape, const Matrix& m, const ColorTransform& cx);
    // Text laid out as shapes; fonts are found by id among the characters `f` draws.
    const std::vector<Shape>* TextShapes(const Frame& f, const std::shared_ptr<const Character>& ptr, const Text& text);
    const std::vector<Shape>* EditTextShapes(const Frame& f, const std::shared_ptr<const Character>& ptr,
                                             const EditText& edit, const TimelineState* owner, Rect* clip,
                                             const Matrix& m);
    const Shape& Morph(const std::shared_ptr<const Character>& ptr, const MorphShape& morph, uint16_t ratio);
    CoverageMask& AcquireMask(const Bitmap& target, size_t level);
    void Report(const std::string& message);

    std::unique_ptr<Bitmaps> bitmaps_;
    std::vector<std::unique_ptr<CoverageMask>> maskPool_;  // masks' coverage by level, kept between frames
    std::vector<std::unique_ptr<Bitmap>> layerPool_;       // layers by level, kept between frames
    uint64_t frame_ = 0;

    std::unordered_map<const Character*, std::unique_ptr<Prepared>> prepared_;
    struct MorphEntry {
        uint64_t LastUsed = 0;
        std::shared_ptr<const Character> Owner;  // keeps the key's character alive
        Shape Result;
    };
    std::map<std::pair<const Character*, uint16_t>, MorphEntry> morphs_;
    std::vector<std::string> messages_;
    std::unordered_set<std::string> reported_;
};

}  // namespace kv::movies
