// Array: the constructor, its sort flags and the methods of Array.prototype.
//
// Work in proportion to an array's length counts against the run's action budget, so
// that a loop of cheap calls on a long array is stopped as a loop of actions is.
//
// The methods work on arrays' element vectors. Applied to another object (an object
// whose prototype chain reaches Array.prototype without being made by Array), they read
// its "length" and own numbered members into a vector, work on that and write the members
// and "length" back.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "movies/script/Vm.h"

namespace kv::script {

namespace {

constexpr int kCaseInsensitive = 1;
constexpr int kDescending = 2;
constexpr int kUniqueSort = 4;
constexpr int kReturnIndexedArray = 8;
constexpr int kNumeric = 16;

bool Given(Args args, size_t i) { return i < args.size() && !args[i].IsUndefined(); }

ArrayObject* AsArray(const Value& v) { return dynamic_cast<ArrayObject*>(v.AsObject()); }

// The elements of the object a method is applied to.
class Elements {
public:
    Elements(Vm& vm, const Value& self) : vm_(vm), array_(AsArray(self)), other_(array_ ? nullptr : self.AsObject()) {
        if (other_) {
            const double n = vm.ToInteger(other_->Get(vm, "length"));
            const size_t length = n > 0 ? static_cast<size_t>(std::min(n, 4294967295.0)) : 0;
            vm.CheckArray(length);
            vm.CountActions(length);
            loaded_.reserve(length);
            // Only the object's own plain members count: neither its prototypes' nor getters.
            for (size_t i = 0; i < length; ++i) {
                Property* p = other_->FindOwn(vm, std::to_string(i));
                loaded_.push_back(p && !p->Virtual ? p->Data : Value());
            }
            oldLength_ = length;
        }
    }
    bool Valid() const { return array_ || other_; }
    std::vector<Value>& Items() { return array_ ? array_->Elements : loaded_; }
    // Finishes a change: an array holds an element at every index of its vector again; an
    // object that is no array gets the vector written back.
    void Store() {
        if (array_) array_->Settle();
        if (!other_) return;
        for (size_t i = 0; i < loaded_.size(); ++i) other_->Set(vm_, std::to_string(i), loaded_[i]);
        for (size_t i = loaded_.size(); i < oldLength_; ++i) other_->Delete(vm_, std::to_string(i));
        other_->Set(vm_, "length", Value(static_cast<double>(loaded_.size())));
    }

private:
    Vm& vm_;
    ArrayObject* array_;
    Object* other_;
    std::vector<Value> loaded_;
    size_t oldLength_ = 0;
};

// A position argument: negatives count from the end; the result is within 0..size.
size_t Position(Vm& vm, const Value& v, size_t size) {
    const double n = vm.ToInteger(v);
    const auto s = static_cast<double>(size);
    if (n < 0) return static_cast<size_t>(std::max(0.0, s + n));
    return static_cast<size_t>(std::min(n, s));
}

Value Join(Vm& vm, const Value& self, const Str& sep) {
    Elements e(vm, self);
    if (!e.Valid()) return Value();
    // A copy: an element's toString may change the array.
    const std::vector<Value> items = e.Items();
    vm.CountActions(items.size());
    std::string out;
    for (size_t i = 0; i < items.size(); ++i) {
        const Str s = vm.ToString(items[i]);
        vm.CheckString(out.size() + (i > 0 ? sep.Size() : 0) + s.Size());
        if (i > 0) out += sep.Text();
        out += s.Text();
    }
    return Value(std::move(out));
}

// ---- sorting ----

// Orders by a comparison that may be inconsistent (a script's comparator): a merge sort,
// which never reads outside the range whatever the answers, and keeps equal elements in
// their order.
template <class Less>
void MergeSort(std::vector<size_t>& v, std::vector<size_t>& tmp, size_t lo, size_t hi, Less& less) {
    if (hi - lo < 2) return;
    const size_t mid = lo + (hi - lo) / 2;
    MergeSort(v, tmp, lo, mid, less);
    MergeSort(v, tmp, mid, hi, less);
    size_t i = lo, j = mid, k = lo;
    while (i < mid && j < hi) tmp[k++] = less(v[j], v[i]) ? v[j++] : v[i++];
    while (i < mid) tmp[k++] = v[i++];
    while (j < hi) tmp[k++] = v[j++];
    std::copy(tmp.begin() + static_cast<std::ptrdiff_t>(lo), tmp.begin() + static_cast<std::ptrdiff_t>(hi),
              v.begin() + static_cast<std::ptrdiff_t>(lo));
}

int Sign(double d) { return d < 0 ? -1 : d > 0 ? 1 : 0; }

// One sort key: what an element is compared by, read once before sorting.
struct Key {
    bool Undefined = false;
    double Number = 0;
    std::string Text;
};

Key MakeKey(Vm& vm, const Value& v, int flags) {
    Key k;
    if (v.IsUndefined()) {
        k.Undefined = true;
    } else if (flags & kNumeric) {
        k.Number = vm.ToNumber(v);
    } else {
        k.Text = vm.ToString(v).Text();
        if (flags & kCaseInsensitive)
            for (char& c : k.Text)
                if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    }
    return k;
}

// Undefined goes after everything else, whatever the order; numbers go before NaN.
// Text compares by characters (UTF-8 bytes order as code points do).
int CompareKeys(const Key& a, const Key& b, int flags) {
    if (a.Undefined || b.Undefined) return a.Undefined == b.Undefined ? 0 : a.Undefined ? 1 : -1;
    int r;
    if (flags & kNumeric) {
        const bool na = std::isnan(a.Number), nb = std::isnan(b.Number);
        r = na || nb ? (na == nb ? 0 : na ? 1 : -1) : Sign(a.Number - b.Number);
        if (!na && !nb && a.Number == b.Number) r = 0;
    } else {
        r = Sign(static_cast<double>(a.Text.compare(b.Text)));
    }
    return (flags & kDescending) ? -r : r;
}

// Sorts `items` by `compare(i, j)` (indices into items; negative, 0 or positive) and
// finishes as the flags say: UNIQUESORT gives 0 and leaves the array when two elements
// compare equal; RETURNINDEXEDARRAY gives the indices in sorted order and leaves the
// array; otherwise the array takes the sorted order and is the result.
template <class Compare>
Value FinishSort(Vm& vm, const Value& self, Elements& e, const std::vector<Value>& items, int flags, Compare compare) {
    std::vector<size_t> order(items.size()), tmp(items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    bool tie = false;
    vm.CountActions(items.size());
    auto less = [&](size_t a, size_t b) {
        vm.CountActions(1);
        const int r = compare(a, b);
        if (r == 0) tie = true;
        return r < 0;
    };
    MergeSort(order, tmp, 0, order.size(), less);
    if ((flags & kUniqueSort) && tie) return Value(0);
    if (flags & kReturnIndexedArray) {
        std::vector<Value> indices;
        indices.reserve(order.size());
        for (size_t i : order) indices.emplace_back(static_cast<double>(i));
        return Value(vm.NewArray(std::move(indices)));
    }
    std::vector<Value> sorted;
    sorted.reserve(order.size());
    for (size_t i : order) sorted.push_back(items[i]);
    e.Items() = std::move(sorted);
    e.Store();
    return self;
}

// sort([compare] [, flags]): a function compares two elements by its result's sign
// (undefined elements are not passed to it and go last); without one, elements compare
// as text, or as numbers with NUMERIC.
Value Sort(Vm& vm, const Value& self, Args args) {
    Elements e(vm, self);
    if (!e.Valid()) return Value();
    Value comparator;
    int flags = 0;
    size_t next = 0;
    if (!args.empty() && args[0].AsObject() && args[0].AsObject()->IsFunction()) {
        comparator = args[0];
        next = 1;
    } else if (args.size() > 1 && args[0].IsNullish()) {
        next = 1;  // sort(undefined, flags)
    }
    if (next < args.size()) flags = vm.ToInt32(args[next]);
    const std::vector<Value> items = e.Items();  // the comparator may change the array
    if (!comparator.IsUndefined()) {
        return FinishSort(vm, self, e, items, flags, [&](size_t a, size_t b) {
            const bool ua = items[a].IsUndefined(), ub = items[b].IsUndefined();
            if (ua || ub) return ua == ub ? 0 : ua ? 1 : -1;
            const Value pair[2] = {items[a], items[b]};
            const int r = Sign(vm.ToNumber(vm.Call(comparator, Value(), pair)));
            return (flags & kDescending) ? -r : r;
        });
    }
    std::vector<Key> keys;
    keys.reserve(items.size());
    for (const Value& v : items) keys.push_back(MakeKey(vm, v, flags));
    return FinishSort(vm, self, e, items, flags, [&](size_t a, size_t b) { return CompareKeys(keys[a], keys[b], flags); });
}

// sortOn(name or [names] [, flags or [flags per name]]): elements compare by those
// members, the first name first. An array of flags of another length than the names is
// not used. UNIQUESORT and RETURNINDEXEDARRAY apply when any name's flags hold them.
Value SortOn(Vm& vm, const Value& self, Args args) {
    if (args.empty()) return Value();
    Elements e(vm, self);
    if (!e.Valid()) return Value();
    std::vector<Str> names;
    if (ArrayObject* a = AsArray(args[0])) {
        const std::vector<Value> list = a->Elements;
        for (const Value& v : list) names.push_back(vm.ToString(v));
    } else {
        names.push_back(vm.ToString(args[0]));
    }
    std::vector<int> fieldFlags(names.size(), 0);
    if (args.size() > 1) {
        if (ArrayObject* a = AsArray(args[1])) {
            const std::vector<Value> list = a->Elements;
            if (list.size() == names.size())
                for (size_t i = 0; i < list.size(); ++i) fieldFlags[i] = vm.ToInt32(list[i]);
        } else {
            std::fill(fieldFlags.begin(), fieldFlags.end(), vm.ToInt32(args[1]));
        }
    }
    int flags = 0;
    for (int f : fieldFlags) flags |= f & (kUniqueSort | kReturnIndexedArray);

    const std::vector<Value> items = e.Items();
    const size_t fields = names.size();
    std::vector<Key> keys;
    keys.reserve(items.size() * fields);
    for (const Value& v : items)
        for (size_t f = 0; f < fields; ++f) keys.push_back(MakeKey(vm, vm.GetMember(v, names[f].Text()), fieldFlags[f]));
    return FinishSort(vm, self, e, items, flags, [&](size_t a, size_t b) {
        for (size_t f = 0; f < fields; ++f)
            if (const int r = CompareKeys(keys[a * fields + f], keys[b * fields + f], fieldFlags[f])) return r;
        return 0;
    });
}

// Fills a new array as the constructor's arguments say: one number gives that length
// with no elements in it (taken as a 32-bit integer: a negative length is kept as it
// is); anything else gives the arguments as elements.
void Construct(Vm& vm, ArrayObject* a, Args args) {
    if (args.size() == 1 && args[0].IsNumber()) {
        const int32_t n = vm.ToInt32(args[0]);
        if (n > 0) {
            vm.CheckArray(static_cast<size_t>(n));
            vm.CountActions(static_cast<uint64_t>(n));
        }
        a->SetLength(vm, n);
        return;
    }
    a->Elements.assign(args.begin(), args.end());
}

}  // namespace

void InstallArray(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    vm.Protos.Array = proto;
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value&, Args args) -> Value {
            ArrayObject* a = vm.NewArray();
            Construct(vm, a, args);
            return Value(a);
        },
        proto);
    ctor->NativeConstruct = [](Vm& vm, Object* p, Args args) -> Object* {
        ArrayObject* a = vm.New<ArrayObject>(p);
        Construct(vm, a, args);
        return a;
    };
    vm.Global->Define(vm, "Array", Value(ctor));

