#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "TempDir.h"
#include "movies/SwfWriter.h"
#include "common/Error.h"
#include "common/Files.h"
#include "framework/FlashControl.h"

using kv::Bytes;
using Clock = std::chrono::steady_clock;

namespace {

// Serves this thread's messages for ms milliseconds.
void Pump(int ms) {
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    for (auto now = Clock::now(); now < end; now = Clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now).count();
        MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left), QS_ALLINPUT);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

namespace swf = kv::test::swf;

// A movie of 160x120 pixels with the frame rate (8.8 fixed) and that many frames, packed
// as `packing` says ('F', 'C' or 'Z'); with a background colour tag (0xRRGGBB) when one
// is given, and a red square over the left half of the stage when `square` is set.
Bytes Movie(char packing, uint16_t rate, uint16_t frames, std::optional<uint32_t> background = {},
            bool square = false) {
    std::vector<Bytes> tags;
    if (background) {
        const uint32_t c = *background;
        tags.push_back(swf::Background({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                        static_cast<uint8_t>(c)}));
    }
    if (square) {
        tags.push_back(swf::Square(1, swf::Solid({255, 0, 0}), 1600));
        tags.push_back(swf::Place({.Depth = 1, .Id = 1}));
    }
    for (uint16_t i = 0; i < frames; ++i) tags.push_back(swf::ShowFrame());
    tags.push_back(swf::EndTag());
    return swf::Movie(tags, {.Packing = packing, .Width = 3200, .Height = 2400, .FrameRate = rate,
                             .DeclaredFrames = frames});
}

class FlashTest : public ::testing::Test {
protected:
    // One visible top-level window for all the tests (taking a top-level window down
    // is slow under Wine); each test gets a fresh child of it as the control's parent.
    static void SetUpTestSuite() {
        stage = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 160, 120, nullptr,
                                nullptr, GetModuleHandleW(nullptr), nullptr);
    }
    static void TearDownTestSuite() {
        if (stage) DestroyWindow(stage);
        stage = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(stage, nullptr);
        parent = CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 160, 120, stage, nullptr,
                                 GetModuleHandleW(nullptr), nullptr);
        ASSERT_NE(parent, nullptr);
    }
    void TearDown() override {
        if (parent) DestroyWindow(parent);
    }
    std::wstring Write(const Bytes& bytes, const char* name) {
        auto path = dir.path() / name;
        kv::WriteFileBytes(path, bytes);
        return path.wstring();
    }
    // The colour at a point of the control, as painted.
    COLORREF Painted(kv::FlashControl& flash, int x, int y) {
        Pump(50);
        UpdateWindow(flash.Handle());
        HDC dc = GetDC(flash.Handle());
        const COLORREF c = GetPixel(dc, x, y);
        ReleaseDC(flash.Handle(), dc);
        return c;
    }

    inline static HWND stage = nullptr;
    kv::test::TempDir dir;
    HWND parent = nullptr;
};

TEST_F(FlashTest, PlaysAtTheMovieFrameRateFromLoadingAndStopsOnTheLastFrame) {
    struct Case {
        char packing;
        uint16_t rate;    // 8.8 fixed
        double fps;       // what the player plays at
        uint16_t frames;
        int checkAfterMs;
    };
    const Case cases[] = {
        {'F', 20 << 8, 20, 20, 600},
        {'C', 40 << 8, 40, 30, 400},
        {'Z', 25 << 8, 25, 20, 400},
        {'F', 0, 12, 10, 500},  // no rate in the movie: 12 frames a second
    };
    auto flash = kv::CreateBuiltInFlashControl(parent, true);
    EXPECT_TRUE(flash->BuiltIn());
    EXPECT_EQ(flash->TotalFrames(), 0);
    EXPECT_EQ(flash->CurrentFrame(), 0);
    flash->Play();  // no movie: nothing to play
    EXPECT_EQ(flash->CurrentFrame(), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, c.packing) + "WS at " + std::to_string(c.fps) + " fps");
        const std::wstring file = Write(Movie(c.packing, c.rate, c.frames), "clip.swf");
        // Loading starts the movie, as the show's player-movie start expects (no Play).
        const auto beforeLoad = Clock::now();
        flash->SetMovie(file);
        const auto afterLoad = Clock::now();
        EXPECT_EQ(flash->TotalFrames(), c.frames);
        Pump(c.checkAfterMs);
        const auto beforeRead = Clock::now();
        const int32_t frame = flash->CurrentFrame();
        const auto afterRead = Clock::now();
        EXPECT_GE(frame, static_cast<int32_t>(c.fps * Seconds(beforeRead - afterLoad)) - 1);
        EXPECT_LE(frame, static_cast<int32_t>(c.fps * Seconds(afterRead - beforeLoad)) + 1);
        EXPECT_GT(frame, 0);
        flash->Play();  // already playing: no change of pace
        EXPECT_LE(flash->CurrentFrame() - frame, 1);

        // To the end and beyond: it stays on the last frame, also after another Play.
        Pump(static_cast<int>(1000.0 * c.frames / c.fps) - c.checkAfterMs + 300);
        EXPECT_EQ(flash->CurrentFrame(), c.frames - 1);
        flash->Play();
        Pump(300);
        EXPECT_EQ(flash->CurrentFrame(), c.frames - 1);
        flash->SetVariable(L"start", L"1");
    }
    // A new movie starts again at its first frame.
    flash->SetMovie(Write(Movie('F', 5 << 8, 100), "next.swf"));
    EXPECT_EQ(flash->CurrentFrame(), 0);
    EXPECT_EQ(flash->TotalFrames(), 100);
}

