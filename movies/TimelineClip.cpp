#include "movies/TimelineClip.h"

#include "movies/TextFieldObject.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace kv::movies {

using script::Value;

namespace {
// Depths scripts use are offset from the ones the timeline places at.
constexpr int kScriptDepthOffset = 16384;
}  // namespace

PlacedObject* TimelineClip::Placed() {
    auto s = State();
    if (!s) return nullptr;
    auto parent = s->Parent.lock();
    if (!parent) return nullptr;
    auto it = parent->Objects.find(s->Depth);
    if (it == parent->Objects.end() || it->second.Sprite != s) return nullptr;
    return &it->second;
}

bool TimelineClip::Removed() {
    auto s = State();
    if (!s) return true;
    if (s->Parent.expired()) return s != player_.root_;
    return Placed() == nullptr;
}

script::ClipObject* TimelineClip::ParentClip() {
    auto s = State();
    if (!s) return nullptr;
    auto parent = s->Parent.lock();
    return parent ? parent->Clip : nullptr;
}

script::ClipObject* TimelineClip::RootClip() {
    script::ClipObject* c = this;
    for (int guard = 0; guard <= MoviePlayer::kMaxNesting + 1; ++guard) {
        script::ClipObject* p = c->ParentClip();
        if (!p) {
            // a level's main timeline; a clip taken off its list answers for level 0
            auto s = static_cast<TimelineClip*>(c)->State();
            return s && s->Nesting == 0 ? c : player_.root_->Clip;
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
    for (auto& [depth, o] : s->Objects)
        if (o.Sprite && o.Sprite->Clip && vm.SameName(o.Name, name)) return o.Sprite->Clip;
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

bool TimelineClip::GetSpecial(script::Vm& vm, std::string_view name, Value& out) {
    if (!name.empty() && name[0] == '_') {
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
    if (name.empty() || name[0] != '_') return false;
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

Value TimelineClip::GetProperty(script::Vm& vm, int index) {
    auto s = State();
    if (!s) return Value();
    PlacedObject* p = Placed();
    const Matrix m = p ? p->Placement : Matrix{};
    switch (index) {
        case script::kPropX: return Value(std::round(m.Tx) / 20.0);
        case script::kPropY: return Value(std::round(m.Ty) / 20.0);
        case script::kPropXScale: return Value(std::sqrt(double(m.A) * m.A + double(m.B) * m.B) * 100.0);
        case script::kPropYScale: return Value(std::sqrt(double(m.C) * m.C + double(m.D) * m.D) * 100.0);
        case script::kPropRotation: return Value(std::atan2(double(m.B), double(m.A)) * 180.0 / std::numbers::pi);
        case script::kPropCurrentFrame: return Value(static_cast<double>(CurrentFrame()));
        case script::kPropTotalFrames:
        case script::kPropFramesLoaded: return Value(static_cast<double>(TotalFrames()));
        case script::kPropAlpha: return Value(p ? p->Colors.Mul[3] * 100.0 : 100.0);
        case script::kPropVisible: return Value(p ? p->Visible : true);
        case script::kPropWidth:
        case script::kPropHeight: return Value(0.0);
        case script::kPropTarget: return Value(TargetPath());
        case script::kPropName: return Value(InstanceName());
        case script::kPropDropTarget: return Value("");
        case script::kPropUrl: return Value("file:///movie.swf");
        case script::kPropHighQuality: return Value(1.0);
        case script::kPropFocusRect: return Value(true);
        case script::kPropSoundBufTime: return Value(5.0);
        case script::kPropQuality: return Value("HIGH");
        case script::kPropXMouse:
        case script::kPropYMouse: return Value(0.0);
        default: return Value();
    }
}

void TimelineClip::SetProperty(script::Vm& vm, int index, const Value& v) {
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
    if (!std::isfinite(n)) return;
    Matrix& m = p->Placement;
    const double sx = std::sqrt(double(m.A) * m.A + double(m.B) * m.B);
    const double sy = std::sqrt(double(m.C) * m.C + double(m.D) * m.D);
    const double rot = std::atan2(double(m.B), double(m.A));
    auto compose = [&](double scaleX, double scaleY, double angle) {
        m.A = static_cast<float>(scaleX * std::cos(angle));
        m.B = static_cast<float>(scaleX * std::sin(angle));
        m.C = static_cast<float>(-scaleY * std::sin(angle));
        m.D = static_cast<float>(scaleY * std::cos(angle));
    };
    p->ScriptControlled = true;
    switch (index) {
        case script::kPropX: m.Tx = static_cast<float>(n * 20.0); break;
        case script::kPropY: m.Ty = static_cast<float>(n * 20.0); break;
        case script::kPropXScale: compose(n / 100.0, sy, rot); break;
        case script::kPropYScale: compose(sx, n / 100.0, rot); break;
        case script::kPropRotation: compose(sx, sy, n * std::numbers::pi / 180.0); break;
        case script::kPropAlpha: p->Colors.Mul[3] = static_cast<float>(n / 100.0); break;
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

bool TimelineClip::GotoLabel(const std::string& label, bool play) {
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
    player_.Goto(*s, *f);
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
    if (!s || !p) return nullptr;
    auto parent = s->Parent.lock();
    const int internal = std::clamp(depth + kScriptDepthOffset, 0, 65535);
    PlacedObject copy;
    copy.Depth = static_cast<uint16_t>(internal);
    copy.CharacterId = p->CharacterId;
    copy.Body = p->Body;
    copy.Placement = p->Placement;
    copy.Colors = p->Colors;
    copy.Ratio = p->Ratio;
    copy.Name = name;
    copy.Visible = p->Visible;
    copy.ClipDepth = p->ClipDepth;
    copy.Sprite = player_.NewSprite(*parent, *p->Body);
    if (!copy.Sprite) return nullptr;
    copy.Sprite->Depth = copy.Depth;
    script::ClipObject* made = copy.Sprite->Clip;
    parent->Objects.insert_or_assign(copy.Depth, std::move(copy));
    return made;
}

void TimelineClip::RemoveClip(script::Vm& vm) {
    auto s = State();
    if (!s || s->Depth < kScriptDepthOffset) return;  // only clips made by scripts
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
        for (const auto& [n, exported] : source.Data->Exports)
            if (vm.SameName(n, exportName)) {
                id = exported;
                auto it = source.Dictionary.find(exported);
                if (it != source.Dictionary.end()) body = it->second;
                break;
            }
        if (!body || !std::holds_alternative<Sprite>(body->Body)) return nullptr;
    }
    const int internal = depth + kScriptDepthOffset;
    if (internal < 0 || internal > 65535) return nullptr;
    PlacedObject o;
    o.Depth = static_cast<uint16_t>(internal);
    o.CharacterId = id;
    o.Body = body;
    o.Name = name;
    player_.RemoveObject(*s, o.Depth);
    o.Sprite = player_.NewSprite(*s, *body, id);
    if (!o.Sprite) return nullptr;
    o.Sprite->Depth = o.Depth;
    script::ClipObject* made = o.Sprite->Clip;
    s->Objects.insert_or_assign(o.Depth, std::move(o));
    return made;
}

script::ClipObject* TimelineClip::AtDepth(int depth) {
    auto s = State();
    const int internal = depth + kScriptDepthOffset;
    if (!s || internal < 0 || internal > 65535) return nullptr;
    auto it = s->Objects.find(static_cast<uint16_t>(internal));
    if (it == s->Objects.end() || !it->second.Sprite) return nullptr;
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
    int other;
    if (script::Object* o = target.AsObject(); o && o->IsClip()) {
        auto* c = static_cast<script::ClipObject*>(o);
        if (c->ParentClip() != ParentClip()) return;
        other = c->Depth() + kScriptDepthOffset;
    } else {
        const double d = vm.ToNumber(target);
        if (!std::isfinite(d)) return;
        other = static_cast<int>(d) + kScriptDepthOffset;
    }
    if (other < 0 || other > 65535 || other == s->Depth) return;
    const uint16_t mine = s->Depth, theirs = static_cast<uint16_t>(other);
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
        parent->Objects.emplace(mine, std::move(back));
    }
    moving.Depth = theirs;
    moving.Sprite->Depth = theirs;
    parent->Objects.emplace(theirs, std::move(moving));
}

}  // namespace kv::movies
