#include "movies/FrameRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>
#include <utility>

#include "common/Error.h"
#include "movies/Blend.h"
#include "movies/ClipDrawing.h"
#include "movies/DeviceFont.h"
#include "movies/MovieBitmaps.h"
#include "movies/TextLayout.h"

namespace kv::movies {

namespace {

// Characters drawn inside characters (buttons in buttons) stop at this depth.
constexpr int kMaxDrawNesting = MoviePlayer::kMaxNesting + 8;
// At most this many characters are drawn in a frame: buttons that hold each other
// several times over would otherwise multiply without end.
constexpr int kMaxDrawsPerFrame = 50000;
// Layers (blend modes, filters) inside layers stop at this depth: each holds a bitmap the
// size of the target.
constexpr size_t kMaxLayers = 8;

struct BoundsAccumulator {
    float x0 = std::numeric_limits<float>::max(), y0 = x0;
    float x1 = -x0, y1 = -x0;
    void Add(PointF p) {
        x0 = std::min(x0, p.X), y0 = std::min(y0, p.Y);
        x1 = std::max(x1, p.X), y1 = std::max(y1, p.Y);
    }
    void Add(const TwipsRect& r) {
        if (r.XMax <= r.XMin || r.YMax <= r.YMin) return;
        Add(PointF{static_cast<float>(r.XMin), static_cast<float>(r.YMin)});
        Add(PointF{static_cast<float>(r.XMax), static_cast<float>(r.YMax)});
    }
    TwipsRect Rect() const {
        if (x1 < x0) return {};
        return {static_cast<int32_t>(std::floor(x0)), static_cast<int32_t>(std::ceil(x1)),
                static_cast<int32_t>(std::floor(y0)), static_cast<int32_t>(std::ceil(y1))};
    }
};

// A shape of one solid fill, to which glyphs are added.
Shape SolidShape(Rgba colour) {
    Shape s;
    FillStyle f;
    f.Color = colour;
    s.Fills.push_back(f);
    return s;
}

// Adds a glyph's outline, scaled by k and moved to the pen (x, y), to a solid shape:
// whatever fill style the glyph's paths name, they fill with the shape's one fill.
void AppendGlyph(Shape& dst, BoundsAccumulator& bounds, const Shape& glyph, float k, float x, float y) {
    auto map = [&](PointF p) {
        PointF q{x + k * p.X, y + k * p.Y};
        bounds.Add(q);
        return q;
    };
    for (const Path& path : glyph.Paths) {
        if (!path.Fill0 && !path.Fill1) continue;
        Path p;
        p.Fill0 = path.Fill0 ? 1 : 0;
        p.Fill1 = path.Fill1 ? 1 : 0;
        p.Start = map(path.Start);
        p.Edges.reserve(path.Edges.size());
        for (const Edge& e : path.Edges) p.Edges.push_back(Edge{e.Curved, e.Curved ? map(e.Control) : PointF{}, map(e.To)});
        dst.Paths.push_back(std::move(p));
    }
}

Rect PixelBounds(const Matrix& m, const TwipsRect& r) {
    PointF a = m.Apply({static_cast<float>(r.XMin), static_cast<float>(r.YMin)});
    PointF b = m.Apply({static_cast<float>(r.XMax), static_cast<float>(r.YMax)});
    auto clampInt = [](float v) { return static_cast<int32_t>(std::clamp(v, -1e9f, 1e9f)); };
    return {clampInt(std::floor(std::min(a.X, b.X))), clampInt(std::floor(std::min(a.Y, b.Y))),
            clampInt(std::ceil(std::max(a.X, b.X))), clampInt(std::ceil(std::max(a.Y, b.Y)))};
}

}  // namespace

// ---- decoded bitmaps -------------------------------------------------------------------

// Decoded bitmaps, by the character they come from: movies loaded beside the main one
// number their characters alike.
class FrameRenderer::Bitmaps {
public:
    Bitmaps(FrameRenderer& owner, Decoder decode) : owner_(owner), decode_(std::move(decode)) {}

    // Drops the bitmaps whose movie is gone or whose id there no longer names them.
    void Prune() {
        for (auto it = entries_.begin(); it != entries_.end();) {
            const std::shared_ptr<const PlayedMovie> owner = it->second.Owner.lock();
            bool bound = false;
            if (owner) {
                auto at = owner->Dictionary.find(it->second.Id);
                bound = at != owner->Dictionary.end() && at->second == it->second.Body;
            }
            it = bound ? std::next(it) : entries_.erase(it);
        }
    }

