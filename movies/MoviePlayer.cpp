#include "movies/MoviePlayer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <chrono>
#include <ctime>

#include "common/Error.h"
#include "common/Text.h"
#include "movies/TimelineClip.h"

namespace kv::movies {

TimelineState::~TimelineState() {
    if (liveCount_) --*liveCount_;
}

namespace {

// Splits "path:name", "path.name" or "name" into the timeline path and the variable name.
std::pair<std::string, std::string> SplitVariable(const std::string& full) {
    size_t p = full.rfind(':');
    if (p == std::string::npos) {
        p = full.rfind('.');
        // "..": a parent path, not a separator before a name
        if (p != std::string::npos && p > 0 && full[p - 1] == '.') p = std::string::npos;
    }
    if (p == std::string::npos) return {std::string(), full};
    std::string path = full.substr(0, p);
    if (path.empty()) path = "/";
    return {path, full.substr(p + 1)};
}

}  // namespace

MoviePlayer::MoviePlayer(std::shared_ptr<const Movie> movie, ScriptOutput output)
    : OnTrace(std::move(output.Trace)), OnReport(std::move(output.Report)), movie_(std::move(movie)) {
    if (!movie_) throw Error("No movie to play");
    if (movie_->Background) background_ = *movie_->Background;
    vm_ = std::make_unique<script::Vm>(std::max<int>(movie_->Version, 1), static_cast<script::Host&>(*this));
    vm_->UseNetwork = movie_->UseNetwork;
    if (output.Limits) vm_->Limit = *output.Limits;
    // A movie may ask for shallower recursion than the machine allows, never deeper.
    if (movie_->MaxRecursion > 0) vm_->Limit.CallDepth = std::min<int>(vm_->Limit.CallDepth, movie_->MaxRecursion);
    startMs_ = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
    root_ = std::make_shared<TimelineState>();
    root_->Frames = &movie_->Main;
    AttachClip(*root_);
    longestTimeline_ = movie_->FrameCount();
    for (const Frame& f : movie_->Main.Frames)
        for (const FrameCommand& command : f.Commands)
            if (const auto* define = std::get_if<DefineCommand>(&command); define && define->Body)
                if (const auto* sprite = std::get_if<Sprite>(&define->Body->Body))
                    longestTimeline_ = std::max<uint64_t>(longestTimeline_, sprite->Frames.Frames.size());
    ResetBudgets();
    if (root_->FrameCount() > 0) ApplyFrame(*root_, 0, true, nullptr);
    RunActions();
}

MoviePlayer::~MoviePlayer() {
    // The clips' objects go with the machine; the timelines must not point at them after.
    root_.reset();
}

double MoviePlayer::FrameMs() const {
    const double fps = movie_->FrameRate / 256.0;
    return fps > 0 ? 1000.0 / fps : 1000.0 / 12.0;
}

void MoviePlayer::AttachClip(TimelineState& t) {
    t.Clip = vm_->New<TimelineClip>(vm_->Protos.MovieClip, *this, t.weak_from_this());
}

double MoviePlayer::LocalOffsetMinutes(double utcMs) {
    const std::time_t t = static_cast<std::time_t>(utcMs / 1000.0);
    std::tm local{}, utc{};
#ifdef _WIN32
    localtime_s(&local, &t);
    gmtime_s(&utc, &t);
#else
    localtime_r(&t, &local);
    gmtime_r(&t, &utc);
#endif
    local.tm_isdst = 0;
    utc.tm_isdst = 0;
    return std::difftime(std::mktime(&local), std::mktime(&utc)) / 60.0;
}

script::ClipObject* MoviePlayer::Level(int n) { return n == 0 && root_ ? root_->Clip : nullptr; }

void MoviePlayer::Trace(const std::string& text) {
    if (OnTrace) OnTrace(text);
}

void MoviePlayer::Report(const std::string& text) {
    if (OnReport) OnReport(text);
}

void MoviePlayer::MarkClips(script::Tracer& t, const TimelineState& s) {
    t.Mark(s.Clip);
    for (const auto& entry : s.Objects)
        if (entry.second.Sprite) MarkClips(t, *entry.second.Sprite);
}

void MoviePlayer::TraceRoots(script::Tracer& t) {
    if (root_) MarkClips(t, *root_);
}

const std::shared_ptr<const Character>& MoviePlayer::FindCharacter(uint16_t id) const {
    static const std::shared_ptr<const Character> none;
    auto it = dictionary_.find(id);
    return it == dictionary_.end() ? none : it->second;
}

void MoviePlayer::Advance() {
    ++tick_;
    clockMs_ += FrameMs();
    ResetBudgets();
    // Each timeline's children step before it, the highest depth first, and the main
    // timeline last: their frame actions run in that order.
    // Enter-frame handlers run before the frame actions of the frames reached.
    std::vector<QueuedActions> enter;
    QueueEnterFrame(enter, *root_);
    StepSprites(*root_);
    TimelineState& root = *root_;
    const uint32_t n = root.FrameCount();
    if (root.Playing && n > 0) {
        if (root.Current + 1 < n) {
            ApplyFrame(root, root.Current + 1, true, nullptr);
            if (root.Current + 1 == n && !loop_) root.Playing = false;
        } else if (loop_ && n > 1) {
            Rebuild(root, 0);
        } else {
            root.Playing = false;
        }
    }
    queue_.insert(queue_.begin(), std::make_move_iterator(enter.begin()), std::make_move_iterator(enter.end()));
    RunActions();
}

void MoviePlayer::GotoFrame(uint32_t n) {
    ResetBudgets();
    Goto(*root_, n);
    RunActions();
}

void MoviePlayer::ResetBudgets() {
    spritesLeft_ = kMaxSpriteInstances;
    framesLeft_ = 4 * longestTimeline_ + 4096;
}

void MoviePlayer::ApplyFrame(TimelineState& t, uint32_t frame, bool queueActions, DisplayList* reuse) {
    t.Current = frame;
    const Frame& f = t.Frames->Frames[frame];
    for (const FrameCommand& command : f.Commands) {
        if (const auto* define = std::get_if<DefineCommand>(&command)) {
            if (define->Body)
                dictionary_[define->Id] = define->Body;
            else
                dictionary_.erase(define->Id);
        } else if (const auto* place = std::get_if<PlaceCommand>(&command)) {
            Place(t, *place, reuse);
        } else if (const auto* remove = std::get_if<RemoveCommand>(&command)) {
            RemoveObject(t, remove->Depth);
        } else if (const auto* background = std::get_if<BackgroundCommand>(&command)) {
            background_ = background->Color;
        } else if (const auto* actions = std::get_if<ActionsCommand>(&command)) {
            if (queueActions && actions->Code && !actions->Code->Bytes.empty()) {
                QueuedActions q;
                q.Holder = t.weak_from_this();
                q.Code = actions->Code;
                queue_.push_back(std::move(q));
            }
        } else if (const auto* init = std::get_if<InitActionsCommand>(&command)) {
            // Each runs once, the first time its frame is reached.
            if (init->Code && std::find(initDone_.begin(), initDone_.end(), init->Code.get()) == initDone_.end()) {
                initDone_.push_back(init->Code.get());
                QueuedActions q;
                q.Holder = t.weak_from_this();
                q.Code = init->Code;
                initQueue_.push_back(std::move(q));
            }
        }
    }
}

void MoviePlayer::Place(TimelineState& t, const PlaceCommand& cmd, DisplayList* reuse) {
    std::shared_ptr<const Character> body;
    if (cmd.CharacterId) body = FindCharacter(*cmd.CharacterId);

    auto apply = [&](PlacedObject& o) {
        if (cmd.Placement && !o.ScriptControlled) o.Placement = *cmd.Placement;
        if (cmd.Colors && !o.ScriptControlled) o.Colors = *cmd.Colors;
        if (cmd.Ratio) o.Ratio = *cmd.Ratio;
        if (cmd.Name) o.Name = *cmd.Name;
        if (cmd.ClipDepth) o.ClipDepth = *cmd.ClipDepth;
        if (cmd.ClipActions) o.ClipActions = cmd.ClipActions;
    };

    auto existing = t.Objects.find(cmd.Depth);
    if (cmd.Move && existing != t.Objects.end()) {
        PlacedObject& o = existing->second;
        if (body && body != o.Body) {
            o.CharacterId = *cmd.CharacterId;
            o.Body = body;
            o.Sprite.reset();
            apply(o);
            if (std::holds_alternative<Sprite>(body->Body)) o.Sprite = NewSprite(t, *body, *cmd.CharacterId, o.ClipActions);
            if (o.Sprite) o.Sprite->Depth = cmd.Depth;
            return;
        }
        apply(o);
        return;
    }
    if (!body) return;  // nothing to move, or a character the dictionary lacks

    PlacedObject o;
    o.Depth = cmd.Depth;
    o.CharacterId = *cmd.CharacterId;
    o.Body = body;
    o.PlacedBy = &cmd;
    apply(o);
    // A clip, button or text field placed without a name is called "instanceN", counting
    // every one placed.
    if (std::holds_alternative<Sprite>(body->Body) || std::holds_alternative<Button>(body->Body) ||
        std::holds_alternative<EditText>(body->Body)) {
        ++instances_;
        if (o.Name.empty()) o.Name = "instance" + std::to_string(instances_);
    }
    if (std::holds_alternative<Sprite>(body->Body)) {
        if (reuse) {
            auto before = reuse->find(cmd.Depth);
            if (before != reuse->end() && before->second.PlacedBy == &cmd && before->second.Body == body) {
                o.Sprite = std::move(before->second.Sprite);
                if (before->second.ScriptControlled) {
                    o.Placement = before->second.Placement;
                    o.Colors = before->second.Colors;
                    o.Visible = before->second.Visible;
                    o.Name = before->second.Name;
                    o.ScriptControlled = true;
                }
            }
        }
        if (!o.Sprite) o.Sprite = NewSprite(t, *body, o.CharacterId, o.ClipActions);
        if (o.Sprite) o.Sprite->Depth = cmd.Depth;
    }
    t.Objects.insert_or_assign(cmd.Depth, std::move(o));
}

std::shared_ptr<TimelineState> MoviePlayer::NewSprite(TimelineState& parent, const Character& body, uint16_t id,
                                                      std::shared_ptr<const std::vector<ClipAction>> actions) {
    if (parent.Nesting + 1 > kMaxNesting || liveSprites_ >= kMaxSpriteInstances || spritesLeft_ <= 0) return nullptr;
    --spritesLeft_;
    auto s = std::make_shared<TimelineState>();
    s->Frames = &std::get<Sprite>(body.Body).Frames;
    s->Parent = parent.weak_from_this();
    s->Nesting = parent.Nesting + 1;
    s->BornTick = tick_;
    s->liveCount_ = &liveSprites_;
    ++liveSprites_;
    AttachClip(*s);
    // A class registered for the character's export name: the clip is its instance, made
    // by its constructor before the clip's first actions run.
    if (id != 0) {
        for (const auto& [name, exported] : movie_->Exports) {
            if (exported != id) continue;
            script::Object* table = vm_->Global->Get(*vm_, "__registeredClasses").AsObject();
            script::Value cls = table ? table->Get(*vm_, name) : script::Value();
            if (script::Object* c = cls.AsObject(); c && c->IsFunction()) {
                if (script::Object* proto = c->Get(*vm_, "prototype").AsObject()) s->Clip->SetProto(proto);
                QueuedActions q;
                q.Holder = s;
                q.Function = cls;
                queue_.push_back(std::move(q));
            }
            break;
        }
    }
    QueueEvent(queue_, s, actions, ClipAction::Initialize | ClipAction::Construct, nullptr);
    if (s->FrameCount() > 0) ApplyFrame(*s, 0, true, nullptr);
    QueueEvent(queue_, s, actions, ClipAction::Load, "onLoad");
    return s;
}

void MoviePlayer::QueueEvent(std::vector<QueuedActions>& to, const std::shared_ptr<TimelineState>& s,
                             const std::shared_ptr<const std::vector<ClipAction>>& actions, uint32_t events,
                             const char* method, bool keep) {
    if (actions)
        for (const ClipAction& a : *actions)
            if ((a.Events & events) && a.Code && !a.Code->Bytes.empty()) {
                QueuedActions q;
                q.Holder = s;
                q.Code = a.Code;
                if (keep) q.Keep = s;
                to.push_back(std::move(q));
            }
    if (method) {
        QueuedActions q;
        q.Holder = s;
        q.Method = method;
        if (keep) q.Keep = s;
        to.push_back(std::move(q));
    }
}

void MoviePlayer::QueueEnterFrame(std::vector<QueuedActions>& to, TimelineState& t) {
    for (auto it = t.Objects.rbegin(); it != t.Objects.rend(); ++it) {
        if (!it->second.Sprite) continue;
        QueueEnterFrame(to, *it->second.Sprite);
        QueueEvent(to, it->second.Sprite, it->second.ClipActions, ClipAction::EnterFrame, "onEnterFrame");
    }
}

void MoviePlayer::RemoveObject(TimelineState& t, uint16_t depth) {
    auto it = t.Objects.find(depth);
    if (it == t.Objects.end()) return;
    if (it->second.Sprite) QueueEvent(queue_, it->second.Sprite, it->second.ClipActions, ClipAction::Unload, "onUnload", true);
    t.Objects.erase(it);
}

void MoviePlayer::Goto(TimelineState& t, uint32_t frame) {
    const uint32_t n = t.FrameCount();
    if (n == 0) return;
    frame = std::min(frame, n - 1);
    if (frame == t.Current) return;
    const uint64_t cost = frame > t.Current ? frame - t.Current : uint64_t{frame} + 1;
    if (cost > framesLeft_) return;
    framesLeft_ -= cost;
    if (frame > t.Current) {
        for (uint32_t f = t.Current + 1; f <= frame; ++f) ApplyFrame(t, f, f == frame, nullptr);
    } else {
        Rebuild(t, frame);
    }
}

void MoviePlayer::Rebuild(TimelineState& t, uint32_t frame) {
    DisplayList before = std::move(t.Objects);
    t.Objects.clear();
    if (&t == root_.get()) dictionary_.clear();
    for (uint32_t f = 0; f <= frame; ++f) ApplyFrame(t, f, f == frame, &before);
}

void MoviePlayer::StepSprites(TimelineState& t) {
    std::vector<std::shared_ptr<TimelineState>> children;
    for (auto it = t.Objects.rbegin(); it != t.Objects.rend(); ++it)
        if (it->second.Sprite) children.push_back(it->second.Sprite);
    for (const std::shared_ptr<TimelineState>& s : children) {
        StepSprites(*s);
        const uint32_t n = s->FrameCount();
        if (s->BornTick != tick_ && s->Playing && n > 1) {
            if (s->Current + 1 < n)
                ApplyFrame(*s, s->Current + 1, true, nullptr);
            else
                Rebuild(*s, 0);
        }
    }
}

void MoviePlayer::RunActions() {
    // Actions may queue more (a goto reaches a frame with actions): the queue grows while
    // it runs. A block stopped at the machine's limits stops the rest of the tick's.
    vm_->BeginRun();
    // Init actions (DoInitAction) run before every other action of their frame.
    if (!initQueue_.empty()) {
        queue_.insert(queue_.begin(), std::make_move_iterator(initQueue_.begin()),
                      std::make_move_iterator(initQueue_.end()));
        initQueue_.clear();
    }
    for (size_t i = 0; i < queue_.size(); ++i) {
        QueuedActions q = queue_[i];
        if (!RunQueued(q)) break;
    }
    queue_.clear();
    vm_->RunIntervals();
    // Collect when the heap has doubled since the last collection.
    if (vm_->LiveObjects() > 2 * liveAfterCollect_ + 4096) {
        vm_->Collect();
        liveAfterCollect_ = vm_->LiveObjects();
    }
}

bool MoviePlayer::RunQueued(QueuedActions& q) {
    std::shared_ptr<TimelineState> holder = q.Holder.lock();
    if (!holder || !holder->Clip) return true;  // removed before its actions ran
    if (!q.Keep && holder != root_ && holder->Parent.expired()) return true;
    if (q.Code) return vm_->RunCode(q.Code, holder->Clip);
    script::Value self(static_cast<script::Object*>(holder->Clip));
    script::Value f = q.Function;
    if (f.IsUndefined()) {
        if (!holder->Clip->TryGetFor(*vm_, q.Method, self, f)) return true;
    }
    if (!f.AsObject() || !f.AsObject()->IsFunction()) return true;
    return vm_->RunCall(f, self);
}

std::optional<uint32_t> MoviePlayer::FindLabel(const TimelineState& t, const std::string& label) const {
    const uint32_t n = t.FrameCount();
    for (uint32_t f = 0; f < n; ++f) {
        const auto& l = t.Frames->Frames[f].Label;
        // Frame labels ignore case in every version.
        if (l && l->size() == label.size() && script::FoldName(*l) == script::FoldName(label)) return f;
    }
    return std::nullopt;
}

TimelineState* MoviePlayer::Resolve(TimelineState* from, const std::string& path) const {
    if (!from || !from->Clip) return nullptr;
    script::ClipObject* c = script::ResolveClipPath(*vm_, from->Clip, path);
    if (!c) return nullptr;
    return static_cast<TimelineClip*>(c)->Timeline().get();
}

const TimelineState* MoviePlayer::FindTimeline(const std::string& path) const {
    return Resolve(root_.get(), path);
}

void MoviePlayer::SetVariable(const std::string& name, const std::string& value) {
    auto [path, var] = SplitVariable(name);
    if (var.empty()) return;
    TimelineState* t = path.empty() ? root_.get() : Resolve(root_.get(), path);
    if (t && t->Clip) t->Clip->Set(*vm_, var, script::Value(value));
}

std::optional<std::string> MoviePlayer::Variable(const TimelineState& owner, const std::string& name) const {
    auto [path, var] = SplitVariable(name);
    TimelineState* from = const_cast<TimelineState*>(&owner);
    const TimelineState* t = path.empty() ? from : Resolve(from, path);
    if (!t || !t->Clip) return std::nullopt;
    script::Value v;
    if (!t->Clip->TryGetFor(*vm_, var, script::Value(static_cast<script::Object*>(t->Clip)), v)) return std::nullopt;
    if (v.IsUndefined()) return std::nullopt;
    try {
        return vm_->ToString(v).Text();
    } catch (const script::ScriptAbort&) {
        return std::nullopt;
    } catch (const script::ScriptThrow&) {
        return std::nullopt;
    }
}

}  // namespace kv::movies
