#include "movies/TimelineClip.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

#include "movies/ClipDrawing.h"
#include "movies/TextFieldObject.h"
#include "movies/script/Geom.h"

namespace kv::movies {

using script::Value;

namespace {
// Depths scripts use are offset from the ones the timeline places at.
constexpr int kScriptDepthOffset = 16384;
// The depths scripts may place at or move to (as scripts number them).
constexpr int64_t kLowestDepth = -16384, kHighestDepth = 2130690044;
// Clips at this script depth and above cannot be removed.
constexpr int32_t kTopRemovableDepth = 2130690032;

// The display-list depth for a script's depth; none outside the range scripts may use.
std::optional<int32_t> ListDepth(int64_t depth) {
    if (depth < kLowestDepth || depth > kHighestDepth) return std::nullopt;
    return static_cast<int32_t>(depth + kScriptDepthOffset);
}
}  // namespace

std::shared_ptr<TimelineState> TimelineClip::State() const {
    auto s = state_.lock();
    if (!removed_) return s;
    // The clip at the path this one had, when another stands there now.
    std::shared_ptr<TimelineState> cur = player_.LevelTimeline(removedLevel_, false);
    for (const std::string& name : removedPath_) {
        if (!cur) break;
        std::shared_ptr<TimelineState> next;
        for (const auto& [depth, o] : cur->Objects)
            if (o.Sprite && o.Name == name) {
                next = o.Sprite;
                break;
            }
        cur = std::move(next);
    }
    if (cur && cur->Clip && cur->Clip != this && !static_cast<TimelineClip*>(cur->Clip)->removed_) return cur;
    return s;
}

void TimelineClip::MarkRemoved() {
    if (removed_) return;
    auto s = state_.lock();
    if (!s) return;
    std::vector<std::string> names;
    for (script::ClipObject* c = this; c && c->ParentClip(); c = c->ParentClip()) names.push_back(c->InstanceName());
    removedLevel_ = Level();
    removedPath_.assign(names.rbegin(), names.rend());
    // Its children first, while their paths still lead through it.
    for (auto& [depth, o] : s->Objects)
        if (o.Sprite && o.Sprite->Clip) static_cast<TimelineClip*>(o.Sprite->Clip)->MarkRemoved();
    removed_ = true;
}

PlacedObject* TimelineClip::Placed() {
    auto s = State();
    if (!s) return nullptr;
    if (s->Nesting == 0) {
        if (!s->Self) s->Self = std::make_unique<PlacedObject>();
        return s->Self.get();
    }
    auto parent = s->Parent.lock();
    if (!parent) return nullptr;
    auto it = parent->Objects.find(s->Depth);
    if (it == parent->Objects.end() || it->second.Sprite != s) return nullptr;
    return &it->second;
}

bool TimelineClip::Removed() {
    auto s = State();
    if (!s) return true;
    if (s->Parent.expired()) return s != player_.root_ && !player_.IsLevel(s);
    return Placed() == nullptr;
}

script::ClipObject* TimelineClip::ParentClip() {
    auto s = State();
    if (!s) return nullptr;
    auto parent = s->Parent.lock();
    if (!parent) return nullptr;
    // A clip taken off its parent's list has no parent any more.
    auto it = parent->Objects.find(s->Depth);
    if (it == parent->Objects.end() || it->second.Sprite != s) return nullptr;
    return parent->Clip;
}

script::ClipObject* TimelineClip::RootClip() {
    // The nearest clip from this one up that locks its root, else its level's main timeline.
    script::ClipObject* c = this;
    for (int guard = 0; guard <= MoviePlayer::kMaxNesting + 1; ++guard) {
        auto* clip = static_cast<TimelineClip*>(c);
        if (clip->lockRoot_) return c;
        script::ClipObject* p = c->ParentClip();
        if (!p) {
            // a level's main timeline, or a clip taken off its list: it is its own root
            return c;
        }
        c = p;
    }
    return player_.root_->Clip;
}

int TimelineClip::Level() {
    auto root = static_cast<TimelineClip*>(RootClip())->State();
    return root ? root->Level : 0;
}

script::ClipObject* TimelineClip::Child(script::Vm& vm, std::string_view name) {
    auto s = State();
    if (!s) return nullptr;
    for (auto& [depth, o] : s->Objects) {
        if (o.Name.empty() || !vm.SameName(o.Name, name)) continue;
        if (o.Sprite && o.Sprite->Clip) return o.Sprite->Clip;
        // A named shape or static text answers with the clip it is in.
        if (o.Body && (std::holds_alternative<Shape>(o.Body->Body) || std::holds_alternative<MorphShape>(o.Body->Body) ||
                       std::holds_alternative<Text>(o.Body->Body)))
            return this;
    }
    return nullptr;
}

std::string TimelineClip::InstanceName() {
    PlacedObject* p = Placed();
    return p ? p->Name : std::string();
}

int TimelineClip::Depth() {
    auto s = State();
    return s ? static_cast<int>(s->Depth) - kScriptDepthOffset : 0;
}

std::string TimelineClip::TargetPath() {
    std::vector<std::string> names;
    for (script::ClipObject* c = this; c && c->ParentClip(); c = c->ParentClip()) names.push_back(c->InstanceName());
    const int level = Level();
    if (names.empty()) return level ? "_level" + std::to_string(level) : "/";
    std::string out = level ? "_level" + std::to_string(level) : "";
    for (size_t i = names.size(); i-- > 0;) out += "/" + names[i];
    return out;
}

std::string TimelineClip::DotPath() {
    std::vector<std::string> names;
    for (script::ClipObject* c = this; c && c->ParentClip(); c = c->ParentClip()) names.push_back(c->InstanceName());
    std::string out = "_level" + std::to_string(Level());
    for (size_t i = names.size(); i-- > 0;) out += "." + names[i];
    return out;
}

namespace {
// blendMode's names, numbered from 1.
constexpr const char* kBlendModes[] = {"normal", "layer",      "multiply", "screen", "lighten",
                                       "darken", "difference", "add",      "subtract", "invert",
                                       "alpha",  "erase",      "overlay",  "hardlight"};
constexpr int kBlendModeCount = static_cast<int>(std::size(kBlendModes));
}  // namespace

bool TimelineClip::GetSpecial(script::Vm& vm, std::string_view name, Value& out) {
    if (name.size() == 9 && vm.Version() >= 8 && vm.SameName(name, "transform")) {
        out = script::NewTransform(vm, this);
        return true;
    }
    if (name.size() == 9 && vm.SameName(name, "blendMode")) {
        const PlacedObject* p = Placed();
        out = Value(kBlendModes[std::clamp(p ? static_cast<int>(p->Blend) : 1, 1, kBlendModeCount) - 1]);
        return true;
    }
    if (name.size() == 7 && vm.SameName(name, "filters")) {
        const PlacedObject* p = Placed();
        out = p && p->Filters ? FiltersToScript(vm, *p->Filters) : FiltersToScript(vm, {});
        return true;
    }
    if (name.size() == 13 && vm.SameName(name, "cacheAsBitmap")) {
        const PlacedObject* p = Placed();
        out = Value(p && p->CacheAsBitmap);
        return true;
    }
    if (!name.empty() && name[0] == '_') {
        if (vm.SameName(name, "_lockroot")) {
            out = Value(lockRoot_);
            return true;
        }
        const int index = script::ClipPropertyIndex(name);
        if (index >= 0) {
            out = GetProperty(vm, index);
            return true;
        }
        if (vm.SameName(name, "_parent")) {
            script::ClipObject* p = ParentClip();
            out = p ? Value(static_cast<script::Object*>(p)) : Value();
            return p != nullptr;
        }
        if (vm.SameName(name, "_root")) {
            out = Value(static_cast<script::Object*>(RootClip()));
            return true;
        }
    }
    return false;
}

bool TimelineClip::GetLate(script::Vm& vm, std::string_view name, Value& out) {
    // A variable comes before a child of that name.
    if (script::ClipObject* c = Child(vm, name)) {
        out = Value(static_cast<script::Object*>(c));
        return true;
    }
    return GetTextField(vm, name, out);
}

bool TimelineClip::GetTextField(script::Vm& vm, std::string_view name, Value& out) {
    auto s = State();
    script::Object* field = s ? FindTextField(vm, *s, name) : nullptr;
    if (field) out = Value(field);
    return field != nullptr;
}

bool TimelineClip::SetSpecial(script::Vm& vm, std::string_view name, const Value& v) {
    if (name.size() == 9 && vm.Version() >= 8 && vm.SameName(name, "transform")) {
        script::ApplyTransform(v, this);
        return true;
    }
    if (name.size() == 7 && vm.SameName(name, "filters")) {
        if (PlacedObject* p = Placed()) {
            FilterList list = FiltersFromScript(vm, v);
            p->Filters = list.empty() ? nullptr : std::make_shared<const FilterList>(std::move(list));
        }
        return true;
    }
    if (name.size() == 13 && vm.SameName(name, "cacheAsBitmap")) {
        if (PlacedObject* p = Placed()) p->CacheAsBitmap = vm.ToBoolean(v);
        return true;
    }
    if (name.size() == 9 && vm.SameName(name, "blendMode")) {
        PlacedObject* p = Placed();
        int blendMode = p ? std::max<int>(p->Blend, 1) : 1;
        // A mode's exact name or its number (the low byte of it); undefined and null are
        // normal; anything else leaves the mode as it is.
        if (v.IsNullish()) {
            blendMode = 1;
        } else if (v.IsNumber()) {
            const double n = v.AsNumber();
            if (std::isfinite(n)) {
                const int mode = static_cast<int>(static_cast<int64_t>(std::fmod(std::trunc(n), 4294967296.0)) & 0xFF);
                if (mode >= 1 && mode <= kBlendModeCount) blendMode = mode;
            }
        } else if (v.IsString()) {
            const std::string text = v.AsString();
            for (int i = 0; i < kBlendModeCount; ++i)
                if (text == kBlendModes[i]) blendMode = i + 1;
        }
        if (p) p->Blend = static_cast<uint8_t>(blendMode);
        return true;
    }
    if (name.empty() || name[0] != '_') return false;
    if (vm.SameName(name, "_lockroot")) {
        lockRoot_ = vm.ToBoolean(v);
        return true;
    }
    const int index = script::ClipPropertyIndex(name);
    if (index < 0) return false;
    SetProperty(vm, index, v);
    return true;
}

void TimelineClip::OwnKeys(script::Vm& vm, std::vector<script::Str>& out) {
    Object::OwnKeys(vm, out);
    auto s = State();
    if (!s) return;
    for (auto it = s->Objects.rbegin(); it != s->Objects.rend(); ++it)
        if (it->second.Sprite && !it->second.Name.empty()) out.push_back(script::Str(it->second.Name));
}

namespace {

// Scale (percent) and rotation (degrees) a placement shows.
double ScaleXOf(const Matrix& m) { return std::sqrt(double(m.A) * m.A + double(m.B) * m.B) * 100.0; }
double ScaleYOf(const Matrix& m) { return std::sqrt(double(m.C) * m.C + double(m.D) * m.D) * 100.0; }
double RotationOf(const Matrix& m) { return std::atan2(double(m.B), double(m.A)) * 180.0 / std::numbers::pi; }

}  // namespace

Value TimelineClip::GetProperty(script::Vm& vm, int index) {
    auto s = State();
    PlacedObject* p = Placed();
    if (!s || !p) return Value();  // taken off the display list
    const Matrix m = p->Placement;
    const bool cached = p && p->HasScriptScale;
    switch (index) {
        case script::kPropX: return Value(std::round(m.Tx) / 20.0);
        case script::kPropY: return Value(std::round(m.Ty) / 20.0);
        case script::kPropXScale: return Value(cached ? p->ScaleX : ScaleXOf(m));
        case script::kPropYScale: return Value(cached ? p->ScaleY : ScaleYOf(m));
        case script::kPropRotation: return Value(cached ? p->Rotation : RotationOf(m));
        case script::kPropCurrentFrame: return Value(static_cast<double>(CurrentFrame()));
        case script::kPropTotalFrames:
        case script::kPropFramesLoaded:
            // A clip without frames (an empty one a script made) counts as one frame long.
            return Value(static_cast<double>(std::max<uint32_t>(1, TotalFrames())));
        case script::kPropAlpha: return Value(p ? p->Colors.Mul[3] * 100.0 : 100.0);
        case script::kPropVisible: return Value(p ? p->Visible : true);
        case script::kPropWidth:
        case script::kPropHeight: {
            double box[4];
            if (!Bounds(m, box)) return Value(0.0);
            const double twips = index == script::kPropWidth ? box[2] - box[0] : box[3] - box[1];
            return Value(std::round(twips) / 20.0);
        }
        case script::kPropTarget: return Value(TargetPath());
        case script::kPropName: return Value(InstanceName());
        case script::kPropDropTarget: return Value("");
        case script::kPropUrl: return Value(MoviePlayer::MovieUrl(state_.lock()));
        case script::kPropHighQuality: return Value(1.0);
        case script::kPropFocusRect: return focusRect_;
        case script::kPropSoundBufTime: return Value(5.0);
        case script::kPropQuality: return Value("HIGH");
        case script::kPropXMouse:
        case script::kPropYMouse: return Value(0.0);
        default: return Value();
    }
}

void TimelineClip::SetProperty(script::Vm& vm, int index, const Value& v) {
    if (index == script::kPropFocusRect) {
        // Only a boolean or null is kept; other values are read as booleans.
        focusRect_ = v.IsNull() ? v : Value(vm.ToBoolean(v));
        return;
    }
    PlacedObject* p = Placed();
    if (!p) return;
    if (index == script::kPropName) {
        p->Name = vm.ToString(v).Text();
        return;
    }
    if (index == script::kPropVisible) {
        p->Visible = vm.ToBoolean(v);
        p->ScriptControlled = true;
        return;
    }
    const double n = vm.ToNumber(v);
    if (std::isnan(n)) return;
    if ((index == script::kPropX || index == script::kPropY)) {
        // Whole twips as a 32-bit number; a place past that range (infinity too) reads as
        // the lowest one.
        const double twips = std::round(n * 20.0);
        const double placed = twips >= -2147483648.0 && twips < 2147483648.0 ? twips : -2147483648.0;
        (index == script::kPropX ? p->Placement.Tx : p->Placement.Ty) = static_cast<float>(placed);
        p->ScriptControlled = true;
        return;
    }
    if (!std::isfinite(n)) return;
    Matrix& m = p->Placement;
    if (!p->HasScriptScale) {
        p->ScaleX = ScaleXOf(m);
        p->ScaleY = ScaleYOf(m);
        p->Rotation = RotationOf(m);
    }
    // Makes the placement from a scale (percent) and rotation (degrees) and keeps them; a
    // scale too large for the placement leaves both as they were.
    auto compose = [&](double scaleX, double scaleY, double rotation) {
        const double angle = rotation * std::numbers::pi / 180.0;
        const double sx = scaleX / 100.0, sy = scaleY / 100.0;
        if (!std::isfinite(static_cast<float>(sx)) || !std::isfinite(static_cast<float>(sy))) return;
        m.A = static_cast<float>(sx * std::cos(angle));
        m.B = static_cast<float>(sx * std::sin(angle));
        m.C = static_cast<float>(-sy * std::sin(angle));
        m.D = static_cast<float>(sy * std::cos(angle));
        p->ScaleX = scaleX;
        p->ScaleY = scaleY;
        p->Rotation = rotation;
        p->HasScriptScale = true;
    };
    // The size (twips) of the clip's own content along one axis; 0 when it shows nothing.
    auto ownSize = [&](bool width) {
        double box[4];
        if (!Bounds(Matrix{}, box)) return 0.0;
        return width ? box[2] - box[0] : box[3] - box[1];
    };
    p->ScriptControlled = true;
    switch (index) {
        case script::kPropX: m.Tx = static_cast<float>(std::round(n * 20.0)); break;
        case script::kPropY: m.Ty = static_cast<float>(std::round(n * 20.0)); break;
        case script::kPropXScale: compose(n, p->ScaleY, p->Rotation); break;
        case script::kPropYScale: compose(p->ScaleX, n, p->Rotation); break;
        case script::kPropRotation: {
            // Kept within -180..180, as it reads back.
            double r = std::fmod(n, 360.0);
            if (r > 180) r -= 360;
            else if (r < -180) r += 360;
            compose(p->ScaleX, p->ScaleY, r);
            break;
        }
        case script::kPropWidth:
        case script::kPropHeight: {
            // A new size scales the clip's own content to it; an empty clip keeps its scale.
            const bool width = index == script::kPropWidth;
            const double size = ownSize(width);
            if (size <= 0) break;
            const double scale = n * 20.0 / size * 100.0;
            compose(width ? scale : p->ScaleX, width ? p->ScaleY : scale, p->Rotation);
            break;
        }
        case script::kPropAlpha:
            // Kept as a multiplier in 1/256 steps, as a placement's colour transform holds it.
            p->Colors.Mul[3] = static_cast<float>(std::trunc(std::clamp(n, -1e9, 1e9) * 256.0 / 100.0) / 256.0);
            break;
        default: break;
    }
}

uint32_t TimelineClip::CurrentFrame() {
    auto s = State();
    return s && s->FrameCount() > 0 ? s->Current + 1 : 0;
}

uint32_t TimelineClip::TotalFrames() {
    auto s = State();
    return s ? s->FrameCount() : 0;
}

void TimelineClip::GotoFrame(uint32_t frame1, bool play) {
    auto s = State();
    if (!s || frame1 == 0) return;
    player_.Goto(*s, frame1 - 1);
    s->Playing = play;
}

bool TimelineClip::GotoLabel(const std::string& label, bool play, uint32_t bias) {
    auto s = State();
    if (!s) return false;
    std::optional<uint32_t> f = player_.FindLabel(*s, label);
    if (!f) {
        uint32_t n = 0;
        bool digits = !label.empty();
        for (char c : label) {
            if (c < '0' || c > '9' || n > 100000000) {
                digits = false;
                break;
            }
            n = n * 10 + static_cast<uint32_t>(c - '0');
        }
        if (!digits || n == 0) return false;
        f = n - 1;
    }
    player_.Goto(*s, static_cast<uint32_t>(std::min<uint64_t>(uint64_t{*f} + bias, 1'000'000'000)));
    s->Playing = play;
    return true;
}

void TimelineClip::SetPlaying(bool play) {
    if (auto s = State()) s->Playing = play;
}

void TimelineClip::NextFrame() {
    if (auto s = State()) {
        player_.Goto(*s, s->Current + 1);
        s->Playing = false;
    }
}

void TimelineClip::PrevFrame() {
    if (auto s = State()) {
        if (s->Current > 0) player_.Goto(*s, s->Current - 1);
        s->Playing = false;
    }
}

script::ClipObject* TimelineClip::Duplicate(script::Vm& vm, const std::string& name, int depth) {
    auto s = State();
    PlacedObject* p = Placed();
    if (!s || !p || s->Nesting == 0) return nullptr;
    auto parent = s->Parent.lock();
    if (!parent) return nullptr;
    const std::optional<int32_t> internal = ListDepth(depth);
    if (!internal) return nullptr;
    PlacedObject copy;
    copy.Depth = *internal;
    copy.CharacterId = p->CharacterId;
    copy.Body = p->Body;
    copy.Placement = p->Placement;
    copy.Colors = p->Colors;
    copy.Ratio = p->Ratio;
    copy.Name = name;
    copy.Visible = p->Visible;
    copy.ClipDepth = p->ClipDepth;
    copy.Blend = p->Blend;
    copy.Filters = p->Filters;
    copy.OpaqueBackground = p->OpaqueBackground;
    copy.CacheAsBitmap = p->CacheAsBitmap;
    copy.Sprite = player_.NewSprite(*parent, *p->Body);
    if (!copy.Sprite) return nullptr;
    copy.Sprite->Depth = copy.Depth;
    // what scripts drew goes with the copy
    if (s->Drawing) copy.Sprite->Drawing = std::make_shared<ClipDrawing>(*s->Drawing);
    script::ClipObject* made = copy.Sprite->Clip;
    parent->Objects.insert_or_assign(copy.Depth, std::move(copy));
    return made;
}

void TimelineClip::RemoveClip(script::Vm& vm) {
    auto s = State();
    // Only clips at the script depths 0 .. 2130690031 can be removed: not the ones the
    // timeline placed, nor those below or at the very top.
    if (!s || s->Depth < kScriptDepthOffset || s->Depth >= kTopRemovableDepth + kScriptDepthOffset) return;
    auto parent = s->Parent.lock();
    if (!parent) return;
    auto it = parent->Objects.find(s->Depth);
    if (it != parent->Objects.end() && it->second.Sprite == s) player_.RemoveObject(*parent, s->Depth);
}

script::ClipObject* TimelineClip::NewChild(script::Vm& vm, const std::string& exportName, const std::string& name,
                                           int depth) {
    auto s = State();
    if (!s) return nullptr;
    std::shared_ptr<const Character> body;
    uint16_t id = 0;
    if (exportName.empty()) {
        static const std::shared_ptr<const Character> empty = [] {
            auto c = std::make_shared<Character>();
            c->Body = Sprite{};
            return c;
        }();
        body = empty;
    } else {
        const PlayedMovie& source = *s->Source;
        // Export names match whatever their case, in every version.
        const std::string wanted = script::FoldName(exportName);
        for (const auto& [n, exported] : source.Data->Exports)
            if (n.size() == exportName.size() && script::FoldName(n) == wanted) {
                id = exported;
                auto it = source.Dictionary.find(exported);
                if (it != source.Dictionary.end()) body = it->second;
                break;
            }
        if (!body || !std::holds_alternative<Sprite>(body->Body)) return nullptr;
    }
    const std::optional<int32_t> internal = ListDepth(depth);
    if (!internal) return nullptr;
    PlacedObject o;
    o.Depth = *internal;
    o.CharacterId = id;
    o.Body = body;
    o.Name = name;
    player_.RemoveObject(*s, o.Depth);
    o.Sprite = player_.NewSprite(*s, *body, id, nullptr, false);
    if (!o.Sprite) return nullptr;
    o.Sprite->Depth = o.Depth;
    script::ClipObject* made = o.Sprite->Clip;
    s->Objects.insert_or_assign(o.Depth, std::move(o));
    // An empty clip runs its onConstruct (its prototype's, as a script set it) before the
    // script that made it goes on; an exception it throws ends only that handler.
    if (exportName.empty() && made) {
        const Value handler = made->Get(vm, "onConstruct");
        if (script::Object* f = handler.AsObject(); f && f->IsFunction()) {
            const size_t stackBase = vm.Stack().size();
            try {
                vm.Call(handler, Value(static_cast<script::Object*>(made)), script::Args());
            } catch (const script::ScriptThrow& t) {
                vm.Stack().resize(stackBase);
                vm.GetHost().Trace("Warning: Uncaught exception, " + vm.ToString(t.Thrown).Text());
            }
        }
    }
    return made;
}

script::ClipObject* TimelineClip::AtDepth(int depth) {
    auto s = State();
    const std::optional<int32_t> internal = ListDepth(depth);
    if (!s || !internal) return nullptr;
    auto it = s->Objects.find(*internal);
    if (it == s->Objects.end()) return nullptr;
    // An object scripts cannot hold (a shape, a morph) answers with the clip it is in.
    if (!it->second.Sprite) return this;
    return it->second.Sprite->Clip;
}

int TimelineClip::NextHighestDepth() {
    auto s = State();
    if (!s || s->Objects.empty()) return 0;
    return std::max(0, static_cast<int>(s->Objects.rbegin()->first) - kScriptDepthOffset + 1);
}

void TimelineClip::SwapDepths(script::Vm& vm, const Value& target) {
    auto s = State();
    if (!s) return;
    auto parent = s->Parent.lock();
    if (!parent) return;
    std::optional<int32_t> other;
    if (script::Object* o = target.AsObject(); o && o->IsClip()) {
        auto* c = static_cast<script::ClipObject*>(o);
        if (c->ParentClip() != ParentClip()) return;
        other = ListDepth(c->Depth());
    } else if (std::shared_ptr<TimelineState> owner; o && TextFieldPlace(o, owner, other.emplace())) {
        if (owner != parent) return;  // a text field on another list
    } else {
        const double d = vm.ToNumber(target);
        if (!std::isfinite(d)) return;
        other = ListDepth(static_cast<int64_t>(std::clamp(d, -1e12, 1e12)));
    }
    if (!other || *other == s->Depth) return;
    const int32_t mine = s->Depth, theirs = *other;
    auto a = parent->Objects.find(mine);
    if (a == parent->Objects.end()) return;
    PlacedObject moving = std::move(a->second);
    parent->Objects.erase(a);
    auto b = parent->Objects.find(theirs);
    if (b != parent->Objects.end()) {
        PlacedObject back = std::move(b->second);
        parent->Objects.erase(b);
        back.Depth = mine;
        if (back.Sprite) back.Sprite->Depth = mine;
        if (back.Field) back.Field->Depth = mine;
        parent->Objects.emplace(mine, std::move(back));
    }
    moving.Depth = theirs;
    moving.Sprite->Depth = theirs;
    parent->Objects.emplace(theirs, std::move(moving));
}

}  // namespace kv::movies

// ---- what the display list answers -------------------------------------------------------

namespace kv::movies {

namespace {

// A box in twips, growing to hold the points added.
struct Box {
    double XMin = 0, YMin = 0, XMax = 0, YMax = 0;
    bool Empty = true;
    void Add(PointF p) {
        if (Empty) {
            XMin = XMax = p.X;
            YMin = YMax = p.Y;
            Empty = false;
            return;
        }
        XMin = std::min<double>(XMin, p.X);
        XMax = std::max<double>(XMax, p.X);
        YMin = std::min<double>(YMin, p.Y);
        YMax = std::max<double>(YMax, p.Y);
    }
    void AddRect(const TwipsRect& r, const Matrix& m) {
        const float x0 = static_cast<float>(r.XMin), x1 = static_cast<float>(r.XMax);
        const float y0 = static_cast<float>(r.YMin), y1 = static_cast<float>(r.YMax);
        Add(m.Apply({x0, y0}));
        Add(m.Apply({x1, y0}));
        Add(m.Apply({x0, y1}));
        Add(m.Apply({x1, y1}));
    }
};

// Buttons and sprites hold other characters; deeper than this nothing more is measured.
constexpr int kMaxMeasureNesting = 64;

void AddCharacter(const MoviePlayer& player, const Character& body, const TimelineState* sprite, uint16_t ratio,
                  const Matrix& m, Box& box, int nest);

void AddTimeline(const MoviePlayer& player, const TimelineState& t, const Matrix& m, Box& box, int nest) {
    if (nest > kMaxMeasureNesting) return;
    TwipsRect drawn;
    if (t.Drawing && t.Drawing->Bounds(drawn)) box.AddRect(drawn, m);
    for (const auto& [depth, o] : t.Objects)
        if (o.Body) AddCharacter(player, *o.Body, o.Sprite.get(), o.Ratio, m * o.Placement, box, nest + 1);
}

void AddCharacter(const MoviePlayer& player, const Character& body, const TimelineState* sprite, uint16_t ratio,
                  const Matrix& m, Box& box, int nest) {
    if (nest > kMaxMeasureNesting) return;
    if (const auto* shape = std::get_if<Shape>(&body.Body)) {
        box.AddRect(shape->Bounds, m);
    } else if (const auto* morph = std::get_if<MorphShape>(&body.Body)) {
        const double t = ratio / 65535.0;
        const TwipsRect& a = morph->Start.Bounds;
        const TwipsRect& b = morph->End.Bounds;
        auto mix = [t](int32_t x, int32_t y) { return static_cast<int32_t>(std::lround(x + (y - x) * t)); };
        box.AddRect({mix(a.XMin, b.XMin), mix(a.XMax, b.XMax), mix(a.YMin, b.YMin), mix(a.YMax, b.YMax)}, m);
    } else if (const auto* text = std::get_if<Text>(&body.Body)) {
        box.AddRect(text->Bounds, m);
    } else if (const auto* edit = std::get_if<EditText>(&body.Body)) {
        box.AddRect(edit->Bounds, m);
    } else if (const auto* button = std::get_if<Button>(&body.Body)) {
        for (const Button::Record& r : button->UpRecords)
            if (const auto& child = player.FindCharacter(r.CharacterId))
                AddCharacter(player, *child, nullptr, 0, m * r.Placement, box, nest + 1);
    } else if (std::holds_alternative<Sprite>(body.Body) && sprite) {
        AddTimeline(player, *sprite, m, box, nest + 1);
    }
}

// The point's winding about each fill of the shape, read as inside when any fill's is odd;
// or within half a line's width of a drawn line.
bool ShapeHolds(const Shape& shape, PointF p) {
    std::vector<int> winding(shape.Fills.size() + 1, 0);
    bool onLine = false;
    auto segment = [&](const Path& path, PointF a, PointF b) {
        if ((a.Y <= p.Y) != (b.Y <= p.Y)) {
            const double t = (p.Y - a.Y) / double(b.Y - a.Y);
            const double x = a.X + t * (b.X - a.X);
            if (x > p.X) {
                const int dir = b.Y > a.Y ? 1 : -1;
                if (path.Fill0 && path.Fill0 < winding.size()) winding[path.Fill0] += dir;
                if (path.Fill1 && path.Fill1 < winding.size()) winding[path.Fill1] -= dir;
            }
        }
        if (path.Line && path.Line <= shape.Lines.size() && !onLine) {
            const double half = std::max(shape.Lines[path.Line - 1].Width / 2.0, 10.0);
            const double dx = b.X - a.X, dy = b.Y - a.Y;
            const double len2 = dx * dx + dy * dy;
            double t = len2 > 0 ? ((p.X - a.X) * dx + (p.Y - a.Y) * dy) / len2 : 0;
            t = std::clamp(t, 0.0, 1.0);
            const double ex = a.X + t * dx - p.X, ey = a.Y + t * dy - p.Y;
            if (ex * ex + ey * ey <= half * half) onLine = true;
        }
    };
    for (const Path& path : shape.Paths) {
        PointF at = path.Start;
        for (const Edge& e : path.Edges) {
            if (!e.Curved) {
                segment(path, at, e.To);
            } else {
                PointF prev = at;
                constexpr int kSteps = 8;
                for (int i = 1; i <= kSteps; ++i) {
                    const float t = static_cast<float>(i) / kSteps, u = 1 - t;
                    const PointF q{u * u * at.X + 2 * u * t * e.Control.X + t * t * e.To.X,
                                   u * u * at.Y + 2 * u * t * e.Control.Y + t * t * e.To.Y};
                    segment(path, prev, q);
                    prev = q;
                }
            }
            at = e.To;
        }
    }
    if (onLine) return true;
    // Fills follow the even-odd rule unless the shape asks for non-zero winding.
    for (int w : winding)
        if (shape.NonZeroWinding ? w != 0 : w % 2 != 0) return true;
    return false;
}

bool HitCharacter(const MoviePlayer& player, const Character& body, const TimelineState* sprite, uint16_t ratio,
                  const Matrix& m, PointF stage, int nest);

bool HitTimeline(const MoviePlayer& player, const TimelineState& t, const Matrix& m, PointF stage, int nest) {
    if (nest > kMaxMeasureNesting) return false;
    if (t.Drawing && m.Determinant() != 0) {
        const PointF local = m.Inverse().Apply(stage);
        for (const Shape& drawn : t.Drawing->Shapes())
            if (ShapeHolds(drawn, local)) return true;
    }
    for (const auto& [depth, o] : t.Objects)
        if (o.Body && o.Visible && HitCharacter(player, *o.Body, o.Sprite.get(), o.Ratio, m * o.Placement, stage, nest + 1))
            return true;
    return false;
}

bool HitCharacter(const MoviePlayer& player, const Character& body, const TimelineState* sprite, uint16_t ratio,
                  const Matrix& m, PointF stage, int nest) {
    if (nest > kMaxMeasureNesting) return false;
    if (m.Determinant() == 0) return false;
    const PointF local = m.Inverse().Apply(stage);
    auto inRect = [&](const TwipsRect& r) {
        return local.X >= r.XMin && local.X <= r.XMax && local.Y >= r.YMin && local.Y <= r.YMax;
    };
    if (const auto* shape = std::get_if<Shape>(&body.Body)) return inRect(shape->Bounds) && ShapeHolds(*shape, local);
    if (const auto* morph = std::get_if<MorphShape>(&body.Body)) return ShapeHolds(MorphAt(*morph, ratio / 65535.0f), local);
    if (const auto* text = std::get_if<Text>(&body.Body)) return inRect(text->Bounds);
    if (const auto* edit = std::get_if<EditText>(&body.Body)) return inRect(edit->Bounds);
    if (const auto* button = std::get_if<Button>(&body.Body)) {
        for (const Button::Record& r : button->UpRecords)
            if (const auto& child = player.FindCharacter(r.CharacterId))
                if (HitCharacter(player, *child, nullptr, 0, m * r.Placement, stage, nest + 1)) return true;
        return false;
    }
    if (std::holds_alternative<Sprite>(body.Body) && sprite) return HitTimeline(player, *sprite, m, stage, nest + 1);
    return false;
}

// An empty clip's bounds: every side at the largest coordinate, 2^27 - 1 twips. Seen from
// another clip in movies from version 8 on, the box goes through single-precision
// placements, which round it to 2^27.
constexpr double kNoBounds = 0x7FFFFFF / 20.0;
constexpr double kNoBoundsMoved = 0x8000000 / 20.0;

TimelineClip* ThisClip(const Value& self) {
    script::Object* o = self.AsObject();
    if (!o || !o->IsClip()) return nullptr;
    auto* c = static_cast<TimelineClip*>(o);
    return c->Removed() ? nullptr : c;
}

// A clip named by a value: the clip itself, or a target path from `from`.
TimelineClip* ClipNamed(script::Vm& vm, TimelineClip* from, const Value& v) {
    if (script::Object* o = v.AsObject(); o && o->IsClip()) return static_cast<TimelineClip*>(o);
    if (!v.IsString()) return nullptr;
    script::ClipObject* c = script::ResolveClipPath(vm, from, v.AsString());
    return c ? static_cast<TimelineClip*>(c) : nullptr;
}

}  // namespace

TimelineClip::Affine TimelineClip::ToStageExact(bool withLevel) {
    Affine m;
    for (auto s = State(); s; s = s->Parent.lock()) {
        auto parent = s->Parent.lock();
        const PlacedObject* placed = nullptr;
        if (parent) {
            auto it = parent->Objects.find(s->Depth);
            if (it == parent->Objects.end() || it->second.Sprite != s) break;
            placed = &it->second;
        } else {
            // A level's main timeline: its own place as scripts set it.
            placed = withLevel ? s->Self.get() : nullptr;
            if (!placed) break;
        }
        const PlacedObject& o = *placed;
        Affine p{o.Placement.A, o.Placement.B, o.Placement.C, o.Placement.D, o.Placement.Tx, o.Placement.Ty};
        if (o.HasScriptScale) {
            // The scale and rotation a script set, without the placement's rounding.
            const double angle = o.Rotation * std::numbers::pi / 180.0;
            p.A = o.ScaleX / 100.0 * std::cos(angle);
            p.B = o.ScaleX / 100.0 * std::sin(angle);
            p.C = -o.ScaleY / 100.0 * std::sin(angle);
            p.D = o.ScaleY / 100.0 * std::cos(angle);
        }
        m = Affine{p.A * m.A + p.C * m.B, p.B * m.A + p.D * m.B, p.A * m.C + p.C * m.D, p.B * m.C + p.D * m.D,
                   p.A * m.Tx + p.C * m.Ty + p.Tx, p.B * m.Tx + p.D * m.Ty + p.Ty};
    }
    return m;
}

Matrix TimelineClip::ToStage(bool withLevel) {
    const Affine a = ToStageExact(withLevel);
    return {static_cast<float>(a.A), static_cast<float>(a.B), static_cast<float>(a.C),
            static_cast<float>(a.D), static_cast<float>(a.Tx), static_cast<float>(a.Ty)};
}

bool TimelineClip::Bounds(const Matrix& m, double box[4]) {
    auto s = State();
    if (!s) return false;
    Box b;
    AddTimeline(player_, *s, m, b, 0);
    if (b.Empty) return false;
    box[0] = b.XMin;
    box[1] = b.YMin;
    box[2] = b.XMax;
    box[3] = b.YMax;
    return true;
}

bool TimelineClip::HitsPoint(double x, double y, bool shape) {
    auto s = State();
    if (!s) return false;
    const PointF stage{static_cast<float>(x), static_cast<float>(y)};
    const Matrix m = ToStage(false);
    if (shape) return HitTimeline(player_, *s, m, stage, 0);
    double box[4];
    if (!Bounds(m, box)) return false;
    return x >= box[0] && x <= box[2] && y >= box[1] && y <= box[3];
}

void TimelineClip::InstallDisplayMethods(script::Vm& vm) {
    script::Object* proto = vm.Protos.MovieClip;
    auto method = [&](const char* name, std::function<Value(script::Vm&, TimelineClip*, script::Args)> f) {
        proto->DefineNative(vm, name, [f](script::Vm& vm, const Value& self, script::Args args) -> Value {
            TimelineClip* c = ThisClip(self);
            return c ? f(vm, c, args) : Value();
        });
    };
    auto arg = [](script::Args args, size_t i) { return i < args.size() ? args[i] : Value(); };
    // Clips take part in the mouse and show the hand cursor until a script says otherwise.
    proto->Define(vm, "enabled", Value(true));
    proto->Define(vm, "useHandCursor", Value(true));

    // getBounds and getRect: the box in the space of the clip given (the clip's own when none).
    auto bounds = [arg](script::Vm& vm, TimelineClip* c, script::Args args) -> Value {
        TimelineClip* space = c;
        if (!args.empty()) {
            space = ClipNamed(vm, c, arg(args, 0));
            if (!space) return Value();
        }
        const Matrix m = space == c ? Matrix{} : space->ToStage().Inverse() * c->ToStage();
        double box[4];
        const bool shows = c->Bounds(m, box);
        script::Object* out = vm.NewObject();
        const double none = space != c && vm.Version() >= 8 ? kNoBoundsMoved : kNoBounds;
        auto side = [&](int i) { return Value(shows ? std::round(box[i]) / 20.0 : none); };
        out->Set(vm, "xMin", side(0));
        out->Set(vm, "xMax", side(2));
        out->Set(vm, "yMin", side(1));
        out->Set(vm, "yMax", side(3));
        return Value(out);
    };
    method("getBounds", bounds);
    method("getRect", bounds);

    // localToGlobal and globalToLocal move the point object's x and y (pixels) between the
    // clip's space and the stage's, to the nearest twip; a point without numbers for both is
    // left as it is.
    auto convert = [arg](bool toStage) {
        return [toStage, arg](script::Vm& vm, TimelineClip* c, script::Args args) -> Value {
            script::Object* point = arg(args, 0).AsObject();
            if (!point) return Value();
            const Value x = point->Get(vm, "x"), y = point->Get(vm, "y");
            if (!x.IsNumber() || !y.IsNumber()) return Value();
            const TimelineClip::Affine m = c->ToStageExact();
            const double a = m.A, b = m.B, cc = m.C, d = m.D, tx = m.Tx, ty = m.Ty;
            double px = x.AsNumber() * 20.0, py = y.AsNumber() * 20.0, ox, oy;
            if (toStage) {
                ox = a * px + cc * py + tx;
                oy = b * px + d * py + ty;
            } else {
                const double det = a * d - b * cc;
                if (det == 0) return Value();
                px -= tx;
                py -= ty;
                ox = (d * px - cc * py) / det;
                oy = (a * py - b * px) / det;
            }
            point->Set(vm, "x", Value(std::round(ox) / 20.0));
            point->Set(vm, "y", Value(std::round(oy) / 20.0));
            return Value();
        };
    };
    method("localToGlobal", convert(true));
    method("globalToLocal", convert(false));

    // hitTest(x, y[, shapeFlag]) with a stage point, or hitTest(target) with another clip's box.
    method("hitTest", [arg](script::Vm& vm, TimelineClip* c, script::Args args) -> Value {
        if (args.size() >= 2) {
            const double x = vm.ToNumber(args[0]), y = vm.ToNumber(args[1]);
            if (!std::isfinite(x) || !std::isfinite(y)) return Value(false);
            return Value(c->HitsPoint(x * 20.0, y * 20.0, vm.ToBoolean(arg(args, 2))));
        }
        if (args.empty()) return Value();
        TimelineClip* other = ClipNamed(vm, c, args[0]);
        if (!other || other->Removed()) return Value(false);
        double a[4], b[4];
        if (!c->Bounds(c->ToStage(), a) || !other->Bounds(other->ToStage(), b)) return Value(false);
        return Value(a[0] <= b[2] && b[0] <= a[2] && a[1] <= b[3] && b[1] <= a[3]);
    });

    // gotoAndPlay / gotoAndStop: a frame number, a label, or "path:frame" for the clip the
    // path names from this one.
    auto gotoFrame = [arg](bool play) {
        return [play, arg](script::Vm& vm, TimelineClip* c, script::Args args) -> Value {
            const Value f = arg(args, 0);
            if (f.IsString()) {
                std::string text = f.AsString();
                script::ClipObject* target = c;
                if (const size_t colon = text.rfind(':'); colon != std::string::npos) {
                    target = script::ResolveClipPath(vm, c, std::string_view(text).substr(0, colon));
                    text.erase(0, colon + 1);
                }
                if (target) target->GotoLabel(text, play);
                return Value();
            }
            const double n = vm.ToNumber(f);
            if (std::isfinite(n) && n >= 1)
                c->GotoFrame(static_cast<uint32_t>(std::min(std::floor(n), 1e9)), play);
            else if (std::isfinite(n))
                c->SetPlaying(play);
            return Value();
        };
    };
    method("gotoAndPlay", gotoFrame(true));
    method("gotoAndStop", gotoFrame(false));

    // getInstanceAtDepth: the clip or text field there; a shape or other object scripts
    // cannot hold answers with this clip.
    method("getInstanceAtDepth", [arg](script::Vm& vm, TimelineClip* c, script::Args args) -> Value {
        auto s = c->Timeline();
        const std::optional<int32_t> internal = ListDepth(vm.ToInt32(arg(args, 0)));
        if (!s || !internal) return Value();
        auto it = s->Objects.find(*internal);
        if (it == s->Objects.end()) return Value();
        if (it->second.Field && it->second.Field->Script) return Value(it->second.Field->Script);
        script::ClipObject* at = c->AtDepth(vm.ToInt32(arg(args, 0)));
        return at ? Value(static_cast<script::Object*>(at)) : Value();
    });

    // attachMovie(exportName, name, depth[, init]): the init object's properties are copied
    // to the new clip, then the class registered for the export name constructs it.
    method("attachMovie", [arg](script::Vm& vm, TimelineClip* c, script::Args args) -> Value {
        if (args.size() < 3) return Value();
        const std::string exportName = vm.ToString(args[0]).Text();
        script::ClipObject* made = c->NewChild(vm, exportName, vm.ToString(args[1]).Text(), vm.ToInt32(args[2]));
        if (!made) return Value();
        if (script::Object* init = arg(args, 3).AsObject()) {
            std::vector<script::Str> keys;
            init->OwnKeys(vm, keys);
            for (size_t i = keys.size(); i-- > 0;) made->Set(vm, keys[i].Text(), init->Get(vm, keys[i].Text()));
        }
        auto* clip = static_cast<TimelineClip*>(made);
        auto t = clip->Timeline();
        if (t) {
            const Value cls = clip->player_.RegisteredClass(*t->Source, clip->Placed() ? clip->Placed()->CharacterId : 0);
            if (cls.AsObject()) vm.Call(cls, Value(static_cast<script::Object*>(made)), script::Args());
        }
        return Value(static_cast<script::Object*>(made));
    });

    // setMask(clip or path): the clip's content masks this one from then on; null or
    // undefined takes the mask away. A mask masks one clip at a time. False when the value
    // names no clip (an object that is no clip names none).
    method("setMask", [](script::Vm& vm, TimelineClip* c, script::Args args) -> Value {
        if (args.empty()) return Value();
        TimelineClip* mask = nullptr;
        if (!args[0].IsNullish()) {
            script::Object* o = args[0].AsObject();
            if (o && !o->IsClip()) return Value(false);
            if (o) {
                mask = static_cast<TimelineClip*>(o);
            } else {
                // A path from the clip, else from its parent (a sibling's name).
                const Value path(vm.ToString(args[0]).Text());
                mask = ClipNamed(vm, c, path);
                if (!mask)
                    if (auto* parent = static_cast<TimelineClip*>(c->ParentClip())) mask = ClipNamed(vm, parent, path);
            }
            if (!mask || mask->Removed()) return Value(false);
        }
        c->SetMask(mask);
        return Value(true);
    });

    method("getSWFVersion", [](script::Vm& vm, TimelineClip* c, script::Args) {
        auto s = c->Timeline();  // the version of the movie the clip's content came from
        return Value(s && s->Source && s->Source->Data ? s->Source->Data->Version : vm.Version());
    });
}

bool TimelineClip::PlacementMatrix(double m[6], bool concatenated) {
    const PlacedObject* p = Placed();
    if (!p) return false;
    if (concatenated) {
        const Affine a = ToStageExact();
        const double out[6] = {a.A, a.B, a.C, a.D, a.Tx / 20.0, a.Ty / 20.0};
        std::copy(out, out + 6, m);
        return true;
    }
    const Matrix& pm = p->Placement;
    const double out[6] = {pm.A, pm.B, pm.C, pm.D, pm.Tx / 20.0, pm.Ty / 20.0};
    std::copy(out, out + 6, m);
    return true;
}

void TimelineClip::SetPlacementMatrix(const double m[6]) {
    PlacedObject* p = Placed();
    if (!p) return;
    // A part that is no number leaves the part as it was; places are whole twips.
    auto part = [](double v, float old, double scale) {
        if (!std::isfinite(v)) return old;
        const double x = scale == 1 ? v : std::round(v * scale);
        return static_cast<float>(std::clamp(x, -2147483648.0, 2147483647.0));
    };
    Matrix& pm = p->Placement;
    pm = Matrix{part(m[0], pm.A, 1), part(m[1], pm.B, 1), part(m[2], pm.C, 1),
                part(m[3], pm.D, 1), part(m[4], pm.Tx, 20), part(m[5], pm.Ty, 20)};
    p->HasScriptScale = false;
    p->ScriptControlled = true;
}

bool TimelineClip::PlacementColors(double c[8], bool concatenated) {
    const PlacedObject* p = Placed();
    if (!p) return false;
    ColorTransform ct = p->Colors;
    if (concatenated)
        for (script::ClipObject* up = ParentClip(); up; up = up->ParentClip())
            if (const PlacedObject* q = static_cast<TimelineClip*>(up)->Placed()) ct = q->Colors * ct;
    for (int i = 0; i < 4; ++i) {
        c[i] = ct.Mul[i];
        c[4 + i] = ct.Add[i];
    }
    return true;
}

void TimelineClip::SetPlacementColors(const double c[8]) {
    PlacedObject* p = Placed();
    if (!p) return;
    for (int i = 0; i < 4; ++i) {
        if (std::isfinite(c[i])) p->Colors.Mul[i] = static_cast<float>(std::clamp(c[i], -1e9, 1e9));
        if (std::isfinite(c[4 + i])) p->Colors.Add[i] = static_cast<float>(std::clamp(c[4 + i], -1e9, 1e9));
    }
    p->ScriptControlled = true;
}

bool TimelineClip::StageBox(double box[4]) {
    if (!Placed()) return false;
    double b[4];
    if (!Bounds(ToStage(), b)) {
        std::fill(box, box + 4, 0.0);
        return true;
    }
    const double x0 = std::floor(b[0] / 20.0), y0 = std::floor(b[1] / 20.0);
    box[0] = x0;
    box[1] = y0;
    box[2] = std::ceil(b[2] / 20.0) - x0;
    box[3] = std::ceil(b[3] / 20.0) - y0;
    return true;
}

void TimelineClip::SetMask(TimelineClip* mask) {
    PlacedObject* p = Placed();
    if (!p) return;
    // The clip's old mask masks nothing now.
    if (auto old = p->ScriptMask.lock(); old && old->Clip)
        if (PlacedObject* q = static_cast<TimelineClip*>(old->Clip)->Placed()) q->MaskFor.reset();
    p->ScriptMask.reset();
    if (!mask) return;
    PlacedObject* m = mask->Placed();
    auto maskState = mask->State();
    if (!m || !maskState || mask == this) return;
    // Nor does the clip the new mask masked before.
    if (auto before = m->MaskFor.lock(); before && before->Clip)
        if (PlacedObject* q = static_cast<TimelineClip*>(before->Clip)->Placed()) q->ScriptMask.reset();
    p->ScriptMask = maskState;
    m->MaskFor = State();
}

}  // namespace kv::movies