    // The pixels of the bitmap `id` names in `owner`'s dictionary; null when it names no
    // bitmap or one that does not decode.
    const Bitmap* Find(const std::shared_ptr<const PlayedMovie>& owner, uint16_t id) const {
        if (!owner) return nullptr;
        auto at = owner->Dictionary.find(id);
        if (at == owner->Dictionary.end() || !at->second) return nullptr;
        const std::shared_ptr<const Character>& body = at->second;
        const auto* data = std::get_if<BitmapData>(&body->Body);
        if (!data) return nullptr;
        auto it = entries_.find(body.get());
        if (it == entries_.end()) {
            Entry e;
            e.Body = body;
            try {
                e.Pixels = decode_(*data);
                e.Ok = !e.Pixels.Empty();
            } catch (const std::exception& error) {
                owner_.Report(Format("Bitmap %d of the movie cannot be shown: %s", static_cast<int>(id), error.what()));
            }
            it = entries_.emplace(body.get(), std::move(e)).first;
        }
        it->second.Owner = owner;
        it->second.Id = id;
        return it->second.Ok ? &it->second.Pixels : nullptr;
    }

    size_t Count() const {
        return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return e.second.Ok; }));
    }

private:
    struct Entry {
        std::shared_ptr<const Character> Body;
        std::weak_ptr<const PlayedMovie> Owner;  // the movie it was last drawn from, under Id
        uint16_t Id = 0;
        Bitmap Pixels;
        bool Ok = false;
    };
    FrameRenderer& owner_;
    Decoder decode_;
    mutable std::unordered_map<const Character*, Entry> entries_;
};

namespace {

// Bitmap fills find their bitmaps by id in the movie being drawn.
class SourceBitmaps : public BitmapSource {
public:
    SourceBitmaps(const FrameRenderer::Bitmaps& cache, const std::shared_ptr<const PlayedMovie>& source)
        : cache_(cache), source_(source) {}
    const Bitmap* Find(uint16_t id) const override { return cache_.Find(source_, id); }

private:
    const FrameRenderer::Bitmaps& cache_;
    const std::shared_ptr<const PlayedMovie>& source_;
};

}  // namespace

// Text laid out as solid shapes, one a colour, in the text's own space.
struct FrameRenderer::Prepared {
    uint64_t LastUsed = 0;
    std::shared_ptr<const Character> Owner;
    std::vector<std::pair<uint16_t, std::shared_ptr<const Character>>> Fonts;  // as looked up
    std::string Value;  // edit text: the text laid out
    std::vector<Shape> Shapes;
};

FrameRenderer::FrameRenderer() : FrameRenderer([](const BitmapData& data) { return DecodeBitmap(data); }) {}

FrameRenderer::FrameRenderer(Decoder decode) : bitmaps_(std::make_unique<Bitmaps>(*this, std::move(decode))) {}

FrameRenderer::~FrameRenderer() = default;

size_t FrameRenderer::CachedBitmaps() const { return bitmaps_->Count(); }

void FrameRenderer::Report(const std::string& message) {
    if (messages_.size() >= kMaxMessages || !reported_.insert(message).second) return;
    messages_.push_back(message);
    if (OnMessage) OnMessage(message);
}

FrameRenderer::Placement FrameRenderer::ShowAll(const TwipsRect& stage, const Rect& area) {
    const double sw = stage.Width(), sh = stage.Height();
    const double aw = area.Width(), ah = area.Height();
    if (sw <= 0 || sh <= 0 || aw <= 0 || ah <= 0) return {Matrix{}, Rect{}};
    const double s = std::min(aw / sw, ah / sh);  // pixels a twip
    const double w = sw * s, h = sh * s;
    const double ox = area.Left + (aw - w) / 2, oy = area.Top + (ah - h) / 2;
    Placement p;
    p.ToPixels = {static_cast<float>(s), 0, 0, static_cast<float>(s), static_cast<float>(ox - stage.XMin * s),
                  static_cast<float>(oy - stage.YMin * s)};
    p.Stage = {static_cast<int32_t>(std::lround(ox)), static_cast<int32_t>(std::lround(oy)),
               static_cast<int32_t>(std::lround(ox + w)), static_cast<int32_t>(std::lround(oy + h))};
    return p;
}

// What drawing one frame needs, handed down the display list: the target, the stage's
// pixels, the mask in force, and where coverage goes while a mask is drawn.
struct FrameRenderer::Frame {
    Bitmap& Target;
    const MoviePlayer& Player;
    Rect ClipBox;                         // target pixels drawn are limited to these
    const CoverageMask* Clip = nullptr;   // the mask in force, if any
    CoverageMask* MaskTarget = nullptr;   // set while a mask's shapes are drawn: coverage goes there
    size_t MaskLevel = 0;                 // masks in force (their coverage is pooled by level)
    size_t LayerLevel = 0;                // layers drawn into now (Target is the innermost)
    float StageScale = 0;                 // target pixels a stage twip
    int DrawsLeft = kMaxDrawsPerFrame;
    std::shared_ptr<const PlayedMovie> Source;  // the movie whose characters are drawn
    const std::shared_ptr<const Character>& Find(uint16_t id) const {
        static const std::shared_ptr<const Character> none;
        if (!Source) return none;
        auto it = Source->Dictionary.find(id);
        return it == Source->Dictionary.end() ? none : it->second;
    }
    Matrix Base = {};                     // the level's main timeline's place in target pixels
};

