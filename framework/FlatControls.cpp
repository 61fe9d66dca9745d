#include "framework/FlatControls.h"

#include <commctrl.h>

namespace kv {

const wchar_t* TFlatLabel::SystemClassName() const { return L"STATIC"; }

std::string TFlatEdit::Text() const {
    if (!HandleAllocated()) return Caption;
    return Narrow(WindowText(Handle()));
}

const wchar_t* TFlatEdit::SystemClassName() const { return L"EDIT"; }

DWORD TFlatEdit::WindowStyle() const {
    return TWinControl::WindowStyle() | WS_BORDER | ES_AUTOHSCROLL | (ReadOnly ? ES_READONLY : 0) |
           (Enabled ? 0 : WS_DISABLED);
}

const wchar_t* TFlatProgressBar::SystemClassName() const { return PROGRESS_CLASSW; }

void TFlatProgressBar::AfterCreate() { SendMessageW(Handle(), PBM_SETRANGE32, Min, Max); }

}  // namespace kv
