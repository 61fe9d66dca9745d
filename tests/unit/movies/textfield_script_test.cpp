// Text fields, TextFormat and Selection as scripts see them: fields placed by the timeline
// or made by createTextField, their text and variables, formats and the focus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/movies/ScriptFixtures.h"

namespace {

using namespace kv::test::swf;
using namespace kv::test::script;


struct FieldSpec {
    std::string Variable = {};
    std::string Text = {};
    bool Html = false;
    bool Multiline = false;
    bool Font = false;  // in the embedded font MeasureFont (id 5), not a device font
    int16_t Ascent = 768, Descent = 256;  // the font's, in its EM of 1024
    int Align = -1;  // with a layout of that alignment (no margins, indent or leading); -1: none
};

// DefineFont2 "Measure" (id 5) with layout and empty outlines: 'A' one EM wide, 'i' and
// ' ' half an EM; ascent three quarters of the EM and descent a quarter.
Bytes MeasureFont(int16_t ascent = 768, int16_t descent = 256) {
    const uint16_t codes[] = {'A', 'i', ' '};
    const int16_t advances[] = {1024, 512, 512};
    BitWriter f;
    f.U16(5).U8(0x80).U8(0).U8(7).Append({'M', 'e', 'a', 's', 'u', 'r', 'e'}).U16(3);
    f.U16(8).U16(10).U16(12).U16(14);  // three glyphs of two bytes each, then the code table
    for (int i = 0; i < 3; ++i) f.U8(0x10).U8(0);
    for (uint16_t c : codes) f.U8(static_cast<uint8_t>(c));
    f.U16(static_cast<uint16_t>(ascent)).U16(static_cast<uint16_t>(descent)).U16(0);
    for (int16_t a : advances) f.U16(static_cast<uint16_t>(a));
    for (int i = 0; i < 3; ++i) f.Rect(0, 1, 0, 1);
    f.U16(0);
    return Tag(kDefineFont2, f.Data());
}

// DefineEditText (id 2, a box 100 x 30 pixels from (2, 1) in its own space) placed as "t"
// at depth 1, (10, 20) pixels, with a device font of 12 pixels in red, then the script.
std::vector<Bytes> WithField(const Asm& a, const FieldSpec& f = {}, uint8_t version = 8) {
    BitWriter e;
    e.U16(2).Rect(40, 2040, 20, 620);
    e.U8(0x80 | 0x08 | 0x04 | 0x01 | (f.Multiline ? 0x20 : 0))  // read-only: dynamic
        .U8((f.Align >= 0 ? 0x20 : 0) | (f.Html ? 0x02 : 0) | (f.Font ? 0x01 : 0));
    e.U16(f.Font ? 5 : 0).U16(240).Rgba({255, 0, 0, 255});
    if (f.Align >= 0) e.U8(static_cast<uint32_t>(f.Align)).U16(0).U16(0).U16(0).U16(0);
    e.String(f.Variable).String(f.Text);
    return {MeasureFont(f.Ascent, f.Descent), Tag(kDefineEditText, e.Data()),
            Place({.Depth = 1, .Id = 2, .Matrix = BitWriter().Matrix(1, 0, 0, 1, 200, 400).Data(), .Name = "t"}),
            DoAction(a), ShowFrame(), EndTag()};
}

TextLines Traced(const std::vector<Bytes>& tags, uint8_t version = 8) {
    ScriptPlayer p(tags, version);
    EXPECT_TRUE(p.Reports.empty()) << p.Reports.front();
    return p.Traces;
}

// The text the player draws for the object at a depth of the main timeline.
std::string DrawnText(const kv::movies::MoviePlayer& player, uint16_t depth) {
    auto it = player.Root().Objects.find(depth);
    if (it == player.Root().Objects.end() || !it->second.Body) return "<none>";
    const auto* e = std::get_if<kv::movies::EditText>(&it->second.Body->Body);
    return e ? e->InitialText : "<not text>";
}

TEST(ScriptTextFields, PlacedFieldIsAnObjectReachedByName) {
    Asm a;
    a.Get("t").Op(kTypeOf).Op(kTrace);
    a.Get("t").Op(kTrace);  // its path
    for (const char* p : {"_x", "_y", "_width", "_height", "_name", "_target", "text", "length", "type", "variable"})
        TraceMem(a, "t", p);
    a.Get("t").Push({"_parent"}).Op(kGetMember).Get("_root").Op(kEquals2).Op(kTrace);
    a.Get("t").Get("TextField").Op(kInstanceOf).Op(kTrace);
    EXPECT_EQ(Traced(WithField(a, {.Text = "Hello"})),
              Lines({"object", "_level0.t", "12", "21", "100", "30", "t", "/t", "Hello", "5", "dynamic", "null",
                     "true", "true"}));
}

TEST(ScriptTextFields, SettingTextChangesWhatIsDrawn) {
    Asm a;
    SetMem(a, "t", "text", "one\ntwo");
    TraceMem(a, "t", "length");
    SetMem(a, "t", "_x", 5);
    TraceMem(a, "t", "_x");
    ScriptPlayer p(WithField(a, {.Text = "before"}), 8);
    EXPECT_EQ(p.Traces, Lines({"7", "5"}));
    EXPECT_EQ(DrawnText(*p.Player, 1), "one\ntwo");
    EXPECT_FLOAT_EQ(p.Player->Root().Objects.at(1).Placement.Tx, 60.f);  // the box's corner is at 5
}

TEST(ScriptTextFields, BoxSizeChangesTheBoxNotTheScale) {
    Asm a;
    SetMem(a, "t", "_width", 40);
    for (const char* p : {"_width", "_xscale"}) TraceMem(a, "t", p);
    SetMem(a, "t", "_xscale", 200);
    for (const char* p : {"_width", "_xscale"}) TraceMem(a, "t", p);
    SetMem(a, "t", "_width", 20);  // the box's own size: shown twice as wide
    for (const char* p : {"_width", "_xscale"}) TraceMem(a, "t", p);
    EXPECT_EQ(Traced(WithField(a)), Lines({"40", "100", "80", "200", "40", "200"}));

    // turned, the box's corners stand at whole twips; scale and rotation read back as set
    Asm b;
    SetMem(b, "t", "_rotation", 20);
    for (const char* p : {"_width", "_height", "_xscale", "_rotation"}) TraceMem(b, "t", p);
    EXPECT_EQ(Traced(WithField(b)), Lines({"104.2", "62.4", "100", "20"}));
}

TEST(ScriptTextFields, VariableAndTextFollowEachOther) {
    Asm a;
    a.Get("v").Op(kTrace);  // the field's text set the unset variable
    a.Set("v", "from variable");
    TraceMem(a, "t", "text");
    SetMem(a, "t", "text", "from field");
    a.Get("v").Op(kTrace);
    SetMem(a, "t", "variable", "w");  // a new variable without a value takes the field's first text
    a.Get("w").Op(kTrace);
    TraceMem(a, "t", "text");
    TraceMem(a, "t", "variable");
    EXPECT_EQ(Traced(WithField(a, {.Variable = "v", .Text = "initial"})),
              Lines({"initial", "from variable", "from field", "initial", "initial", "w"}));

    // A variable that has a value wins over the field's own text; an empty field sets nothing.
    Asm b;
    TraceMem(b, "t", "text");
    b.Get("u").Op(kTypeOf).Op(kTrace);
    Asm set;
    set.Set("v", "early");
    std::vector<Bytes> tags = WithField(b, {.Variable = "v", .Text = "late"});
    tags.insert(tags.begin(), DoAction(set));
    EXPECT_EQ(Traced(tags), Lines({"early", "undefined"}));
    EXPECT_EQ(Traced(WithField(b, {.Variable = "u"})), Lines({"", "undefined"}));
}

TEST(ScriptTextFields, PropertiesNormaliseWhatTheyAreGiven) {
    struct Case {
        const char* Property;
        PushValue Value;
        const char* Expected;
    };
    const Case cases[] = {
        {"type", "INPUT", "input"},          {"type", "bogus", "dynamic"},
        {"borderColor", -1, "16777215"},     {"borderColor", 0x12345678, "3430008"},
        {"backgroundColor", 0x404040, "4210752"}, {"textColor", 0xFF00FF, "16711935"},
        {"maxChars", 12, "12"},              {"maxChars", PushValue::Null(), "null"},
        {"autoSize", true, "left"},          {"autoSize", "CENTER", "center"},
        {"autoSize", "sideways", "none"},    {"border", 1, "true"},
        {"multiline", "yes", "true"},        {"selectable", 0, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Property);
        Asm a;
        SetMem(a, "t", c.Property, c.Value);
        TraceMem(a, "t", c.Property);
        EXPECT_EQ(Traced(WithField(a)), Lines({c.Expected}));
    }
}

TEST(ScriptTextFields, CreateAndRemove) {
    Asm a;
    CallMeth(a, "_root", "createTextField", {"f", 3, 2.5, 4, 50, 20}).Op(kTrace);
    for (const char* p : {"_x", "_y", "_width", "_height", "text", "textColor"}) TraceMem(a, "f", p);
    CallMeth(a, "f", "getDepth").Op(kTrace);
    CallMeth(a, "f", "removeTextField").Op(kPop);
    a.Get("f").Op(kTypeOf).Op(kTrace);
    // a field the timeline placed stays
    CallMeth(a, "t", "removeTextField").Op(kPop);
    a.Get("t").Op(kTypeOf).Op(kTrace);
    EXPECT_EQ(Traced(WithField(a)),
              Lines({"_level0.f", "2", "4", "50", "20", "", "0", "3", "undefined", "object"}));  // whole pixels

    // before version 8 it answers nothing, but makes the field
    Asm b;
    CallMeth(b, "_root", "createTextField", {"f", 3, 0, 0, 10, 10}).Op(kTrace);
    b.Get("f").Op(kTrace);
    EXPECT_EQ(Traced(WithField(b, {}, 7), 7), Lines({"undefined", "_level0.f"}));
}

TEST(ScriptTextFields, DuplicateMakesTheFieldAfreshInTheOriginalsPlace) {
    // the copy is what the field's character makes, where the original stands now
    Asm a;
    SetMem(a, "t", "text", "changed");
    SetMem(a, "t", "_x", 30);
    SetMem(a, "t", "_alpha", 50);
    SetMem(a, "t", "_visible", false);
    SetMem(a, "t", "restrict", "abc");
    a.Get("t").Push({"u", 5}).Op(kCloneSprite);
    for (const char* p : {"text", "_x", "_alpha", "_visible", "restrict", "_name", "textColor"}) TraceMem(a, "u", p);
    CallMeth(a, "u", "getDepth").Op(kTrace);
    TraceMem(a, "t", "text");
    // a field a script made copies as an empty input field without a box
    CallMeth(a, "_root", "createTextField", {"f", 3, 7, 8, 50, 20}).Op(kPop);
    SetMem(a, "f", "text", "x");
    a.Get("f").Push({"g", 6}).Op(kCloneSprite);
    for (const char* p : {"_x", "_width", "text", "type"}) TraceMem(a, "g", p);
    // onto its own depth it takes the original's place
    a.Get("g").Push({"h", 6}).Op(kCloneSprite);
    a.Get("g").Op(kTypeOf).Op(kTrace);
    TraceMem(a, "h", "_name");
    EXPECT_EQ(Traced(WithField(a, {.Text = "Hello"})),
              Lines({"Hello", "30", "50", "true", "null", "u", "16711680", "5", "changed", "7", "0", "", "input",
                     "undefined", "h"}));
}

TEST(ScriptTextFields, RemoveMovieClipTakesOffFieldsScriptsPlaced) {
    Asm a;
    CallMeth(a, "_root", "createTextField", {"f", 3, 0, 0, 10, 10}).Op(kPop);
    a.Get("f").Op(kRemoveSprite);
    a.Get("f").Op(kTypeOf).Op(kTrace);
    CallMeth(a, "_root", "createTextField", {"f", 4, 0, 0, 10, 10}).Op(kPop);
    a.Get("f").Push({1, "MovieClip"}).Op(kGetVariable).Push({"prototype"}).Op(kGetMember);
    a.Push({"removeMovieClip"}).Op(kGetMember).Push({"apply"}).Op(kCallMethod).Op(kPop);
    a.Get("f").Op(kTypeOf).Op(kTrace);
    // one the timeline placed stays until a swap moves it to a script's depth
    a.Get("t").Op(kRemoveSprite);
    a.Get("t").Op(kTypeOf).Op(kTrace);
    CallMeth(a, "_root", "createEmptyMovieClip", {"m", 0}).Op(kPop);
    a.Get("t").Push({1, "m"}).Op(kGetVariable).Push({"swapDepths"}).Op(kCallMethod).Op(kPop);
    CallMeth(a, "t", "getDepth").Op(kTrace);
    CallMeth(a, "m", "getDepth").Op(kTrace);
    a.Get("t").Op(kRemoveSprite);
    a.Get("t").Op(kTypeOf).Op(kTrace);
    EXPECT_EQ(Traced(WithField(a)), Lines({"undefined", "undefined", "object", "0", "-16383", "undefined"}));
}

TEST(ScriptTextFields, AlphaAndFiltersAsAPlacementHoldsThem) {
    Asm a;
    SetMem(a, "t", "_alpha", 0.5);
    TraceMem(a, "t", "_alpha");  // in 1/256 steps
    a.Get("t").Push({"filters"}).Op(kGetMember).Push({"length"}).Op(kGetMember).Op(kTrace);
    a.Get("t").Push({"filters", 0, "flash"}).Op(kGetVariable).Push({"filters"}).Op(kGetMember);
    a.Push({"BlurFilter"}).Op(kNewMethod).Push({1}).Op(kInitArray);
    a.Op(kSetMember);
    a.Get("t").Push({"filters"}).Op(kGetMember).Push({"length"}).Op(kGetMember).Op(kTrace);
    EXPECT_EQ(Traced(WithField(a)), Lines({"0.390625", "0", "1"}));
}

TEST(ScriptTextFields, TextFormatOfAField) {
    Asm a;
    CallMeth(a, "t", "getTextFormat").Push({"tf"}).Op(kStackSwap).Op(kSetVariable);
    for (const char* p : {"font", "size", "color", "align", "bold", "leading"}) TraceMem(a, "tf", p);
    // setTextFormat takes only what the format has set
    a.Push({"f", 0, "TextFormat"}).Op(kNewObject).Op(kSetVariable);
    SetMem(a, "f", "bold", true);
    SetMem(a, "f", "color", 0x0000FF);
    CallMeth(a, "t", "setTextFormat", {PushValue::Undefined()}).Op(kPop);  // not a format: nothing
    a.Get("f").Push({1, "t"}).Op(kGetVariable).Push({"setTextFormat"}).Op(kCallMethod).Op(kPop);
    CallMeth(a, "t", "getTextFormat").Push({"tf"}).Op(kStackSwap).Op(kSetVariable);
    for (const char* p : {"bold", "color", "size"}) TraceMem(a, "tf", p);
    TraceMem(a, "t", "textColor");
    // the format for new text is kept apart
    CallMeth(a, "t", "getNewTextFormat").Push({"tf"}).Op(kStackSwap).Op(kSetVariable);
    TraceMem(a, "tf", "bold");
    EXPECT_EQ(Traced(WithField(a, {.Text = "x"})),
              Lines({"Times New Roman", "12", "16711680", "left", "false", "0", "true", "255", "12", "255", "false"}));
}

TEST(ScriptTextFields, HtmlTextReadsAndWritesMarkup) {
    Asm a;
    SetMem(a, "t", "htmlText", "<p align='right'><font color='#00ff00' size=\"20\">a &amp; b&lt;</font></p><p>c<br>d</p>");
    TraceMem(a, "t", "text");
    CallMeth(a, "t", "getTextFormat", {0}).Push({"tf"}).Op(kStackSwap).Op(kSetVariable);
    for (const char* p : {"align", "color", "size"}) TraceMem(a, "tf", p);
    SetMem(a, "t", "text", "x<y");
    TraceMem(a, "t", "htmlText");
    ScriptPlayer p(WithField(a, {.Html = true, .Multiline = true}), 8);
    // plain text set afterwards takes the new-text format, which markup does not change
    EXPECT_EQ(p.Traces, Lines({"a & b<\rc\rd\r", "right", "65280", "20",
                               "<P ALIGN=\"LEFT\"><FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#FF0000\" "
                               "LETTERSPACING=\"0\" KERNING=\"0\">x&lt;y</FONT></P>"}));

    // a single-line field ends no lines at paragraphs; a plain field keeps markup as text
    Asm b;
    SetMem(b, "t", "htmlText", "<p>a</p><p>b<br>c</p>");
    TraceMem(b, "t", "text");
    EXPECT_EQ(Traced(WithField(b, {.Html = true})), Lines({"abc"}));
    Asm c;
    SetMem(c, "t", "htmlText", "<b>&amp;</b>");
    TraceMem(c, "t", "text");
    EXPECT_EQ(Traced(WithField(c)), Lines({"<b>&amp;</b>"}));
}

TEST(ScriptTextFields, MarkupParagraphsAlignLeftUnlessTheySayOtherwise) {
    Asm a;
    CallMeth(a, "t", "getNewTextFormat").Push({"align"}).Op(kGetMember).Op(kTrace);
    SetMem(a, "t", "html", true);
    SetMem(a, "t", "htmlText", "a");
    CallMeth(a, "t", "getNewTextFormat").Push({"align"}).Op(kGetMember).Op(kTrace);
    SetMem(a, "t", "htmlText", "<p align='right'>a</p>");
    CallMeth(a, "t", "getTextFormat").Push({"align"}).Op(kGetMember).Op(kTrace);
    EXPECT_EQ(Traced(WithField(a, {.Text = "x", .Align = 2})), Lines({"center", "left", "right"}));
    // a field made for markup
    Asm b;
    CallMeth(b, "t", "getNewTextFormat").Push({"align"}).Op(kGetMember).Op(kTrace);
    EXPECT_EQ(Traced(WithField(b, {.Text = "x", .Html = true, .Align = 2})), Lines({"left"}));
}

TEST(ScriptTextFields, MarkupReadBackShowsEachStretchsFormat) {
    // each paragraph in its own format; within it, a stretch of another font opens a FONT tag
    // of what differs, nested in the one before, and closes back to an open one of its font
    const std::string font = "<FONT FACE=\"Times New Roman\" SIZE=\"12\" COLOR=\"#FF0000\" LETTERSPACING=\"0\" KERNING=\"0\">";
    Asm a;
    SetMem(a, "t", "htmlText", "<p align='right'>a<b>b</b><font face='X'>c<font size='14'>d</font></font>e</p><p>f</p>");
    TraceMem(a, "t", "htmlText");
    EXPECT_EQ(Traced(WithField(a, {.Html = true, .Multiline = true})),
              Lines({("<P ALIGN=\"RIGHT\">" + font +
                      "a<B>b</B><FONT FACE=\"X\">c<FONT SIZE=\"14\">d</FONT></FONT>e</FONT></P><P ALIGN=\"LEFT\">" + font +
                      "f</FONT></P>").c_str()}));
}

// trace(t.getTextFormat(args...)[member]) for each member
void TraceRangeFormat(Asm& a, const std::vector<PushValue>& range, std::initializer_list<const char*> members) {
    for (const char* m : members) {
        CallMeth(a, "t", "getTextFormat", range).Push({m}).Op(kGetMember).Op(kTrace);
    }
}

TEST(ScriptTextFields, FormatsOfStretchesOfText) {
    // markup gives each stretch its format; a range over stretches that differ has no value
    // for what differs
    Asm a;
    SetMem(a, "t", "htmlText", "<font color='#123456'>ab<b><font color='# 2'>cd</font></b>e</font>");
    TraceRangeFormat(a, {2, 4}, {"color", "bold"});
    TraceRangeFormat(a, {1}, {"color", "bold"});
    TraceRangeFormat(a, {}, {"color", "bold", "size"});
    CallMeth(a, "t", "getNewTextFormat").Push({"color"}).Op(kGetMember).Op(kTrace);  // markup leaves it
    // setTextFormat on a range changes that range only; a colour of no hex digits is none
    a.Push({"f", 0.0}).Push({"TextFormat"}).Op(kNewObject).Op(kSetVariable);
    SetMem(a, "f", "bold", true);
    a.Get("f").Push({4, 0, 3}).Get("t").Push({"setTextFormat"}).Op(kCallMethod).Op(kPop);
    TraceRangeFormat(a, {0, 4}, {"bold", "color"});
    TraceRangeFormat(a, {}, {"bold"});
    SetMem(a, "t", "htmlText", "<font color='#g1'>x<font color='#2'>y</font></font>");
    TraceRangeFormat(a, {0}, {"color"});
    SetMem(a, "t", "textColor", 255);  // every stretch takes it
    TraceRangeFormat(a, {}, {"color"});
    // markup without text reads back as none
    SetMem(a, "t", "htmlText", "<i></i>");
    TraceMem(a, "t", "htmlText");
    EXPECT_EQ(Traced(WithField(a, {.Html = true})),
              Lines({"2", "true", "1193046", "false", "null", "null", "12", "16711680", "true", "null", "null",
                     "16711680", "255", ""}));
}

TEST(ScriptTextFormat, ConstructorArgumentsAndNormalising) {
    Asm a;
    PushArgs(a, {"Arial", 10.7, -1, 1, 0, "", "url", "tgt", "CENTER", -3.9, 2, 3, 4}).Push({"TextFormat"}).Op(kNewObject);
    a.Push({"tf"}).Op(kStackSwap).Op(kSetVariable);
    for (const char* p : {"font", "size", "color", "bold", "italic", "underline", "url", "target", "align",
                          "leftMargin", "rightMargin", "indent", "leading", "blockIndent", "tabStops"})
        TraceMem(a, "tf", p);
    SetMem(a, "tf", "align", "sideways");  // unknown: kept
    TraceMem(a, "tf", "align");
    SetMem(a, "tf", "size", PushValue::Undefined());
    TraceMem(a, "tf", "size");
    EXPECT_EQ(RunScript(a).Traces, Lines({"Arial", "10", "4294967295", "true", "false", "false", "url", "tgt",
                                          "center", "-3", "2", "3", "4", "null", "null", "center", "null"}));

    Asm b;
    b.Push({"tf", 0, "TextFormat"}).Op(kNewObject).Op(kSetVariable);
    for (const char* p : {"font", "bold", "display"}) TraceMem(b, "tf", p);
    SetMem(b, "tf", "font", std::string(100, 'f'));
    b.Get("tf").Push({"font"}).Op(kGetMember).Push({"length"}).Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunScript(b).Traces, Lines({"null", "null", "block", "64"}));
}

