#include "studio/Page.h"

#include "authoring/Inputs.h"
#include "framework/Win.h"

namespace kv::studio {

std::wstring StudioPage::ShortMessage(const std::exception& e, const std::filesystem::path& file) {
    std::wstring message = Widen(e.what());
    const std::wstring whole = Widen(authoring::InputName(file));
    if (message.rfind(whole, 0) == 0) message = file.filename().wstring() + message.substr(whole.size());
    return message;
}

StudioPage::StudioPage(TPageControl* tabs, std::string caption, const PageLook& look) : TTabSheet(tabs), look_(look) {
    Caption = std::move(caption);
    tabs->AddPage(this);
}

HWND StudioPage::Make(const wchar_t* cls, const wchar_t* text, DWORD style, int id, DWORD exStyle) {
    HWND h = CreateWindowExW(exStyle, cls, text, WS_CHILD | WS_VISIBLE | style, 0, 0, 10, 10, Handle(),
                             reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), GetModuleHandleW(nullptr), nullptr);
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(look_.Font), TRUE);
    return h;
}

HWND StudioPage::Label(const wchar_t* text, int id) { return Make(L"STATIC", text, SS_LEFT | SS_CENTERIMAGE, id); }

HWND StudioPage::Button(const wchar_t* text, int id, DWORD style) { return Make(L"BUTTON", text, WS_TABSTOP | style, id); }

void StudioPage::AfterCreate() {
    TTabSheet::AfterCreate();
    CreateControls();
    RECT rc;
    GetClientRect(Handle(), &rc);
    Arrange(rc.right, rc.bottom);
}

LRESULT StudioPage::WndProc(UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    switch (msg) {
        case WM_SIZE:
            Arrange(LOWORD(lParam), HIWORD(lParam));
            break;
        case WM_COMMAND:
            if (lParam && Command(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HWND>(lParam))) return 0;
            break;
        case WM_NOTIFY:
            if (Notify(reinterpret_cast<NMHDR*>(lParam), result)) return result;
            break;
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLORBTN: {
            if (PageMessage(msg, wParam, lParam, result)) return result;
            // The page's face behind labels, check boxes and radio buttons.
            HDC dc = reinterpret_cast<HDC>(wParam);
            SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
        }
        default:
            if (PageMessage(msg, wParam, lParam, result)) return result;
            break;
    }
    return TTabSheet::WndProc(msg, wParam, lParam);
}

}  // namespace kv::studio
