// The dialog controls' painting: their look from the skin (over what their containers
// paint behind them, with the hot and pressed states), and the plain look of the
// containers of ours when no skin is loaded. Their behaviour is in DialogControls.cpp.
#include "framework/DialogControls.h"

#include <commctrl.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace kv {
namespace {

bool ChangesLook(UINT msg) {
    switch (msg) {
        case BM_SETSTATE: case BM_SETCHECK: case BM_CLICK: case BM_SETSTYLE:
        case WM_SETFOCUS: case WM_KILLFOCUS: case WM_ENABLE: case WM_SETTEXT:
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: case WM_CAPTURECHANGED:
        case WM_KEYDOWN: case WM_KEYUP: case WM_UPDATEUISTATE:
        case TBM_SETPOS: case TBM_SETRANGE: case TBM_SETRANGEMIN: case TBM_SETRANGEMAX:
        case TCM_SETCURSEL: case TCM_SETCURFOCUS:
            return true;
        default:
            return false;
    }
}

// Lays a picture of the skin when it has one, else fills with a colour and a frame.
void DrawPiece(TSkin& skin, TPaintBuffer& buffer, const char* image, int part, RECT r, COLORREF fill, COLORREF frame) {
    if (const SkinImage* picture = skin.Image(image)) {
        skin.DrawImage(buffer, *picture, part, r);
        return;
    }
    buffer.FillRect(r, fill);
    HBRUSH brush = CreateSolidBrush(frame);
    FrameRect(buffer.DC(), &r, brush);
    DeleteObject(brush);
}

}  // namespace

bool TSkinHooks::Before(HWND hwnd, UINT msg, LRESULT& result, const Painter& paint) {
    TSkin* skin = TSkin::Current();
    if (!skin || !paint) return false;
    switch (msg) {
        case WM_ERASEBKGND:
            result = 1;
            return true;
        case WM_PAINT: {
            TPaintScope scope(hwnd);
            {
                TPaintBuffer buffer(scope.DC(), scope.Client().right, scope.Client().bottom);
                painting_ = true;
                PaintBehind(hwnd, buffer);
                paint(*skin, buffer);
                painting_ = false;
                buffer.Present();
            }
            result = 0;
            return true;
        }
        case WM_MOUSEMOVE:
            if (!hot_) {
                hot_ = true;
                TRACKMOUSEEVENT tme{sizeof(tme), TME_LEAVE, hwnd, 0};
                TrackMouseEvent(&tme);
                InvalidateRect(hwnd, nullptr, FALSE);
            }
            return false;
        case WM_MOUSELEAVE:
            hot_ = false;
            InvalidateRect(hwnd, nullptr, FALSE);
            return false;
        default:
            return false;
    }
}

void TSkinHooks::After(HWND hwnd, UINT msg) {
    if (!painting_ && TSkin::Current() && ChangesLook(msg) && IsWindow(hwnd)) InvalidateRect(hwnd, nullptr, FALSE);
}

void TContainer::PaintPlain(HDC dc, RECT client) { FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE)); }

void TGroupBox::Layout(HDC dc, HFONT font, Rect& caption, Rect& frame) const {
    RECT rc;
    GetClientRect(Handle(), &rc);
    HGDIOBJ old = SelectObject(dc, font);
    const std::wstring text = WindowText(Handle());
    SIZE size{0, 0};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    const int h = std::max<int>(size.cy, tm.tmHeight);
    caption = {8, 0, static_cast<int32_t>(8 + size.cx + 4), h};
    frame = {0, h / 2, static_cast<int32_t>(rc.right), static_cast<int32_t>(rc.bottom)};
}

void TGroupBox::PaintPlain(HDC dc, RECT client) {
    TContainer::PaintPlain(dc, client);
    Rect captionArea, frameArea;
    Layout(dc, PlainFont(), captionArea, frameArea);
    RECT caption = WinRect(captionArea), frame = WinRect(frameArea);
    DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    FillRect(dc, &caption, GetSysColorBrush(COLOR_BTNFACE));
    HGDIOBJ old = SelectObject(dc, PlainFont());
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    const std::wstring text = WindowText(Handle());
    RECT t = caption;
    t.left += 2;
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
}