void FrameRenderer::Render(const MoviePlayer& player, Bitmap& target, const Rect& area, std::optional<Rgba> background) {
    ++frame_;
    bitmaps_->Prune();

    const Rect box = area.Intersect(Rect{0, 0, target.Width(), target.Height()});
    if (!box.IsEmpty()) {
        const Rgba bg = background.value_or(player.Background());
        const uint32_t pixel = 0xFF000000u | static_cast<uint32_t>(bg.R) << 16 | static_cast<uint32_t>(bg.G) << 8 | bg.B;
        const size_t rowBytes = static_cast<size_t>(box.Width()) * 4;
        uint8_t* first = target.ScanLine(box.Top) + static_cast<size_t>(box.Left) * 4;
        for (size_t x = 0; x < rowBytes; x += 4) std::memcpy(first + x, &pixel, 4);
        for (int y = box.Top + 1; y < box.Bottom; ++y)
            std::memcpy(target.ScanLine(y) + static_cast<size_t>(box.Left) * 4, first, rowBytes);
        const Placement placement = ShowAll(player.GetMovie().Stage, area);
        Frame f{target, player, placement.Stage.Intersect(box)};
        f.StageScale = placement.ToPixels.A;
        f.Source = player.Root().Source;
        // each level's main timeline (the main movie's first, then the ones loaded above it)
        // in its own place, colours and visibility, as scripts set them
        auto level = [&](const TimelineState& t) {
            const PlacedObject* self = t.Self.get();
            f.Base = self ? placement.ToPixels * self->Placement : placement.ToPixels;
            if (!f.ClipBox.IsEmpty() && (!self || self->Visible))
                DrawList(f, t, f.Base, self ? self->Colors : ColorTransform{}, 0);
        };
        level(player.Root());
        for (const auto& [n, t] : player.Levels()) level(*t);
    }

    // what this frame did not use goes
    for (auto it = prepared_.begin(); it != prepared_.end();)
        it = it->second->LastUsed == frame_ ? std::next(it) : prepared_.erase(it);
    for (auto it = morphs_.begin(); it != morphs_.end();)
        it = it->second.LastUsed == frame_ ? std::next(it) : morphs_.erase(it);
}

CoverageMask& FrameRenderer::AcquireMask(const Bitmap& target, size_t level) {
    if (maskPool_.size() <= level) maskPool_.resize(level + 1);
    auto& m = maskPool_[level];
    if (!m || m->Width() != target.Width() || m->Height() != target.Height()) {
        m = std::make_unique<CoverageMask>(target.Width(), target.Height(), 0);
    } else if (m->Height() > 0) {
        std::memset(m->Row(0), 0, static_cast<size_t>(m->Width()) * static_cast<size_t>(m->Height()));
    }
    return *m;
}

// ---- masks set by script (setMask) ----

namespace {

// Whether the object is a sprite a script made the mask of a clip still on its list.
bool IsScriptMask(const PlacedObject& o) {
    auto target = o.MaskFor.lock();
    if (!target || !o.Sprite) return false;
    auto parent = target->Parent.lock();
    if (!parent) return false;
    auto it = parent->Objects.find(target->Depth);
    return it != parent->Objects.end() && it->second.Sprite == target && it->second.ScriptMask.lock() == o.Sprite;
}

}  // namespace

void FrameRenderer::DrawList(Frame& f, const TimelineState& owner, const Matrix& m, const ColorTransform& cx,
                             int nest) {
    const CoverageMask* outer = f.Clip;
    const size_t levelAtEntry = f.MaskLevel;
    std::shared_ptr<const PlayedMovie> sourceAtEntry;
    if (owner.Source && owner.Source != f.Source) sourceAtEntry = std::exchange(f.Source, owner.Source);
    struct Active {
        uint16_t Until;
        const CoverageMask* Mask;
    };
    std::vector<Active> masks;
    // what scripts drew goes below the clip's children
    if (owner.Drawing)
        for (const Shape& s : owner.Drawing->Shapes()) {
            if (nest > kMaxDrawNesting || f.DrawsLeft <= 0) break;
            --f.DrawsLeft;
            Paint(f, s, m, cx);
        }
    for (const auto& [depth, o] : owner.Objects) {
        if (!o.Visible) continue;
        while (!masks.empty() && depth > masks.back().Until) {
            masks.pop_back();
            --f.MaskLevel;
        }
        f.Clip = masks.empty() ? outer : masks.back().Mask;
        if (o.ClipDepth) {
            // a mask inside what is drawn as a mask adds nothing; one that masks no depth neither
            if (f.MaskTarget || o.ClipDepth <= depth) continue;
            CoverageMask& mask = AcquireMask(f.Target, f.MaskLevel++);
            f.MaskTarget = &mask;
            DrawObject(f, o, owner, m, cx, nest);
            f.MaskTarget = nullptr;
            if (f.Clip) mask.Intersect(*f.Clip);
            masks.push_back({o.ClipDepth, &mask});
            continue;
        }
        if (IsScriptMask(o)) continue;  // a script's mask is drawn only as one
        if (DrawScriptMasked(f, o, owner, m, cx, nest)) continue;
        DrawObject(f, o, owner, m, cx, nest);
    }
    f.MaskLevel = levelAtEntry;
    f.Clip = outer;
    if (sourceAtEntry) f.Source = std::move(sourceAtEntry);
}

