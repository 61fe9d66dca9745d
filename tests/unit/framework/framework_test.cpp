// The framework's pieces under Wine: the error box's text, the registry store, the
// hidden button's Space click, notifications handed back to their sender, the dialog
// form's focus, dialog controls' state set before their windows exist, the timer, and
// a whole transition and the mouse's visits in the player's window.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <vector>

#include "framework/Application.h"
#include "framework/Controls.h"
#include "framework/DialogControls.h"
#include "framework/Dialogs.h"
#include "framework/PlayerControl.h"
#include "framework/Registry.h"
#include "package/SettingsStore.h"

#include <commctrl.h>

namespace kv {
namespace {

TEST(ErrorBox, AddsAFullStopAfterCharactersThatSortAfterIt) {
    const struct {
        const char* message;
        const char* shown;
    } cases[] = {
        {"Stream read error", "Stream read error."},
        {"Ends with a stop.", "Ends with a stop."},
        {"Ends with a comma,", "Ends with a comma,"},
        {"Ends with a bracket)", "Ends with a bracket)"},
        {"Ends in 7", "Ends in 7."},
        {"\xe6\x97\xa0\xe6\x95\x88\xe7\x9a\x84TagId", "\xe6\x97\xa0\xe6\x95\x88\xe7\x9a\x84TagId."},
        {"\xe6\x97\xa0\xe6\x95\x88", "\xe6\x97\xa0\xe6\x95\x88."},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

TEST(RegistryStore, RoundTripsBinaryValuesAndRefusesOtherTypes) {
    RegistrySettingsStore store;
    ASSERT_TRUE(store.OpenKey());
    const std::string name = "SaverConfig-framework-test.scr";
    const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    store.WriteBinary(name, bytes);
    auto value = store.Read(name);
    ASSERT_TRUE(value);
    EXPECT_EQ(value->Type, StoredType::Binary);
    EXPECT_EQ(value->Data, Bytes(std::begin(bytes), std::end(bytes)));
    uint8_t buffer[33] = {};
    EXPECT_EQ(ReadBinaryValue(store, name, buffer), 10u);
    EXPECT_FALSE(store.Read("SaverConfig-no-such-value.scr"));

    HKEY key;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\Quillonet", 0, KEY_SET_VALUE, &key), ERROR_SUCCESS);
    const wchar_t text[] = L"not binary";
    RegSetValueExW(key, L"SaverConfig-framework-text.scr", 0, REG_SZ, reinterpret_cast<const BYTE*>(text),
                   sizeof(text));
    RegDeleteValueW(key, Widen(name).c_str());
    RegCloseKey(key);
    try {
        ReadBinaryValue(store, "SaverConfig-framework-text.scr", buffer);
        FAIL() << "a string value was read as settings";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "Invalid data type for 'SaverConfig-framework-text.scr'");
    }
}

// A form that is never shown, holding the controls under test.
class Host : public TForm {
public:
    Host() {
        BorderStyle = TBorderStyle::bsNone;
        Width = 320;
        Height = 240;
    }
};

void PumpFor(std::chrono::milliseconds time, const std::function<bool()>& done = [] { return false; }) {
    const auto end = std::chrono::steady_clock::now() + time;
    while (std::chrono::steady_clock::now() < end && !done()) {
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
        Application().ProcessMessages();
    }
}

TEST(Button, HiddenButtonOfNoSizeTurnsSentSpaceIntoOneClick) {
    Host form;
    TButton button(&form);
    button.Visible = false;
    int clicks = 0;
    button.OnClick = [&] { ++clicks; };
    form.Create();
    SendMessageW(button.Handle(), WM_KEYDOWN, VK_SPACE, 1);
    SendMessageW(button.Handle(), WM_KEYUP, VK_SPACE, 1);
    EXPECT_EQ(clicks, 1);
    SendMessageW(button.Handle(), WM_KEYUP, VK_SPACE, 1);  // no press before it
    SendMessageW(button.Handle(), WM_KEYDOWN, 'A', 1);
    SendMessageW(button.Handle(), WM_KEYUP, 'A', 1);
    EXPECT_EQ(clicks, 1);
}

TEST(Form, ClosesOnceWhateverFollows) {
    Host form;
    int closes = 0;
    form.OnClose = [&](TCloseAction&) { ++closes; };
    form.Create();
    HWND hwnd = form.Handle();
    ASSERT_TRUE(hwnd);
    form.Close();
    EXPECT_TRUE(form.Closed());
    EXPECT_FALSE(IsWindow(hwnd));
    form.Close();
    SendMessageW(hwnd, WM_CLOSE, 0, 0);  // a window that has gone
    EXPECT_EQ(closes, 1);
}

TEST(Form, CloseActionNoneKeepsTheWindow) {
    Host form;
    int closes = 0;
    form.OnClose = [&](TCloseAction& action) {
        if (++closes == 1) action = TCloseAction::caNone;
    };
    form.Create();
    SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form.Closed());
    EXPECT_TRUE(IsWindow(form.Handle()));
    SendMessageW(form.Handle(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(form.Closed());
    EXPECT_EQ(closes, 2);
}

// A control that takes every notification handed back to it.
class Listener : public TWinControl {
public:
    using TWinControl::TWinControl;
    std::vector<UINT> seen;
    void Adopt(HWND window, bool adopt) { AdoptNotifications(window, adopt); }

protected:
    bool Reflected(UINT msg, WPARAM, LPARAM, LRESULT& result) override {
        seen.push_back(msg);
        result = 7;
        return true;
    }
};

TEST(Form, HandsChildNotificationsBackToTheirSender) {
    Host form;
    Listener control(&form);
    control.SetBounds(0, 0, 20, 20);
    form.Create();
    auto system = [&](const wchar_t* cls) {
        return CreateWindowExW(0, cls, L"", WS_CHILD, 0, 0, 10, 10, form.Handle(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    };
    HWND adopted = system(L"STATIC"), stranger = system(L"STATIC");
    ASSERT_TRUE(adopted && stranger);
    control.Adopt(adopted, true);
    auto send = [&](UINT msg, HWND from) {
        NMHDR header{from, 0, 0};
        const LPARAM lParam = msg == WM_NOTIFY ? reinterpret_cast<LPARAM>(&header) : reinterpret_cast<LPARAM>(from);
        return SendMessageW(form.Handle(), msg, 0, lParam);
    };
    const struct {
        UINT msg;
        HWND from;
        bool reflected;
    } cases[] = {
        {WM_NOTIFY, control.Handle(), true},        {WM_HSCROLL, control.Handle(), true},
        {WM_VSCROLL, control.Handle(), true},       {WM_CTLCOLORSTATIC, control.Handle(), true},
        {WM_CTLCOLOREDIT, adopted, true},           {WM_NOTIFY, adopted, true},
        {WM_HSCROLL, stranger, false},              {WM_NOTIFY, stranger, false},
    };
    for (const auto& c : cases) {
        control.seen.clear();
        const LRESULT result = send(c.msg, c.from);
        EXPECT_EQ(control.seen.size(), c.reflected ? 1u : 0u) << std::hex << c.msg;
        if (c.reflected) {
            EXPECT_EQ(result, 7) << std::hex << c.msg;
        }
    }
    control.Adopt(adopted, false);
    control.seen.clear();
    send(WM_NOTIFY, adopted);
    EXPECT_TRUE(control.seen.empty());
    DestroyWindow(adopted);
    DestroyWindow(stranger);
}

TEST(Form, DialogFormGivesTheFocusBackOnActivation) {
    for (const bool dialog : {true, false}) {
        Host form;
        form.Visible = true;
        form.DialogKeys = dialog;
        TButton first(&form), second(&form);
        first.SetBounds(10, 10, 80, 25);
        second.SetBounds(10, 40, 80, 25);
        form.Create();
        form.Show();
        // At first the focus goes to the first control in Tab order.
        SetFocus(nullptr);
        SendMessageW(form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
        EXPECT_EQ(GetFocus(), dialog ? first.Handle() : form.Handle()) << dialog;
        // Then back to the control that had it when the form was left.
        second.SetFocus();
        SendMessageW(form.Handle(), WM_ACTIVATE, WA_INACTIVE, 0);
        SetFocus(form.Handle());
        SendMessageW(form.Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
        EXPECT_EQ(GetFocus(), dialog ? second.Handle() : form.Handle()) << dialog;
    }
}

// A label's mnemonic (Alt+letter) moves the focus to the control after the label, in a
// form that takes dialog keys as in a dialog; the edit's text is selected to be typed over.
TEST(Form, LabelMnemonicFocusesTheControlAfterTheLabel) {
    Host form;
    form.Visible = true;
    form.DialogKeys = true;
    TButton button(&form);
    button.SetBounds(10, 70, 80, 25);
    form.Create();
    form.Show();
    auto child = [&](const wchar_t* cls, const wchar_t* text, DWORD style, int y) {
        return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, 10, y, 100, 20, form.Handle(), nullptr,
                               GetModuleHandleW(nullptr), nullptr);
    };
    HWND label = child(L"STATIC", L"&Name:", SS_LEFT, 10);
    HWND edit = child(L"EDIT", L"old", WS_TABSTOP | ES_AUTOHSCROLL, 35);
    ASSERT_TRUE(label && edit);
    button.SetFocus();
    MSG msg{};
    msg.hwnd = button.Handle();
    msg.message = WM_SYSCHAR;
    msg.wParam = 'n';
    msg.lParam = 0x20000000;  // Alt held
    EXPECT_TRUE(IsDialogMessageW(form.Handle(), &msg));
    EXPECT_EQ(GetFocus(), edit);
    DWORD start = 0, end = 0;
    SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(start, 0u);
    EXPECT_EQ(end, 3u);
}

TEST(DialogControls, StateSetBeforeTheWindowsExistIsTheirs) {
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_STANDARD_CLASSES | ICC_BAR_CLASSES};
    InitCommonControlsEx(&icc);
    Host form;
    TCheckBox check(&form), plain(&form);
    TTrackBar track(&form);
    TRadioGroup group(&form);
    group.SetBounds(0, 40, 120, 100);
    group.SetItems({"one", "two", "three"});
    check.SetChecked(true);
    track.Max = 7;
    track.SetPosition(5);
    group.SetItemIndex(2);
    form.Create();
    EXPECT_EQ(SendMessageW(check.Handle(), BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(SendMessageW(plain.Handle(), BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(track.Handle(), TBM_GETPOS, 0, 0), 5);
    EXPECT_EQ(group.ItemIndex(), 2);
}

TEST(Timer, TicksWhileEnabledAndStopsWhenDisabled) {
    TTimer timer;
    timer.Interval = 50;
    int ticks = 0;
    timer.OnTimer = [&] { ++ticks; };
    timer.SetEnabled(true);
    PumpFor(std::chrono::milliseconds(2000), [&] { return ticks >= 3; });
    EXPECT_GE(ticks, 3);
    timer.SetEnabled(false);
    const int stopped = ticks;
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_EQ(ticks, stopped);
}

TEST(Timer, ATickNeverRunsInsideAnEarlierTicksMessageLoop) {
    // The handler pumps messages for a while, as an error box does: the ticks due meanwhile
    // are dropped instead of running the handler inside itself.
    TTimer timer;
    timer.Interval = 20;
    int ticks = 0, depth = 0, deepest = 0;
    timer.OnTimer = [&] {
        ++ticks;
        deepest = std::max(deepest, ++depth);
        if (ticks == 1) PumpFor(std::chrono::milliseconds(300));
        --depth;
    };
    timer.SetEnabled(true);
    PumpFor(std::chrono::milliseconds(2000), [&] { return ticks >= 3; });
    timer.SetEnabled(false);
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(deepest, 1);
}

TEST(PlayerControl, RunsAThreadedTransitionToTheEndInItsWindow) {
    Host form;
    form.Visible = true;
    TPlayerControl control(&form);
    control.SetBounds(0, 0, 200, 150);
    form.Create();
    form.Show();
    TTransitionPlayer& player = control.Player();
    player.SetAutoSize(false);
    player.SetStretch(true);
    Bitmap picture;
    picture.SetSize(40, 30);
    picture.Canvas();
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) picture.SetPixel(x, y, 0xFF2050A0u);
    int completed = 0;
    player.OnComplete = [&](TCustomTransitionPlayer&) { ++completed; };
    // The worker runs at the player's thread priority.
    const DWORD gui = GetCurrentThreadId();
    std::atomic<int> workerPriority{-100};
    player.SetThreadPriority(kv::TThreadPriority::tpLower);
    player.OnBeforeNewFrame = [&](TCustomTransitionPlayer&, Bitmap&, Bitmap&) {
        if (GetCurrentThreadId() != gui) workerPriority = GetThreadPriority(GetCurrentThread());
    };
    player.SetStyle(1);
    player.SetDelay(5);
    player.SetPicture(std::move(picture));
    ASSERT_TRUE(player.Threaded());
    player.Execute();
    EXPECT_TRUE(player.Busy());
    PumpFor(std::chrono::seconds(20), [&] { return !player.Busy(); });
    EXPECT_FALSE(player.Busy());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(player.Progress(), 100);
    // The window's last paint showed the whole new picture.
    EXPECT_EQ(player.PaintBuffer().Pixel(100, 75) & 0xFFFFFF, 0x2050A0u);
    EXPECT_EQ(workerPriority.load(), THREAD_PRIORITY_BELOW_NORMAL);
}

TEST(PlayerControl, MouseEnterAndLeaveFireOncePerVisit) {
    Host form;
    TPlayerControl control(&form);
    control.SetBounds(0, 0, 100, 80);
    form.Create();
    int enters = 0, leaves = 0;
    control.Player().OnMouseEnter = [&](TCustomTransitionPlayer&) { ++enters; };
    control.Player().OnMouseLeave = [&](TCustomTransitionPlayer&) { ++leaves; };
    const struct {
        UINT msg;
        int enters, leaves;
    } steps[] = {
        {WM_MOUSEMOVE, 1, 0}, {WM_MOUSEMOVE, 1, 0}, {WM_MOUSELEAVE, 1, 1},
        {WM_MOUSELEAVE, 1, 1},  // a leave without a visit
        {WM_MOUSEMOVE, 2, 1}, {WM_MOUSELEAVE, 2, 2},
    };
    int step = 0;
    for (const auto& s : steps) {
        SendMessageW(control.Handle(), s.msg, 0, MAKELPARAM(20, 20));
        EXPECT_EQ(enters, s.enters) << "step " << step;
        EXPECT_EQ(leaves, s.leaves) << "step " << step;
        ++step;
    }
}

}  // namespace
}  // namespace kv
