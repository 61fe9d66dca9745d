#include "framework/DialogControls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <string>


namespace kv {

// ---------------------------------------------------------------------------------------
// TDialogControl

DWORD TDialogControl::WindowStyle() const {
    DWORD style = TWinControl::WindowStyle();
    if (!Enabled) style |= WS_DISABLED;
    return style;
}

void TDialogControl::SetEnabled(bool enabled) {
    Enabled = enabled;
    if (HandleAllocated()) EnableWindow(Handle(), enabled);
}

HFONT TDialogControl::PlainFont() const { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }

void TDialogControl::AfterCreate() {
    HFONT font = PlainFont();
    if (TSkin* skin = TSkin::Current()) font = skin->Font(FontRole());
    SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

LRESULT TDialogControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (HasSkinPaint() &&
        hooks_.Before(Handle(), msg, result, [this](TSkin& skin, TPaintBuffer& buffer) { SkinPaint(skin, buffer); }))
        return result;
    HWND hwnd = Handle();
    result = TWinControl::WndProc(msg, wParam, lParam);
    if (HasSkinPaint()) hooks_.After(hwnd, msg);
    return result;
}

// ---------------------------------------------------------------------------------------
// Containers

LRESULT TContainer::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
        case WM_ERASEBKGND:
            return 1;
        case WM_PAINT: {
            TPaintScope scope(Handle());
            {
                TPaintBuffer buffer(scope.DC(), scope.Client().right, scope.Client().bottom);
                if (TSkin::Current()) {
                    PaintBehind(Handle(), buffer);
                    PaintLayer(buffer, 0, 0);
                } else {
                    PaintPlain(buffer.DC(), scope.Client());
                }
                buffer.Present();
            }
            return 0;
        }
        case WM_SETTEXT: {
            const LRESULT result = TWinControl::WndProc(msg, wParam, lParam);
            InvalidateRect(Handle(), nullptr, FALSE);
            return result;
        }
        default:
            return TWinControl::WndProc(msg, wParam, lParam);
    }
}

// ---------------------------------------------------------------------------------------
// TPageControl

const wchar_t* TPageControl::SystemClassName() const { return WC_TABCONTROLW; }

void TPageControl::AfterCreate() {
    TDialogControl::AfterCreate();
    for (size_t i = 0; i < pages_.size(); ++i) {
        std::wstring text = Widen(pages_[i]->Caption);
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text.data();
        SendMessageW(Handle(), TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(Handle(), TCM_SETCURSEL, active_, 0);
    PlacePages();
}

void TPageControl::PlacePages() {
    if (!HandleAllocated()) return;
    RECT rc;
    GetClientRect(Handle(), &rc);
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&rc));
    for (size_t i = 0; i < pages_.size(); ++i) {
        TTabSheet* page = pages_[i];
        page->SetBounds(rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
        page->SetVisible(static_cast<int>(i) == active_);
    }
}

void TPageControl::SetActivePageIndex(int index) {
    if (index < 0 || index >= static_cast<int>(pages_.size())) return;
    active_ = index;
    if (HandleAllocated()) {
        SendMessageW(Handle(), TCM_SETCURSEL, index, 0);
        PlacePages();
    }
}

bool TPageControl::Reflected(UINT msg, WPARAM, LPARAM lParam, LRESULT& result) {
    if (msg != WM_NOTIFY || reinterpret_cast<NMHDR*>(lParam)->code != static_cast<UINT>(TCN_SELCHANGE)) return false;
    active_ = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
    PlacePages();
    if (OnChange) OnChange();
    result = 0;
    return true;
}

LRESULT TPageControl::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_SIZE) {
        LRESULT r = TDialogControl::WndProc(msg, wParam, lParam);
        PlacePages();
        return r;
    }
    return TDialogControl::WndProc(msg, wParam, lParam);
}

// ---------------------------------------------------------------------------------------
// TSkinButton

void TSkinButton::AfterCreate() {
    TButton::AfterCreate();
    if (TSkin* skin = TSkin::Current()) SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(skin->Font("Button")), FALSE);
}

LRESULT TSkinButton::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    if (hooks_.Before(Handle(), msg, result, [this](TSkin& skin, TPaintBuffer& buffer) { Paint(skin, buffer); }))
        return result;
    HWND hwnd = Handle();
    result = TButton::WndProc(msg, wParam, lParam);
    hooks_.After(hwnd, msg);
    return result;
}

// ---------------------------------------------------------------------------------------
// TCheckBox, TRadioButton

DWORD TCheckBox::WindowStyle() const { return TDialogControl::WindowStyle() | BS_AUTOCHECKBOX; }

DWORD TRadioButton::WindowStyle() const {
    return (TDialogControl::WindowStyle() | BS_AUTORADIOBUTTON) | (first_ ? WS_GROUP : 0);
}

void TCheckBox::AfterCreate() {
    TDialogControl::AfterCreate();
    // A state set before the window existed.
    if (checked_) SendMessageW(Handle(), BM_SETCHECK, BST_CHECKED, 0);
}