void FrameRenderer::DrawObject(Frame& f, const PlacedObject& o, const TimelineState& owner, const Matrix& m,
                               const ColorTransform& cx, int nest) {
    const Matrix mm = m * o.Placement;
    const ColorTransform cc = cx * o.Colors;
    if (o.OpaqueBackground && !f.MaskTarget) DrawBackground(f, o, owner, mm, *o.OpaqueBackground, nest);
    if (((o.Blend >= static_cast<uint8_t>(blend::BlendMode::Layer) && o.Blend <= blend::kBlendModeCount) ||
         (o.Filters && !o.Filters->empty())) &&
        !f.MaskTarget) {
        DrawLayered(f, o, owner, mm, cc, nest);
        return;
    }
    if (o.Sprite) {
        DrawList(f, *o.Sprite, mm, cc, nest + 1);
        return;
    }
    if (o.Body) DrawCharacter(f, *o.Body, o.Body, &o, &owner, mm, cc, nest);
}

// Masks set by script (setMask): see IsScriptMask above DrawList.
bool FrameRenderer::DrawScriptMasked(Frame& f, const PlacedObject& o, const TimelineState& owner, const Matrix& m,
                                     const ColorTransform& cx, int nest) {
    auto mask = o.ScriptMask.lock();
    if (!mask || f.MaskTarget || nest > kMaxDrawNesting) return false;
    // The mask's place: its placements from the main timeline down. A mask off the main
    // timeline's lists masks nothing.
    std::vector<const Matrix*> chain;
    const TimelineState* t = mask.get();
    for (auto parent = t->Parent.lock(); parent; t = parent.get(), parent = parent->Parent.lock()) {
        auto it = parent->Objects.find(t->Depth);
        if (it == parent->Objects.end() || it->second.Sprite.get() != t) return false;
        chain.push_back(&it->second.Placement);
        if (chain.size() > static_cast<size_t>(kMaxDrawNesting)) return false;
    }
    if (t != &f.Player.Root()) return false;
    Matrix mm = f.Base;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) mm = mm * **it;

    const CoverageMask* outer = f.Clip;
    CoverageMask& coverage = AcquireMask(f.Target, f.MaskLevel++);
    f.MaskTarget = &coverage;
    DrawList(f, *mask, mm, ColorTransform{}, nest + 1);
    f.MaskTarget = nullptr;
    if (outer) coverage.Intersect(*outer);
    f.Clip = &coverage;
    DrawObject(f, o, owner, m, cx, nest);
    f.Clip = outer;
    --f.MaskLevel;
    return true;
}

namespace {

void AddBox(BoundsAccumulator& acc, const Matrix& m, const TwipsRect& r) {
    for (const PointF p : {PointF{static_cast<float>(r.XMin), static_cast<float>(r.YMin)},
                           PointF{static_cast<float>(r.XMax), static_cast<float>(r.YMin)},
                           PointF{static_cast<float>(r.XMin), static_cast<float>(r.YMax)},
                           PointF{static_cast<float>(r.XMax), static_cast<float>(r.YMax)}})
        acc.Add(m.Apply(p));
}

// Adds the pixels what `c` (placed as `o`, with `sprite` its timeline) draws can reach.
void ContentBox(const MoviePlayer& player, const Character& c, const PlacedObject* o, const TimelineState* sprite,
                const Matrix& m, int nest, BoundsAccumulator& acc) {
    if (nest > kMaxDrawNesting) return;
    if (sprite) {
        TwipsRect drawn;
        if (sprite->Drawing && sprite->Drawing->Bounds(drawn)) AddBox(acc, m, drawn);
        for (const auto& [depth, child] : sprite->Objects) {
            if (!child.Visible || child.ClipDepth || !child.Body) continue;
            ContentBox(player, *child.Body, &child, child.Sprite.get(), m * child.Placement, nest + 1, acc);
        }
        return;
    }
    if (const auto* shape = std::get_if<Shape>(&c.Body)) {
        AddBox(acc, m, shape->Bounds);
    } else if (const auto* morph = std::get_if<MorphShape>(&c.Body)) {
        AddBox(acc, m, morph->Start.Bounds);
        AddBox(acc, m, morph->End.Bounds);
    } else if (const auto* text = std::get_if<Text>(&c.Body)) {
        AddBox(acc, m * text->TextMatrix, text->Bounds);
    } else if (const auto* edit = std::get_if<EditText>(&c.Body)) {
        AddBox(acc, m, edit->Bounds);
    } else if (const auto* button = std::get_if<Button>(&c.Body)) {
        for (const Button::Record& r : button->UpRecords)
            if (const std::shared_ptr<const Character>& child = player.FindCharacter(r.CharacterId))
                if (!std::holds_alternative<Button>(child->Body))
                    ContentBox(player, *child, nullptr, nullptr, m * r.Placement, nest + 1, acc);
    } else if (const auto* bitmap = std::get_if<BitmapData>(&c.Body); bitmap && o) {
        AddBox(acc, m, TwipsRect{0, bitmap->Width * 20, 0, bitmap->Height * 20});
    } else if (std::holds_alternative<Sprite>(c.Body)) {
        AddBox(acc, m, TwipsRect{-0x7FFFFFF, 0x7FFFFFF, -0x7FFFFFF, 0x7FFFFFF});  // not known: all of it
    }
}

}  // namespace

