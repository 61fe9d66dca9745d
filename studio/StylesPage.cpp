#include "studio/StylesPage.h"

#include <algorithm>
#include <cwctype>
#include <optional>

#include "common/Error.h"
#include "framework/Win.h"
#include "package/StyleList.h"
#include "transitions/EffectFamilies.h"

namespace kv::studio {
namespace {

enum : int { IdAll = 300, IdNone, IdPlainCut, IdTree, IdCount };

// The tree's state images: none, then these.
enum : int { kUnchecked = 1, kChecked = 2, kSome = 3, kUnusable = 4 };

// A family's tree item carries kFamilyCode + its index; a style's, its number.
constexpr LPARAM kFamilyCode = 1000;

// A style a show can be given: one of the package's effect flags that is not set aside.
bool Usable(int style) { return style >= 1 && style < kEffectFlagCount && !IsExcludedStyle(style); }

// In the package's default selection, the one kvpack build makes without --effects.
bool InDefault(int style) {
    static const Bytes flags = DefaultEffectFlags();
    return style >= 0 && style < static_cast<int>(flags.size()) && flags[static_cast<size_t>(style)] == 1;
}

// "kBarsAndShreds" -> "Bars and shreds".
std::wstring ReadableName(const char* id) {
    std::wstring name;
    for (const char* c = id[0] == 'k' ? id + 1 : id; *c; ++c) {
        const wchar_t w = static_cast<unsigned char>(*c);
        if (!name.empty() && std::iswupper(w)) {
            name += L' ';
            name += static_cast<wchar_t>(std::towlower(w));
        } else {
            name += w;
        }
    }
    return name;
}

// Why a style cannot be chosen: a short note in its line and a longer one in its tip.
const wchar_t* UnusableNote(int style) {
    return style < kEffectFlagCount ? L" (not in shows)" : L" (preview only)";
}
const wchar_t* UnusableTip(int style) {
    if (style < kEffectFlagCount) return L"Shows never use this style. Select it to watch it in the preview.";
    return L"A show can only be given styles 0 to 122. Select it to watch it in the preview.";
}

}  // namespace

StylesPage::~StylesPage() {
    if (states_) ImageList_Destroy(states_);
}

void StylesPage::CreateControls() {
    const INITCOMMONCONTROLSEX icc{sizeof icc, ICC_TREEVIEW_CLASSES};
    InitCommonControlsEx(&icc);
    all_ = Button(L"A&ll styles", IdAll, BS_PUSHBUTTON | WS_GROUP);
    none_ = Button(L"&None", IdNone);
    plainCut_ = Button(L"A plain &cut", IdPlainCut, BS_AUTOCHECKBOX | WS_GROUP);
    label_ = Label(L"Transition st&yles, by family:");
    // No horizontal scroll bar: a long name is cut off at the edge, and its tip shows it whole.
    const DWORD treeStyle =
        TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS | TVS_INFOTIP | TVS_NOHSCROLL | WS_TABSTOP | WS_GROUP;
    tree_ = Make(WC_TREEVIEWW, L"", treeStyle, IdTree, WS_EX_CLIENTEDGE);
    count_ = Make(L"STATIC", L"", SS_LEFT | SS_CENTERIMAGE | SS_NOPREFIX | SS_ENDELLIPSIS, IdCount);
    MakeStateImages();
    FillTree();
    for (int s = 1; s <= kStyleCount; ++s) chosen_[s] = InDefault(s);
    ShowChoice();
}

void StylesPage::Arrange(int width, int height) {
    if (!tree_) return;
    const int m = S(8), gap = S(6), bh = S(24), lh = S(18);
    const int allW = S(84), noneW = S(70);
    MoveWindow(all_, m, m, allW, bh, TRUE);
    MoveWindow(none_, m + allW + gap, m, noneW, bh, TRUE);
    const int cutX = m + allW + noneW + 3 * gap;
    MoveWindow(plainCut_, cutX, m, std::max(width - m - cutX, S(40)), bh, TRUE);
    int y = m + bh + gap;
    MoveWindow(label_, m, y, width - 2 * m, lh, TRUE);
    y += lh + S(2);
    const int countTop = height - m - lh;
    MoveWindow(tree_, m, y, width - 2 * m, std::max(countTop - gap - y, S(60)), TRUE);
    MoveWindow(count_, m, countTop, width - 2 * m, lh, TRUE);
}

// Check boxes drawn by the system in the window's colours, one per state, opaque.
void StylesPage::MakeStateImages() {
    const int side = S(16), box = S(13);
    states_ = ImageList_Create(side, side, ILC_COLOR32, 5, 0);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = side;
    bi.bmiHeader.biHeight = -side;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    ReleaseDC(nullptr, screen);
    // Image 0 stays blank: a state image index of 0 means none.
    const std::optional<UINT> looks[] = {std::nullopt, DFCS_BUTTONCHECK, DFCS_BUTTONCHECK | DFCS_CHECKED,
                                         DFCS_BUTTON3STATE | DFCS_CHECKED, DFCS_BUTTONCHECK | DFCS_INACTIVE};
    for (const auto& look : looks) {
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) continue;
        HGDIOBJ old = SelectObject(dc, bitmap);
        RECT all{0, 0, side, side};
        FillRect(dc, &all, GetSysColorBrush(COLOR_WINDOW));
        if (look) {
            RECT r{(side - box) / 2, (side - box) / 2, (side - box) / 2 + box, (side - box) / 2 + box};
            DrawFrameControl(dc, &r, DFC_BUTTON, *look);
        }
        GdiFlush();
        auto* pixels = static_cast<uint32_t*>(bits);
        for (int i = 0; i < side * side; ++i) pixels[i] |= 0xFF000000u;
        SelectObject(dc, old);
        ImageList_Add(states_, bitmap, nullptr);
        DeleteObject(bitmap);
    }
    DeleteDC(dc);
    TreeView_SetImageList(tree_, states_, TVSIL_STATE);
}

