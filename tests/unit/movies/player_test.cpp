#include <gtest/gtest.h>

#include "MovieFixtures.h"
#include "movies/MoviePlayer.h"

namespace {

using namespace kv::test;
using kv::movies::MoviePlayer;
using kv::movies::TimelineState;
using Op = kv::test::Op;
using kv::test::Action;

const Rgba kRed{255, 0, 0, 255};
const Rgba kBlue{0, 0, 255, 255};

// depth -> character id of a display list, for compact checks
std::vector<std::pair<int, int>> Contents(const TimelineState& t) {
    std::vector<std::pair<int, int>> out;
    for (const auto& [depth, o] : t.Objects) out.emplace_back(depth, o.CharacterId);
    return out;
}

using Contents_t = std::vector<std::pair<int, int>>;

TEST(MoviePlayer, PlaceMoveReplaceRemove) {
    const Matrix at = Matrix::Translate(100, 200);
    const Matrix moved = Matrix::Translate(300, 50);
    auto movie = MakeMovie({
        MakeFrame({Define(1, RectCharacter(0, 0, 10, 10, kRed)), Define(2, RectCharacter(0, 0, 5, 5, kBlue)),
                   Place(1, 1, at)}),
        MakeFrame({MoveTo(1, moved)}),
        MakeFrame({Replace(1, 2)}),
        MakeFrame({Remove(1), Place(3, 2)}),
    });
    MoviePlayer p(movie);
    const auto& list = p.Root().Objects;
    ASSERT_EQ(Contents(p.Root()), (Contents_t{{1, 1}}));
    EXPECT_EQ(list.at(1).Placement, at);

    p.Advance();
    ASSERT_EQ(Contents(p.Root()), (Contents_t{{1, 1}}));
    EXPECT_EQ(list.at(1).Placement, moved);

    p.Advance();  // the new character keeps the matrix
    ASSERT_EQ(Contents(p.Root()), (Contents_t{{1, 2}}));
    EXPECT_EQ(list.at(1).Placement, moved);
    EXPECT_EQ(list.at(1).Body, p.FindCharacter(2));

    p.Advance();
    EXPECT_EQ(Contents(p.Root()), (Contents_t{{3, 2}}));
    EXPECT_EQ(p.CurrentFrame(), 3u);
}

TEST(MoviePlayer, RedefinitionAndFreeOfAnId) {
    auto red = RectCharacter(0, 0, 10, 10, kRed);
    auto blue = RectCharacter(0, 0, 10, 10, kBlue);
    auto movie = MakeMovie({
        MakeFrame({Define(1, red), Place(1, 1)}),
        MakeFrame({Define(1, blue), Place(2, 1)}),
        MakeFrame({Free(1), Place(3, 1), Remove(1)}),
    });
    MoviePlayer p(movie);
    p.Advance();
    // a placed object keeps the character it was placed with; new places take the new one
    EXPECT_EQ(p.Root().Objects.at(1).Body, red);
    EXPECT_EQ(p.Root().Objects.at(2).Body, blue);
    EXPECT_EQ(p.FindCharacter(1), blue);

    p.Advance();
    EXPECT_EQ(p.FindCharacter(1), nullptr);
    EXPECT_EQ(p.DictionarySize(), 0u);
    EXPECT_EQ(Contents(p.Root()), (Contents_t{{2, 1}})) << "a freed id places nothing";
}

TEST(MoviePlayer, SpritesPlayTheirOwnTimelinesAndLoop) {
    // inner: 2 frames; outer: 3 frames, places inner in its frame 0 and a shape in frame 1
    auto movie = MakeMovie({MakeFrame({
        Define(1, RectCharacter(0, 0, 10, 10, kRed)),
        Define(2, SpriteCharacter({MakeFrame({}), MakeFrame({})})),
        Define(3, SpriteCharacter({MakeFrame({Place(1, 2, std::nullopt, "inner")}), MakeFrame({Place(2, 1)}),
                                   MakeFrame({})})),
        Place(1, 3, std::nullopt, "outer"),
    })});
    MoviePlayer p(movie);
    const TimelineState* outer = p.FindTimeline("outer");
    ASSERT_NE(outer, nullptr);
    const TimelineState* inner = p.FindTimeline("/outer/inner");
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(p.SpriteInstances(), 2);

    struct Tick {
        uint32_t outer, inner;
        Contents_t outerList;
    };
    const std::vector<Tick> expected = {
        {1, 1, {{1, 2}, {2, 1}}},
        {2, 0, {{1, 2}, {2, 1}}},
        {0, 1, {{1, 2}}},  // the loop rebuilds frame 0: the shape of frame 1 goes, inner plays on
        {1, 0, {{1, 2}, {2, 1}}},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        p.Advance();
        EXPECT_EQ(p.CurrentFrame(), 0u) << "the one-frame main timeline stays";
        EXPECT_EQ(outer->Current, expected[i].outer) << "tick " << i;
        EXPECT_EQ(p.FindTimeline("/outer/inner"), inner) << "inner survives its parent's loop, tick " << i;
        EXPECT_EQ(inner->Current, expected[i].inner) << "tick " << i;
        EXPECT_EQ(Contents(*outer), expected[i].outerList) << "tick " << i;
    }
    EXPECT_FALSE(p.Playing());
}

// Main timeline: frame 0 places a sprite "clip"; frame 1 runs the actions under test;
// frame 2 stops the main timeline and places a shape at depth 5; frame 3 (label "lbl")
// stops the clip; frame 4 is last.
std::shared_ptr<Movie> ActionMovie(std::vector<Action> actions) {
    return MakeMovie({
        MakeFrame({Define(1, RectCharacter(0, 0, 10, 10, kRed)),
                   Define(2, SpriteCharacter({MakeFrame({}), MakeFrame({})})), Place(1, 2, std::nullopt, "clip")}),
        MakeFrame({Actions(std::move(actions))}),
        MakeFrame({Actions({Do(Op::Stop)}), Place(5, 1)}),
        MakeFrame({Actions({TargetAction("clip"), Do(Op::Stop)})}, "lbl"),
        MakeFrame({}),
    });
}

TEST(MoviePlayer, TimelineActions) {
    struct Case {
        const char* name;
        std::vector<Action> actions;
        uint32_t frame;
        bool playing;
        bool clipPlaying;
    };
    const std::vector<Case> cases = {
        {"stop", {Do(Op::Stop)}, 1, false, true},
        {"stop then play", {Do(Op::Stop), Do(Op::Play)}, 1, true, true},
        {"next frame runs its actions", {Do(Op::NextFrame)}, 2, false, true},
        {"previous frame", {Do(Op::PreviousFrame)}, 0, false, true},
        // forward: frame 2's place happens, its stop does not run; frame 3's actions do; a
        // goto action is a go to and stop (play takes an action of its own)
        {"goto frame", {GotoAction(3)}, 3, false, false},
        {"goto frame, play", {GotoAction(3), Do(Op::Play)}, 3, true, false},
        {"goto past the end", {GotoAction(99)}, 4, false, true},
        {"goto label", {LabelAction("lbl")}, 3, false, false},
        {"goto unknown label", {LabelAction("nope")}, 1, true, true},
        {"pushed frame, stop", {PushedAction(3, "", false)}, 3, false, false},
        {"pushed label, play", {PushedAction(0, "lbl", true)}, 3, true, false},
        {"pushed frame number as text (1-based)", {PushedAction(0, "4", false)}, 3, false, false},
        {"pushed target:frame", {PushedAction(0, "/clip:2", false)}, 1, true, false},
        {"set target then stop", {TargetAction("clip"), Do(Op::Stop)}, 1, true, false},
        {"set target and back", {TargetAction("/clip"), Do(Op::Stop), TargetAction(""), Do(Op::Stop)}, 1, false, false},
        {"missing target does nothing", {TargetAction("nope"), Do(Op::Stop)}, 1, true, true},
    };
    for (const Case& c : cases) {
        MoviePlayer p(ActionMovie(c.actions));
        p.Advance();
        EXPECT_EQ(p.CurrentFrame(), c.frame) << c.name;
        EXPECT_EQ(p.Playing(), c.playing) << c.name;
        const TimelineState* clip = p.FindTimeline("clip");
        ASSERT_NE(clip, nullptr) << c.name;
        EXPECT_EQ(clip->Playing, c.clipPlaying) << c.name;
        EXPECT_EQ(p.Root().Objects.count(5), c.frame >= 2 ? 1u : 0u) << c.name << ": frames passed place their objects";
    }
    // the pushed goto aimed at the clip moved the clip, not the main timeline
    MoviePlayer p(ActionMovie({PushedAction(0, "/clip:2", false)}));
    p.Advance();
    EXPECT_EQ(p.FindTimeline("clip")->Current, 1u);
    EXPECT_EQ(p.LabelFrame("lbl"), 3u);
    EXPECT_EQ(p.LabelFrame("none"), std::nullopt);
}

TEST(MoviePlayer, GotoBackwardRebuildsFromTheFirstFrame) {
    auto movie = MakeMovie({
        MakeFrame({Define(1, RectCharacter(0, 0, 10, 10, kRed)), Place(1, 1)}),
        MakeFrame({Place(2, 1), Actions({Do(Op::Stop)})}),
        MakeFrame({Remove(1), Define(2, RectCharacter(0, 0, 5, 5, kBlue)), Place(3, 2)}),
        MakeFrame({Actions({GotoAction(1)})}),
    });
    MoviePlayer p(movie);
    p.Advance();
    EXPECT_FALSE(p.Playing());
    p.Play();
    p.Advance();
    EXPECT_EQ(Contents(p.Root()), (Contents_t{{2, 1}, {3, 2}}));
    p.Advance();  // frame 3 goes back to frame 1
    EXPECT_EQ(p.CurrentFrame(), 1u);
    EXPECT_EQ(Contents(p.Root()), (Contents_t{{1, 1}, {2, 1}}));
    EXPECT_EQ(p.FindCharacter(2), nullptr) << "the dictionary is rebuilt too";
    EXPECT_FALSE(p.Playing()) << "frame 1's actions ran after the rebuild";

    p.GotoFrame(3);  // forward: frames 2 and 3 carried out; frame 3's goto runs again
    EXPECT_EQ(p.CurrentFrame(), 1u);
}

TEST(MoviePlayer, MainTimelineStopsAtItsEndUnlessLooping) {
    for (bool loop : {false, true}) {
        auto movie = MakeMovie({
            MakeFrame({Define(1, RectCharacter(0, 0, 10, 10, kRed)), Place(1, 1)}),
            MakeFrame({Place(2, 1)}),
            MakeFrame({Remove(1)}),
        });
        MoviePlayer p(movie);
        p.SetLoop(loop);
        std::vector<uint32_t> frames;
        for (int i = 0; i < 5; ++i) {
            p.Advance();
            frames.push_back(p.CurrentFrame());
        }
        if (loop) {
            EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2, 0, 1, 2}));
            EXPECT_TRUE(p.Playing());
            p.Advance();
            EXPECT_EQ(Contents(p.Root()), (Contents_t{{1, 1}})) << "the wrap rebuilds frame 0";
        } else {
            EXPECT_EQ(frames, (std::vector<uint32_t>{1, 2, 2, 2, 2}));
            EXPECT_FALSE(p.Playing());
            EXPECT_EQ(Contents(p.Root()), (Contents_t{{2, 1}}));
        }
    }
}