void TGroupBox::PaintLayer(TPaintBuffer& buffer, int ox, int oy) {
    TSkin& skin = *TSkin::Current();
    Rect captionArea, frameArea;
    Layout(buffer.DC(), skin.Font("Group"), captionArea, frameArea);
    RECT caption = WinRect(captionArea.Offset(-ox, -oy)), frame = WinRect(frameArea.Offset(-ox, -oy));
    if (const SkinImage* picture = skin.Image("Group")) {
        skin.DrawImage(buffer, *picture, 0, frame, &caption);
    } else {
        HBRUSH brush = CreateSolidBrush(skin.Color("GroupFrame", GetSysColor(COLOR_BTNSHADOW)));
        FrameRect(buffer.DC(), &frame, brush);
        DeleteObject(brush);
    }
    RECT t = caption;
    t.left += 2;
    skin.DrawText(buffer, WindowText(Handle()), t, "Group", skin.Color("GroupText", GetSysColor(COLOR_WINDOWTEXT)),
                  DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX);
}

void TTabSheet::PaintLayer(TPaintBuffer& buffer, int ox, int oy) {
    RECT rc;
    GetClientRect(Handle(), &rc);
    buffer.FillRect(WinRect(ToRect(rc).Offset(-ox, -oy)), TSkin::Current()->Color("Page", GetSysColor(COLOR_BTNFACE)));
}

void TPageControl::PaintLayer(TPaintBuffer& buffer, int ox, int oy) {
    TSkin& skin = *TSkin::Current();
    RECT body;
    GetClientRect(Handle(), &body);
    SendMessageW(Handle(), TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&body));
    InflateRect(&body, 1, 1);
    body = WinRect(ToRect(body).Offset(-ox, -oy));
    buffer.FillRect(body, skin.Color("Page", GetSysColor(COLOR_BTNFACE)));
    HBRUSH frame = CreateSolidBrush(skin.Color("GroupFrame", GetSysColor(COLOR_BTNSHADOW)));
    FrameRect(buffer.DC(), &body, frame);
    DeleteObject(frame);

    const int count = static_cast<int>(SendMessageW(Handle(), TCM_GETITEMCOUNT, 0, 0));
    const int selected = static_cast<int>(SendMessageW(Handle(), TCM_GETCURSEL, 0, 0));
    int hotTab = -1;
    if (hooks_.Hot()) {
        TCHITTESTINFO hit{};
        GetCursorPos(&hit.pt);
        ScreenToClient(Handle(), &hit.pt);
        hotTab = static_cast<int>(SendMessageW(Handle(), TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit)));
    }
    for (int i = 0; i < count; ++i) {
        RECT r;
        SendMessageW(Handle(), TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&r));
        if (i == selected) {
            InflateRect(&r, 2, 0);
            r.top -= 2;
            r.bottom += 1;
        }
        r = WinRect(ToRect(r).Offset(-ox, -oy));
        const int part = i == selected ? 2 : i == hotTab ? 1 : 0;
        DrawPiece(skin, buffer, "Tab", part, r, skin.Color("Page", GetSysColor(COLOR_BTNFACE)),
                  skin.Color("GroupFrame", GetSysColor(COLOR_BTNSHADOW)));
        wchar_t text[128] = {};
        TCITEMW item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = 127;
        SendMessageW(Handle(), TCM_GETITEMW, i, reinterpret_cast<LPARAM>(&item));
        skin.DrawText(buffer, text, r, "Tab",
                      i == selected ? skin.Color("TabSelectedText", GetSysColor(COLOR_BTNTEXT))
                                    : skin.Color("TabText", GetSysColor(COLOR_BTNTEXT)),
                      DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        if (i == selected && GetFocus() == Handle()) {
            InflateRect(&r, -4, -4);
            skin.DrawFocus(buffer, r);
        }
    }
}

void TPageControl::SkinPaint(TSkin&, TPaintBuffer& buffer) { PaintLayer(buffer, 0, 0); }

