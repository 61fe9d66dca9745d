#pragma once
// Plays a movie's timelines: the dictionary of characters as the frames define and free
// them, the display list of the main timeline and of every placed sprite, and the
// timeline actions (stop, play, frame steps, gotos, targets).
//
// One Advance() is one tick at the movie's frame rate. In a tick the main timeline (when
// playing) moves to its next frame and carries out that frame's commands, then every
// placed sprite plays its own timeline one frame (looping at its end), and last the
// actions of the frames reached run, in the order their frames were reached.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "movies/Movie.h"
#include "movies/script/Vm.h"

namespace kv::movies {

struct TimelineState;
class MovieLoader;

// A movie the player plays (the first one or one a script loaded) with the characters its
// frames have defined so far: its timelines look characters up here.
struct PlayedMovie {
    std::shared_ptr<const Movie> Data;
    std::unordered_map<uint16_t, std::shared_ptr<const Character>> Dictionary;
    std::string Url;
    size_t Bytes = 0;  // the size of its file
};

// An object on a display list.
struct PlacedObject {
    // The timeline places at 1..65535; scripts place from 0 up (their depths offset by 16384).
    int32_t Depth = 0;
    uint16_t CharacterId = 0;
    std::shared_ptr<const Character> Body;
    Matrix Placement;
    ColorTransform Colors;
    uint16_t Ratio = 0;
    std::string Name;
    bool Visible = true;  // _visible: a hidden object is not drawn
    // A script set its place, scale, rotation, alpha or visibility: the timeline no longer
    // moves it, and a rebuild of the timeline keeps what the script set.
    bool ScriptControlled = false;
    // _xscale, _yscale (percent) and _rotation (degrees) as a script last set them: read
    // back as set, while the placement is the one made from them.
    bool HasScriptScale = false;
    double ScaleX = 100, ScaleY = 100, Rotation = 0;
    std::shared_ptr<const std::vector<ClipAction>> ClipActions;  // onClipEvent handlers
    uint16_t ClipDepth = 0;  // non-zero: a mask for the depths (Depth, ClipDepth]
    // A sprite's own timeline; null for other characters, and for a sprite placed past the
    // nesting or instance limits (it shows nothing).
    std::shared_ptr<TimelineState> Sprite;
    // The command that made this instance: an object placed by the same command survives
    // a rebuild of its timeline (a loop or a goto backward) with its sprite state.
    const PlaceCommand* PlacedBy = nullptr;
    // A text field's state as scripts see and change it; null for other characters.
    std::shared_ptr<struct TextFieldState> Field;
    // How it goes over what is below it: 0 or 1 normal, 2 layer ... 14 hard light.
    uint8_t Blend = 0;
    std::shared_ptr<const FilterList> Filters;  // null or empty: none
    std::optional<Rgba> OpaqueBackground;       // drawn behind it over its bounds
    bool CacheAsBitmap = false;
    // setMask: the sprite whose content masks this object (expired: none), and for a
    // sprite made a mask that way, the sprite it masks (it is then not drawn itself).
    std::weak_ptr<TimelineState> ScriptMask;
    std::weak_ptr<TimelineState> MaskFor;
};

using DisplayList = std::map<int32_t, PlacedObject>;  // by depth, drawn in ascending order

// The state of one timeline: the main one or a sprite instance's.
struct TimelineState : std::enable_shared_from_this<TimelineState> {
    const Timeline* Frames = nullptr;
    uint32_t Current = 0;
    bool Playing = true;
    DisplayList Objects;
    std::weak_ptr<TimelineState> Parent;  // expired for the main timeline
    int32_t Depth = 0;                    // where it is on its parent's display list
    script::ClipObject* Clip = nullptr;   // the clip scripts see (its variables are its properties)
    int Nesting = 0;                      // 0 for the main timeline
    uint64_t BornTick = 0;                // the tick that placed it: it does not step in that tick
    std::shared_ptr<PlayedMovie> Source;  // the movie whose characters it places
    int Level = 0;                        // for a level's main timeline: its number
    std::shared_ptr<class ClipDrawing> Drawing;  // what its scripts drew; null until they draw
    // A level's main timeline's own place, scale, colours and visibility as scripts set them.
    std::unique_ptr<struct PlacedObject> Self;

