#include "movies/script/Object.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "movies/script/Vm.h"

namespace kv::script {

const std::string& Str::Empty() {
    static const std::string empty;
    return empty;
}

Str::Str(std::string text) {
    if (!text.empty()) rep_ = new Rep{1, std::move(text)};
}

bool VisibleInVersion(uint16_t flags, int version) {
    if (!(flags & kVersionFlags)) return true;
    if ((flags & kOnlyVersion6Up) && version < 6) return false;
    if ((flags & kIgnoreVersion6) && version == 6) return false;
    if ((flags & kOnlyVersion7Up) && version < 7) return false;
    if ((flags & kOnlyVersion8Up) && version < 8) return false;
    if ((flags & kOnlyVersion9Up) && version < 9) return false;
    if (flags & kOnlyVersion10Up) return false;
    return true;
}

int64_t ArrayIndex(std::string_view name) {
    if (name.empty() || name.size() > 10) return -1;
    if (name.size() > 1 && name[0] == '0') return -1;
    int64_t n = 0;
    for (char c : name) {
        if (c < '0' || c > '9') return -1;
        n = n * 10 + (c - '0');
    }
    return n;
}

namespace {

constexpr size_t kIndexFrom = 12;  // tables this large get a hash index

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string Fold(std::string_view s, bool caseSensitive) {
    if (caseSensitive) return std::string(s);
    return FoldName(s);
}

}  // namespace

namespace {

// Vm::SameName without a call for what most lookups compare: names of other lengths or
// first letters, and plain ASCII names.
inline bool SameNameFast(Vm& vm, bool caseSensitive, const std::string& have, std::string_view want) {
    if (caseSensitive) {
        const size_t n = want.size();
        if (have.size() != n) return false;
        if (n <= 8) {
            for (size_t i = 0; i < n; ++i)
                if (have[i] != want[i]) return false;
            return true;
        }
        return std::memcmp(have.data(), want.data(), n) == 0;
    }
    const size_t n = std::min(have.size(), want.size());
    for (size_t i = 0; i < n; ++i) {
        const unsigned char x = static_cast<unsigned char>(have[i]), y = static_cast<unsigned char>(want[i]);
        if ((x | y) >= 0x80) return vm.SameName(have, want);
        if (Lower(static_cast<char>(x)) != Lower(static_cast<char>(y))) return false;
    }
    return have.size() == want.size();
}

}  // namespace

namespace {

[[gnu::noinline]] int IndexedLookup(const std::unordered_map<std::string, uint32_t>& index, std::string_view name,
                                    bool caseSensitive) {
    auto it = index.find(Fold(name, caseSensitive));
    return it == index.end() ? -1 : static_cast<int>(it->second);
}

}  // namespace

[[gnu::always_inline]] inline int Object::IndexOf(Vm& vm, std::string_view name) {
    const bool caseSensitive = vm.CaseSensitive();
    if (index_) {
        if (indexCaseSensitive_ != caseSensitive) Reindex(vm);
        return IndexedLookup(*index_, name, caseSensitive);
    }
    const Property* props = props_.data();
    const size_t count = props_.size();
    for (size_t i = 0; i < count; ++i)
        if (SameNameFast(vm, caseSensitive, props[i].Name.Text(), name)) return static_cast<int>(i);
    return -1;
}

void Object::Reindex(Vm& vm) {
    if (props_.size() < kIndexFrom) {
        index_.reset();
        return;
    }
    if (!index_) index_ = std::make_unique<std::unordered_map<std::string, uint32_t>>();
    index_->clear();
    indexCaseSensitive_ = vm.CaseSensitive();
    for (size_t i = 0; i < props_.size(); ++i)
        index_->emplace(Fold(props_[i].Name.Text(), vm.CaseSensitive()), static_cast<uint32_t>(i));
}

Property* Object::FindOwn(Vm& vm, std::string_view name) {
    const int i = IndexOf(vm, name);
    if (i < 0) return nullptr;
    Property& p = props_[static_cast<size_t>(i)];
    if (!VisibleInVersion(p.Flags, vm.Version())) return nullptr;
    return &p;
}

Property* Object::FindOwnAnyVersion(Vm& vm, std::string_view name) {
    const int i = IndexOf(vm, name);
    return i < 0 ? nullptr : &props_[static_cast<size_t>(i)];
}

Object* Object::Holder(Vm& vm, std::string_view name) {
    Object* o = this;
    for (int hops = 0; o && hops < 256; ++hops) {
        if (o->HasOwn(vm, name)) return o;
        o = o->proto_;
    }
    return nullptr;
}

bool Object::TryGetFor(Vm& vm, std::string_view name, const Value& self, Value& out) {
    Object* o = this;
    for (int hops = 0; o && hops < 256; ++hops) {
        if (o->GetSpecial(vm, name, out)) return true;
        if (name.size() == 9 && vm.SameName(name, "__proto__")) {
            if (!o->protoSet_) return false;
            out = o->ProtoValue();
            return true;
        }
        // FindOwn, inlined: this is the lookup scripts run most.
        const int index = o->IndexOf(vm, name);
        Property* p = index >= 0 ? &o->props_[static_cast<size_t>(index)] : nullptr;
        if (p && !VisibleInVersion(p->Flags, vm.Version())) p = nullptr;
        if (p) {
            if (!p->Virtual) {
                out = p->Data;
                return true;
            }
            out = o->RunGetter(vm, *p, self);
            return true;
        }
        if (o->GetLate(vm, name, out)) return true;
        o = o->proto_;
    }
    // A chain that loops (a.__proto__ = a) stops the script, as the player does.
    if (o) throw ScriptAbort{"a prototype chain is longer than 256 objects"};
    return false;
}

namespace {

// The calls of the object's watcher on `name` running now: they count toward the depth
// of the property's accessors, and its accessors' toward the watcher's.
int WatchDepth(Vm& vm, const Object& o, std::string_view name) {
    if (!o.Watchers) return 0;
    for (const Watcher& w : *o.Watchers)
        if (vm.SameName(w.Name.Text(), name)) return w.Depth;
    return 0;
}

}  // namespace

Value Object::RunGetter(Vm& vm, Property& p, const Value& self) {
    if (!p.Getter) return Value();
    if (p.AccessorDepth + WatchDepth(vm, *this, p.Name.Text()) >= kNestedAccessorCalls) return p.Data;
    Object* getter = p.Getter;
    ++p.AccessorDepth;
    struct Reset {
        Object* owner;
        Str name;
        Vm& vm;
        ~Reset() {
            if (Property* q = owner->FindOwn(vm, name.Text()); q && q->AccessorDepth > 0) --q->AccessorDepth;
        }
    } reset{this, p.Name, vm};
    return vm.Call(Value(getter), self, {});
}

bool Object::Has(Vm& vm, std::string_view name) {
    Object* o = this;
    for (int hops = 0; o && hops < 256; ++hops) {
        if (o->HasOwn(vm, name)) return true;
        o = o->proto_;
    }
    return false;
}

bool Object::HasOwn(Vm& vm, std::string_view name) {
    Value special;
    if (GetSpecial(vm, name, special)) return true;
    if (vm.SameName(name, "__proto__")) return protoSet_;
    return FindOwn(vm, name) != nullptr || GetLate(vm, name, special);
}

Value Object::RunWatchers(Vm& vm, std::string_view name, const Value& old, const Value& value) {
    const Property* own = FindOwnAnyVersion(vm, name);
    const int accessors = own ? own->AccessorDepth : 0;
    for (size_t i = 0; i < Watchers->size(); ++i) {
        Watcher& w = (*Watchers)[i];
        if (!vm.SameName(w.Name.Text(), name)) continue;
        if (w.Depth + accessors >= kNestedAccessorCalls) break;
        Object* callback = w.Callback;
        Value user = w.UserData;
        ++w.Depth;
        Value args[4] = {Value(w.Name), old, value, user};
        Value out;
        auto done = [&] {
            if (Watchers && i < Watchers->size() && (*Watchers)[i].Depth > 0) --(*Watchers)[i].Depth;
        };
        try {
            out = vm.Call(Value(callback), Value(this), args);
        } catch (...) {
            done();
            throw;
        }
        done();
        return out;
    }
    return value;
}

Value Object::ProtoValue() const {
    if (oddProto_) return *oddProto_;
    return Value(proto_);
}

void Object::SetProtoValue(const Value& v) {
    proto_ = v.AsObject();
    protoSet_ = true;
    // Anything else than an object is kept as written but links to no prototype.
    if (proto_ || v.IsNull())
        oddProto_.reset();
    else
        oddProto_ = std::make_unique<Value>(v);
}

void Object::Set(Vm& vm, std::string_view name, const Value& v) {
    if ((name.size() == 9 || !vm.CaseSensitive()) && vm.SameName(name, "__proto__")) {
        if (Watchers) {
            const Value value = RunWatchers(vm, name, protoSet_ ? ProtoValue() : Value(), v);
            SetProtoValue(value);
            return;
        }
        SetProtoValue(v);
        return;
    }
    if (SetSpecial(vm, name, v)) return;
    const int index = IndexOf(vm, name);  // FindOwn, inlined
    Property* own = index >= 0 ? &props_[static_cast<size_t>(index)] : nullptr;
    if (own && !VisibleInVersion(own->Flags, vm.Version())) {
        // Writing a property hidden from this version replaces it with a visible one.
        if (own->Virtual || (own->Flags & kReadOnly)) {
            own->Virtual = false;
            own->Getter = own->Setter = nullptr;
        }
        own->Flags = static_cast<uint16_t>(own->Flags & ~(kVersionFlags | kReadOnly));
        own->Data = Value();
    }
    // A virtual property along the chain takes the write through its setter.
    Property* setterHolder = own;
    Object* setterOwner = this;
    if (!own) {
        for (Object* o = proto_; o; o = o->proto_) {
            Property* p = o->FindOwn(vm, name);
            if (p) {
                if (p->Virtual) {
                    setterHolder = p;
                    setterOwner = o;
                }
                break;
            }
        }
    }
    Value value = v;
    if (Watchers) {
        value = RunWatchers(vm, name, own && !own->Virtual ? own->Data : Value(), v);
        own = FindOwn(vm, name);
    }
    if (setterHolder && setterHolder->Virtual) {
        if (!setterHolder->Setter) return;
        if (setterHolder->AccessorDepth + WatchDepth(vm, *setterOwner, name) < kNestedAccessorCalls) {
            Object* setter = setterHolder->Setter;
            ++setterHolder->AccessorDepth;
            const Str held = setterHolder->Name;
            auto done = [&] {
                if (Property* q = setterOwner->FindOwn(vm, held.Text()); q && q->AccessorDepth > 0) --q->AccessorDepth;
            };
            Value args[1] = {value};
            try {
                vm.Call(Value(setter), Value(this), args);
            } catch (...) {
                done();
                throw;
            }
            done();
        }
        // The value written is kept beside the accessors: reads nested too deeply give it.
        if (Property* q = setterOwner->FindOwn(vm, name); q && q->Virtual) q->Data = value;
        return;
    }
    if (own) {
        if (own->Flags & kReadOnly) return;
        own->Data = value;
        return;
    }
    Property p;
    p.Name = Str(std::string(name));
    p.Data = value;
    props_.push_back(std::move(p));
    if (index_)
        index_->emplace(Fold(name, vm.CaseSensitive()), static_cast<uint32_t>(props_.size() - 1));
    else if (props_.size() >= kIndexFrom)
        Reindex(vm);
}

void Object::Define(Vm& vm, std::string_view name, const Value& v, uint16_t flags) {
    const int i = IndexOf(vm, name);
    if (i >= 0) {
        Property& p = props_[static_cast<size_t>(i)];
        p.Data = v;
        p.Virtual = false;
        p.Getter = p.Setter = nullptr;
        p.Flags = flags;
        return;
    }
    Property p;
    p.Name = Str(std::string(name));
    p.Data = v;
    p.Flags = flags;
    props_.push_back(std::move(p));
    if (index_)
        index_->emplace(Fold(name, vm.CaseSensitive()), static_cast<uint32_t>(props_.size() - 1));
    else if (props_.size() >= kIndexFrom)
        Reindex(vm);
}

void Object::DefineShared(Vm& vm, const Str& name, const Value& v, uint16_t flags) {
    const int i = IndexOf(vm, name.Text());
    if (i >= 0) {
        Define(vm, std::string_view(name.Text()), v, flags);
        return;
    }
    Property p;
    p.Name = name;
    p.Data = v;
    p.Flags = flags;
    props_.push_back(std::move(p));
    if (index_)
        index_->emplace(Fold(name.Text(), vm.CaseSensitive()), static_cast<uint32_t>(props_.size() - 1));
    else if (props_.size() >= kIndexFrom)
        Reindex(vm);
}

Object* Object::DefineNative(Vm& vm, std::string_view name, NativeFunction f, uint16_t flags) {
    FunctionObject* fn = vm.NewNative(std::move(f));
    Define(vm, name, Value(fn), flags);
    return fn;
}

void Object::DefineVirtual(Vm& vm, std::string_view name, Object* getter, Object* setter, uint16_t flags) {
    Define(vm, name, Value(), flags);
    Property* p = &props_[static_cast<size_t>(IndexOf(vm, name))];
    p->Virtual = true;
    p->Getter = getter;
    p->Setter = setter;
}

bool Object::Delete(Vm& vm, std::string_view name) {
    if (vm.SameName(name, "__proto__")) {
        if (!protoSet_) return false;
        DeleteProto();
        return true;
    }
    const int i = IndexOf(vm, name);
    if (i < 0) return false;
    Property& p = props_[static_cast<size_t>(i)];
    if (p.Flags & kDontDelete) return false;
    props_.erase(props_.begin() + i);
    if (index_) Reindex(vm);
    return true;
}

void Object::Clear(Object* proto) {
    proto_ = proto;
    oddProto_.reset();
    protoSet_ = true;
    props_.clear();
    index_.reset();
    Interfaces.clear();
    Watchers.reset();
}

void Object::OwnKeys(Vm& vm, std::vector<Str>& out) {
    // The newest property first, as the player lists them.
    for (size_t i = props_.size(); i-- > 0;) {
        const Property& p = props_[i];
        if (p.Flags & kDontEnum) continue;
        out.push_back(p.Name);
    }
}

void Object::Trace(Tracer& t) {
    if (proto_) t.Mark(proto_);
    for (const Property& p : props_) {
        t.Mark(p.Data);
        if (p.Getter) t.Mark(p.Getter);
        if (p.Setter) t.Mark(p.Setter);
    }
    for (Object* i : Interfaces) t.Mark(i);
    if (Watchers)
        for (const Watcher& w : *Watchers) {
            t.Mark(w.Callback);
            t.Mark(w.UserData);
        }
}

void Tracer::Mark(Object* o) {
    if (o && !o->marked_) {
        o->marked_ = true;
        pending_.push_back(o);
    }
}

// ---- arrays ------------------------------------------------------------------------------

namespace {

// A name of digits, with a '-' before them or not, counts against an array's length:
// its number modulo 2^32 (read digit by digit, as the player reads it), as a 32-bit
// integer. False for other names.
bool NumberedName(std::string_view name, int32_t& out) {
    const size_t start = !name.empty() && name[0] == '-' ? 1 : 0;
    if (start == name.size()) return false;
    uint32_t n = 0;
    for (size_t i = start; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        n = n * 10u + static_cast<uint32_t>(name[i] - '0');
    }
    out = static_cast<int32_t>(start ? 0u - n : n);
    return true;
}

// The length after an element is written at `index`: one past it when it is at or past
// the old length, wrapping as 32-bit integers do.
int32_t LengthAfterWrite(int32_t length, int32_t index) {
    if (index < length) return length;
    return static_cast<int32_t>(static_cast<uint32_t>(index) + 1u);
}

}  // namespace

void ArrayObject::TrimHoles() {
    // Code that shortened Elements itself leaves flags past its end.
    if (Holes.size() > Elements.size()) Holes.resize(Elements.size());
}

bool ArrayObject::GetSpecial(Vm& vm, std::string_view name, Value& out) {
    // A property made with addProperty takes the place of the element or length it names.
    if (!Properties().empty())
        if (Property* p = FindOwn(vm, name); p && p->Virtual) return false;
    if (name == "length") {
        out = Value(static_cast<double>(Length()));
        return true;
    }
    const int64_t i = ArrayIndex(name);
    if (i >= 0 && static_cast<uint64_t>(i) < Elements.size() && !IsHole(static_cast<size_t>(i))) {
        out = Elements[static_cast<size_t>(i)];
        return true;
    }
    return false;
}

void ArrayObject::SetLength(Vm& vm, int32_t n) {
    const int32_t old = Length();
    if (n < old) {
        const int64_t from = std::max<int32_t>(n, 0);
        if (static_cast<int64_t>(Elements.size()) > from) {
            Elements.resize(static_cast<size_t>(from));
            TrimHoles();
        }
        // Numbered members kept as properties, in the removed range.
        std::vector<Str> gone;
        for (const Property& p : Properties()) {
            const int64_t i = ArrayIndex(p.Name.Text());
            if (i >= from && i < old) gone.push_back(p.Name);
        }
        for (const Str& name : gone) Object::Delete(vm, name.Text());
    }
    if (n >= 0 && static_cast<size_t>(n) <= vm.Limit.ArrayLength) {
        // Within what the vector may hold: it takes the length, new indices as holes.
        const size_t size = Elements.size();
        if (static_cast<size_t>(n) > size) {
            Elements.resize(static_cast<size_t>(n));
            Holes.resize(size, false);
            Holes.resize(static_cast<size_t>(n), true);
        }
        oddLength_ = false;
    } else {
        oddLength_ = true;
        length_ = n;
    }
}

bool ArrayObject::SetSpecial(Vm& vm, std::string_view name, const Value& v) {
    if (name == "length") {
        SetLength(vm, vm.ToInt32(v));
        return true;
    }
    int32_t number = 0;
    if (!NumberedName(name, number)) return false;
    const int32_t length = LengthAfterWrite(Length(), number);
    if (length != Length()) SetLength(vm, length);
    const int64_t i = ArrayIndex(name);
    if (i < 0 || static_cast<uint64_t>(i) >= Elements.size()) return false;  // kept as a property
    const auto at = static_cast<size_t>(i);
    Elements[at] = v;
    if (at < Holes.size()) Holes[at] = false;
    return true;
}

bool ArrayObject::Delete(Vm& vm, std::string_view name) {
    const int64_t i = ArrayIndex(name);
    if (i >= 0 && static_cast<uint64_t>(i) < Elements.size()) {
        const auto at = static_cast<size_t>(i);
        if (IsHole(at)) return Object::Delete(vm, name);
        Elements[at] = Value();
        if (Holes.size() < Elements.size()) Holes.resize(Elements.size(), false);
        Holes[at] = true;
        return true;
    }
    return Object::Delete(vm, name);
}

bool ArrayObject::HasOwn(Vm& vm, std::string_view name) {
    const int64_t i = ArrayIndex(name);
    if (i >= 0 && static_cast<uint64_t>(i) < Elements.size() && !IsHole(static_cast<size_t>(i))) return true;
    if (name == "length") return true;
    return Object::HasOwn(vm, name);
}

void ArrayObject::OwnKeys(Vm& vm, std::vector<Str>& out) {
    Object::OwnKeys(vm, out);
    for (size_t i = Elements.size(); i-- > 0;)
        if (!IsHole(i)) out.push_back(Str(std::to_string(i)));
}

void ArrayObject::Trace(Tracer& t) {
    Object::Trace(t);
    for (const Value& v : Elements) t.Mark(v);
}

void ArrayObject::Resize(Vm& vm, size_t n) {
    vm.CheckArray(n);
    Elements.resize(n);
    oddLength_ = false;
    TrimHoles();
}

bool BoxedObject::GetSpecial(Vm& vm, std::string_view name, Value& out) {
    if (Boxed.IsString() && name == "length") {
        // Counted in UTF-16 units as the player counts string lengths.
        const std::string& s = Boxed.AsString();
        double n = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(s[i]);
            if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;
        }
        out = Value(n);
        return true;
    }
    return false;
}

void FunctionObject::Trace(Tracer& t) {
    Object::Trace(t);
    TraceScript(t);
}

}  // namespace kv::script