    const uint16_t constant = kDontEnum | kDontDelete | kReadOnly;
    ctor->Define(vm, "CASEINSENSITIVE", Value(kCaseInsensitive), constant);
    ctor->Define(vm, "DESCENDING", Value(kDescending), constant);
    ctor->Define(vm, "UNIQUESORT", Value(kUniqueSort), constant);
    ctor->Define(vm, "RETURNINDEXEDARRAY", Value(kReturnIndexedArray), constant);
    ctor->Define(vm, "NUMERIC", Value(kNumeric), constant);

    proto->DefineNative(vm, "join", [](Vm& vm, const Value& self, Args args) -> Value {
        return Join(vm, self, Given(args, 0) ? vm.ToString(args[0]) : Str(","));
    });
    proto->DefineNative(vm, "toString",
                        [](Vm& vm, const Value& self, Args) -> Value { return Join(vm, self, Str(",")); });

    // push and unshift give the new length.
    proto->DefineNative(vm, "push", [](Vm& vm, const Value& self, Args args) -> Value {
        Elements e(vm, self);
        if (!e.Valid()) return Value();
        auto& items = e.Items();
        vm.CheckArray(items.size() + args.size());
        items.insert(items.end(), args.begin(), args.end());
        e.Store();
        return Value(static_cast<double>(items.size()));
    });
    proto->DefineNative(vm, "unshift", [](Vm& vm, const Value& self, Args args) -> Value {
        Elements e(vm, self);
        if (!e.Valid()) return Value();
        auto& items = e.Items();
        vm.CheckArray(items.size() + args.size());
        vm.CountActions(items.size());
        items.insert(items.begin(), args.begin(), args.end());
        e.Store();
        return Value(static_cast<double>(items.size()));
    });
    // pop and shift give the element taken, undefined for an empty array.
    proto->DefineNative(vm, "pop", [](Vm& vm, const Value& self, Args) -> Value {
        Elements e(vm, self);
        if (!e.Valid() || e.Items().empty()) return Value();
        Value last = std::move(e.Items().back());
        e.Items().pop_back();
        e.Store();
        return last;
    });
    proto->DefineNative(vm, "shift", [](Vm& vm, const Value& self, Args) -> Value {
        Elements e(vm, self);
        if (!e.Valid() || e.Items().empty()) return Value();
        vm.CountActions(e.Items().size());
        Value first = std::move(e.Items().front());
        e.Items().erase(e.Items().begin());
        e.Store();
        return first;
    });
    proto->DefineNative(vm, "reverse", [](Vm& vm, const Value& self, Args) -> Value {
        Elements e(vm, self);
        if (!e.Valid()) return Value();
        vm.CountActions(e.Items().size());
        std::reverse(e.Items().begin(), e.Items().end());
        e.Store();
        return self;
    });