TEST(ScriptSelection, FocusMovesAndTellsBothSidesAndTheListeners) {
    Asm a;
    CallMeth(a, "Selection", "getFocus").Op(kTrace);
    a.Push({"l", 0, "Object"}).Op(kNewObject).Op(kSetVariable);
    Asm listener;
    listener.Push({"changed"}).Op(kTrace);
    a.Get("l").Push({"onSetFocus"}).Function("", {"o", "n"}, listener).Op(kSetMember);
    a.Get("l").Push({1, "Selection"}).Op(kGetVariable).Push({"addListener"}).Op(kCallMethod).Op(kPop);
    Asm onSet;
    onSet.Push({"set from "}).Get("old").Op(kAdd2).Op(kTrace);
    a.Get("t").Push({"onSetFocus"}).Function("", {"old"}, onSet).Op(kSetMember);
    Asm onKill;
    onKill.Push({"killed for "}).Get("next").Op(kAdd2).Op(kTrace);
    a.Get("t").Push({"onKillFocus"}).Function("", {"next"}, onKill).Op(kSetMember);
    CallMeth(a, "Selection", "setFocus", {"t"}).Op(kTrace);
    CallMeth(a, "Selection", "getFocus").Op(kTrace);
    CallMeth(a, "Selection", "setFocus", {PushValue::Null()}).Op(kTrace);
    CallMeth(a, "Selection", "getFocus").Op(kTrace);
    EXPECT_EQ(Traced(WithField(a)), Lines({"null", "set from null", "changed", "true", "_level0.t", "killed for null",
                                         "changed", "true", "null"}));
}

