#pragma once
// The machine's value stack: a growable array of values whose push and pop are small
// enough to be inlined into the interpreter's loop.
#include <cstddef>
#include <new>
#include <utility>

#include "movies/script/Value.h"

namespace kv::script {

class ValueStack {
public:
    ValueStack() = default;
    ValueStack(const ValueStack&) = delete;
    ValueStack& operator=(const ValueStack&) = delete;
    ~ValueStack() {
        resize(0);
        ::operator delete(base_);
    }

    size_t size() const { return static_cast<size_t>(top_ - base_); }
    bool empty() const { return top_ == base_; }
    Value& back() { return top_[-1]; }  // only when not empty
    [[gnu::always_inline]] void push_back(Value v) {
        if (top_ == cap_) [[unlikely]]
            Grow(size() < 32 ? 64 : size() * 2);
        new (top_) Value(std::move(v));
        ++top_;
    }
    [[gnu::always_inline]] void pop_back() {  // only when not empty
        --top_;
        top_->~Value();
    }
    // Removes the top value and gives it (only when not empty).
    [[gnu::always_inline]] Value Take() {
        Value v(std::move(top_[-1]));
        pop_back();
        return v;
    }
    void resize(size_t n) {
        while (size() > n) pop_back();
        while (size() < n) push_back(Value());
    }
    void reserve(size_t n) {
        if (n > static_cast<size_t>(cap_ - base_)) Grow(n);
    }
    const Value* begin() const { return base_; }
    const Value* end() const { return top_; }

private:
    [[gnu::noinline]] void Grow(size_t capacity) {
        const size_t n = size();
        auto* fresh = static_cast<Value*>(::operator new(capacity * sizeof(Value)));
        for (size_t i = 0; i < n; ++i) {
            new (fresh + i) Value(std::move(base_[i]));
            base_[i].~Value();
        }
        ::operator delete(base_);
        base_ = fresh;
        top_ = fresh + n;
        cap_ = fresh + capacity;
    }
    Value* base_ = nullptr;
    Value* top_ = nullptr;
    Value* cap_ = nullptr;
};

}  // namespace kv::script
