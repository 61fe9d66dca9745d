#pragma once
// The system's open and save dialogs, as the studio asks them.
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace kv::studio {

// filter: the dialog's filter pairs, each text ending with a zero, the list with two.
// One file, or nothing when the user cancels.
std::optional<std::filesystem::path> AskOpenFile(HWND owner, const wchar_t* filter);
// Several files (in the order the dialog gives them); empty when the user cancels.
std::vector<std::filesystem::path> AskOpenFiles(HWND owner, const wchar_t* filter);
// A file to write; ext is added when the name has none; the dialog asks before a file
// that exists is replaced.
std::optional<std::filesystem::path> AskSaveFile(HWND owner, const wchar_t* filter, const wchar_t* ext,
                                                 const std::wstring& name);

}  // namespace kv::studio
