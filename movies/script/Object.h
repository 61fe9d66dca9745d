#pragma once
// Objects: named properties in the order they were made, a prototype (__proto__), and
// the kinds the core needs to tell apart (functions, arrays, boxed primitives, clips).
// Every object lives in the machine's heap and is freed by its collector (Heap.h).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "movies/script/Value.h"

namespace kv::script {

class Vm;
class Object;
class Tracer;

// Property flags, as ASSetPropFlags sets them.
enum PropertyFlag : uint16_t {
    kDontEnum = 1,
    kDontDelete = 2,
    kReadOnly = 4,
    kOnlyVersion6Up = 1 << 7,
    kIgnoreVersion6 = 1 << 8,
    kOnlyVersion7Up = 1 << 10,
    kOnlyVersion8Up = 1 << 12,
    kOnlyVersion9Up = 1 << 13,
    kOnlyVersion10Up = 1 << 14,  // hidden from every version this machine runs
    kVersionFlags = kOnlyVersion6Up | kIgnoreVersion6 | kOnlyVersion7Up | kOnlyVersion8Up | kOnlyVersion9Up |
                    kOnlyVersion10Up,
};

// How deeply a property's getter, setter or watcher may call itself through the property.
constexpr uint8_t kNestedAccessorCalls = 65;

// Whether a property with these flags exists for a movie of this version.
bool VisibleInVersion(uint16_t flags, int version);

struct Property {
    Str Name;           // as first written
    Value Data;         // a plain property's value
    Object* Getter = nullptr;  // addProperty: both set (the setter may be null: read-only)
    Object* Setter = nullptr;
    bool Virtual = false;
    // Calls of the getter and the setter running for this property, together. Nested
    // deeper than kNestedAccessorCalls, a read gives the value last written and a write
    // only stores it.
    uint8_t AccessorDepth = 0;
    uint16_t Flags = 0;
};

// Arguments of a native function, and its `this`.
using Args = std::span<const Value>;
using NativeFunction = std::function<Value(Vm& vm, const Value& self, Args args)>;

// A watch() callback on one property.
struct Watcher {
    Str Name;
    Object* Callback = nullptr;
    Value UserData;
    uint8_t Depth = 0;  // calls running; past kNestedAccessorCalls the value is stored unwatched
};

class Object {
public:
    explicit Object(Object* proto = nullptr) : proto_(proto) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Object* Proto() const { return proto_; }
    void SetProto(Object* p) { proto_ = p; protoSet_ = true; oddProto_.reset(); }
    // __proto__ as scripts read and write it: any value may be stored, only an object links.
    Value ProtoValue() const;
    void SetProtoValue(const Value& v);
    // Whether __proto__ exists as a property (deleting it removes the link).
    bool HasProtoProperty() const { return protoSet_; }
    void DeleteProto() { proto_ = nullptr; protoSet_ = false; oddProto_.reset(); }

    // ---- properties ----
    // The own property of that name (names compare as the machine's case rule says);
    // null when there is none. Properties hidden from this movie's version are skipped.
    Property* FindOwn(Vm& vm, std::string_view name);
    // As FindOwn, properties hidden from this version included (they still count as own
    // for hasOwnProperty, for..in and delete).
    Property* FindOwnAnyVersion(Vm& vm, std::string_view name);
    // Reads a member: own properties, then along the prototype chain; a virtual property
    // runs its getter with `self` as this. Undefined when none has it.
    Value Get(Vm& vm, std::string_view name) { return GetFor(vm, name, Value(this)); }
    Value GetFor(Vm& vm, std::string_view name, const Value& self) {
        Value out;
        TryGetFor(vm, name, self, out);
        return out;
    }
    // As GetFor; false when no object along the chain has the name.
    bool TryGetFor(Vm& vm, std::string_view name, const Value& self, Value& out);
    // The object along the chain (this one or a prototype) that holds the name; null for none.
    Object* Holder(Vm& vm, std::string_view name);
    // Whether the chain holds the name (for `in`-like lookups through scopes).
    bool Has(Vm& vm, std::string_view name);
    // Writes a member: a setter along the chain runs; read-only properties keep their
    // value; otherwise the own property is made or changed. Watchers see the new value.
    virtual void Set(Vm& vm, std::string_view name, const Value& v);
    // Makes or replaces an own property without setters or watchers (natives use this).
    void Define(Vm& vm, std::string_view name, const Value& v, uint16_t flags = kDontEnum);
    void DefineShared(Vm& vm, const Str& name, const Value& v, uint16_t flags = kDontEnum);  // shares the name
    // A native method as an own property (hidden from enumeration).
    Object* DefineNative(Vm& vm, std::string_view name, NativeFunction f, uint16_t flags = kDontEnum);
    // addProperty.
    void DefineVirtual(Vm& vm, std::string_view name, Object* getter, Object* setter, uint16_t flags = 0);
    virtual bool Delete(Vm& vm, std::string_view name);
    virtual bool HasOwn(Vm& vm, std::string_view name);
    // The names a for..in lists of this object alone, in the player's order.
    virtual void OwnKeys(Vm& vm, std::vector<Str>& out);
    std::vector<Property>& Properties() { return props_; }
    // Empties the object (properties, interfaces, watchers) and gives it this prototype,
    // keeping its tables' memory: for objects that are reused rather than remade.
    void Clear(Object* proto);