TEST(ScriptSelection, SelectionInTheFocusedFieldAndReplaceSel) {
    Asm a;
    SetMem(a, "t", "text", "abcd");
    CallMeth(a, "Selection", "getBeginIndex").Op(kTrace);  // no focus
    CallMeth(a, "t", "replaceSel", {"|"}).Op(kPop);        // at the caret, 0
    TraceMem(a, "t", "text");
    CallMeth(a, "Selection", "setFocus", {"t"}).Op(kPop);  // selects all
    CallMeth(a, "Selection", "getBeginIndex").Op(kTrace);
    CallMeth(a, "Selection", "getEndIndex").Op(kTrace);
    CallMeth(a, "Selection", "setSelection", {3, 1}).Op(kPop);
    CallMeth(a, "t", "replaceSel", {"XY"}).Op(kPop);
    TraceMem(a, "t", "text");
    CallMeth(a, "Selection", "getCaretIndex").Op(kTrace);
    CallMeth(a, "Selection", "setSelection", {-5, 99}).Op(kPop);  // clamped to the text
    CallMeth(a, "Selection", "getBeginIndex").Op(kTrace);
    CallMeth(a, "Selection", "getEndIndex").Op(kTrace);
    CallMeth(a, "Selection", "setSelection", {2, 2}).Op(kPop);
    CallMeth(a, "Selection", "setFocus", {"t"}).Op(kPop);  // focused again: all selected again
    CallMeth(a, "Selection", "getBeginIndex").Op(kTrace);
    CallMeth(a, "Selection", "getEndIndex").Op(kTrace);
    EXPECT_EQ(Traced(WithField(a)), Lines({"-1", "|abcd", "0", "5", "|XYcd", "3", "0", "5", "0", "5"}));
}