Bitmap& FrameRenderer::AcquireLayer(const Bitmap& target, size_t level, const Rect& area) {
    if (layerPool_.size() <= level) layerPool_.resize(level + 1);
    auto& b = layerPool_[level];
    if (!b || b->Width() != target.Width() || b->Height() != target.Height())
        b = std::make_unique<Bitmap>(target.Width(), target.Height());
    for (int y = area.Top; y < area.Bottom; ++y)
        std::memset(b->ScanLine(y) + static_cast<size_t>(area.Left) * 4, 0, static_cast<size_t>(area.Width()) * 4);
    return *b;
}

void FrameRenderer::DrawLayered(Frame& f, const PlacedObject& o, const TimelineState& owner, const Matrix& m,
                                const ColorTransform& cx, int nest) {
    const auto mode = static_cast<blend::BlendMode>(o.Blend);
    // alpha and erase act on the layer they are drawn into; over the frame itself they show nothing
    if ((mode == blend::BlendMode::Alpha || mode == blend::BlendMode::Erase) && f.LayerLevel == 0) return;
    if (!o.Body || f.LayerLevel >= kMaxLayers) return;
    BoundsAccumulator acc;
    ContentBox(f.Player, *o.Body, &o, o.Sprite.get(), m, nest, acc);
    if (!(acc.x0 <= acc.x1 && acc.y0 <= acc.y1)) return;
    // Filters are sized in stage pixels: at the stage's scale on the target.
    const float filterScale = f.StageScale * 20;
    const bool filtered = o.Filters && !o.Filters->empty();
    const Rect reach = filtered ? FilterReach(*o.Filters, filterScale) : Rect{};
    auto px = [](float v) { return static_cast<int32_t>(std::clamp(v, -1e9f, 1e9f)); };
    const Rect area = Rect{px(std::floor(acc.x0)) - 1 - reach.Left, px(std::floor(acc.y0)) - 1 - reach.Top,
                           px(std::ceil(acc.x1)) + 2 + reach.Right, px(std::ceil(acc.y1)) + 2 + reach.Bottom}
                          .Intersect(f.ClipBox);
    if (area.IsEmpty()) return;
    Bitmap& layer = AcquireLayer(f.Target, f.LayerLevel, area);
    Frame inner{layer, f.Player, area};
    inner.StageScale = f.StageScale;
    inner.MaskLevel = f.MaskLevel;
    inner.LayerLevel = f.LayerLevel + 1;
    inner.DrawsLeft = f.DrawsLeft;
    inner.Source = f.Source;
    inner.Base = f.Base;
    if (o.Sprite)
        DrawList(inner, *o.Sprite, m, cx, nest + 1);
    else
        DrawCharacter(inner, *o.Body, o.Body, &o, &owner, m, cx, nest);
    f.DrawsLeft = inner.DrawsLeft;
    if (filtered) ApplyFilters(layer, area, *o.Filters, filterScale);
    for (int y = area.Top; y < area.Bottom; ++y) {
        const size_t at = static_cast<size_t>(area.Left) * 4;
        blend::BlendRow(reinterpret_cast<uint32_t*>(f.Target.ScanLine(y) + at),
                        reinterpret_cast<const uint32_t*>(layer.ScanLine(y) + at), area.Width(), mode,
                        f.Clip ? f.Clip->Row(y) + area.Left : nullptr);
    }
}

void FrameRenderer::DrawBackground(Frame& f, const PlacedObject& o, const TimelineState& owner, const Matrix& m,
                                   Rgba color, int nest) {
    if (!o.Body) return;
    BoundsAccumulator acc;
    ContentBox(f.Player, *o.Body, &o, o.Sprite.get(), Matrix{}, nest, acc);
    if (!(acc.x0 <= acc.x1 && acc.y0 <= acc.y1)) return;
    color.A = 255;
    Shape box;
    box.Fills.push_back(FillStyle{});
    box.Fills.back().Color = color;
    Path p;
    p.Fill1 = 1;
    p.Start = {acc.x0, acc.y0};
    p.Edges = {Edge{false, {}, {acc.x1, acc.y0}}, Edge{false, {}, {acc.x1, acc.y1}}, Edge{false, {}, {acc.x0, acc.y1}},
               Edge{false, {}, {acc.x0, acc.y0}}};
    box.Paths.push_back(std::move(p));
    Paint(f, box, m, ColorTransform{});
}