    // concat(...): a new array of these elements and the arguments; an argument that is an
    // array adds its elements (one level).
    proto->DefineNative(vm, "concat", [](Vm& vm, const Value& self, Args args) -> Value {
        Elements e(vm, self);
        std::vector<Value> out;
        if (e.Valid()) out = e.Items();
        for (const Value& a : args) {
            if (ArrayObject* other = AsArray(a)) {
                vm.CheckArray(out.size() + other->Elements.size());
                out.insert(out.end(), other->Elements.begin(), other->Elements.end());
            } else {
                vm.CheckArray(out.size() + 1);
                out.push_back(a);
            }
        }
        vm.CountActions(out.size());
        return Value(vm.NewArray(std::move(out)));
    });

    // slice([start [, end]]): negatives count from the end; an undefined end is the end.
    proto->DefineNative(vm, "slice", [](Vm& vm, const Value& self, Args args) -> Value {
        Elements e(vm, self);
        if (!e.Valid()) return Value();
        const size_t size = e.Items().size();
        const size_t begin = args.empty() ? 0 : Position(vm, args[0], size);
        const size_t end = Given(args, 1) ? Position(vm, args[1], size) : size;
        const auto& items = e.Items();
        const size_t b = std::min(begin, items.size()), en = std::min(end, items.size());
        if (en <= b) return Value(vm.NewArray());
        vm.CountActions(en - b);
        return Value(vm.NewArray(std::vector<Value>(items.begin() + static_cast<std::ptrdiff_t>(b),
                                                    items.begin() + static_cast<std::ptrdiff_t>(en))));
    });