TEST(ScriptSelection, ARemovedFieldLosesTheFocus) {
    Asm a;
    CallMeth(a, "_root", "createTextField", {"f", 1, 0, 0, 10, 10}).Op(kPop);
    CallMeth(a, "Selection", "setFocus", {"f"}).Op(kTrace);
    CallMeth(a, "Selection", "getFocus").Op(kTrace);
    a.Push({"l", 0, "Object"}).Op(kNewObject).Op(kSetVariable);
    Asm listener;
    listener.Push({"lost: "}).Get("n").Op(kAdd2).Op(kTrace);
    a.Get("l").Push({"onSetFocus"}).Function("", {"o", "n"}, listener).Op(kSetMember);
    a.Get("l").Push({1, "Selection"}).Op(kGetVariable).Push({"addListener"}).Op(kCallMethod).Op(kPop);
    CallMeth(a, "f", "removeTextField").Op(kPop);
    CallMeth(a, "Selection", "getFocus").Op(kTrace);
    CallMeth(a, "Selection", "setFocus", {"nothing.here"}).Op(kTrace);
    EXPECT_EQ(Traced(WithField(a)), Lines({"true", "_level0.f", "lost: null", "null", "false"}));
}

TEST(ScriptTextFields, MeasuresAndScrollingFollowTheLayout) {
    // 12 px text: 'A' 12 px wide, 'i' 6; lines 12 px high; the box is 100 x 30 px, two lines of text
    Asm a;
    for (const char* p : {"textWidth", "textHeight", "maxscroll", "maxhscroll"}) TraceMem(a, "t", p);
    SetMem(a, "t", "text", "A\rAi\rA\rA");
    for (const char* p : {"textWidth", "textHeight", "maxscroll", "bottomScroll"}) TraceMem(a, "t", p);
    SetMem(a, "t", "scroll", 2);
    for (const char* p : {"scroll", "bottomScroll"}) TraceMem(a, "t", p);
    SetMem(a, "t", "scroll", 10);  // kept within the text
    TraceMem(a, "t", "scroll");
    SetMem(a, "t", "text", "AAAAAAAAAA");  // 120 px in a box of 96 inside its gutters
    for (const char* p : {"textWidth", "maxhscroll", "maxscroll"}) TraceMem(a, "t", p);
    SetMem(a, "t", "hscroll", 10);
    TraceMem(a, "t", "hscroll");
    SetMem(a, "t", "hscroll", 100);
    TraceMem(a, "t", "hscroll");
    SetMem(a, "t", "hscroll", -5);
    TraceMem(a, "t", "hscroll");
    EXPECT_EQ(Traced(WithField(a, {.Text = "", .Multiline = true, .Font = true})),
              Lines({"0", "0", "1", "0", "18", "48", "3", "2", "2", "3", "3", "120", "24", "1", "10", "24", "0"}));
}

