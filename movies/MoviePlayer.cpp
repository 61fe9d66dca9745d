#include "movies/MoviePlayer.h"

#include <algorithm>
#include <cctype>
#include <charconv>

#include <chrono>
#include <ctime>

#include "common/Error.h"
#include "common/Files.h"
#include "common/Text.h"
#include "movies/ClipDrawing.h"
#include "movies/CodePage.h"
#include "movies/MovieLoader.h"
#include "movies/TextFieldObject.h"
#include "movies/TimelineClip.h"
#include "movies/script/Geom.h"
#include "movies/script/StageInfo.h"
#include "movies/script/Broadcaster.h"
#include "movies/script/CoreText.h"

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

// MovieClip's getBytesLoaded and getBytesTotal: all of a clip is there once it shows. A
// movie counts its bytes unpacked, header and all (a picture: its file's); a sprite its
// own tags; anything else nothing.
void InstallByteCounts(script::Vm& vm) {
    const script::NativeFunction bytes = [](script::Vm&, const script::Value& self, script::Args) {
        auto* clip = dynamic_cast<TimelineClip*>(self.AsObject());
        if (!clip || clip->Removed()) return script::Value();
        std::shared_ptr<TimelineState> t = clip->Timeline();
        if (!t || !t->Source || !t->Source->Data) return script::Value(0.0);
        const Movie& movie = *t->Source->Data;
        if (t->Frames != &movie.Main) return script::Value(t->Frames ? static_cast<double>(t->Frames->Bytes) : 0.0);
        return script::Value(static_cast<double>(movie.Main.Bytes ? movie.Main.Bytes : t->Source->Bytes));
    };
    vm.Protos.MovieClip->DefineNative(vm, "getBytesLoaded", bytes);
    vm.Protos.MovieClip->DefineNative(vm, "getBytesTotal", bytes);
}

}  // namespace

MoviePlayer::MoviePlayer(std::shared_ptr<const Movie> movie, ScriptOutput output)
    : OnTrace(std::move(output.Trace)), OnReport(std::move(output.Report)), movie_(std::move(movie)) {
    if (!movie_) throw Error("No movie to play");
    if (movie_->Background) background_ = *movie_->Background;
    vm_ = std::make_unique<script::Vm>(std::max<int>(movie_->Version, 1), static_cast<script::Host&>(*this));
    vm_->UseNetwork = movie_->UseNetwork;
    TimelineClip::InstallDisplayMethods(*vm_);
    InstallDrawingMethods(*vm_);
    InstallByteCounts(*vm_);
    script::InstallColor(*vm_);
    // The player shows the movie at its own size: Stage.width and height are those of the
    // movie in level 0 now (one loaded there takes the first one's place).
    if (script::StageObject* stage = script::StageOf(*vm_)) {
        auto shown = [this]() -> const Movie& {
            return root_ && root_->Source && root_->Source->Data ? *root_->Source->Data : *movie_;
        };
        stage->Width = [shown] { return static_cast<double>(shown().StageWidth()); };
        stage->Height = [shown] { return static_cast<double>(shown().StageHeight()); };
    }
    if (output.Limits) vm_->Limit = *output.Limits;
    // A movie may ask for shallower recursion than the machine allows, never deeper.
    if (movie_->MaxRecursion > 0) vm_->Limit.CallDepth = std::min<int>(vm_->Limit.CallDepth, movie_->MaxRecursion);
    startMs_ = static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                       std::chrono::system_clock::now().time_since_epoch())
                                       .count());
    InstallTextFields(*this);
    root_ = std::make_shared<TimelineState>();
    root_->Frames = &movie_->Main;
    root_->Source = std::make_shared<PlayedMovie>();
    root_->Source->Data = movie_;
    if (!output.MovieFile.empty()) {
        loader_ = std::make_unique<MovieLoader>(output.MovieFile.parent_path());
        std::error_code ec;
        const uintmax_t size = std::filesystem::file_size(output.MovieFile, ec);
        if (!ec) root_->Source->Bytes = static_cast<size_t>(size);
        root_->Source->Url = PathToUtf8(output.MovieFile.filename());
    } else {
        loader_ = std::make_unique<MovieLoader>();
    }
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
    levels_.clear();
}

