#pragma once
// Flat-styled label, edit, button and progress bar: thin objects over the system's
// controls, as the installer window uses them.
#include <string>

#include "framework/Controls.h"

namespace kv {

class TFlatLabel : public TWinControl {
public:
    using TWinControl::TWinControl;

protected:
    const wchar_t* SystemClassName() const override;
};

class TFlatEdit : public TWinControl {
public:
    using TWinControl::TWinControl;
    bool Enabled = true;
    bool ReadOnly = false;
    // The text now in the control (the caption until the window exists).
    std::string Text() const;

protected:
    const wchar_t* SystemClassName() const override;
    DWORD WindowStyle() const override;
};

class TFlatButton : public TButton {
public:
    using TButton::TButton;
};

class TFlatProgressBar : public TWinControl {
public:
    using TWinControl::TWinControl;
    int Min = 0, Max = 100;

protected:
    const wchar_t* SystemClassName() const override;
    void AfterCreate() override;
};

}  // namespace kv