    TimelineState() = default;
    TimelineState(const TimelineState&) = delete;
    TimelineState& operator=(const TimelineState&) = delete;
    ~TimelineState();
    uint32_t FrameCount() const { return Frames ? static_cast<uint32_t>(Frames->Frames.size()) : 0; }

private:
    friend class MoviePlayer;
    int* liveCount_ = nullptr;  // the player's count of sprite instances
};

class TimelineClip;

class MoviePlayer : private script::Host {
public:
    // Sprites nested deeper than this are placed without a timeline and show nothing.
    static constexpr int kMaxNesting = 32;
    // At most this many sprite instances live at once, and at most this many are made in
    // one tick (or one GotoFrame call): a sprite that places itself again and again ends.
    // Further ones show nothing.
    static constexpr int kMaxSpriteInstances = 4096;
    // The gotos of a tick carry out at most a few times the frames of the longest timeline
    // (a goto backward carries out the frames from the first); a goto past that does
    // nothing, so that frames whose actions goto each other end. A tick's scripts run
    // within the machine's limits (script::Limits): past them they are stopped and reported.

    // Where trace() output and the engine's reports on scripts go (unset: dropped).
    struct ScriptOutput {
        std::function<void(const std::string&)> Trace;
        std::function<void(const std::string&)> Report;
        std::optional<script::Limits> Limits;  // the machine's limits, from the first frame on
        // The file the movie was read from: its scripts load the files of its folder
        // (loadMovie, loadVariables, ...). Empty: every load fails.
        std::filesystem::path MovieFile;
    };
    // Shows the first frame: its commands are carried out and its actions run.
    explicit MoviePlayer(std::shared_ptr<const Movie> movie, ScriptOutput output = {});
    ~MoviePlayer();
    MoviePlayer(const MoviePlayer&) = delete;
    MoviePlayer& operator=(const MoviePlayer&) = delete;

    const Movie& GetMovie() const { return *movie_; }
    const std::shared_ptr<const Movie>& MoviePtr() const { return movie_; }

    void Advance();

    uint32_t CurrentFrame() const { return root_->Current; }  // 0-based
    uint32_t FrameCount() const { return movie_->FrameCount(); }
    bool Playing() const { return root_->Playing; }
    void Play() { root_->Playing = true; }
    void Stop() { root_->Playing = false; }
    // Goes to frame n (0-based; past the end: the last frame) of the main timeline and runs
    // its actions. The playing state is kept.
    void GotoFrame(uint32_t n);
    // The frame (0-based) of the main timeline that carries a label; none when no frame does.
    std::optional<uint32_t> LabelFrame(const std::string& label) const { return FindLabel(*root_, label); }
    // Looping: the main timeline wraps from its last frame to frame 0. Off by default: it
    // stops on its last frame.
    void SetLoop(bool loop) { loop_ = loop; }
    bool Loop() const { return loop_; }

    // Sets a variable: "name" on the main timeline, or "path:name" / "path.name" on the
    // sprite instance the path names. An edit text whose variable it is shows the value.
    void SetVariable(const std::string& name, const std::string& value);
    // The value of the variable `name` as seen from `owner` (the timeline whose display
    // list holds an edit text), as text; none when unset.
    std::optional<std::string> Variable(const TimelineState& owner, const std::string& name) const;

    // trace() output and the engine's own reports on the movie's scripts (a stopped
    // script, what the player does not run), one message a call.
    std::function<void(const std::string&)> OnTrace;
    std::function<void(const std::string&)> OnReport;
    // The movie's clock: milliseconds played, moved on by one frame's duration each tick
    // (getTimer, Date and the intervals follow it).
    double ClockMs() const { return clockMs_; }
    double FrameMs() const;
    script::Vm& Machine() { return *vm_; }