    // Special own members that are not in the property table (array elements and
    // length, a clip's _x and its children, ...): a subclass answers them here first.
    virtual bool GetSpecial(Vm& vm, std::string_view name, Value& out) { return false; }
    virtual bool SetSpecial(Vm& vm, std::string_view name, const Value& v) { return false; }
    // Members that come after the own properties and before the prototype's (a clip's
    // children by name).
    virtual bool GetLate(Vm& vm, std::string_view name, Value& out) { return false; }

    // ---- kinds ----
    virtual const char* TypeOf() const { return "object"; }
    virtual bool IsFunction() const { return false; }
    virtual bool IsClip() const { return false; }
    // A boxed primitive (new Number(1), new String("a"), new Boolean(true)): its value.
    virtual const Value* PrimitiveValue() const { return nullptr; }

    // ---- collection ----
    virtual void Trace(Tracer& t);

    std::vector<Object*> Interfaces;  // implementsOp
    std::unique_ptr<std::vector<Watcher>> Watchers;

private:
    friend class Heap;
    friend class Tracer;
    int IndexOf(Vm& vm, std::string_view name);
    // A virtual property's getter, run with `self` as this (not again while it runs).
    [[gnu::noinline]] Value RunGetter(Vm& vm, Property& p, const Value& self);
    void Reindex(Vm& vm);
    // The watcher on `name`, if any, called: the value to store.
    Value RunWatchers(Vm& vm, std::string_view name, const Value& old, const Value& value);
    Object* proto_ = nullptr;
    std::unique_ptr<Value> oddProto_;  // a __proto__ that is no object (rare)
    bool protoSet_ = true;
    bool marked_ = false;
    bool indexCaseSensitive_ = false;  // how index_ folded its names (code of another version may run)
    std::vector<Property> props_;
    std::unique_ptr<std::unordered_map<std::string, uint32_t>> index_;  // folded name -> index, for large tables
};

// Marks objects reachable from roots (see Heap::Collect).
class Tracer {
public:
    void Mark(Object* o);
    void Mark(const Value& v) {
        if (Object* o = v.AsObject()) Mark(o);
    }

private:
    friend class Heap;
    std::vector<Object*> pending_;
};

// A function: native (a C++ callable) or a script's (see Interpreter.h).
class FunctionObject : public Object {
public:
    using Object::Object;
    const char* TypeOf() const override { return "function"; }
    bool IsFunction() const override { return true; }
    void Trace(Tracer& t) override;

    NativeFunction Native;
    // Set for the core constructors whose instances are of a kind of their own (Array,
    // Date, XML, ...): `new` calls this instead of making a plain object.
    std::function<Object*(Vm& vm, Object* proto, Args args)> NativeConstruct;
    // A script function's code and captured scope; null for natives.
    std::shared_ptr<struct ScriptFunction> Script;

private:
    void TraceScript(Tracer& t);  // Interpreter.cpp
};

// An array: elements in a vector; "length" and numeric names map onto it.
//
// An index may hold no element (a hole: new Array(5), delete a[1], a write past the end):
// it reads through to the prototypes and is neither own nor listed. Indices past what the
// vector may hold are ordinary properties. The length is a 32-bit integer: writing a
// numbered member at or past it makes it that number plus one (wrapping past 2^31, as
// the player's does), and a smaller length removes the elements from there on; a length
// that is negative or past the vector is kept apart from it.
class ArrayObject : public Object {
public:
    using Object::Object;
    std::vector<Value> Elements;
    // Which indices below Elements.size() are holes; empty while none is. Indices past its
    // end hold elements (code that works on Elements alone never makes holes).
    std::vector<bool> Holes;
    bool IsHole(size_t i) const { return i < Holes.size() && Holes[i]; }
    int32_t Length() const { return oddLength_ ? length_ : static_cast<int32_t>(Elements.size()); }
    // Sets the length as a script does: elements from max(n, 0) up to the old length go.
    void SetLength(Vm& vm, int32_t n);
    // After a method rewrote Elements as a whole: every index holds an element again and
    // the length is the vector's.
    void Settle() {
        Holes.clear();
        oddLength_ = false;
    }

    bool GetSpecial(Vm& vm, std::string_view name, Value& out) override;
    bool SetSpecial(Vm& vm, std::string_view name, const Value& v) override;
    bool Delete(Vm& vm, std::string_view name) override;
    bool HasOwn(Vm& vm, std::string_view name) override;
    void OwnKeys(Vm& vm, std::vector<Str>& out) override;
    void Trace(Tracer& t) override;
    // Sets the length (elements past it go; new ones are undefined). Checked against the
    // machine's limit.
    void Resize(Vm& vm, size_t n);

private:
    void TrimHoles();
    bool oddLength_ = false;  // the length is length_ rather than Elements.size()
    int32_t length_ = 0;
};

// new Number(…), new String(…), new Boolean(…).
class BoxedObject : public Object {
public:
    BoxedObject(Object* proto, Value v) : Object(proto), Boxed(std::move(v)) {}
    const Value* PrimitiveValue() const override { return &Boxed; }
    bool GetSpecial(Vm& vm, std::string_view name, Value& out) override;
    Value Boxed;
};

// An array index written as a name ("0", "12"): the index, or -1.
int64_t ArrayIndex(std::string_view name);

}  // namespace kv::script
