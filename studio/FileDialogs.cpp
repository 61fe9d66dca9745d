#include "studio/FileDialogs.h"

#include <commdlg.h>

#include <algorithm>
#include <cwchar>

namespace kv::studio {
namespace {

namespace fs = std::filesystem;

bool Ask(HWND owner, bool save, const wchar_t* filter, const wchar_t* ext, const std::wstring& name, bool multiple,
         std::wstring& buffer) {
    buffer.assign(65536, L'\0');
    std::copy_n(name.begin(), std::min(name.size(), buffer.size() - 1), buffer.begin());
    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = owner;
    ofn.lpstrFilter = filter;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = static_cast<DWORD>(buffer.size());
    ofn.lpstrDefExt = ext;
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_NOCHANGEDIR |
                (save ? OFN_OVERWRITEPROMPT : OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST) |
                (multiple ? OFN_ALLOWMULTISELECT : 0);
    return save ? GetSaveFileNameW(&ofn) : GetOpenFileNameW(&ofn);
}

}  // namespace

std::optional<fs::path> AskOpenFile(HWND owner, const wchar_t* filter) {
    std::wstring buffer;
    if (!Ask(owner, false, filter, nullptr, L"", false, buffer)) return std::nullopt;
    return fs::path(buffer.c_str());
}

std::vector<fs::path> AskOpenFiles(HWND owner, const wchar_t* filter) {
    std::wstring buffer;
    std::vector<fs::path> files;
    if (!Ask(owner, false, filter, nullptr, L"", true, buffer)) return files;
    // A folder followed by names, or one whole path; each ends with a zero.
    const wchar_t* p = buffer.c_str();
    const fs::path first = p;
    p += wcslen(p) + 1;
    if (!*p) {
        files.push_back(first);
    } else {
        for (; *p; p += wcslen(p) + 1) files.push_back(first / p);
    }
    return files;
}

std::optional<fs::path> AskSaveFile(HWND owner, const wchar_t* filter, const wchar_t* ext, const std::wstring& name) {
    std::wstring buffer;
    if (!Ask(owner, true, filter, ext, name, false, buffer)) return std::nullopt;
    return fs::path(buffer.c_str());
}

}  // namespace kv::studio