void StylesPage::FillTree() {
    struct Source {
        const char* Id;
        FamilyProcs Procs;
    };
#define KV_FAMILY_SOURCE(name) Source{#name, name},
    const Source sources[] = {KV_EFFECT_FAMILIES(KV_FAMILY_SOURCE)};
#undef KV_FAMILY_SOURCE
    std::array<bool, kStyleCount + 1> listed{};
    for (const Source& source : sources) {
        Family family{ReadableName(source.Id), {}, nullptr};
        for (const StyleProc& entry : source.Procs)
            if (entry.Style >= 1 && entry.Style <= kStyleCount && !listed[entry.Style]) {
                family.Styles.push_back(entry.Style);
                listed[entry.Style] = true;
            }
        if (family.Styles.empty()) continue;
        std::sort(family.Styles.begin(), family.Styles.end());
        families_.push_back(std::move(family));
    }
    Family others{L"Other styles", {}, nullptr};
    for (int s = 1; s <= kStyleCount; ++s)
        if (!listed[s]) others.Styles.push_back(s);
    if (!others.Styles.empty()) families_.push_back(std::move(others));
    std::sort(families_.begin(), families_.end(),
              [](const Family& a, const Family& b) { return a.Styles.front() < b.Styles.front(); });

    filling_ = true;
    SendMessageW(tree_, WM_SETREDRAW, FALSE, 0);
    auto insert = [&](HTREEITEM parent, std::wstring text, LPARAM code) {
        TVINSERTSTRUCTW ins{};
        ins.hParent = parent;
        ins.hInsertAfter = TVI_LAST;
        ins.item.mask = TVIF_TEXT | TVIF_PARAM | TVIF_STATE;
        ins.item.pszText = text.data();
        ins.item.lParam = code;
        ins.item.stateMask = TVIS_STATEIMAGEMASK;
        ins.item.state = INDEXTOSTATEIMAGEMASK(kUnchecked);
        return TreeView_InsertItem(tree_, &ins);
    };
    for (size_t f = 0; f < families_.size(); ++f) {
        Family& family = families_[f];
        family.Item = insert(TVI_ROOT, family.Name, kFamilyCode + static_cast<LPARAM>(f));
        for (int s : family.Styles) {
            std::wstring text = std::to_wstring(s) + L"  " + Widen(EffectTable[s - 1].Name);
            if (!Usable(s)) text += UnusableNote(s);
            styleItems_[s] = insert(family.Item, std::move(text), s);
        }
    }
    SendMessageW(tree_, WM_SETREDRAW, TRUE, 0);
    filling_ = false;
}

const StylesPage::Family* StylesPage::FamilyOf(int code) const {
    if (code < kFamilyCode || code >= kFamilyCode + static_cast<int>(families_.size())) return nullptr;
    return &families_[static_cast<size_t>(code - kFamilyCode)];
}

int StylesPage::ItemCode(HTREEITEM item) const {
    if (!item) return -1;
    TVITEMW tv{};
    tv.mask = TVIF_PARAM | TVIF_HANDLE;
    tv.hItem = item;
    if (!TreeView_GetItem(tree_, &tv)) return -1;
    return static_cast<int>(tv.lParam);
}

