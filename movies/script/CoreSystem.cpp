// System (System.capabilities, System.security, System.IME), Stage, Key and Mouse.
#include <cctype>
#include <memory>
#include <string>

#include "movies/script/Broadcaster.h"
#include "movies/script/StageInfo.h"
#include "movies/script/Vm.h"

namespace kv::script {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

Value Undefined(Vm&, const Value&, Args) { return Value(); }

// Stage's members are read and written through the player's state, not stored.
class Stage final : public StageObject {
public:
    using StageObject::StageObject;

    bool GetSpecial(Vm& vm, std::string_view name, Value& out) override {
        if (vm.SameName(name, "width")) {
            out = Value(Width ? Width() : 0.0);
        } else if (vm.SameName(name, "height")) {
            out = Value(Height ? Height() : 0.0);
        } else if (vm.SameName(name, "scaleMode")) {
            out = Value(ScaleMode);
        } else if (vm.SameName(name, "align")) {
            out = Value(Align);
        } else if (vm.SameName(name, "displayState")) {
            out = Value(DisplayState);
        } else {
            return false;
        }
        return true;
    }

    bool SetSpecial(Vm& vm, std::string_view name, const Value& v) override {
        if (vm.SameName(name, "width") || vm.SameName(name, "height")) return true;  // read-only
        if (vm.SameName(name, "scaleMode")) {
            ScaleMode = NormalScaleMode(vm.ToString(v).Text());
        } else if (vm.SameName(name, "align")) {
            Align = NormalAlign(vm.ToString(v).Text());
        } else if (vm.SameName(name, "displayState")) {
            const std::string text = vm.ToString(v).Text();
            std::string state;
            if (SameText(text, "normal")) state = "normal";
            else if (SameText(text, "fullScreen")) state = "fullScreen";
            else return true;  // anything else leaves the state as it was
            if (state == DisplayState) return true;
            DisplayState = state;
            if (LayoutChanged) LayoutChanged();
            const Value full(state == "fullScreen");
            Broadcast(vm, this, "onFullScreen", Args(&full, 1));
            return true;
        } else {
            return false;
        }
        if (LayoutChanged) LayoutChanged();
        return true;
    }
};

// What System.capabilities tells a movie about the player and the machine. It is fixed on
// purpose: a screensaver shows the same movie the same way on every machine, and a movie
// that tests for a player or system answers as it would on the player it was made for.
// The screen resolution is the stage's usual size, not the real screen's.
void InstallCapabilities(Vm& vm, Object* system) {
    Object* caps = vm.New<Object>(vm.Protos.Object);
    struct Entry {
        const char* Name;
        Value Data;
        const char* Code;  // its key in serverString
    };
    const Entry entries[] = {
        {"avHardwareDisable", Value(true), "AVD"},
        {"hasAccessibility", Value(false), "ACC"},
        {"hasAudio", Value(true), "A"},
        {"hasAudioEncoder", Value(false), "AE"},
        {"hasEmbeddedVideo", Value(false), "EV"},
        {"hasIME", Value(false), "IME"},
        {"hasMP3", Value(true), "MP3"},
        {"hasPrinting", Value(false), "PR"},
        {"hasScreenBroadcast", Value(false), "SB"},
        {"hasScreenPlayback", Value(false), "SP"},
        {"hasStreamingAudio", Value(true), "SA"},
        {"hasStreamingVideo", Value(false), "SV"},
        {"hasVideoEncoder", Value(false), "VE"},
        {"isDebugger", Value(false), "DEB"},
        {"localFileReadDisable", Value(true), "LFD"},
        {"language", Value("en"), "L"},
        {"manufacturer", Value("Kestrelview"), "M"},
        {"os", Value("Windows XP"), "OS"},
        {"pixelAspectRatio", Value(1), "AR"},
        {"playerType", Value("StandAlone"), "PT"},
        {"screenColor", Value("color"), "COL"},
        {"screenDPI", Value(72), "DP"},
        {"screenResolutionX", Value(1024), "R"},
        {"screenResolutionY", Value(768), nullptr},
        {"version", Value("WIN 8,0,0,0"), "V"},
    };
    std::string server;
    for (const Entry& e : entries) {
        caps->Define(vm, e.Name, e.Data, kDontDelete | kReadOnly);
        if (!e.Code) continue;
        if (!server.empty()) server += '&';
        server += e.Code;
        server += '=';
        if (e.Data.IsBoolean()) {
            server += e.Data.AsBoolean() ? 't' : 'f';
        } else if (std::string_view(e.Code) == "R") {
            server += "1024x768";
        } else {
            // Spaces and commas as a query string carries them.
            const Str text = vm.ToString(e.Data);
            for (char c : text.Text()) {
                if (c == ' ') server += "%20";
                else if (c == ',') server += "%2C";
                else server += c;
            }
        }
    }
    caps->Define(vm, "serverString", Value(server), kDontDelete | kReadOnly);
    system->Define(vm, "capabilities", Value(caps));
}

void InstallStage(Vm& vm) {
    Stage* stage = vm.New<Stage>(vm.Protos.Object);
    InitializeBroadcaster(vm, stage);
    stage->Define(vm, "showMenu", Value(true), 0);
    vm.Global->Define(vm, "Stage", Value(stage));
}

void InstallKey(Vm& vm) {
    Object* key = vm.New<Object>(vm.Protos.Object);
    InitializeBroadcaster(vm, key);
    static constexpr struct {
        const char* Name;
        int Code;
    } kKeys[] = {
        {"ALT", 18},    {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46},
        {"DOWN", 40},   {"END", 35},      {"ENTER", 13},    {"ESCAPE", 27},  {"HOME", 36},
        {"INSERT", 45}, {"LEFT", 37},     {"PGDN", 34},     {"PGUP", 33},    {"RIGHT", 39},
        {"SHIFT", 16},  {"SPACE", 32},    {"TAB", 9},       {"UP", 38},
    };
    for (const auto& k : kKeys) key->Define(vm, k.Name, Value(k.Code), kDontEnum | kDontDelete | kReadOnly);
    // A screensaver ends on the first key pressed: no key is ever down while a movie plays.
    key->DefineNative(vm, "isDown", [](Vm&, const Value&, Args) -> Value { return Value(false); });
    key->DefineNative(vm, "isToggled", [](Vm&, const Value&, Args) -> Value { return Value(false); });
    key->DefineNative(vm, "getCode", [](Vm&, const Value&, Args) -> Value { return Value(0); });
    key->DefineNative(vm, "getAscii", [](Vm&, const Value&, Args) -> Value { return Value(0); });
    vm.Global->Define(vm, "Key", Value(key));
}

void InstallMouse(Vm& vm) {
    Object* mouse = vm.New<Object>(vm.Protos.Object);
    InitializeBroadcaster(vm, mouse);
    // show() and hide() answer whether the pointer was visible before the call: 1 or 0.
    auto visible = std::make_shared<bool>(true);
    mouse->DefineNative(vm, "show", [visible](Vm&, const Value&, Args) -> Value {
        const bool was = *visible;
        *visible = true;
        return Value(was ? 1 : 0);
    });
    mouse->DefineNative(vm, "hide", [visible](Vm&, const Value&, Args) -> Value {
        const bool was = *visible;
        *visible = false;
        return Value(was ? 1 : 0);
    });
    vm.Global->Define(vm, "Mouse", Value(mouse));
}

}  // namespace