double MoviePlayer::FrameMs() const {
    const double fps = movie_->FramesPerSecond();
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

script::ClipObject* MoviePlayer::Level(int n) {
    if (n == 0) return root_ ? root_->Clip : nullptr;
    auto it = levels_.find(n);
    return it == levels_.end() ? nullptr : it->second->Clip;
}

void MoviePlayer::Trace(const std::string& text) {
    if (OnTrace) OnTrace(text);
}

void MoviePlayer::Report(const std::string& text) {
    if (OnReport) OnReport(text);
}

void MoviePlayer::MarkClips(script::Tracer& t, const TimelineState& s) {
    t.Mark(s.Clip);
    for (const auto& entry : s.Objects) {
        if (entry.second.Sprite) MarkClips(t, *entry.second.Sprite);
        if (entry.second.Field) t.Mark(entry.second.Field->Script);
    }
}

void MoviePlayer::TraceRoots(script::Tracer& t) {
    if (root_) MarkClips(t, *root_);
    for (const auto& [n, level] : levels_) MarkClips(t, *level);
    for (const PendingLoad& l : loads_) {
        t.Mark(l.Receiver);
        t.Mark(l.Target);
    }
}

const std::shared_ptr<const Character>& MoviePlayer::FindCharacter(uint16_t id) const {
    static const std::shared_ptr<const Character> none;
    const auto& dictionary = root_->Source->Dictionary;
    auto it = dictionary.find(id);
    return it == dictionary.end() ? none : it->second;
}

void MoviePlayer::Advance() {
    ++tick_;
    clockMs_ += FrameMs();
    ResetBudgets();
    // Each timeline's children step before it, the highest depth first, and the main
    // timeline last: their frame actions run in that order.
    // Enter-frame handlers run before the frame actions of the frames reached.
    std::vector<QueuedActions> enter;
    // Each level's main timeline after its children: its onEnterFrame too.
    std::vector<std::shared_ptr<TimelineState>> levels{root_};
    for (const auto& [n, level] : levels_) levels.push_back(level);
    for (const std::shared_ptr<TimelineState>& level : levels) {
        QueueEnterFrame(enter, *level);
        QueueEvent(enter, level, nullptr, ClipAction::EnterFrame, "onEnterFrame");
        StepSprites(*level);
        StepMain(*level);
    }
    queue_.insert(queue_.begin(), std::make_move_iterator(enter.begin()), std::make_move_iterator(enter.end()));
    // Content loaded for this tick comes in after the timelines moved: its first frame
    // is not stepped over.
    FinishLoads();
    RunActions();
}

void MoviePlayer::StepMain(TimelineState& root) {
    const uint32_t n = root.FrameCount();
    if (root.BornTick == tick_ && &root != root_.get()) return;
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
                t.Source->Dictionary[define->Id] = define->Body;
            else
                t.Source->Dictionary.erase(define->Id);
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
    if (cmd.CharacterId) {
        auto it = t.Source->Dictionary.find(*cmd.CharacterId);
        if (it != t.Source->Dictionary.end()) body = it->second;
    }

    auto apply = [&](PlacedObject& o) {
        if (cmd.Placement && !o.ScriptControlled) {
            o.Placement = *cmd.Placement;
            o.HasScriptScale = false;
        }
        if (cmd.Colors && !o.ScriptControlled) o.Colors = *cmd.Colors;
        if (cmd.Ratio) o.Ratio = *cmd.Ratio;
        if (cmd.Name) o.Name = *cmd.Name;
        if (cmd.ClipDepth) o.ClipDepth = *cmd.ClipDepth;
        if (cmd.ClipActions) o.ClipActions = cmd.ClipActions;
        if (cmd.BlendMode) o.Blend = *cmd.BlendMode;
        if (cmd.Filters) o.Filters = cmd.Filters;
        if (cmd.CacheAsBitmap) o.CacheAsBitmap = *cmd.CacheAsBitmap;
        if (cmd.Visible && !o.ScriptControlled) o.Visible = *cmd.Visible;
        if (cmd.OpaqueBackground) o.OpaqueBackground = *cmd.OpaqueBackground;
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
                    o.HasScriptScale = before->second.HasScriptScale;
                    o.ScaleX = before->second.ScaleX;
                    o.ScaleY = before->second.ScaleY;
                    o.Rotation = before->second.Rotation;
                    o.ScriptControlled = true;
                }
            }
        }
        if (!o.Sprite) o.Sprite = NewSprite(t, *body, o.CharacterId, o.ClipActions);
        if (o.Sprite) o.Sprite->Depth = cmd.Depth;
    }
    if (std::holds_alternative<EditText>(body->Body)) AttachTextField(*this, t, o);
    t.Objects.insert_or_assign(cmd.Depth, std::move(o));
}