    // splice(start [, count [, items...]]): removes count elements from start (all to the
    // end when count is not given) and puts the items there; gives the removed elements.
    // No arguments: nothing is done and the result is undefined.
    proto->DefineNative(vm, "splice", [](Vm& vm, const Value& self, Args args) -> Value {
        if (args.empty()) return Value();
        Elements e(vm, self);
        if (!e.Valid()) return Value();
        const size_t size = e.Items().size();
        const size_t start = Position(vm, args[0], size);
        size_t count = size - start;
        if (args.size() > 1) {
            const double c = vm.ToInteger(args[1]);
            count = c > 0 ? static_cast<size_t>(std::min(c, static_cast<double>(size - start))) : 0;
        }
        auto& items = e.Items();  // the conversions above may have run scripts
        const size_t s = std::min(start, items.size());
        const size_t n = std::min(count, items.size() - s);
        const size_t inserted = args.size() > 2 ? args.size() - 2 : 0;
        vm.CheckArray(items.size() - n + inserted);
        vm.CountActions(items.size());
        const auto at = items.begin() + static_cast<std::ptrdiff_t>(s);
        std::vector<Value> removed(at, at + static_cast<std::ptrdiff_t>(n));
        items.erase(at, at + static_cast<std::ptrdiff_t>(n));
        if (inserted) items.insert(items.begin() + static_cast<std::ptrdiff_t>(s), args.begin() + 2, args.end());
        e.Store();
        return Value(vm.NewArray(std::move(removed)));
    });

    proto->DefineNative(vm, "sort", Sort);
    proto->DefineNative(vm, "sortOn", SortOn);
}

}  // namespace kv::script