bool TCheckBox::Checked() const {
    if (!HandleAllocated()) return checked_;
    return SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void TCheckBox::SetChecked(bool checked) {
    checked_ = checked;
    if (HandleAllocated()) SendMessageW(Handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// ---------------------------------------------------------------------------------------
// TRadioGroup

void TRadioGroup::SetItems(const std::vector<std::string>& items) {
    buttons_.clear();
    const int top = 20, bottom = 6;
    const int n = static_cast<int>(items.size());
    const int step = n > 0 ? (Height - top - bottom) / n : 0;
    for (int i = 0; i < n; ++i) {
        auto button = std::make_unique<TRadioButton>(this, i == 0);
        button->Caption = items[static_cast<size_t>(i)];
        button->ControlId = 100 + i;
        button->SetBounds(10, top + i * step + (step - 20) / 2, Width - 20, 20);
        buttons_.push_back(std::move(button));
    }
}

int TRadioGroup::ItemIndex() const {
    for (size_t i = 0; i < buttons_.size(); ++i)
        if (buttons_[i]->Checked()) return static_cast<int>(i);
    return -1;
}

void TRadioGroup::SetItemIndex(int index) {
    for (size_t i = 0; i < buttons_.size(); ++i) buttons_[i]->SetChecked(static_cast<int>(i) == index);
}

// ---------------------------------------------------------------------------------------
// TLabel

TLabel::~TLabel() {
    DestroyHandle();
    if (underlined_) DeleteObject(underlined_);
}

void TLabel::AfterCreate() {
    TDialogControl::AfterCreate();
    if (Underline && !TSkin::Current()) {
        LOGFONTW lf{};
        GetObjectW(PlainFont(), sizeof(lf), &lf);
        lf.lfUnderline = TRUE;
        underlined_ = CreateFontIndirectW(&lf);
        if (underlined_) SendMessageW(Handle(), WM_SETFONT, reinterpret_cast<WPARAM>(underlined_), FALSE);
    }
}

// ---------------------------------------------------------------------------------------
// TTrackBar

const wchar_t* TTrackBar::SystemClassName() const { return TRACKBAR_CLASSW; }

DWORD TTrackBar::WindowStyle() const {
    return TDialogControl::WindowStyle() | TBS_HORZ | (NoTicks ? TBS_NOTICKS : TBS_AUTOTICKS);
}

void TTrackBar::AfterCreate() {
    TDialogControl::AfterCreate();
    SendMessageW(Handle(), TBM_SETRANGEMIN, FALSE, Min);
    SendMessageW(Handle(), TBM_SETRANGEMAX, FALSE, Max);
    SendMessageW(Handle(), TBM_SETPAGESIZE, 0, PageSize);
    SendMessageW(Handle(), TBM_SETLINESIZE, 0, 1);
    SendMessageW(Handle(), TBM_SETPOS, TRUE, position_);
}

int TTrackBar::Position() const {
    if (!HandleAllocated()) return position_;
    return static_cast<int>(SendMessageW(Handle(), TBM_GETPOS, 0, 0));
}

void TTrackBar::SetPosition(int position) {
    position_ = std::clamp(position, Min, Max);
    if (HandleAllocated()) SendMessageW(Handle(), TBM_SETPOS, TRUE, position_);
}

bool TTrackBar::Reflected(UINT msg, WPARAM wParam, LPARAM, LRESULT& result) {
    if (msg != WM_HSCROLL) return false;
    // The end of a move repeats the last position; only changes are reported.
    const int position = Position();
    if (LOWORD(wParam) != TB_ENDTRACK || position != position_) {
        if (position != position_) {
            position_ = position;
            if (OnChange) OnChange();
        }
    }
    if (TSkin::Current()) InvalidateRect(Handle(), nullptr, FALSE);
    result = 0;
    return true;
}

// ---------------------------------------------------------------------------------------
// TSpinEdit

TSpinEdit::~TSpinEdit() {
    AdoptNotifications(upDown_, false);
    DestroyHandle();
    if (brush_) DeleteObject(brush_);
}

void TSpinEdit::AfterCreate() {
    TDialogControl::AfterCreate();
    upDown_ = CreateWindowExW(0, UPDOWN_CLASSW, L"", WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_NOTHOUSANDS,
                              0, 0, 0, 0, GetParent(Handle()), nullptr, GetModuleHandleW(nullptr), nullptr);
    if (!upDown_) return;
    AdoptNotifications(upDown_, true);
    SendMessageW(upDown_, UDM_SETRANGE32, static_cast<WPARAM>(-1000), 1000);
    SendMessageW(upDown_, UDM_SETPOS32, 0, 0);
    SendMessageW(upDown_, UDM_SETBUDDY, reinterpret_cast<WPARAM>(Handle()), 0);
}

std::string TSpinEdit::Text() const {
    if (!HandleAllocated()) return Caption;
    return Narrow(WindowText(Handle()));
}

void TSpinEdit::SetValue(int32_t value) { SetCaption(std::to_string(value)); }

bool TSpinEdit::Reflected(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == static_cast<UINT>(UDN_DELTAPOS)) {
        // Steps the number in the field by hand; the arrows' own position stays put, so
        // the field has no bounds.
        const auto* change = reinterpret_cast<NMUPDOWN*>(lParam);
        const std::string text = Text();
        int64_t value = 0;
        try {
            value = std::stoll(text);
        } catch (...) {
            value = 0;
        }
        value = std::clamp<int64_t>(value + change->iDelta, INT32_MIN, INT32_MAX);
        SetValue(static_cast<int32_t>(value));
        SendMessageW(Handle(), EM_SETSEL, 0, -1);
        result = 1;
        return true;
    }
    if (msg == WM_CTLCOLOREDIT) {
        TSkin* skin = TSkin::Current();
        if (!skin) return false;
        HDC dc = reinterpret_cast<HDC>(wParam);
        const COLORREF back = skin->Color("Edit", GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, skin->Color("EditText", GetSysColor(COLOR_WINDOWTEXT)));
        SetBkColor(dc, back);
        if (!brush_) brush_ = CreateSolidBrush(back);
        result = reinterpret_cast<LRESULT>(brush_);
        return true;
    }
    return false;
}

}  // namespace kv