void TSkinButton::Paint(TSkin& skin, TPaintBuffer& buffer) {
    RECT rc;
    GetClientRect(Handle(), &rc);
    const bool enabled = IsWindowEnabled(Handle());
    const bool pressed = (SendMessageW(Handle(), BM_GETSTATE, 0, 0) & BST_PUSHED) != 0;
    const int part = !enabled ? 3 : pressed ? 2 : hooks_.Hot() ? 1 : 0;
    DrawPiece(skin, buffer, "Button", part, rc, skin.Color("Accent", GetSysColor(COLOR_BTNFACE)),
              skin.Color("GroupFrame", GetSysColor(COLOR_BTNSHADOW)));
    RECT t = rc;
    if (pressed) OffsetRect(&t, 1, 1);
    skin.DrawText(buffer, WindowText(Handle()), t, "Button",
                  enabled ? skin.Color("ButtonText", GetSysColor(COLOR_BTNTEXT))
                          : skin.Color("ButtonDisabledText", GetSysColor(COLOR_GRAYTEXT)),
                  DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (GetFocus() == Handle()) {
        InflateRect(&rc, -3, -3);
        skin.DrawFocus(buffer, rc);
    }
}

void TCheckBox::SkinPaint(TSkin& skin, TPaintBuffer& buffer) {
    RECT rc;
    GetClientRect(Handle(), &rc);
    const bool enabled = IsWindowEnabled(Handle());
    const bool on = SendMessageW(Handle(), BM_GETCHECK, 0, 0) == BST_CHECKED;
    const int side = 13;
    RECT glyph{0, (rc.bottom - side) / 2, side, (rc.bottom - side) / 2 + side};
    const int part = (on ? 1 : 0) + (!enabled ? 4 : hooks_.Hot() ? 2 : 0);
    if (const SkinImage* picture = skin.Image(GlyphName())) {
        skin.DrawImage(buffer, *picture, part, glyph);
    } else {
        buffer.FillRect(glyph, skin.Color("Edit", GetSysColor(COLOR_WINDOW)));
        HBRUSH brush = CreateSolidBrush(skin.Color("Accent", GetSysColor(COLOR_WINDOWTEXT)));
        FrameRect(buffer.DC(), &glyph, brush);
        if (on) {
            RECT mark = glyph;
            InflateRect(&mark, -3, -3);
            FillRect(buffer.DC(), &mark, brush);
        }
        DeleteObject(brush);
    }
    RECT t{side + 4, 0, rc.right, rc.bottom};
    const std::wstring text = WindowText(Handle());
    skin.DrawText(buffer, text, t, "Text",
                  enabled ? skin.Color("Text", GetSysColor(COLOR_WINDOWTEXT)) : skin.Color("DisabledText", GetSysColor(COLOR_GRAYTEXT)),
                  DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    if (GetFocus() == Handle()) {
        RECT measure = t;
        HGDIOBJ old = SelectObject(buffer.DC(), skin.Font("Text"));
        DrawTextW(buffer.DC(), text.c_str(), static_cast<int>(text.size()), &measure, DT_LEFT | DT_SINGLELINE | DT_CALCRECT);
        SelectObject(buffer.DC(), old);
        const int h = measure.bottom - measure.top;
        RECT focus{t.left - 2, (rc.bottom - h) / 2 - 1, std::min<LONG>(measure.right + 2, rc.right), (rc.bottom + h) / 2 + 1};
        skin.DrawFocus(buffer, focus);
    }
}

void TLabel::SkinPaint(TSkin& skin, TPaintBuffer& buffer) {
    RECT rc;
    GetClientRect(Handle(), &rc);
    const bool enabled = IsWindowEnabled(Handle());
    skin.DrawText(buffer, WindowText(Handle()), rc, "Text",
                  enabled ? skin.Color("Text", GetSysColor(COLOR_WINDOWTEXT)) : skin.Color("DisabledText", GetSysColor(COLOR_GRAYTEXT)),
                  DT_LEFT | DT_TOP | DT_NOPREFIX | DT_SINGLELINE, Underline);
}

void TTrackBar::SkinPaint(TSkin& skin, TPaintBuffer& buffer) {
    RECT channel{}, thumb{};
    SendMessageW(Handle(), TBM_GETCHANNELRECT, 0, reinterpret_cast<LPARAM>(&channel));
    SendMessageW(Handle(), TBM_GETTHUMBRECT, 0, reinterpret_cast<LPARAM>(&thumb));
    const int cy = (thumb.top + thumb.bottom) / 2;
    RECT track{channel.left, cy - 3, channel.right, cy + 3};
    DrawPiece(skin, buffer, "TrackChannel", 0, track, skin.Color("Page", GetSysColor(COLOR_BTNFACE)),
              skin.Color("GroupFrame", GetSysColor(COLOR_BTNSHADOW)));
    RECT fill{track.left + 2, track.top + 2, (thumb.left + thumb.right) / 2, track.bottom - 2};
    if (fill.right > fill.left) buffer.FillRect(fill, skin.Color("Accent", GetSysColor(COLOR_HIGHLIGHT)));
    const bool pressed = GetCapture() == Handle();
    const int part = pressed ? 2 : hooks_.Hot() ? 1 : 0;
    DrawPiece(skin, buffer, "TrackThumb", part, thumb, skin.Color("Accent", GetSysColor(COLOR_HIGHLIGHT)),
              skin.Color("Text", GetSysColor(COLOR_WINDOWTEXT)));
    if (GetFocus() == Handle()) {
        RECT rc;
        GetClientRect(Handle(), &rc);
        skin.DrawFocus(buffer, rc);
    }
}

}  // namespace kv