void FrameRenderer::Paint(Frame& f, const Shape& shape, const Matrix& m, const ColorTransform& cx) {
    if (f.MaskTarget) {
        DrawShapeToMask(*f.MaskTarget, shape, m, f.StageScale);
        return;
    }
    DrawParams p;
    p.ToPixels = m;
    p.Colors = cx;
    const SourceBitmaps bitmaps(*bitmaps_, f.Source);
    p.Bitmaps = &bitmaps;
    p.Clip = f.Clip;
    p.ClipBox = f.ClipBox;
    p.HighQuality = true;
    p.StageScale = f.StageScale;
    DrawShape(f.Target, shape, p);
}

void FrameRenderer::DrawCharacter(Frame& f, const Character& c, const std::shared_ptr<const Character>& ptr,
                                  const PlacedObject* o, const TimelineState* owner, const Matrix& m,
                                  const ColorTransform& cx, int nest) {
    if (nest > kMaxDrawNesting || f.DrawsLeft <= 0) return;
    --f.DrawsLeft;
    if (const auto* shape = std::get_if<Shape>(&c.Body)) {
        Paint(f, *shape, m, cx);
    } else if (const auto* morph = std::get_if<MorphShape>(&c.Body)) {
        Paint(f, Morph(ptr, *morph, o ? o->Ratio : 0), m, cx);
    } else if (const auto* text = std::get_if<Text>(&c.Body)) {
        if (const auto* shapes = TextShapes(f, ptr, *text)) {
            const Matrix tm = m * text->TextMatrix;
            for (const Shape& s : *shapes) Paint(f, s, tm, cx);
        }
    } else if (const auto* edit = std::get_if<EditText>(&c.Body)) {
        Rect box = f.ClipBox;
        const auto* shapes = EditTextShapes(f, ptr, *edit, owner, &box, m);
        if (shapes && !box.IsEmpty()) {
            const Rect saved = f.ClipBox;
            f.ClipBox = box;
            for (const Shape& s : *shapes) Paint(f, s, m, cx);
            f.ClipBox = saved;
        }
    } else if (const auto* button = std::get_if<Button>(&c.Body)) {
        for (const Button::Record& r : button->UpRecords) {
            const std::shared_ptr<const Character>& child = f.Find(r.CharacterId);
            if (!child) continue;
            const uint8_t mode = r.BlendMode.value_or(0);
            if (!f.MaskTarget && owner &&
                ((mode >= static_cast<uint8_t>(blend::BlendMode::Layer) && mode <= blend::kBlendModeCount) ||
                 (r.Filters && !r.Filters->empty()))) {
                // a state drawn by itself into a layer, as a placed object with that look is
                PlacedObject state;
                state.CharacterId = r.CharacterId;
                state.Body = child;
                state.Blend = mode;
                state.Filters = r.Filters;
                DrawLayered(f, state, *owner, m * r.Placement, cx * r.Colors, nest + 1);
                continue;
            }
            DrawCharacter(f, *child, child, nullptr, owner, m * r.Placement, cx * r.Colors, nest + 1);
        }
    } else if (const auto* sprite = std::get_if<Sprite>(&c.Body); sprite && (!o || !o->Sprite)) {
        // A sprite in a button's state has no timeline of its own: its first frame is shown.
        DrawFirstFrame(f, *sprite, owner, m, cx, nest + 1);
    } else if (std::holds_alternative<BitmapData>(c.Body) && o) {
        // a bitmap placed by itself: its pixels as a rectangle, one pixel 20 twips
        const Bitmap* pixels = bitmaps_->Find(f.Source, o->CharacterId);
        if (!pixels) return;
        const float w = static_cast<float>(pixels->Width()) * 20, h = static_cast<float>(pixels->Height()) * 20;
        Shape s;
        s.Bounds = {0, static_cast<int32_t>(w), 0, static_cast<int32_t>(h)};
        FillStyle fill;
        fill.Kind = FillKind::Bitmap;
        fill.BitmapId = o->CharacterId;
        fill.FillMatrix = Matrix::Scale(20, 20);
        fill.Repeat = false;
        s.Fills.push_back(fill);
        Path p;
        p.Fill1 = 1;
        p.Edges = {Edge{false, {}, {w, 0}}, Edge{false, {}, {w, h}}, Edge{false, {}, {0, h}}, Edge{false, {}, {0, 0}}};
        s.Paths.push_back(std::move(p));
        Paint(f, s, m, cx);
    }
    // fonts draw nothing by themselves; placed sprites are drawn from their timelines
}

