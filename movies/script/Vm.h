#pragma once
// The ActionScript 1/2 machine: its heap, the global object and the core prototypes,
// the conversions between values as a movie of a given version makes them, calls, and
// the limits that keep a movie's scripts from hanging or exhausting the program.
//
// One machine serves one movie (and the movies it loads); it is not thread-safe. Objects
// are collected only between runs of scripts (Collect), never while one runs, so native
// code may hold raw Object pointers for the length of a call.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "movies/script/Object.h"
#include "movies/script/Value.h"
#include "movies/script/ValueStack.h"

namespace kv::script {

class ClipObject;
class Heap;
struct Code;
struct Activation;

// An event sound a movie exports (attachSound): what scripts can learn of it.
struct ExportedSoundInfo {
    double SampleCount = 0;
    double DurationMs = 0;
};

// What the machine needs from the player that runs it.
class Host {
public:
    virtual ~Host() = default;
    // getTimer(): milliseconds since the movie started, on the movie's clock.
    virtual double Timer() = 0;
    // The date and time now, milliseconds since 1970 (UTC), for Date.
    virtual double Now() = 0;
    // The offset of local time from UTC at that time, in minutes (east positive).
    virtual double LocalOffsetMinutes(double utcMs) { return 0; }
    // The movie at level n (_level0 is the root); null when none.
    virtual ClipObject* Level(int n) = 0;
    // trace() output, one message.
    virtual void Trace(const std::string& text) = 0;
    // The engine's own reports (a stopped script, an action it does not have).
    virtual void Report(const std::string& text) = 0;
    // getURL / loadMovie / loadVariables: the player decides what it allows.
    virtual void GetUrl(ClipObject* from, const std::string& url, const std::string& target, int method) {}
    // LoadVars.load, XML.load: the text of the file is given to receiver.onData on a later
    // frame (undefined when it cannot be had). False when the request is refused at once.
    virtual bool LoadData(Object* receiver, const std::string& url) { return false; }
    // MovieClipLoader: loads `url` into the clip or level `target` names, `loader`
    // broadcasting the load's events; unloads a target. False when the target names nothing.
    virtual bool LoadClip(Object* loader, const Value& target, const std::string& url) { return false; }
    virtual bool UnloadClip(const Value& target) { return false; }
    // The size of the file of the movie a clip shows and that movie's version; false
    // when none is known.
    virtual bool ClipMovie(ClipObject* clip, double& bytes, int& version) { return false; }
    // The sound exported as `name` by the movie `clip` shows; false when it has none.
    virtual bool ExportedSound(ClipObject* clip, const std::string& name, ExportedSoundInfo& out) { return false; }
    // Marks the objects the player holds (its clips, its event handlers).
    virtual void TraceRoots(Tracer& t) {}
};

// A host with no movie behind it: no clips, a clock standing at 0, output dropped.
class NullHost : public Host {
public:
    double Timer() override { return 0; }
    double Now() override { return 0; }
    ClipObject* Level(int) override { return nullptr; }
    void Trace(const std::string&) override {}
    void Report(const std::string&) override {}
};

// Raised to stop every script running now (a limit was reached). The player catches it
// where it started the scripts, reports it and plays on.
struct ScriptAbort {
    std::string Why;
};
// An ActionScript exception (throw) on its way to a catch block.
struct ScriptThrow {
    Value Thrown;
};

struct Limits {
    uint64_t ActionsPerRun = 200'000'000;  // actions between two calls of BeginRun
    double SecondsPerRun = 2.0;            // processor time between two calls of BeginRun
    int CallDepth = 256;                   // nested function calls
    size_t StringBytes = size_t{16} << 20; // one string
    size_t ArrayLength = size_t{1} << 22;  // one array
    size_t Objects = 2'000'000;            // live objects
    size_t PixelBytes = size_t{256} << 20; // all live bitmaps together
};

class Vm {
public:
    Vm(int version, Host& host);
    ~Vm();
    Vm(const Vm&) = delete;
    Vm& operator=(const Vm&) = delete;