TEST(ScriptTextFields, FormatsChangeTheMeasures) {
    Asm a;
    a.Push({"f", 0.0}).Push({"TextFormat"}).Op(kNewObject).Op(kSetVariable);
    SetMem(a, "f", "letterSpacing", 2);
    SetMem(a, "f", "leading", 4);
    a.Get("f").Push({1.0}).Get("t").Push({"setTextFormat"}).Op(kCallMethod).Op(kPop);
    for (const char* p : {"textWidth", "textHeight"}) TraceMem(a, "t", p);
    // a field that sizes itself takes the text's size and the gutters; right keeps its right edge
    SetMem(a, "t", "autoSize", "right");
    for (const char* p : {"_width", "_height", "_x"}) TraceMem(a, "t", p);
    EXPECT_EQ(Traced(WithField(a, {.Text = "Ai\rA", .Multiline = true, .Font = true})),
              Lines({"22", "28", "26", "32", "86"}));
}

TEST(ScriptTextFields, LineHeightsAreWholeTwips) {
    // ascent and descent of 1023/1024 EM at 12 pixels: 239.77 twips each, cut to 239, so
    // 13 lines are 310.7 pixels high (not 311.7)
    std::string text;
    for (int i = 0; i < 13; ++i) text += i ? "\rA" : "A";
    Asm a;
    TraceMem(a, "t", "textHeight");
    EXPECT_EQ(Traced(WithField(a, {.Text = text, .Multiline = true, .Font = true, .Ascent = 1023, .Descent = 1023})),
              Lines({"310"}));
}