bool StylesPage::PlainCut() const { return SendMessageW(plainCut_, BM_GETCHECK, 0, 0) == BST_CHECKED; }

StylesPage::Counts StylesPage::Count(const Family& family) const {
    Counts n;
    for (int s : family.Styles)
        if (Usable(s)) {
            ++n.Usable;
            n.Chosen += chosen_[s] ? 1 : 0;
        }
    return n;
}

std::wstring StylesPage::FamilyText(const Family& family) const {
    const auto [usable, chosen] = Count(family);
    if (usable == 0) return family.Name + L" \u2014 preview only";
    return family.Name + L" \u2014 " + std::to_wstring(chosen) + L" of " + std::to_wstring(usable) + L" chosen";
}

std::wstring StylesPage::CountText() const {
    int usable = 0, chosen = 0;
    for (int s = 1; s <= kStyleCount; ++s)
        if (Usable(s)) {
            ++usable;
            chosen += chosen_[s] ? 1 : 0;
        }
    if (chosen == 0)
        return PlainCut() ? L"Only a plain cut: no transitions." : L"Nothing chosen: choose a style or a plain cut.";
    return std::to_wstring(chosen) + L" of " + std::to_wstring(usable) + L" styles chosen" +
           (PlainCut() ? L", and a plain cut." : L".");
}

void StylesPage::ShowChoice() {
    auto setState = [&](HTREEITEM item, int state) {
        TVITEMW tv{};
        tv.mask = TVIF_STATE | TVIF_HANDLE;
        tv.hItem = item;
        tv.stateMask = TVIS_STATEIMAGEMASK;
        tv.state = INDEXTOSTATEIMAGEMASK(state);
        TreeView_SetItem(tree_, &tv);
    };
    for (int s = 1; s <= kStyleCount; ++s)
        if (styleItems_[s]) setState(styleItems_[s], Usable(s) ? (chosen_[s] ? kChecked : kUnchecked) : kUnusable);
    for (Family& family : families_) {
        const auto [usable, chosen] = Count(family);
        setState(family.Item, usable == 0 ? kUnusable : chosen == 0 ? kUnchecked : chosen == usable ? kChecked : kSome);
        std::wstring text = FamilyText(family);
        TVITEMW tv{};
        tv.mask = TVIF_TEXT | TVIF_HANDLE;
        tv.hItem = family.Item;
        tv.pszText = text.data();
        TreeView_SetItem(tree_, &tv);
    }
    SetWindowTextW(count_, CountText().c_str());
}

bool StylesPage::Toggle(HTREEITEM item) {
    const int code = ItemCode(item);
    if (code >= 1 && code <= kStyleCount) {
        if (!Usable(code)) return false;
        chosen_[code] = !chosen_[code];
    } else if (const Family* family = FamilyOf(code)) {
        const Counts n = Count(*family);
        const bool all = n.Chosen == n.Usable;
        if (n.Usable == 0) return false;
        for (int s : family->Styles)
            if (Usable(s)) chosen_[s] = !all;
    } else {
        return false;
    }
    ShowChoice();
    Changed();
    return true;
}

void StylesPage::SetAll(bool chosen) {
    for (int s = 1; s <= kStyleCount; ++s) chosen_[s] = chosen && Usable(s);
    ShowChoice();
    Changed();
}

void StylesPage::PickStyle(HTREEITEM item) {
    const int code = ItemCode(item);
    if (code >= 1 && code <= kStyleCount && OnStylePicked) OnStylePicked(code);
}

HTREEITEM StylesPage::ItemAtCursor(UINT& where) const {
    const DWORD pos = GetMessagePos();
    TVHITTESTINFO hit{};
    hit.pt = {static_cast<short>(LOWORD(pos)), static_cast<short>(HIWORD(pos))};
    ScreenToClient(tree_, &hit.pt);
    const HTREEITEM item = TreeView_HitTest(tree_, &hit);
    where = hit.flags;
    return item;
}

bool StylesPage::Command(int id, int code, HWND) {
    if (code != BN_CLICKED) return false;
    switch (id) {
        case IdAll: SetAll(true); return true;
        case IdNone: SetAll(false); return true;
        case IdPlainCut:
            SetWindowTextW(count_, CountText().c_str());
            Changed();
            return true;
        default: return false;
    }
}