    int Version() const { return version_; }
    // Names compare without regard to case in movies before version 7.
    bool CaseSensitive() const { return version_ >= 7; }
    bool SameName(std::string_view a, std::string_view b) const;
    Host& GetHost() { return host_; }
    Limits Limit;
    // The movie asked for network access rather than local files (System.security.sandboxType).
    bool UseNetwork = false;
    size_t PixelBytesInUse = 0;  // what live bitmaps hold (counted against Limit.PixelBytes)
    // The block of actions running now (innermost call); null outside scripts. Natives that
    // take a target path resolve it from its timeline.
    Activation* Running = nullptr;

    // ---- objects ----
    template <class T, class... A>
    T* New(A&&... args) {
        T* o = new T(std::forward<A>(args)...);
        Adopt(o);
        return o;
    }
    Object* NewObject();                           // a plain object
    ArrayObject* NewArray(std::vector<Value> items = {});
    FunctionObject* NewNative(NativeFunction f);   // a native function (prototype: Function.prototype)
    // A constructor function with its prototype object (prototype.constructor set).
    FunctionObject* NewClass(NativeFunction call, Object* prototype);

    Object* Global = nullptr;
    struct {
        script::Object* Object = nullptr;
        script::Object* Function = nullptr;
        script::Object* Array = nullptr;
        script::Object* String = nullptr;
        script::Object* Number = nullptr;
        script::Object* Boolean = nullptr;
        script::Object* MovieClip = nullptr;
        script::Object* Error = nullptr;
    } Protos;

    // ---- conversions (as the running movie's version makes them) ----
    double ToNumber(const Value& v) { return v.IsNumber() ? v.AsNumber() : NumberOf(v); }
    Str ToString(const Value& v) { return v.IsString() ? v.AsStr() : StringOf(v); }
    bool ToBoolean(const Value& v) { return v.IsBoolean() ? v.AsBoolean() : BooleanOf(v); }
    // Objects become primitives through valueOf (numbers) or toString (strings and dates).
    Value ToPrimitive(const Value& v, bool preferString = false);
    Object* ToObject(const Value& v);  // boxes a primitive; null for undefined and null
    int32_t ToInt32(const Value& v);
    uint32_t ToUint32(const Value& v) { return static_cast<uint32_t>(ToInt32(v)); }
    double ToInteger(const Value& v);  // truncated toward zero; NaN gives 0
    // The typeof text.
    const char* TypeOf(const Value& v);

    // ---- members and calls ----
    // Reads a member of any value (primitives through their prototypes).
    Value GetMember(const Value& target, std::string_view name);
    // A member no object along the chain holds: the first __resolve function along the
    // chain, called with the name, answers it; undefined when there is none.
    Value Unresolved(Object* o, std::string_view name, const Value& self);
    void SetMember(const Value& target, std::string_view name, const Value& v);
    Value Call(const Value& function, const Value& self, Args args);
    Value CallMethod(const Value& target, std::string_view name, Args args);
    Value Construct(const Value& function, Args args);
    // The prototype chain of `v` holds `proto`.
    bool InstanceOf(const Value& v, Object* constructor);

    [[noreturn]] void Throw(Value v);
    [[noreturn]] void Abort(const std::string& why);
    // Throws an Error object with this message (for the natives' errors).
    [[noreturn]] void ThrowError(const std::string& message);

    // ---- running ----
    // Starts a run of scripts: the action and time budgets start again. A run is the
    // scripts of one frame, one event or one call from outside.
    void BeginRun();
    // Counts actions against the run's budget; raises ScriptAbort past it.
    void CountActions(uint64_t n) {
        actions_ += n;
        if (actions_ >= nextCheck_) CheckBudget();
    }
    int CallDepth() const { return depth_; }
    struct DepthGuard {
        explicit DepthGuard(Vm& vm);
        ~DepthGuard() { --vm_.depth_; }
        Vm& vm_;
    };
    // Raises ScriptAbort for a string longer than the limit.
    void CheckString(size_t bytes);
    void CheckArray(size_t length);

