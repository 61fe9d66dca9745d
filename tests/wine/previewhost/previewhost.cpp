// kvpreviewhost: the screensaver's preview window inside a host window of this same
// process, so that what the preview draws can be seen on screen (a child window whose
// parent belongs to another process draws nowhere under Wine).
//
//   kvpreviewhost [W H] [--until FILE]
//
// A borderless top-level window at (40, 40) in a dark grey frame holds the host, a child
// window W x H (default 320 x 240) filled with magenta, at (20, 20) of it; the preview is
// made inside the host exactly as the screensaver's "/p HANDLE" makes it. The show it
// plays is the package that kvpack appended to this program's file. When FILE appears,
// the host window goes, and with it the preview and the program. The first line on
// stdout is the host's handle.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <string>

#include "framework/Dialogs.h"
#include "graphics/Random.h"
#include "showcase/Unitprewin.h"
#include "tests/wine/probe/PlainWindow.h"

namespace {

constexpr COLORREF kFrameColour = RGB(64, 64, 64);
constexpr COLORREF kHostColour = RGB(255, 0, 255);
constexpr UINT_PTR kUntilTimer = 1;

std::wstring untilFile;

LRESULT CALLBACK HostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ERASEBKGND:
        return ErasePlainWindow(hwnd, reinterpret_cast<HDC>(wParam));
    case WM_TIMER:
        if (wParam == kUntilTimer && GetFileAttributesW(untilFile.c_str()) != INVALID_FILE_ATTRIBUTES) {
            KillTimer(hwnd, kUntilTimer);
            DestroyWindow(hwnd);
        }
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Shown only once its colour is set, so that its first erase paints that colour.
HWND MakeWindow(const wchar_t* title, DWORD style, int x, int y, int w, int h, HWND parent, COLORREF colour) {
    HWND hwnd = CreateWindowExW(0, L"KvPreviewHost", title, style, x, y, w, h, parent, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
    if (!hwnd) return nullptr;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, colour);
    ShowWindow(hwnd, SW_SHOWNA);
    return hwnd;
}

int Usage() {
    fwprintf(stderr, L"usage: kvpreviewhost [W H] [--until FILE]\n");
    return 2;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    int w = 320, h = 240;
    int positional = 0;
    for (int i = 1; i < argc; ++i) {
        const std::wstring arg = argv[i];
        if (arg == L"--until" && i + 1 < argc) {
            untilFile = argv[++i];
        } else if (positional < 2) {
            wchar_t* end = nullptr;
            const long value = wcstol(argv[i], &end, 10);
            if (*end != 0 || value <= 0 || value > 4000) return Usage();
            (positional++ == 0 ? w : h) = static_cast<int>(value);
        } else {
            return Usage();
        }
    }
    if (positional == 1) return Usage();

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = HostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.lpszClassName = L"KvPreviewHost";
    RegisterClassExW(&wc);
    HWND top = MakeWindow(L"kvpreviewhost", WS_POPUP, 40, 40, w + 40, h + 40, nullptr, kFrameColour);
    HWND host = top ? MakeWindow(L"host", WS_CHILD | WS_CLIPCHILDREN, 20, 20, w, h, top, kHostColour)
                    : nullptr;
    if (!host) return 1;
    if (!untilFile.empty()) SetTimer(top, kUntilTimer, 100, nullptr);
    std::printf("%lld\n", static_cast<long long>(reinterpret_cast<intptr_t>(host)));
    std::fflush(stdout);

    // As the screensaver's entry does before it opens the preview.
    kv::RandomizeFromClock();
    int code = 1;
    try {
        code = kv::RunPreview(host);
    } catch (...) {
        kv::ShowExceptionBox(std::current_exception());
    }
    if (IsWindow(top)) DestroyWindow(top);
    return code;
}
