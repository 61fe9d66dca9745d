#pragma once
// A call's arguments: up to four kept inline (what most calls pass), more on the heap, so
// that a call does not allocate for them.
#include <cstddef>
#include <span>
#include <utility>
#include <vector>

#include "movies/script/Value.h"

namespace kv::script {

class ArgList {
public:
    ArgList() = default;
    explicit ArgList(std::span<const Value> values) {
        reserve(values.size());
        for (const Value& v : values) push_back(v);
    }
    ArgList(ArgList&& o) noexcept : more_(std::move(o.more_)), size_(o.size_), heap_(o.heap_) {
        if (!heap_)
            for (size_t i = 0; i < size_; ++i) inline_[i] = std::move(o.inline_[i]);
        o.more_.clear();
        o.size_ = 0;
        o.heap_ = false;
    }
    ArgList(const ArgList&) = delete;
    ArgList& operator=(const ArgList&) = delete;
    ArgList& operator=(ArgList&& o) noexcept {
        if (this != &o) {
            clear();
            more_ = std::move(o.more_);
            size_ = o.size_;
            heap_ = o.heap_;
            if (!heap_)
                for (size_t i = 0; i < size_; ++i) inline_[i] = std::move(o.inline_[i]);
            o.more_.clear();
            o.size_ = 0;
            o.heap_ = false;
        }
        return *this;
    }
    void clear() {
        if (!heap_)
            for (size_t i = 0; i < size_; ++i) inline_[i] = Value();
        more_.clear();
        size_ = 0;
        heap_ = false;
    }

    // Makes room for n values at once (only before the first is added).
    void reserve(size_t n) {
        if (n > kInline && size_ == 0) {
            heap_ = true;
            more_.reserve(n);
        }
    }
    void push_back(Value v) {
        if (!heap_) {
            if (size_ < kInline) {
                inline_[size_++] = std::move(v);
                return;
            }
            more_.reserve(size_ * 2);
            for (size_t i = 0; i < size_; ++i) more_.push_back(std::move(inline_[i]));
            heap_ = true;
        }
        more_.push_back(std::move(v));
        ++size_;
    }

    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    const Value* data() const { return heap_ ? more_.data() : inline_; }
    const Value* begin() const { return data(); }
    const Value* end() const { return data() + size_; }
    const Value& operator[](size_t i) const { return data()[i]; }
    operator std::span<const Value>() const { return {data(), size_}; }  // NOLINT: passes as Args
    std::vector<Value> ToVector() const { return std::vector<Value>(begin(), end()); }
    // The values as a vector, moved out; the list is left empty.
    std::vector<Value> TakeVector() {
        std::vector<Value> out;
        if (heap_) {
            out = std::move(more_);
        } else {
            out.reserve(size_);
            for (size_t i = 0; i < size_; ++i) out.push_back(std::move(inline_[i]));
        }
        more_.clear();
        size_ = 0;
        heap_ = false;
        return out;
    }

private:
    static constexpr size_t kInline = 4;
    Value inline_[kInline];
    std::vector<Value> more_;
    size_t size_ = 0;
    bool heap_ = false;
};

}  // namespace kv::script
