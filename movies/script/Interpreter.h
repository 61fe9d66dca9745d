#pragma once
// Runs action records: the SWF 3 to 7 action set over a value stack, with scope chains,
// registers, function calls, exceptions, and the timeline actions on clips.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "movies/script/Value.h"

namespace kv::script {

class Object;
class ClipObject;
class Vm;

// A block of actions as stored in the movie (DoAction, DoInitAction, an event handler),
// with the movie version that wrote it.
struct Code {
    std::vector<uint8_t> Bytes;
    uint8_t Version = 0;
};

// One link of a scope chain: `with` objects, function activations, the clip.
struct Scope {
    std::shared_ptr<Scope> Parent;
    Object* Target = nullptr;
};

struct ScriptFunction {
    std::shared_ptr<const Code> Body;
    size_t Start = 0, Length = 0;  // the body's bytes within Body
    Str Name;
    struct Param {
        Str Name;
        uint8_t Register = 0;  // DefineFunction2: the register it goes to (0: a local)
    };
    std::vector<Param> Params;
    bool Version2 = false;   // DefineFunction2
    uint8_t RegisterCount = 4;
    uint16_t Flags = 0;      // DefineFunction2's preload and suppress flags
    std::shared_ptr<Scope> Captured;              // the scope chain it was defined in
    std::shared_ptr<std::vector<Value>> Pool;     // the constant pool it was defined with
    ClipObject* Base = nullptr;                   // the clip whose timeline defined it
    // Whether the body defines functions (which capture its scope): unknown until the
    // first call looks.
    int8_t DefinesFunctions = -1;
};

// Runs `code` from byte `start` for `length` bytes. `scope` is the chain the code sees
// (innermost last link first); `self` is `this`; `target` the clip actions such as
// play() act on. Returns the value of a Return action (undefined otherwise).
struct Activation;
Value Execute(Vm& vm, Activation& a);

// A call's registers: four inline (what most calls have), more on the heap.
class RegisterFile {
public:
    size_t size() const { return size_; }
    void resize(size_t n) {
        size_ = n;
        if (n > kInline) more_.resize(n);
    }
    Value& operator[](size_t i) { return size_ > kInline ? more_[i] : inline_[i]; }

private:
    static constexpr size_t kInline = 4;
    Value inline_[kInline];
    std::vector<Value> more_;
    size_t size_ = 0;
};

struct Activation {
    std::shared_ptr<const Code> Body;
    size_t Start = 0, End = 0;
    std::shared_ptr<Scope> Chain;
    Value Self;
    ClipObject* Target = nullptr;     // SetTarget changes it for the rest of the block
    ClipObject* Base = nullptr;       // the timeline the code belongs to
    std::shared_ptr<std::vector<Value>> Pool;
    RegisterFile Registers;
    Object* Locals = nullptr;         // a function's activation object; null for timeline code
    Object* Callee = nullptr;
    Object* Arguments = nullptr;
    int Version = 0;
    bool ThisHidden = false;  // DefineFunction2 put `this` in a register or suppressed it
    bool SuperHidden = false;  // likewise `super`
};

// Calls a script function (FunctionObject with Script set).
Value CallScript(Vm& vm, Object* function, const Value& self, const Value* args, size_t count, Object* caller);

}  // namespace kv::script
