#pragma once
// A page of the studio's settings tabs. Each page owns the system controls on it and
// shows and edits its part of the show project; the main window asks it to Load a
// project, to Store what the user set, and to stand still while a build runs.
#include <windows.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <string>

#include "authoring/Project.h"
#include "framework/DialogControls.h"

namespace kv::studio {

// What every page draws with: the window's font and its dots per inch.
struct PageLook {
    HFONT Font = nullptr;
    int Dpi = 96;
};

class StudioPage : public TTabSheet {
public:
    StudioPage(TPageControl* tabs, std::string caption, const PageLook& look);

    // Shows the project's values (a project opened from a file, or a new one).
    virtual void Load(const authoring::Project& project) = 0;
    // Writes the page's values into project. Throws kv::Error naming a value that cannot
    // be read (the caller shows it and builds nothing).
    virtual void Store(authoring::Project& project) const = 0;
    // While a build runs the page takes no input.
    virtual void SetBusy(bool busy) = 0;
    // Stops whatever the page plays (a track, a sample): the window is closing, or the
    // whole show starts playing.
    virtual void StopPlaying() {}

    // The user changed something the show's preview depends on.
    std::function<void()> OnChanged;

protected:
    // Makes the page's controls (its handle exists); then Arrange places them.
    virtual void CreateControls() = 0;
    // Places the controls in a client area of width x height.
    virtual void Arrange(int width, int height) = 0;
    // A WM_COMMAND from one of the page's controls; true when handled.
    virtual bool Command(int id, int code, HWND from) { return false; }
    // A WM_NOTIFY from one of them; true when handled (result set).
    virtual bool Notify(NMHDR* header, LRESULT& result) { return false; }
    // Any other message to the page (WM_DRAWITEM, a timer...); true when handled.
    virtual bool PageMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) { return false; }

    // Pixels at the window's dots per inch for v pixels at 96.
    int S(int v) const { return MulDiv(v, look_.Dpi, 96); }
    // A system control on the page, in the window's font.
    HWND Make(const wchar_t* cls, const wchar_t* text, DWORD style, int id, DWORD exStyle = 0);
    HWND Label(const wchar_t* text, int id = 0);
    HWND Button(const wchar_t* text, int id, DWORD style = BS_PUSHBUTTON);
    const PageLook& Look() const { return look_; }
    void Changed() const {
        if (OnChanged) OnChanged();
    }
    // An input check's message (which names the file by its whole path) with the file's
    // name alone, for a page's narrow note.
    static std::wstring ShortMessage(const std::exception& e, const std::filesystem::path& file);

    void AfterCreate() override;
    LRESULT WndProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    PageLook look_;
};

}  // namespace kv::studio
