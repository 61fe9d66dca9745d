#include "studio/StylesPage.h"

#include "package/StyleList.h"

namespace kv::studio {
namespace {

enum : int { IdAll = 300, IdNone };

}  // namespace

void StylesPage::CreateControls() {
    all_ = Button(L"A&ll styles", IdAll, BS_AUTORADIOBUTTON | WS_GROUP);
    none_ = Button(L"&None (a plain cut)", IdNone, BS_AUTORADIOBUTTON);
    SendMessageW(all_, BM_SETCHECK, BST_CHECKED, 0);
}

void StylesPage::Arrange(int width, int) {
    if (!all_) return;
    const int m = S(10), lh = S(20);
    MoveWindow(all_, m, m, width - 2 * m, lh, TRUE);
    MoveWindow(none_, m, m + lh + S(4), width - 2 * m, lh, TRUE);
}

void StylesPage::Load(const authoring::Project& p) {
    const bool none = !p.Effects.All && p.Effects.Styles == std::vector<int>{0};
    SendMessageW(all_, BM_SETCHECK, none ? BST_UNCHECKED : BST_CHECKED, 0);
    SendMessageW(none_, BM_SETCHECK, none ? BST_CHECKED : BST_UNCHECKED, 0);
}

void StylesPage::Store(authoring::Project& p) const {
    p.Effects = {};
    if (SendMessageW(none_, BM_GETCHECK, 0, 0) == BST_CHECKED) {
        p.Effects.All = false;
        p.Effects.Styles = {0};
    }
}

void StylesPage::SetBusy(bool busy) {
    for (HWND h : {all_, none_}) EnableWindow(h, !busy);
}

std::vector<int> StylesPage::PreviewStyles() const {
    authoring::Project p;
    Store(p);
    if (!p.Effects.All) return p.Effects.Styles;
    std::vector<int> styles;
    for (int s = 1; s <= 118; ++s)
        if (!IsExcludedStyle(s)) styles.push_back(s);
    return styles;
}

}  // namespace kv::studio
