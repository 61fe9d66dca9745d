#pragma once
// The test programs' plain windows: each keeps its colour in GWLP_USERDATA and erases
// itself with it.
#include <windows.h>

inline LRESULT ErasePlainWindow(HWND hwnd, HDC dc) {
    RECT r;
    GetClientRect(hwnd, &r);
    HBRUSH brush = CreateSolidBrush(static_cast<COLORREF>(GetWindowLongPtrW(hwnd, GWLP_USERDATA)));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
    return 1;
}