std::string NormalScaleMode(std::string_view text) {
    for (const char* mode : {"showAll", "exactFit", "noBorder", "noScale"})
        if (SameText(text, mode)) return mode;
    return "showAll";
}

std::string NormalAlign(std::string_view text) {
    bool has[4] = {};
    const char letters[4] = {'L', 'T', 'R', 'B'};
    for (char c : text) {
        const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        for (int i = 0; i < 4; ++i)
            if (up == letters[i]) has[i] = true;
    }
    std::string out;
    for (int i = 0; i < 4; ++i)
        if (has[i]) out += letters[i];
    return out;
}

StageObject* StageOf(Vm& vm) {
    Property* p = vm.Global->FindOwn(vm, "Stage");
    return p ? dynamic_cast<StageObject*>(p->Data.AsObject()) : nullptr;
}

void StageResized(Vm& vm) {
    if (StageObject* stage = StageOf(vm)) Broadcast(vm, stage, "onResize");
}

void InstallSystem(Vm& vm) {
    Object* system = vm.New<Object>(vm.Protos.Object);
    InstallCapabilities(vm, system);

    Object* security = vm.New<Object>(vm.Protos.Object);
    for (const char* name : {"allowDomain", "allowInsecureDomain", "loadPolicyFile"})
        security->DefineNative(vm, name, Undefined);
    security->DefineVirtual(vm, "sandboxType", vm.NewNative([](Vm& vm, const Value&, Args) -> Value {
        return Value(Str(vm.UseNetwork ? "localWithNetwork" : "localWithFile"));
    }), nullptr, kDontEnum);
    system->Define(vm, "security", Value(security));

    Object* ime = vm.New<Object>(vm.Protos.Object);
    InitializeBroadcaster(vm, ime);
    ime->DefineNative(vm, "getEnabled", [](Vm&, const Value&, Args) -> Value { return Value(false); });
    ime->DefineNative(vm, "setEnabled", [](Vm&, const Value&, Args) -> Value { return Value(false); });
    system->Define(vm, "IME", Value(ime));

    system->Define(vm, "useCodepage", Value(false), 0);
    system->Define(vm, "exactSettings", Value(vm.Version() >= 7), 0);
    // The clipboard and the settings panel are the user's, not a screensaver's.
    system->DefineNative(vm, "setClipboard", [](Vm&, const Value&, Args) -> Value { return Value(false); });
    system->DefineNative(vm, "showSettings", Undefined);
    vm.Global->Define(vm, "System", Value(system));

    InstallStage(vm);
    InstallKey(vm);
    InstallMouse(vm);
}

}  // namespace kv::script
