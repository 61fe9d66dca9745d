#pragma once
// The "Transitions" page: which of the transition styles the show draws from. The styles
// stand in a tree by family, each with its number and name and a check box; a family's
// box checks or clears its usable styles and shows whether all, some or none of them are
// chosen. Styles a show never draws are greyed and cannot be chosen, though selecting
// one still plays it in the preview. "A plain cut" (style 0) is a check box of its own.
#include <windows.h>
#include <commctrl.h>

#include <array>
#include <string>
#include <vector>

#include "studio/Page.h"
#include "transitions/TransitionEffects.h"

namespace kv::studio {

class StylesPage : public StudioPage {
public:
    StylesPage(TPageControl* tabs, const PageLook& look) : StudioPage(tabs, "Transitions", look) {}
    ~StylesPage() override;

    void Load(const authoring::Project& project) override;
    // Every usable style from 1 to 118 and no plain cut is stored as "all styles"; any
    // other choice as its style numbers in ascending order. Throws kv::Error when a
    // picture show has nothing chosen.
    void Store(authoring::Project& project) const override;
    void SetBusy(bool busy) override;

    // The styles the preview may draw from: those chosen, 0 for the plain cut.
    std::vector<int> PreviewStyles() const;

    // The user picked one style to watch (its number).
    std::function<void(int style)> OnStylePicked;

protected:
    void CreateControls() override;
    void Arrange(int width, int height) override;
    bool Command(int id, int code, HWND from) override;
    bool Notify(NMHDR* header, LRESULT& result) override;

private:
    struct Family {
        std::wstring Name;
        std::vector<int> Styles;  // ascending
        HTREEITEM Item = nullptr;
    };

    struct Counts {
        int Usable = 0, Chosen = 0;
    };

    // A family's usable styles and how many of them are chosen.
    Counts Count(const Family& family) const;
    void MakeStateImages();
    void FillTree();
    // Checks or clears a style, or a family's usable styles; false when nothing can change.
    bool Toggle(HTREEITEM item);
    void SetAll(bool chosen);
    // Shows the check marks, the families' states and texts and the count as chosen_ holds them.
    void ShowChoice();
    std::wstring FamilyText(const Family& family) const;
    std::wstring CountText() const;
    // The style number (1..150) or the family code a tree item carries; -1 for none.
    int ItemCode(HTREEITEM item) const;
    const Family* FamilyOf(int code) const;
    bool PlainCut() const;
    void PickStyle(HTREEITEM item);
    // The tree item under the mouse when the last message was posted, and where on it.
    HTREEITEM ItemAtCursor(UINT& where) const;

    HWND all_ = nullptr, none_ = nullptr, plainCut_ = nullptr, label_ = nullptr, tree_ = nullptr, count_ = nullptr;
    HIMAGELIST states_ = nullptr;
    std::vector<Family> families_;
    std::array<HTREEITEM, kStyleCount + 1> styleItems_{};
    std::array<bool, kStyleCount + 1> chosen_{};  // index = style number; 0 stays unused here
    bool filling_ = false;
};

}  // namespace kv::studio
