#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "common/Error.h"
#include "transitions/EffectFamilies.h"
#include "transitions/TransitionEffects.h"

using kv::EffectTable;

namespace {

std::string ErrorOf(int style, kv::Bitmap& screen, const kv::Bitmap& image) {
    try {
        kv::RunStyle(style, screen, image, 4, 50);
    } catch (const kv::Error& e) {
        return e.what();
    }
    return "(no error)";
}

}  // namespace

TEST(EffectTable, NamesInStyleOrder) {
    ASSERT_EQ(EffectTable.size(), 150u);
    const std::map<int, const char*> spots = {
        {1, "Expand from right"},
        {18, "Expand from bottom"},
        {25, "Expand in from top"},
        {33, "Expand from bottom"},
        {34, "Expand in from top"},
        {51, "Appear and Contract to middle"},
        {76, "Unven shred from bottom"},
        {99, "Criss Cross reveal from bottom left top right"},
        {116, "Starburst clockwise from center"},
        {118, "Fade"},
        {134, "Push and sqeeze down"},
        {145, "Rectangles apear from left and disapear to right"},
        {148, "Rectangles apear from bottom and disapear to up"},
        {150, "Rotational star"},
    };
    for (auto [style, name] : spots) EXPECT_STREQ(EffectTable[style - 1].Name, name) << "style " << style;
    std::set<std::string> distinct;
    for (const kv::TEffect& row : EffectTable) {
        ASSERT_NE(row.Name, nullptr);
        ASSERT_GT(std::strlen(row.Name), 0u);
        ASSERT_NE(row.Proc, nullptr);
        distinct.insert(row.Name);
    }
    EXPECT_EQ(distinct.size(), 148u) << "only 33 and 34 repeat earlier names";
}

TEST(EffectTable, UnknownStylesRaiseNotAvailable) {
    kv::Bitmap screen(8, 6), image(8, 6);
    EXPECT_EQ(ErrorOf(0, screen, image), "style 0 is not available");
    EXPECT_EQ(ErrorOf(151, screen, image), "style 151 is not available");
    EXPECT_EQ(ErrorOf(-3, screen, image), "style -3 is not available");
    kv::Bitmap other(8, 5);
    EXPECT_THROW(kv::RunStyle(1, screen, other, 4, 50), kv::Error) << "sizes must match";
}

// Every family entry names a style of its own, and the table uses it.
TEST(EffectTable, FamilyListsFillTheTable) {
    std::map<int, kv::TransitionProc> seen;
#define KV_CHECK_FAMILY(name)                                                         \
    for (const kv::StyleProc& entry : kv::name) {                                      \
        EXPECT_TRUE(entry.Style >= 1 && entry.Style <= 150) << #name << " " << entry.Style; \
        EXPECT_NE(entry.Proc, nullptr) << #name << " " << entry.Style;                 \
        EXPECT_TRUE(seen.emplace(entry.Style, entry.Proc).second)                      \
            << "style " << entry.Style << " listed twice (" << #name << ")";          \
    }
    KV_EFFECT_FAMILIES(KV_CHECK_FAMILY)
#undef KV_CHECK_FAMILY
    for (int style = 1; style <= 150; ++style) {
        auto it = seen.find(style);
        if (it != seen.end()) {
            EXPECT_EQ(EffectTable[style - 1].Proc, it->second) << "style " << style;
        }
    }
}

// All 150 styles are built: each is listed by a family, has its name, and draws a frame
// through RunStyle.
TEST(EffectTable, EveryStyleIsBuiltAndNamed) {
    std::set<int> listed;
#define KV_LIST_FAMILY(name) \
    for (const kv::StyleProc& entry : kv::name) listed.insert(entry.Style);
    KV_EFFECT_FAMILIES(KV_LIST_FAMILY)
#undef KV_LIST_FAMILY
    const kv::Bitmap image(16, 12);
    for (int style = 1; style <= kv::kStyleCount; ++style) {
        EXPECT_TRUE(listed.count(style)) << "style " << style << " has no family";
        EXPECT_NE(EffectTable[style - 1].Proc, nullptr) << "style " << style;
        EXPECT_GT(std::strlen(EffectTable[style - 1].Name), 0u) << "style " << style;
        kv::Bitmap screen(16, 12);
        EXPECT_EQ(ErrorOf(style, screen, image), "(no error)") << "style " << style;
    }
}