    // Runs a block of actions with `clip` as its timeline (DoAction, DoInitAction, clip
    // and button events). A ScriptAbort from it is reported and swallowed; returns false then.
    bool RunCode(const std::shared_ptr<const Code>& code, ClipObject* clip);
    // Calls a function from outside (an event handler): as RunCode.
    bool RunCall(const Value& function, const Value& self);

    // Frees the objects no root reaches: the global object, the running code's values,
    // and what the host marks. Call between runs.
    void Collect();
    size_t LiveObjects() const;

    // Intervals and timeouts (setInterval, setTimeout), due on the host's clock.
    struct Interval {
        int Id = 0;
        Value Target;       // a function, or an object whose method `Method` is called
        Str Method;
        std::vector<Value> Arguments;
        double PeriodMs = 0;
        double DueMs = 0;
        bool Once = false;
    };
    int AddInterval(Interval i);
    bool ClearInterval(int id);
    // Calls the intervals due by the host's timer now.
    void RunIntervals();

    // Reports through the host, each distinct text once.
    void ReportOnce(const std::string& text);

    // The values the running code holds (its stack and registers): roots while it runs.
    ValueStack& Stack() { return stack_; }

private:
    // Runs scripts from outside: a limit reached is reported (false), an uncaught
    // exception traced as a warning; the stack is left as it was.
    bool Guarded(const std::function<void()>& run);
    double NumberOf(const Value& v);
    bool ImplementsInterface(Object* proto, Object* constructor, Object* wanted, int depth);
    Str StringOf(const Value& v);
    bool BooleanOf(const Value& v);
    void Adopt(Object* o);
    void CheckBudget();
    int version_;
    Host& host_;
    std::unique_ptr<Heap> heap_;
    ValueStack stack_;
    uint64_t actions_ = 0;
    uint64_t nextCheck_ = 0;
    std::chrono::steady_clock::time_point runStart_;
    int depth_ = 0;
    std::vector<Interval> intervals_;
    int nextInterval_ = 1;
    std::vector<std::string> reported_;
    friend class Heap;
};

// The installers of the core objects, each in a file of its own.
void InstallObjectAndFunction(Vm& vm);  // Object, Function, the global functions, ASSetPropFlags, ...
void InstallArray(Vm& vm);
void InstallString(Vm& vm);
void InstallNumberBooleanMath(Vm& vm);
void InstallGlobalFunctions(Vm& vm);    // escape, unescape, parseInt, parseFloat, isNaN, isFinite
void InstallDate(Vm& vm);
void InstallError(Vm& vm);
void InstallBroadcaster(Vm& vm);
void InstallXml(Vm& vm);
void InstallLoadVars(Vm& vm);
void InstallSystem(Vm& vm);             // System.capabilities, Stage, Key, Mouse
void InstallMovieClip(Vm& vm);
void InstallExternalInterface(Vm& vm);  // flash.external.ExternalInterface
void InstallContextMenu(Vm& vm);        // ContextMenu, ContextMenuItem
void InstallGeom(Vm& vm);               // flash.geom and flash.display.BitmapData (version 8 on)
void InstallLoader(Vm& vm);             // MovieClipLoader, MovieClip's loading methods
void InstallSound(Vm& vm);              // Sound

// Names as movies before version 7 compare them: lower case, ASCII and the common
// alphabets (Latin, Greek, Cyrillic).
uint32_t FoldCodePoint(uint32_t c);
std::string FoldName(std::string_view s);

// The player's text of a number (trace(0.1 + 0.2) prints 0.3, 1e21 prints 1e+21).
std::string NumberToString(double n);
// A number in a radix 2..36 (Number.prototype.toString(radix)).
std::string NumberToRadix(double n, int radix);
// The number a string spells, as ToNumber reads it in this version ("0x1A", " 12 ", "1e3").
double StringToNumber(std::string_view s, int version);

}  // namespace kv::script