void FrameRenderer::DrawFirstFrame(Frame& f, const Sprite& sprite, const TimelineState* owner, const Matrix& m,
                                   const ColorTransform& cx, int nest) {
    if (sprite.Frames.Frames.empty() || nest > kMaxDrawNesting) return;
    struct Placed {
        uint16_t Id = 0;
        Matrix Placement;
        ColorTransform Colors;
        uint16_t Ratio = 0;
        bool Mask = false;
    };
    std::map<uint16_t, Placed> list;
    for (const FrameCommand& command : sprite.Frames.Frames.front().Commands) {
        if (const auto* place = std::get_if<PlaceCommand>(&command)) {
            Placed& p = list[place->Depth];
            if (place->CharacterId) p.Id = *place->CharacterId;
            if (place->Placement) p.Placement = *place->Placement;
            if (place->Colors) p.Colors = *place->Colors;
            if (place->Ratio) p.Ratio = *place->Ratio;
            if (place->ClipDepth) p.Mask = true;
        } else if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
            list.erase(remove->Depth);
        }
    }
    for (const auto& [depth, p] : list) {
        if (p.Mask) continue;  // masks need the sprite's own display list: not shown here
        const std::shared_ptr<const Character>& child = f.Find(p.Id);
        if (!child) continue;
        PlacedObject placed;
        placed.CharacterId = p.Id;
        placed.Ratio = p.Ratio;
        DrawCharacter(f, *child, child, std::holds_alternative<Sprite>(child->Body) ? nullptr : &placed, owner,
                      m * p.Placement, cx * p.Colors, nest + 1);
    }
}

const Shape& FrameRenderer::Morph(const std::shared_ptr<const Character>& ptr, const MorphShape& morph, uint16_t ratio) {
    auto [it, added] = morphs_.try_emplace({ptr.get(), ratio});
    MorphEntry& e = it->second;
    if (added) {
        e.Owner = ptr;
        e.Result = MorphAt(morph, static_cast<float>(ratio) / 65535.0f);
    }
    e.LastUsed = frame_;
    return e.Result;
}

const std::vector<Shape>* FrameRenderer::TextShapes(const Frame& f, const std::shared_ptr<const Character>& ptr,
                                                     const Text& text) {
    auto& slot = prepared_[ptr.get()];
    if (slot) {
        bool current = true;
        for (const auto& [id, font] : slot->Fonts) current = current && f.Find(id) == font;
        if (!current) slot.reset();
    }
    if (!slot) {
        slot = std::make_unique<Prepared>();
        slot->Owner = ptr;
        for (const TextRecord& rec : text.Records) {
            const std::shared_ptr<const Character>& fontChar = f.Find(rec.FontId);
            slot->Fonts.emplace_back(rec.FontId, fontChar);
            const Font* font = fontChar ? std::get_if<Font>(&fontChar->Body) : nullptr;
            if (!font || rec.Glyphs.empty()) continue;
            // A font of no outlines names a device font: its characters are drawn in ours.
            const bool device = std::all_of(font->Glyphs.begin(), font->Glyphs.end(),
                                            [](const Shape& g) { return g.Paths.empty(); });
            const Font& face = device ? DeviceFont() : *font;
            std::unordered_map<uint16_t, uint32_t> deviceGlyph;
            if (device)
                for (size_t i = 0; i < face.Codes.size(); ++i) deviceGlyph.emplace(face.Codes[i], static_cast<uint32_t>(i));
            // records of one colour share one shape
            if (slot->Shapes.empty() || !(slot->Shapes.back().Fills[0].Color == rec.Color))
                slot->Shapes.push_back(SolidShape(rec.Color));
            Shape& s = slot->Shapes.back();
            BoundsAccumulator bounds;
            bounds.Add(s.Bounds);
            const float k = rec.Height / (face.EmSize > 0 ? face.EmSize : 1024);
            float x = rec.X;
            for (const TextRecord::Glyph& g : rec.Glyphs) {
                if (!device) {
                    if (g.Index < font->Glyphs.size()) AppendGlyph(s, bounds, font->Glyphs[g.Index], k, x, rec.Y);
                } else if (g.Index < font->Codes.size()) {
                    if (auto it = deviceGlyph.find(font->Codes[g.Index]); it != deviceGlyph.end())
                        AppendGlyph(s, bounds, face.Glyphs[it->second], k, x, rec.Y);
                }
                x += g.Advance;
            }
            s.Bounds = bounds.Rect();
        }
    }
    slot->LastUsed = frame_;
    return &slot->Shapes;
}

