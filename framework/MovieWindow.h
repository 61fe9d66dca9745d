#pragma once
// The window of a movie control: a framework window inside a window not of ours, under a
// class name of its own. It covers its parent's client area when made visible; a hidden
// one starts with no size.
#include "framework/Forms.h"

namespace kv {

class TMovieWindow : public TWinControl {
protected:
    TMovieWindow(HWND parent, bool visible) : parent_(parent) {
        RECT area{0, 0, 0, 0};
        if (visible && parent) GetClientRect(parent, &area);
        Width = area.right;
        Height = area.bottom;
    }
    HWND ParentHandle() const override { return parent_; }
    UINT OwnClassStyle() const override { return 0; }

private:
    HWND parent_;
};

}  // namespace kv