TEST(ScriptTextFields, TextWidthOfAlignedLines) {
    // "AA AA AA " fills the first line of a box 96 pixels wide inside its gutters: its
    // trailing space counts only in text from the left, and justified lines measure as
    // written, not as spread
    struct Case {
        const char* Align;
        const char* Width;
    };
    for (const Case& c : {Case{"left", "90"}, Case{"center", "84"}, Case{"justify", "84"}}) {
        SCOPED_TRACE(c.Align);
        Asm a;
        SetMem(a, "t", "wordWrap", true);
        a.Push({"f", 0.0}).Push({"TextFormat"}).Op(kNewObject).Op(kSetVariable);
        SetMem(a, "f", "align", c.Align);
        a.Get("f").Push({1.0}).Get("t").Push({"setTextFormat"}).Op(kCallMethod).Op(kPop);
        TraceMem(a, "t", "textWidth");
        EXPECT_EQ(Traced(WithField(a, {.Text = "AA AA AA AA", .Multiline = true, .Font = true})), Lines({c.Width}));
    }
}

TEST(ScriptTextFields, NewTextTakesTheNewTextFormat) {
    Asm a;
    a.Push({"f", 0.0}).Push({"TextFormat"}).Op(kNewObject).Op(kSetVariable);
    SetMem(a, "f", "size", 24);
    a.Get("f").Push({1.0}).Get("t").Push({"setNewTextFormat"}).Op(kCallMethod).Op(kPop);
    TraceMem(a, "t", "textWidth");  // the text there is keeps its format
    SetMem(a, "t", "text", "A ");
    TraceMem(a, "t", "textWidth");  // trailing spaces count in text that starts at the left
    a.Push({"f", 0.0}).Push({"TextFormat"}).Op(kNewObject).Op(kSetVariable);
    SetMem(a, "f", "align", "right");
    a.Get("f").Push({1.0}).Get("t").Push({"setTextFormat"}).Op(kCallMethod).Op(kPop);
    TraceMem(a, "t", "textWidth");  // but not in text aligned by its end
    EXPECT_EQ(Traced(WithField(a, {.Text = "A", .Font = true})), Lines({"12", "36", "24"}));
}

