// tree-items and tab-items: the items of another process's tree view or tab control,
// read through memory in that process.
#include <windows.h>
#include <commctrl.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "probe.h"

namespace probe {
namespace {

// A block of memory in the process that owns a window, freed when it goes.
class RemoteBlock {
public:
    RemoteBlock(HWND window, SIZE_T size) {
        DWORD pid = 0;
        GetWindowThreadProcessId(window, &pid);
        process_ = OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, pid);
        if (process_) at_ = static_cast<uint8_t*>(VirtualAllocEx(process_, nullptr, size, MEM_COMMIT, PAGE_READWRITE));
    }
    ~RemoteBlock() {
        if (at_) VirtualFreeEx(process_, at_, 0, MEM_RELEASE);
        if (process_) CloseHandle(process_);
    }
    RemoteBlock(const RemoteBlock&) = delete;
    RemoteBlock& operator=(const RemoteBlock&) = delete;

    bool Ok() const { return at_ != nullptr; }
    uint8_t* At(SIZE_T offset = 0) const { return at_ + offset; }
    void Write(SIZE_T offset, const void* data, SIZE_T size) const {
        WriteProcessMemory(process_, at_ + offset, data, size, nullptr);
    }
    void Read(SIZE_T offset, void* data, SIZE_T size) const {
        ReadProcessMemory(process_, at_ + offset, data, size, nullptr);
    }

private:
    HANDLE process_ = nullptr;
    uint8_t* at_ = nullptr;
};

constexpr int kChars = 512;

// A rectangle of the window's client area on the screen, or "-" when it lies outside it.
std::wstring ScreenRect(HWND window, RECT r) {
    RECT client{};
    GetClientRect(window, &client);
    RECT seen{};
    if (!IntersectRect(&seen, &r, &client)) return L"-";
    MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return std::to_wstring(r.left) + L"," + std::to_wstring(r.top) + L"," + std::to_wstring(r.right - r.left) + L"," +
           std::to_wstring(r.bottom - r.top);
}

void PrintTreeItems(HWND tree, const RemoteBlock& block, HTREEITEM item, int depth) {
    for (; item; item = reinterpret_cast<HTREEITEM>(
                     SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)))) {
        TVITEMW tv{};
        tv.mask = TVIF_HANDLE | TVIF_TEXT | TVIF_STATE;
        tv.hItem = item;
        tv.stateMask = TVIS_STATEIMAGEMASK | TVIS_SELECTED | TVIS_EXPANDED;
        tv.pszText = reinterpret_cast<wchar_t*>(block.At(sizeof(TVITEMW)));
        tv.cchTextMax = kChars;
        block.Write(0, &tv, sizeof tv);
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(block.At()));
        block.Read(0, &tv, sizeof tv);
        wchar_t text[kChars] = {};
        block.Read(sizeof(TVITEMW), text, sizeof text - sizeof(wchar_t));
        // TVM_GETITEMRECT takes the item in the rectangle it fills.
        RECT r{};
        std::memcpy(&r, &item, sizeof item);
        block.Write(0, &r, sizeof r);
        const bool shown = SendMessageW(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(block.At())) != 0;
        block.Read(0, &r, sizeof r);
        Print(std::to_wstring(static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(item))) + L"\t" +
              std::to_wstring(depth) + L"\t" + text + L"\t" + std::to_wstring((tv.state & TVIS_STATEIMAGEMASK) >> 12) +
              L"\t" + ((tv.state & TVIS_SELECTED) ? L"selected" : L"-") + L"\t" +
              ((tv.state & TVIS_EXPANDED) ? L"expanded" : L"-") + L"\t" + (shown ? ScreenRect(tree, r) : L"-"));
        const auto child = reinterpret_cast<HTREEITEM>(
            SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)));
        PrintTreeItems(tree, block, child, depth + 1);
    }
}

}  // namespace

int TreeItems(HWND tree) {
    if (!IsWindow(tree)) return 1;
    RemoteBlock block(tree, sizeof(TVITEMW) + kChars * sizeof(wchar_t));
    if (!block.Ok()) return 1;
    const auto root = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    PrintTreeItems(tree, block, root, 0);
    return 0;
}

int TabItems(HWND tabs) {
    if (!IsWindow(tabs)) return 1;
    RemoteBlock block(tabs, sizeof(TCITEMW) + kChars * sizeof(wchar_t));
    if (!block.Ok()) return 1;
    const int count = static_cast<int>(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0));
    const int current = static_cast<int>(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    for (int i = 0; i < count; ++i) {
        TCITEMW tc{};
        tc.mask = TCIF_TEXT;
        tc.pszText = reinterpret_cast<wchar_t*>(block.At(sizeof(TCITEMW)));
        tc.cchTextMax = kChars;
        block.Write(0, &tc, sizeof tc);
        SendMessageW(tabs, TCM_GETITEMW, i, reinterpret_cast<LPARAM>(block.At()));
        wchar_t text[kChars] = {};
        block.Read(sizeof(TCITEMW), text, sizeof text - sizeof(wchar_t));
        RECT r{};
        SendMessageW(tabs, TCM_GETITEMRECT, i, reinterpret_cast<LPARAM>(block.At()));
        block.Read(0, &r, sizeof r);
        Print(std::to_wstring(i) + L"\t" + text + L"\t" + ScreenRect(tabs, r) + L"\t" +
              (i == current ? L"selected" : L"-"));
    }
    return 0;
}

}  // namespace probe