TEST(MoviePlayer, SpriteActionsAimAtTheirOwnTimeline) {
    // the sprite stops itself in its frame 1; the main timeline plays on
    auto movie = MakeMovie({
        MakeFrame({Define(2, SpriteCharacter({MakeFrame({}), MakeFrame({Actions({Do(Op::Stop)})}), MakeFrame({})})),
                   Place(1, 2, std::nullopt, "clip")}),
        MakeFrame({}), MakeFrame({}), MakeFrame({}),
    });
    MoviePlayer p(movie);
    for (int i = 0; i < 3; ++i) p.Advance();
    EXPECT_EQ(p.CurrentFrame(), 3u);
    EXPECT_EQ(p.FindTimeline("clip")->Current, 1u);
    EXPECT_FALSE(p.FindTimeline("clip")->Playing);
}

TEST(MoviePlayer, RecursionAndActionLoopsAreBounded) {
    {  // a sprite that places itself: the chain ends at the nesting limit
        auto movie = MakeMovie({MakeFrame({Define(1, SpriteCharacter({MakeFrame({Place(1, 1, std::nullopt, "s")}),
                                                                       MakeFrame({})})),
                                           Place(1, 1, std::nullopt, "s")})});
        MoviePlayer p(movie);
        EXPECT_EQ(p.SpriteInstances(), MoviePlayer::kMaxNesting);
        std::string path;
        for (int i = 0; i < MoviePlayer::kMaxNesting; ++i) path += "/s";
        EXPECT_NE(p.FindTimeline(path), nullptr);
        for (int i = 0; i < 4; ++i) p.Advance();
        EXPECT_EQ(p.SpriteInstances(), MoviePlayer::kMaxNesting);
    }
    {  // a sprite that places itself twice: a tree held to the instance limit
        auto movie = MakeMovie({MakeFrame({Define(1, SpriteCharacter({MakeFrame({Place(1, 1), Place(2, 1)}),
                                                                       MakeFrame({})})),
                                           Place(1, 1)})});
        MoviePlayer p(movie);
        EXPECT_EQ(p.SpriteInstances(), MoviePlayer::kMaxSpriteInstances);
        p.Advance();
        EXPECT_LE(p.SpriteInstances(), MoviePlayer::kMaxSpriteInstances);
    }
    {  // a sprite that places itself twice at one depth: each copy replaces the last, so
       // few live at once, but each tick makes only a bounded number
        auto movie = MakeMovie({MakeFrame({Define(1, SpriteCharacter({MakeFrame({Place(1, 1), Place(1, 1)}),
                                                                       MakeFrame({Remove(1)})})),
                                           Place(1, 1)})});
        MoviePlayer p(movie);
        EXPECT_LE(p.SpriteInstances(), MoviePlayer::kMaxNesting);
        for (int i = 0; i < 3; ++i) p.Advance();
        EXPECT_LE(p.SpriteInstances(), MoviePlayer::kMaxNesting);
    }
    {  // gotos back and forth over a long timeline: past a few times its frames they stop
        std::vector<Action> actions;
        for (int i = 0; i < 400; ++i) actions.insert(actions.end(), {GotoAction(2999), GotoAction(2)});
        actions.push_back(GotoAction(2999));
        std::vector<Frame> frames(3000);
        frames[1] = MakeFrame({Actions(actions)});
        MoviePlayer p(MakeMovie(std::move(frames)));
        p.Advance();
        EXPECT_EQ(p.CurrentFrame(), 2u);
        p.GotoFrame(2999);  // a new call has a budget of its own
        EXPECT_EQ(p.CurrentFrame(), 2999u);
    }
    {  // two frames that go to each other: each tick ends
        auto movie = MakeMovie({MakeFrame({Actions({GotoAction(1)})}), MakeFrame({Actions({GotoAction(0)})})});
        MoviePlayer p(movie);
        p.Advance();
        EXPECT_LT(p.CurrentFrame(), 2u);
    }
}