TEST(ScriptTextFields, RenderingSettingsKeepWhatTheyAccept) {
    Asm a;
    for (const char* p : {"antiAliasType", "gridFitType", "thickness", "sharpness"}) TraceMem(a, "t", p);
    SetMem(a, "t", "antiAliasType", "advanced");
    SetMem(a, "t", "gridFitType", "bogus");  // unknown words are ignored
    SetMem(a, "t", "sharpness", -300);
    for (const char* p : {"antiAliasType", "gridFitType", "sharpness"}) TraceMem(a, "t", p);
    EXPECT_EQ(Traced(WithField(a)), Lines({"normal", "pixel", "0", "0", "advanced", "pixel", "-300"}));

    // a field the movie gives settings: advanced, fitted to subpixels, thickness 1.5 and
    // sharpness -100 (floats as their bits)
    Asm b;
    for (const char* p : {"antiAliasType", "gridFitType", "thickness", "sharpness"}) TraceMem(b, "t", p);
    std::vector<Bytes> tags = WithField(b);
    BitWriter settings;
    settings.U16(2).U8(0x40 | 0x10).U32(0x3FC00000).U32(0xC2C80000).U8(0);
    tags.insert(tags.begin() + 2, Tag(74, settings.Data()));
    EXPECT_EQ(Traced(tags), Lines({"advanced", "subpixel", "1.5", "-100"}));
}