const std::vector<Shape>* FrameRenderer::EditTextShapes(const Frame& f, const std::shared_ptr<const Character>& ptr,
                                                        const EditText& edit, const TimelineState* owner,
                                                        Rect* clip, const Matrix& m) {
    const MoviePlayer& player = f.Player;
    bool html = edit.Html && !edit.HtmlText.empty();
    std::string value = html ? edit.HtmlText : edit.InitialText;
    if (!edit.VariableName.empty() && owner) {
        if (std::optional<std::string> v = player.Variable(*owner, edit.VariableName)) {
            value = std::move(*v);
            html = edit.Html;
        }
    }
    const std::shared_ptr<const Character>& fontChar = edit.HasFont ? f.Find(edit.FontId) : nullptr;
    const Font* font = fontChar ? std::get_if<Font>(&fontChar->Body) : nullptr;

    // text fields clip to their bounds (when they stand upright: a clip box is a rectangle)
    if (m.B == 0 && m.C == 0) *clip = clip->Intersect(PixelBounds(m, edit.Bounds));

    auto& slot = prepared_[ptr.get()];
    if (slot && (slot->Value != value || slot->Fonts.empty() || slot->Fonts[0].second != fontChar)) slot.reset();
    if (slot) {
        slot->LastUsed = frame_;
        return &slot->Shapes;
    }
    slot = std::make_unique<Prepared>();
    slot->Owner = ptr;
    slot->Value = value;
    slot->Fonts.emplace_back(edit.FontId, fontChar);
    slot->LastUsed = frame_;

    // the box: its background and border whatever font the text is in
    const TwipsRect& b = edit.Bounds;
    if (edit.Border || edit.Background) {
        Shape box = SolidShape(edit.BackgroundColor);
        box.Bounds = b;
        Path p;
        if (edit.Background) p.Fill1 = 1;
        if (edit.Border) {
            LineStyle line;
            line.Width = 0;
            line.Color = edit.BorderColor;
            box.Lines.push_back(line);
            p.Line = 1;
        }
        const float x0 = static_cast<float>(b.XMin), y0 = static_cast<float>(b.YMin);
        const float x1 = static_cast<float>(b.XMax), y1 = static_cast<float>(b.YMax);
        p.Start = {x0, y0};
        p.Edges = {Edge{false, {}, {x1, y0}}, Edge{false, {}, {x1, y1}}, Edge{false, {}, {x0, y1}}, Edge{false, {}, {x0, y0}}};
        box.Paths.push_back(std::move(p));
        slot->Shapes.push_back(std::move(box));
    }
    // Text in fonts the movie does not embed is drawn in the device font; a field that asks
    // for embedded outlines its movie lacks shows none.
    FontFinder fonts = MovieFonts(player);
    if (!edit.UseOutlines) {
        font = &DeviceFont();
        fonts = [movieFonts = std::move(fonts)](const std::string& face, bool bold, bool italic) {
            const Font* f = movieFonts(face, bold, italic);
            return f ? f : &DeviceFont();
        };
    }
    const TextBlock block = EditTextBlock(edit, value, html, font, fonts);
    const TextLayout layout = LayOutText(block);
    // the glyphs of each colour in one shape, each run in its own font
    const size_t shown = layout.LinesShown(0, b);
    for (size_t l = 0; l < shown; ++l) {
        const TextLine& line = layout.Lines[l];
        for (const LineRun& run : line.Runs) {
            const TextStyle& style = block.Spans[run.Span].Style;
            const Font* face = style.Face;
            if (!face) continue;
            const float k = style.Size / (face->EmSize > 0 ? face->EmSize : 1024);
            auto shape = std::find_if(slot->Shapes.begin() + (edit.Border || edit.Background ? 1 : 0), slot->Shapes.end(),
                                      [&](const Shape& sh) { return sh.Fills[0].Color == style.Color; });
            if (shape == slot->Shapes.end()) {
                slot->Shapes.push_back(SolidShape(style.Color));
                shape = slot->Shapes.end() - 1;
            }
            BoundsAccumulator bounds;
            bounds.Add(shape->Bounds);
            for (const PlacedGlyph& g : run.Glyphs)
                if (g.Glyph >= 0 && static_cast<size_t>(g.Glyph) < face->Glyphs.size())
                    AppendGlyph(*shape, bounds, face->Glyphs[static_cast<size_t>(g.Glyph)], k, g.X, line.Baseline);
            if (style.Underline && !run.Glyphs.empty()) {
                // a line a pixel thick, a pixel under the baseline, the run's width
                const float x0 = run.Glyphs.front().X, x1 = run.Glyphs.back().X + run.Glyphs.back().Advance;
                const float y0 = line.Baseline + 20, y1 = y0 + 20;
                Path p;
                p.Fill1 = 1;
                p.Start = {x0, y0};
                p.Edges = {Edge{false, {}, {x1, y0}}, Edge{false, {}, {x1, y1}}, Edge{false, {}, {x0, y1}}, Edge{false, {}, {x0, y0}}};
                bounds.Add(PointF{x0, y0});
                bounds.Add(PointF{x1, y1});
                shape->Paths.push_back(std::move(p));
            }
            shape->Bounds = bounds.Rect();
        }
    }
    return &slot->Shapes;
}

}  // namespace kv::movies