TEST(MoviePlayer, VariablesBackgroundAndEmptyMovies) {
    auto movie = MakeMovie({
        MakeFrame({BackgroundCommand{kBlue}, Define(2, SpriteCharacter({MakeFrame({})})),
                   Place(1, 2, std::nullopt, "Clip")}),
        MakeFrame({BackgroundCommand{kRed}}),
    }, {0, 2000, 0, 2000}, 6);
    MoviePlayer p(movie);
    EXPECT_EQ(p.Background(), kBlue);
    p.Advance();
    EXPECT_EQ(p.Background(), kRed);

    p.SetVariable("swfname", "a.swf");
    p.SetVariable("clip:inner", "x");  // version 6: names ignore case
    EXPECT_EQ(*p.Variable(p.Root(), "SWFNAME"), "a.swf");
    EXPECT_EQ(*p.Variable(p.Root(), "/:swfname"), "a.swf");
    EXPECT_EQ(*p.Variable(p.Root(), "_root.swfname"), "a.swf");
    const TimelineState* clip = p.FindTimeline("clip");
    ASSERT_NE(clip, nullptr);
    EXPECT_EQ(*p.Variable(*clip, "inner"), "x");
    EXPECT_EQ(*p.Variable(*clip, "../:swfname"), "a.swf");
    EXPECT_EQ(p.Variable(*clip, "swfname"), std::nullopt) << "a plain name is the clip's own variable";

    MoviePlayer empty(MakeMovie({}));
    empty.Advance();
    EXPECT_EQ(empty.FrameCount(), 0u);
    EXPECT_EQ(empty.CurrentFrame(), 0u);
    EXPECT_EQ(empty.Background(), (Rgba{255, 255, 255, 255}));
}

}  // namespace