// DefineText in MeasureFont: the glyphs (indices into 'A', 'i', ' ').
Bytes StaticText(uint16_t id, const std::vector<uint8_t>& glyphs) {
    BitWriter t;
    t.U16(id).Rect(0, 2000, 0, 400).Matrix(1, 0, 0, 1, 0, 0).U8(2).U8(8);
    t.U8(0x80 | 0x08 | 0x04 | 0x01).U16(5).Rgb({0, 0, 0, 255}).U16(240).U16(240);
    t.U8(static_cast<uint8_t>(glyphs.size()));
    for (uint8_t g : glyphs) t.Bits(g, 2).SignedBits(100, 8);
    t.U8(0);
    return Tag(kDefineText, t.Data());
}

TEST(ScriptTextSnapshot, ReadsAndSearchesTheClipsStaticText) {
    Asm a;
    a.Push({"s", 0.0}).Get("this").Push({"getTextSnapshot"}).Op(kCallMethod).Op(kSetVariable);
    a.Push({0.0}).Get("s").Push({"getCount"}).Op(kCallMethod).Op(kTrace);
    a.Push({true, "ai", 0.0}).Push({3.0}).Get("s").Push({"findText"}).Op(kCallMethod).Op(kTrace);
    a.Push({false, "ai", 0.0}).Push({3.0}).Get("s").Push({"findText"}).Op(kCallMethod).Op(kTrace);
    a.Push({false, "A", 3.0}).Push({3.0}).Get("s").Push({"findText"}).Op(kCallMethod).Op(kTrace);
    a.Push({false, "", 0.0}).Push({3.0}).Get("s").Push({"findText"}).Op(kCallMethod).Op(kTrace);
    a.Push({"A", 0.0}).Push({2.0}).Get("s").Push({"findText"}).Op(kCallMethod).Op(kTrace);  // two arguments
    a.Push({4.0, 1.0}).Push({2.0}).Get("s").Push({"getText"}).Op(kCallMethod).Op(kTrace);
    // texts in depth order: "AAi" at depth 1, then "i A" at depth 2
    ScriptPlayer p({MeasureFont(), StaticText(3, {1, 2, 0}), StaticText(4, {0, 0, 1}),
                    Place({.Depth = 2, .Id = 3}), Place({.Depth = 1, .Id = 4}), DoAction(a), ShowFrame(), EndTag()},
                   8);
    EXPECT_EQ(p.Traces, Lines({"6", "-1", "1", "5", "-1", "undefined", "Aii"}));
}

TEST(ScriptStyleSheet, CssStylesBecomeTextFormats) {
    Asm a;
    // ss = new TextField.StyleSheet()
    a.Push({"ss", 0.0}).Get("TextField").Push({"StyleSheet"}).Op(kNewMethod).Op(kSetVariable);
    CallMeth(a, "ss", "parseCSS", {".warn, h1 { color: #FF0000; font-size: 14px; font-family:  A, ,B; text-align: CENTER; }"})
        .Op(kTrace);
    CallMeth(a, "ss", "getStyleNames").Op(kTrace);
    CallMeth(a, "ss", "getStyle", {"h1"}).Push({"fontSize"}).Op(kGetMember).Op(kTrace);
    CallMeth(a, "ss", "getStyle", {"warn"}).Op(kTrace);  // no such style
    CallMeth(a, "ss", "getStyle", {".warn"}).Push({"style"}).Op(kStackSwap).Op(kSetVariable);
    a.Push({"tf"}).Get("style").Push({1.0}).Get("ss").Push({"transform"}).Op(kCallMethod).Op(kSetVariable);
    for (const char* p : {"color", "size", "font", "align", "display", "kerning", "bold", "leading"}) TraceMem(a, "tf", p);
    CallMeth(a, "ss", "transform").Op(kTrace);  // nothing to transform
    CallMeth(a, "ss", "parseCSS", {"p { color }"}).Op(kTrace);  // no CSS
    EXPECT_EQ(Traced(WithField(a)), Lines({"true", ".warn,h1", "14px", "null", "16711680", "14", "A,B", "center", "block",
                                           "false", "null", "null", "null", "false"}));
}

TEST(ScriptStyleSheet, AFieldWithAStyleSheetTakesItsTextAsMarkup) {
    Asm a;
    a.Push({"ss", 0.0}).Get("TextField").Push({"StyleSheet"}).Op(kNewMethod).Op(kSetVariable);
    SetMem(a, "t", "styleSheet", 4);  // only objects are style sheets
    TraceMem(a, "t", "styleSheet");
    a.Get("t").Push({"styleSheet"}).Get("ss").Op(kSetMember);
    SetMem(a, "t", "text", "a<b>b</b>");
    for (const char* p : {"text", "htmlText", "html"}) TraceMem(a, "t", p);
    SetMem(a, "t", "styleSheet", PushValue::Null());
    SetMem(a, "t", "text", "a<b>b</b>");
    TraceMem(a, "t", "text");
    EXPECT_EQ(Traced(WithField(a)), Lines({"undefined", "ab", "a<b>b</b>", "false", "a<b>b</b>"}));
}

}  // namespace
