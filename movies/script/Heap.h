#pragma once
// Where the machine's objects live: every object made through Vm::New is here until a
// collection finds that no root reaches it.
#include <cstddef>
#include <vector>

#include "movies/script/Object.h"

namespace kv::script {

class Heap {
public:
    ~Heap() {
        for (Object* o : objects_) delete o;
    }
    void Add(Object* o) { objects_.push_back(o); }
    size_t Size() const { return objects_.size(); }

    // Marks from what `t` holds, then frees every object left unmarked.
    void Collect(Tracer& t) {
        while (!t.pending_.empty()) {
            Object* o = t.pending_.back();
            t.pending_.pop_back();
            o->Trace(t);
        }
        size_t kept = 0;
        for (Object* o : objects_) {
            if (o->marked_) {
                o->marked_ = false;
                objects_[kept++] = o;
            } else {
                delete o;
            }
        }
        objects_.resize(kept);
    }

private:
    std::vector<Object*> objects_;
};

}  // namespace kv::script