bool StylesPage::Notify(NMHDR* header, LRESULT& result) {
    if (header->hwndFrom != tree_) return false;
    switch (header->code) {
        case NM_CUSTOMDRAW: {
            auto* draw = reinterpret_cast<NMTVCUSTOMDRAW*>(header);
            if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) {
                result = CDRF_NOTIFYITEMDRAW;
            } else if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT) {
                const auto code = static_cast<int>(draw->nmcd.lItemlParam);
                const bool highlighted = (draw->nmcd.uItemState & CDIS_SELECTED) && GetFocus() == tree_;
                const Family* family = FamilyOf(code);
                const bool unusable = family ? Count(*family).Usable == 0 : !Usable(code);
                if (unusable && !highlighted) draw->clrText = GetSysColor(COLOR_GRAYTEXT);
                result = CDRF_DODEFAULT;
            } else {
                result = CDRF_DODEFAULT;
            }
            return true;
        }
        case NM_CLICK:
        case NM_DBLCLK: {
            UINT where = 0;
            const HTREEITEM item = ItemAtCursor(where);
            if (item && (where & TVHT_ONITEMSTATEICON)) {
                // The box's line becomes the selected one, so that space goes on from there.
                if (TreeView_GetSelection(tree_) != item) TreeView_SelectItem(tree_, item);
                Toggle(item);
            }
            else if (item && header->code == NM_DBLCLK && (where & TVHT_ONITEM))
                PickStyle(item);
            result = 0;
            return true;
        }
        case TVN_KEYDOWN: {
            const auto* key = reinterpret_cast<NMTVKEYDOWN*>(header);
            if (key->wVKey != VK_SPACE) return false;
            Toggle(TreeView_GetSelection(tree_));
            result = 1;  // not a search for an item's text
            return true;
        }
        case TVN_SELCHANGEDW:
            if (!filling_) PickStyle(reinterpret_cast<NMTREEVIEWW*>(header)->itemNew.hItem);
            result = 0;
            return true;
        case TVN_GETINFOTIPW: {
            auto* tip = reinterpret_cast<NMTVGETINFOTIPW*>(header);
            const int code = static_cast<int>(tip->lParam);
            // The whole line (a long one is cut off at the tree's edge), then what to know.
            wchar_t line[256] = {};
            TVITEMW tv{};
            tv.mask = TVIF_TEXT | TVIF_HANDLE;
            tv.hItem = tip->hItem;
            tv.pszText = line;
            tv.cchTextMax = static_cast<int>(std::size(line));
            TreeView_GetItem(tree_, &tv);
            std::wstring text = line;
            if (code >= 1 && code <= kStyleCount && !Usable(code))
                text = text + L"\n" + UnusableTip(code);
            else if (const Family* family = FamilyOf(code); family && Count(*family).Usable > 0)
                text += L"\nCheck the box to choose every usable style of this family; clear it to leave them all out.";
            if (tip->pszText && tip->cchTextMax > 0) lstrcpynW(tip->pszText, text.c_str(), tip->cchTextMax);
            result = 0;
            return true;
        }
        default: return false;
    }
}

void StylesPage::Load(const authoring::Project& p) {
    chosen_.fill(false);
    bool plainCut = false;
    if (p.Effects.All) {
        for (int s = 1; s <= kStyleCount; ++s) chosen_[s] = InDefault(s);
    } else {
        for (int s : p.Effects.Styles) {
            if (s == 0) plainCut = true;
            else if (Usable(s)) chosen_[s] = true;
        }
    }
    SendMessageW(plainCut_, BM_SETCHECK, plainCut ? BST_CHECKED : BST_UNCHECKED, 0);
    ShowChoice();
}

void StylesPage::Store(authoring::Project& p) const {
    std::vector<int> styles;
    bool isDefault = !PlainCut();
    if (PlainCut()) styles.push_back(0);
    for (int s = 1; s < kEffectFlagCount; ++s) {
        const bool chosen = chosen_[s] && Usable(s);
        if (chosen) styles.push_back(s);
        if (chosen != InDefault(s)) isDefault = false;
    }
    if (isDefault) {
        p.Effects = {};
        return;
    }
    if (styles.empty() && p.Kind == authoring::ShowKind::Pictures)
        throw Error("Choose at least one transition style (or a plain cut).");
    p.Effects.All = false;
    p.Effects.Styles = std::move(styles);
}

void StylesPage::SetBusy(bool busy) {
    for (HWND h : {all_, none_, plainCut_, label_, tree_, count_}) EnableWindow(h, !busy);
}

std::vector<int> StylesPage::PreviewStyles() const {
    std::vector<int> styles;
    if (PlainCut()) styles.push_back(0);
    for (int s = 1; s < kEffectFlagCount; ++s)
        if (chosen_[s] && Usable(s)) styles.push_back(s);
    return styles;
}

}  // namespace kv::studio