TEST_F(FlashTest, DrawsTheMovieOnItsBackgroundColour) {
    auto flash = kv::CreateBuiltInFlashControl(parent, true);
    const std::wstring tinted = Write(Movie('C', 12 << 8, 10, 0x2080C0, true), "tinted.swf");
    const std::wstring plain = Write(Movie('F', 12 << 8, 10, {}, true), "plain.swf");
    struct Step {
        const char* what;
        const std::wstring* movie;  // loaded before the colour is set; null keeps the last
        int32_t color;              // set when not -2
        COLORREF expected;          // right of the square
    };
    const Step steps[] = {
        {"the movie's own colour", &tinted, -2, RGB(0x20, 0x80, 0xC0)},
        {"no colour in the movie: white", &plain, -2, RGB(255, 255, 255)},
        {"a colour set wins", nullptr, 0x000000, RGB(0, 0, 0)},
        {"and stays for the next movie", &tinted, -2, RGB(0, 0, 0)},
        {"0x00RRGGBB order", nullptr, 0x102030, RGB(0x10, 0x20, 0x30)},
        {"-1 gives the movie's colour back", nullptr, -1, RGB(0x20, 0x80, 0xC0)},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.movie) flash->SetMovie(*s.movie);
        if (s.color != -2) flash->SetBackgroundColor(s.color);
        EXPECT_EQ(Painted(*flash, 120, 60), s.expected);
        // The movie's red square over the top-left quarter of the 160x120 stage.
        EXPECT_EQ(Painted(*flash, 40, 40), RGB(255, 0, 0));
    }
}

TEST_F(FlashTest, BadMoviesRaiseClearErrorsAndLeaveThePlayerEmpty) {
    auto flash = kv::CreateBuiltInFlashControl(parent, true);
    flash->SetMovie(Write(Movie('F', 12 << 8, 40), "good.swf"));
    Bytes notAMovie = Movie('F', 12 << 8, 40);
    notAMovie[0] = 'X';
    const std::wstring bad = Write(notAMovie, "bad.swf");
    try {
        flash->SetMovie(bad);
        ADD_FAILURE() << "no error";
    } catch (const kv::Error& e) {
        EXPECT_EQ(std::string(e.what()), "Unsupported movie format in " + kv::Narrow(bad) + ": not a Flash movie");
    }
    // The old movie is gone: the show's "near its end" test moves on to the next movie.
    EXPECT_EQ(flash->TotalFrames(), 0);
    Pump(300);
    EXPECT_EQ(flash->CurrentFrame(), 0);
    EXPECT_EQ(Painted(*flash, 80, 60), RGB(0, 0, 0));
    EXPECT_THROW(flash->SetMovie(dir.path().wstring() + L"\\missing.swf"), kv::Error);

    // The show's click at (0, 0) does no harm.
    flash->SetMovie(Write(Movie('F', 12 << 8, 40), "good.swf"));
    SendMessageW(flash->Handle(), WM_LBUTTONDOWN, 0, 0);
    SendMessageW(flash->Handle(), WM_LBUTTONUP, 0, 0);
    EXPECT_TRUE(IsWindow(flash->Handle()));
    EXPECT_EQ(flash->TotalFrames(), 40);
}

TEST_F(FlashTest, TheFactoryFallsBackToTheBuiltInPlayer) {
    // The ActiveX control is not registered here.
    EXPECT_EQ(kv::CreateActiveXFlashControl(parent, false), nullptr);
    auto flash = kv::CreateFlashControl(parent, false);
    ASSERT_NE(flash, nullptr);
    EXPECT_TRUE(flash->BuiltIn());
    EXPECT_EQ(GetParent(flash->Handle()), parent);
    EXPECT_FALSE(IsWindowVisible(flash->Handle()));
    RECT rc;
    GetWindowRect(flash->Handle(), &rc);
    EXPECT_EQ(rc.right - rc.left, 0);
    EXPECT_EQ(rc.bottom - rc.top, 0);

    // The parent (and with it the control's window) may go first.
    flash->SetMovie(Write(Movie('F', 50 << 8, 10), "clip.swf"));
    DestroyWindow(parent);
    parent = nullptr;
    EXPECT_EQ(flash->Handle(), nullptr);
    Pump(400);
    EXPECT_EQ(flash->CurrentFrame(), 9);
}

}  // namespace