    // The colour in effect: the last background command carried out, else the movie's,
    // else white.
    Rgba Background() const { return background_; }

    const TimelineState& Root() const { return *root_; }
    // The main timelines of the levels above 0 (movies loaded into _level1 ...), by level.
    const std::map<int, std::shared_ptr<TimelineState>>& Levels() const { return levels_; }
    // The character bound to id now; null when the id is free.
    const std::shared_ptr<const Character>& FindCharacter(uint16_t id) const;
    size_t DictionarySize() const { return root_->Source->Dictionary.size(); }
    // The sprite instances alive now.
    int SpriteInstances() const { return liveSprites_; }

    // The sprite instance at a target path ("name", "/name/sub", "../name", "_root"),
    // seen from the main timeline; null when the path names none.
    const TimelineState* FindTimeline(const std::string& path) const;

private:
    friend class TimelineClip;
    friend class TextFieldObject;
    // A block of actions to run with its timeline, or a method of the timeline's clip to
    // call (an event handler set by script), or a function to call on it (a constructor).
    struct QueuedActions {
        std::weak_ptr<TimelineState> Holder;
        std::shared_ptr<const script::Code> Code;
        std::string Method;
        script::Value Function;
        std::shared_ptr<TimelineState> Keep;  // holds a removed clip until its unload handlers ran
    };
    // The handlers of `events` the clip has (onClipEvent blocks and its method `method`), queued.
    void QueueEvent(std::vector<QueuedActions>& to, const std::shared_ptr<TimelineState>& s,
                    const std::shared_ptr<const std::vector<ClipAction>>& actions, uint32_t events,
                    const char* method, bool keep = false);
    void QueueEnterFrame(std::vector<QueuedActions>& to, TimelineState& t);
    // Takes an object off a display list, running the unload handlers of the clips it held.
    void RemoveObject(TimelineState& t, int32_t depth);
    bool RunQueued(QueuedActions& q);
    // Whether a sprite's timeline is still on its parent's display list.
    static bool OnParentList(const TimelineState& t);
    // script::Host
    double Timer() override { return clockMs_; }
    double Now() override { return startMs_ + clockMs_; }
    double LocalOffsetMinutes(double utcMs) override;
    script::ClipObject* Level(int n) override;
    void Trace(const std::string& text) override;
    void Report(const std::string& text) override;
    void TraceRoots(script::Tracer& t) override;
    void MarkClips(script::Tracer& t, const TimelineState& s);
    void AttachClip(TimelineState& t);