script::Value MoviePlayer::RegisteredClass(const PlayedMovie& source, uint16_t id) {
    if (id == 0) return script::Value();
    for (const auto& [name, exported] : source.Data->Exports) {
        if (exported != id) continue;
        script::Object* table = vm_->Global->Get(*vm_, "__registeredClasses").AsObject();
        script::Value cls = table ? table->Get(*vm_, name) : script::Value();
        if (script::Object* c = cls.AsObject(); c && c->IsFunction()) return cls;
        break;
    }
    return script::Value();
}

std::shared_ptr<TimelineState> MoviePlayer::NewSprite(TimelineState& parent, const Character& body, uint16_t id,
                                                      std::shared_ptr<const std::vector<ClipAction>> actions,
                                                      bool queueConstructor) {
    if (parent.Nesting + 1 > kMaxNesting || liveSprites_ >= kMaxSpriteInstances || spritesLeft_ <= 0) return nullptr;
    --spritesLeft_;
    auto s = std::make_shared<TimelineState>();
    s->Frames = &std::get<Sprite>(body.Body).Frames;
    s->Parent = parent.weak_from_this();
    s->Nesting = parent.Nesting + 1;
    s->BornTick = tick_;
    s->Source = parent.Source;
    s->liveCount_ = &liveSprites_;
    ++liveSprites_;
    AttachClip(*s);
    // A class registered for the character's export name: the clip is its instance, made
    // by its constructor before the clip's first actions run.
    const script::Value cls = RegisteredClass(*parent.Source, id);
    if (script::Object* c = cls.AsObject()) {
        if (script::Object* proto = c->Get(*vm_, "prototype").AsObject()) s->Clip->SetProto(proto);
        if (queueConstructor) {
            QueuedActions q;
            q.Holder = s;
            q.Function = cls;
            queue_.push_back(std::move(q));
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

void MoviePlayer::RemoveObject(TimelineState& t, int32_t depth) {
    auto it = t.Objects.find(depth);
    if (it == t.Objects.end()) return;
    if (it->second.Sprite) {
        QueueEvent(queue_, it->second.Sprite, it->second.ClipActions, ClipAction::Unload, "onUnload", true);
        if (it->second.Sprite->Clip) static_cast<TimelineClip*>(it->second.Sprite->Clip)->MarkRemoved();
    }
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
    if (t.Frames == &t.Source->Data->Main) t.Source->Dictionary.clear();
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

bool MoviePlayer::OnParentList(const TimelineState& t) {
    auto parent = t.Parent.lock();
    if (!parent) return false;
    auto it = parent->Objects.find(t.Depth);
    return it != parent->Objects.end() && it->second.Sprite.get() == &t;
}

bool MoviePlayer::RunQueued(QueuedActions& q) {
    std::shared_ptr<TimelineState> holder = q.Holder.lock();
    if (!holder || !holder->Clip) return true;  // removed before its actions ran
    if (!q.Keep && holder->Nesting != 0 && !OnParentList(*holder)) return true;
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
        // Frame labels ignore the case of ASCII letters in every version.
        if (l && l->size() == label.size() &&
            std::equal(l->begin(), l->end(), label.begin(), [](char x, char y) {
                auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
                return lower(x) == lower(y);
            }))
            return f;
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

// ---- loading: loadMovie, loadVariables, LoadVars / XML, MovieClipLoader ----

namespace kv::movies {

namespace {

// "_level3" -> 3; -1 when the name is not a level's.
int LevelNumber(std::string_view name) {
    if (name.size() <= 6 || script::FoldName(name.substr(0, 6)) != "_level") return -1;
    int n = 0;
    for (char c : name.substr(6)) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
        if (n > 100000) return -1;
    }
    return n;
}

// Whether System.useCodepage is set: loaded text is then in the system's code page.
bool UsesCodepage(script::Vm& vm) {
    const script::Value system = vm.Global->Get(vm, "System");
    return system.AsObject() && vm.ToBoolean(vm.GetMember(system, "useCodepage"));
}

// The loaded text as scripts get it. UTF-8 (a byte order mark dropped; a byte that is no
// valid sequence reads as its Latin-1 character), except that with System.useCodepage set
// or in a movie before version 6 a file that is not valid UTF-8 is in the system's code page
// (CodePageToUtf8).
std::string LoadedText(script::Vm& vm, const std::vector<uint8_t>& bytes) {
    size_t start = 0;
    const bool mark = bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF;
    if (mark) start = 3;
    const std::string raw(bytes.begin() + static_cast<std::ptrdiff_t>(start), bytes.end());
    if (script::IsAscii(raw)) return raw;
    std::string utf8 = script::ToUtf8(script::ToUtf16(raw));
    if (mark || utf8 == raw || (vm.Version() >= 6 && !UsesCodepage(vm))) return utf8;
    return CodePageToUtf8(raw);
}

bool IsMovieFile(const std::vector<uint8_t>& b) {
    return b.size() >= 3 && b[1] == 'W' && b[2] == 'S' && (b[0] == 'F' || b[0] == 'C' || b[0] == 'Z');
}

bool IsPictureFile(const std::vector<uint8_t>& b) {
    if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return true;                  // JPEG
    if (b.size() >= 8 && b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') return true;      // PNG
    return b.size() >= 6 && b[0] == 'G' && b[1] == 'I' && b[2] == 'F' && b[3] == '8';                // GIF
}

// A picture's width and height in pixels as its header gives them; 0 x 0 when it gives none.
std::pair<uint32_t, uint32_t> PictureSize(const std::vector<uint8_t>& b) {
    auto be16 = [&](size_t i) { return static_cast<uint32_t>(b[i]) << 8 | b[i + 1]; };
    auto be32 = [&](size_t i) { return be16(i) << 16 | be16(i + 2); };
    if (b.size() >= 24 && b[0] == 0x89) return {be32(16), be32(20)};  // PNG: the IHDR chunk
    if (b.size() >= 10 && b[0] == 'G') return {static_cast<uint32_t>(b[6] | b[7] << 8), static_cast<uint32_t>(b[8] | b[9] << 8)};
    // JPEG: the first start-of-frame segment.
    size_t i = 2;
    while (i + 4 <= b.size()) {
        if (b[i] != 0xFF) return {0, 0};
        const uint8_t marker = b[i + 1];
        if (marker == 0xFF) {
            ++i;
            continue;
        }
        if (marker == 0xD8 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            i += 2;
            continue;
        }
        const uint32_t length = be16(i + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && i + 9 <= b.size()) return {be16(i + 7), be16(i + 5)};
        if (marker == 0xDA || length < 2) return {0, 0};
        i += 2 + length;
    }
    return {0, 0};
}

// A picture as a movie of one frame that shows it at its top left corner, one pixel to
// 20 twips, on a stage of its size.
Movie PictureMovie(std::vector<uint8_t> bytes, uint8_t version) {
    Movie m;
    m.Version = version;
    const auto [w, h] = PictureSize(bytes);
    m.Stage = {0, static_cast<int32_t>(std::min<uint32_t>(w, 1u << 20) * 20), 0,
               static_cast<int32_t>(std::min<uint32_t>(h, 1u << 20) * 20)};
    m.DeclaredFrameCount = 1;
    auto picture = std::make_shared<Character>();
    BitmapData data;
    data.Kind = bytes[0] == 0xFF ? BitmapData::Format::Jpeg : BitmapData::Format::Png;
    // The size as the header gives it, for what measures the clip before the pixels are decoded.
    data.Width = static_cast<uint16_t>(std::min<uint32_t>(w, 65535));
    data.Height = static_cast<uint16_t>(std::min<uint32_t>(h, 65535));
    data.Data = std::move(bytes);
    picture->Body = std::move(data);
    Frame f;
    f.Commands.push_back(DefineCommand{1, std::move(picture)});
    PlaceCommand place;
    place.Depth = 1;
    place.CharacterId = 1;
    place.Placement = Matrix{};
    f.Commands.push_back(std::move(place));
    m.Main.Frames.push_back(std::move(f));
    return m;
}

}  // namespace

void MoviePlayer::GetUrl(script::ClipObject* from, const std::string& url, const std::string& target, int method) {
    const bool variables = (method & 0x80) != 0;
    const bool toClip = (method & 0x40) != 0;
    PendingLoad l;
    l.Url = url;
    if (toClip) {
        if (!LoadTarget(from, script::Value(target), l)) {
            // Variables may also go into an object that is no clip (a text field).
            if (!variables || !(l.Receiver = VariablesTarget(from, target))) return;
        }
    } else {
        // Another target is a browser window: nothing to do here.
        l.Level = LevelNumber(target);
        if (l.Level < 0) return;
    }
    l.What = variables ? PendingLoad::Kind::Variables : url.empty() ? PendingLoad::Kind::Unload : PendingLoad::Kind::Movie;
    StartLoad(std::move(l));
}

std::string MoviePlayer::MovieUrl(const std::shared_ptr<TimelineState>& t) {
    const std::string url = t && t->Source ? t->Source->Url : std::string();
    if (url.empty()) return "file:///movie.swf";
    const size_t colon = url.find(':');
    const bool scheme = colon != std::string::npos && colon > 1 && url.find('/') > colon;
    if (scheme) return url;
    return "file:///" + url.substr(url.find_first_not_of('/') == std::string::npos ? url.size() : url.find_first_not_of('/'));
}

script::Object* MoviePlayer::VariablesTarget(script::ClipObject* from, const std::string& path) {
    const size_t split = path.find_last_of("./:");
    if (split == std::string::npos || split + 1 >= path.size()) return nullptr;
    script::ClipObject* parent = script::ResolveClipPath(*vm_, from ? from : root_->Clip, path.substr(0, split));
    if (!parent) return nullptr;
    return vm_->GetMember(script::Value(static_cast<script::Object*>(parent)), path.substr(split + 1)).AsObject();
}

bool MoviePlayer::LoadTarget(script::ClipObject* from, const script::Value& target, PendingLoad& into) {
    script::ClipObject* clip = nullptr;
    if (script::Object* o = target.AsObject(); o && o->IsClip()) {
        clip = static_cast<script::ClipObject*>(o);
    } else {
        const std::string path = vm_->ToString(target).Text();
        if (const int level = LevelNumber(path); level >= 0) {
            into.Level = level;
            return true;
        }
        if (path.empty()) return false;
        clip = script::ResolveClipPath(*vm_, from ? from : root_->Clip, path);
    }
    auto* timelineClip = dynamic_cast<TimelineClip*>(clip);
    std::shared_ptr<TimelineState> t = timelineClip ? timelineClip->Timeline() : nullptr;
    if (!t) return false;
    if (t->Nesting == 0)
        into.Level = t->Level;
    else
        into.Clip = t;
    return true;
}

void MoviePlayer::StartLoad(PendingLoad load) {
    load.AskedTick = tick_;
    // A movie asked into a place replaces one asked there before and not come yet.
    if (load.What == PendingLoad::Kind::Movie || load.What == PendingLoad::Kind::Unload) {
        auto same = [&](const PendingLoad& l) {
            if (l.What != PendingLoad::Kind::Movie && l.What != PendingLoad::Kind::Unload) return false;
            if (l.Receiver || l.Level != load.Level) return false;
            return l.Level >= 0 || l.Clip.lock() == load.Clip.lock();
        };
        loads_.erase(std::remove_if(loads_.begin(), loads_.end(), same), loads_.end());
    }
    // A script that asks again and again keeps a bounded list.
    constexpr size_t kMaxPending = 256;
    if (loads_.size() >= kMaxPending) {
        vm_->ReportOnce("the movie asks for too many loads at once; the later ones are dropped");
        return;
    }
    loads_.push_back(std::move(load));
}

bool MoviePlayer::LoadData(script::Object* receiver, const std::string& url) {
    if (!receiver) return false;
    PendingLoad l;
    l.What = PendingLoad::Kind::Data;
    l.Url = url;
    l.Receiver = receiver;
    StartLoad(std::move(l));
    return true;
}

bool MoviePlayer::LoadClip(script::Object* loader, const script::Value& target, const std::string& url) {
    PendingLoad l;
    l.What = PendingLoad::Kind::Movie;
    l.Url = url;
    l.Receiver = loader;
    if (!LoadTarget(root_->Clip, target, l)) return false;
    l.Target = target.AsObject() ? target : script::Value();
    StartLoad(std::move(l));
    return true;
}

bool MoviePlayer::UnloadClip(const script::Value& target) {
    PendingLoad l;
    l.What = PendingLoad::Kind::Unload;
    if (!LoadTarget(root_->Clip, target, l)) return false;
    // The clip empties at once.
    Unload(l);
    return true;
}

bool MoviePlayer::ClipMovie(script::ClipObject* clip, double& bytes, int& version) {
    auto* timelineClip = dynamic_cast<TimelineClip*>(clip);
    std::shared_ptr<TimelineState> t = timelineClip ? timelineClip->Timeline() : nullptr;
    if (!t || !t->Source || !t->Source->Data) return false;
    // A sprite counts its own tags; a movie its file; an empty clip a script made holds none
    // of its movie's bytes.
    const bool mainTimeline = t->Frames == &t->Source->Data->Main;
    bytes = t->Nesting > 0 && t->FrameCount() == 0 ? 0.0
            : mainTimeline                          ? static_cast<double>(t->Source->Bytes)
            : t->Frames                             ? t->Frames->Bytes
                                                    : 0;
    version = t->Source->Data->Version;
    return true;
}

bool MoviePlayer::ExportedSound(script::ClipObject* clip, const std::string& name, script::ExportedSoundInfo& out) {
    auto* timelineClip = dynamic_cast<TimelineClip*>(clip);
    std::shared_ptr<TimelineState> t = timelineClip ? timelineClip->Timeline() : nullptr;
    if (!t || !t->Source || !t->Source->Data) return false;
    const Movie& movie = *t->Source->Data;
    // Export names match whatever their case.
    const std::string wanted = script::FoldName(name);
    for (const auto& [exportName, id] : movie.Exports) {
        if (script::FoldName(exportName) != wanted) continue;
        const SoundData* sound = movie.FindSound(id);
        if (!sound) continue;
        out.SampleCount = sound->SampleCount;
        out.DurationMs = sound->DurationMs();
        return true;
    }
    return false;
}

std::shared_ptr<TimelineState> MoviePlayer::LevelTimeline(int n, bool make) {
    if (n == 0) return root_;
    auto it = levels_.find(n);
    if (it != levels_.end()) return it->second;
    if (!make) return nullptr;
    auto t = std::make_shared<TimelineState>();
    t->Level = n;
    t->Depth = static_cast<uint16_t>(std::min(n, 65535));
    t->BornTick = tick_;
    t->Source = std::make_shared<PlayedMovie>();
    t->Source->Data = std::make_shared<const Movie>();
    t->Frames = &t->Source->Data->Main;
    AttachClip(*t);
    levels_[n] = t;
    return t;
}

void MoviePlayer::QueueNative(std::function<void(script::Vm&)> f) {
    QueuedActions q;
    q.Holder = root_;
    q.Function = script::Value(vm_->NewNative([f = std::move(f)](script::Vm& vm, const script::Value&, script::Args) {
        f(vm);
        return script::Value();
    }));
    queue_.push_back(std::move(q));
}

void MoviePlayer::FinishLoads() {
    if (loads_.empty()) return;
    std::vector<PendingLoad> due, later;
    for (PendingLoad& l : loads_) (l.AskedTick < tick_ ? due : later).push_back(std::move(l));
    loads_ = std::move(later);
    // What a tick reads is bounded: the rest waits for the next ticks.
    constexpr size_t kBytesPerTick = size_t{128} << 20;
    size_t read = 0;
    for (PendingLoad& l : due) {
        if (read >= kBytesPerTick) {
            loads_.push_back(std::move(l));
            continue;
        }
        read += FinishLoad(l);
    }
}

void MoviePlayer::ReplaceContent(TimelineState& t, std::shared_ptr<PlayedMovie> movie, bool keepVariables) {
    // The children go with their unload handlers; the clip's variables and handlers go.
    std::vector<uint16_t> depths;
    for (const auto& entry : t.Objects) depths.push_back(entry.first);
    for (uint16_t d : depths) RemoveObject(t, d);
    if (t.Clip && !keepVariables) {
        // The clip's unload handlers run for the old content, then its variables go.
        std::shared_ptr<TimelineState> self = t.shared_from_this();
        std::shared_ptr<const std::vector<ClipAction>> actions;
        if (auto parent = t.Parent.lock()) {
            auto it = parent->Objects.find(t.Depth);
            if (it != parent->Objects.end() && it->second.Sprite == self) actions = it->second.ClipActions;
        }
        QueueEvent(queue_, self, actions, ClipAction::Unload, "onUnload");
        script::Object* clip = t.Clip;
        script::Object* proto = vm_->Protos.MovieClip;
        QueueNative([clip, proto](script::Vm& vm) {
            std::vector<std::string> names;
            for (script::Property& p : clip->Properties()) {
                p.Flags = 0;
                names.push_back(p.Name.Text());
            }
            for (const std::string& name : names) clip->Delete(vm, name);
            clip->SetProto(proto);
        });
    }
    const bool loaded = movie != nullptr;
    if (!movie) {
        movie = std::make_shared<PlayedMovie>();
        movie->Data = std::make_shared<const Movie>();
    }
    t.Source = std::move(movie);
    t.Frames = &t.Source->Data->Main;
    t.Current = 0;
    t.Playing = true;
    t.BornTick = tick_;
    longestTimeline_ = std::max<uint64_t>(longestTimeline_, t.FrameCount());
    // A clip's load handlers run again for its new content, before its first actions.
    if (auto parent = t.Parent.lock(); parent && loaded) {
        auto it = parent->Objects.find(t.Depth);
        if (it != parent->Objects.end() && it->second.Sprite.get() == &t)
            QueueEvent(queue_, it->second.Sprite, it->second.ClipActions, ClipAction::Load, nullptr);
    }
    if (t.FrameCount() > 0) ApplyFrame(t, 0, true, nullptr);
}

void MoviePlayer::Unload(PendingLoad& load) {
    if (load.Level > 0) {
        auto it = levels_.find(load.Level);
        if (it == levels_.end()) return;
        std::shared_ptr<TimelineState> level = it->second;
        levels_.erase(it);
        ReplaceContent(*level, nullptr);
        return;
    }
    std::shared_ptr<TimelineState> t = load.Level == 0 ? root_ : load.Clip.lock();
    if (t) ReplaceContent(*t, nullptr);
}

size_t MoviePlayer::FinishLoad(PendingLoad& load) {
    using Kind = PendingLoad::Kind;
    if (load.What == Kind::Unload) {
        Unload(load);
        return 0;
    }
    MovieLoader::Result read = loader_->Read(load.Url);
    if (read.Ok && read.Bytes.size() > vm_->Limit.StringBytes && load.What != Kind::Movie) {
        read.Ok = false;
        read.Error = "cannot load " + load.Url + ": too large";
    }
    if (load.What == Kind::Data) {
        if (!read.Ok) vm_->ReportOnce(read.Error);
        script::Object* receiver = load.Receiver;
        std::optional<std::string> text;
        if (read.Ok) text = LoadedText(*vm_, read.Bytes);
        QueueNative([receiver, text](script::Vm& vm) {
            const script::Value arg = text ? script::Value(*text) : script::Value();
            vm.CallMethod(script::Value(receiver), "onData", script::Args(&arg, 1));
        });
        return read.Bytes.size();
    }
    if (load.What == Kind::Variables) {
        if (!read.Ok) {
            vm_->ReportOnce(read.Error);
            return 0;
        }
        if (script::Object* receiver = load.Receiver) {
            const std::string text = LoadedText(*vm_, read.Bytes);
            QueueNative([receiver, text](script::Vm& vm) { script::DecodeVariables(vm, receiver, text); });
            return read.Bytes.size();
        }
        std::shared_ptr<TimelineState> t = load.Level >= 0 ? LevelTimeline(load.Level, true) : load.Clip.lock();
        if (!t || !t->Clip) return 0;
        const std::string text = LoadedText(*vm_, read.Bytes);
        script::Object* clip = t->Clip;
        QueueNative([clip, text](script::Vm& vm) { script::DecodeVariables(vm, clip, text); });
        std::shared_ptr<const std::vector<ClipAction>> actions;
        if (auto parent = t->Parent.lock()) {
            auto it = parent->Objects.find(t->Depth);
            if (it != parent->Objects.end() && it->second.Sprite == t) actions = it->second.ClipActions;
        }
        QueueEvent(queue_, t, actions, ClipAction::Data, "onData");
        return read.Bytes.size();
    }

    // A movie or a picture.
    std::shared_ptr<PlayedMovie> movie;
    if (read.Ok) {
        try {
            movie = std::make_shared<PlayedMovie>();
            movie->Bytes = read.Bytes.size();
            if (IsMovieFile(read.Bytes)) {
                movie->Data = std::make_shared<const Movie>(ReadMovie(read.Bytes, load.Url));
            } else if (IsPictureFile(read.Bytes)) {
                movie->Data = std::make_shared<const Movie>(PictureMovie(std::move(read.Bytes), movie_->Version));
            } else {
                movie.reset();
                read.Error = "cannot load " + load.Url + ": not a movie or a picture";
            }
        } catch (const Error& e) {
            movie.reset();
            read.Error = e.what();
        }
        if (movie) movie->Url = load.Url;
    }
    if (!movie) vm_->ReportOnce(read.Error);

    std::shared_ptr<TimelineState> t;
    if (movie) t = load.Level >= 0 ? LevelTimeline(load.Level, true) : load.Clip.lock();
    script::Object* loader = load.Receiver;
    if (!loader) {
        if (t) ShowLoaded(*t, movie, load.Url, nullptr);
        return read.Bytes.size();
    }

    // MovieClipLoader: start, progress and complete, then the content's first frame, then
    // init, all in the tick after the one that asked.
    script::Value target = load.Target;
    if (target.IsUndefined() && t && t->Clip) target = script::Value(static_cast<script::Object*>(t->Clip));
    auto broadcast = [this, loader](const char* event, std::vector<script::Value> args) {
        // Through the loader's broadcastMessage, which a script may have replaced.
        args.insert(args.begin(), script::Value(event));
        QueueNative([loader, args](script::Vm& vm) {
            vm.CallMethod(script::Value(loader), "broadcastMessage", script::Args(args.data(), args.size()));
        });
    };
    if (!movie || !t) {
        broadcast("onLoadError", {target, script::Value("URLNotFound")});
        return read.Bytes.size();
    }
    ShowLoaded(*t, movie, load.Url, [&] {
        const double bytes = static_cast<double>(movie->Bytes);
        broadcast("onLoadStart", {target});
        broadcast("onLoadProgress", {target, script::Value(bytes), script::Value(bytes)});
        broadcast("onLoadComplete", {target, script::Value(0.0)});
    });
    broadcast("onLoadInit", {target});
    return read.Bytes.size();
}

void MoviePlayer::ShowLoaded(TimelineState& t, std::shared_ptr<PlayedMovie> movie, const std::string& url,
                             const std::function<void()>& between) {
    // The old content goes (its unload handlers run, its variables go); what `between`
    // queues and the variables of the URL's query ("a.swf?x=1") come before the first
    // frame of the new content.
    ReplaceContent(t, nullptr);
    if (between) between();
    const size_t query = url.find('?');
    if (query != std::string::npos && t.Clip) {
        const std::string text = url.substr(query + 1, url.find('#', query) - query - 1);
        script::Object* clip = t.Clip;
        QueueNative([clip, text](script::Vm& vm) { script::DecodeVariables(vm, clip, text); });
    }
    ReplaceContent(t, std::move(movie), true);
}

}  // namespace kv::movies