    // ---- loading (MoviePlayer.cpp's loading part) ----
    struct PendingLoad {
        enum class Kind { Movie, Variables, Data, Unload } What = Kind::Movie;
        std::string Url;
        std::weak_ptr<TimelineState> Clip;    // the clip it goes into
        int Level = -1;                       // or the level it goes into (-1: a clip)
        script::Object* Receiver = nullptr;   // LoadVars / XML, or the MovieClipLoader
        script::Value Target;                 // what the loader's events name
        uint64_t AskedTick = 0;
    };
    void GetUrl(script::ClipObject* from, const std::string& url, const std::string& target, int method) override;
    bool LoadData(script::Object* receiver, const std::string& url) override;
    bool LoadClip(script::Object* loader, const script::Value& target, const std::string& url) override;
    bool UnloadClip(const script::Value& target) override;
    bool ClipMovie(script::ClipObject* clip, double& bytes, int& version) override;
    bool ExportedSound(script::ClipObject* clip, const std::string& name, script::ExportedSoundInfo& out) override;
public:
    // A clip's _url: that of the movie its content came from. The folder the first movie
    // plays from stands for the root of file:/// ("file:///show.swf", "file:///sub/a.jpg").
    static std::string MovieUrl(const std::shared_ptr<TimelineState>& t);
    // Whether the timeline is the main timeline of a level above 0 now.
    bool IsLevel(const std::shared_ptr<TimelineState>& t) const {
        auto it = levels_.find(t->Level);
        return it != levels_.end() && it->second == t;
    }

private:
    // The main timeline of a level, made empty when missing and `make` is set.
    std::shared_ptr<TimelineState> LevelTimeline(int n, bool make);
    // Where a load's content goes: the clip a path or clip names, or a level ("_level2").
    // The object that is no clip a path names ("_level0.field"), for loadVariables.
    script::Object* VariablesTarget(script::ClipObject* from, const std::string& path);
    bool LoadTarget(script::ClipObject* from, const script::Value& target, PendingLoad& into);
    void StartLoad(PendingLoad load);
    // Carries out the loads asked for before this tick.
    void FinishLoads();
    // Returns the bytes it read.
    size_t FinishLoad(PendingLoad& load);
    // The timeline shows a loaded movie from its first frame (the clip keeps its name,
    // depth and placement; its children go, and its variables unless kept). Null movie:
    // emptied.
    void ReplaceContent(TimelineState& t, std::shared_ptr<PlayedMovie> movie, bool keepVariables = false);
    void Unload(PendingLoad& load);
    // Shows a loaded movie (null: empties) in a timeline; `between` queues what runs after
    // the old content went and before the new one's first frame.
    void ShowLoaded(TimelineState& t, std::shared_ptr<PlayedMovie> movie, const std::string& url,
                    const std::function<void()>& between);
    // Runs a native step as a queued action, after the actions queued before it.
    void QueueNative(std::function<void(script::Vm&)> f);
    void StepMain(TimelineState& root);
    std::unique_ptr<MovieLoader> loader_;
    std::map<int, std::shared_ptr<TimelineState>> levels_;  // levels above 0
    std::vector<PendingLoad> loads_;

    void ApplyFrame(TimelineState& t, uint32_t frame, bool queueActions, DisplayList* reuse);
    void Place(TimelineState& t, const PlaceCommand& cmd, DisplayList* reuse);
    // A sprite instance. The constructor of a class registered for its export name is
    // queued to run before its first actions; with `queueConstructor` unset the caller runs it
    // (attachMovie runs it at once, after the init object's properties are copied).
    std::shared_ptr<TimelineState> NewSprite(TimelineState& parent, const Character& body, uint16_t id = 0,
                                             std::shared_ptr<const std::vector<ClipAction>> actions = nullptr,
                                             bool queueConstructor = true);
    // The class registered (Object.registerClass) for the character's export name; undefined
    // for none.
    script::Value RegisteredClass(const PlayedMovie& source, uint16_t id);
    void Goto(TimelineState& t, uint32_t frame);
    void ResetBudgets();
    void Rebuild(TimelineState& t, uint32_t frame);
    void StepSprites(TimelineState& t);
    void RunActions();
    std::optional<uint32_t> FindLabel(const TimelineState& t, const std::string& label) const;
    TimelineState* Resolve(TimelineState* from, const std::string& path) const;

    int liveSprites_ = 0;  // before root_: outlives every instance
    std::shared_ptr<const Movie> movie_;
    std::unique_ptr<script::Vm> vm_;  // before root_: the clips live in its heap
    std::shared_ptr<TimelineState> root_;
    Rgba background_{255, 255, 255, 255};
    bool loop_ = false;
    uint64_t tick_ = 0;
    uint64_t instances_ = 0;  // objects placed so far (their automatic names count them)
    double clockMs_ = 0;
    double startMs_ = 0;
    size_t liveAfterCollect_ = 0;
    std::vector<const script::Code*> initDone_;  // DoInitAction blocks run so far
    int spritesLeft_ = kMaxSpriteInstances;  // instances this tick may still make
    uint64_t framesLeft_ = 0;                // frames the gotos of this tick may still carry out
    uint64_t longestTimeline_ = 0;           // frames of the main timeline or the longest sprite
    std::vector<QueuedActions> queue_;
    std::vector<QueuedActions> initQueue_;
};

}  // namespace kv::movies
