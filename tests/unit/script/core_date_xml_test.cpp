// Date, Error, AsBroadcaster, XML, LoadVars, Stage, Key and Mouse driven through the
// machine's own calls, with a host whose clock and time zone are fixed.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "movies/script/Broadcaster.h"
#include "movies/script/StageInfo.h"
#include "movies/script/Vm.h"

using namespace kv::script;

namespace {

constexpr double kNow = 981152406000;  // 2001-02-02 22:20:06 UTC

class FixedHost : public Host {
public:
    double OffsetMinutes = 345;  // UTC+05:45: hours and minutes both shift
    double Timer() override { return 0; }
    double Now() override { return kNow; }
    double LocalOffsetMinutes(double) override { return OffsetMinutes; }
    ClipObject* Level(int) override { return nullptr; }
    void Trace(const std::string& text) override { Traces.push_back(text); }
    void Report(const std::string& text) override { Reports.push_back(text); }
    std::vector<std::string> Traces, Reports;
};

class CoreDateXmlTest : public ::testing::Test {
protected:
    FixedHost host;
    Vm vm{8, host};

    Value Global(const char* name) { return vm.Global->Get(vm, name); }
    Value New(const char* ctor, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.Construct(Global(ctor), a);
    }
    Value Call(const Value& target, const char* method, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.CallMethod(target, method, a);
    }
    std::string Text(const Value& v) { return vm.ToString(v).Text(); }
    double Number(const Value& v) { return vm.ToNumber(v); }
    // A native function that records `this` and its arguments as text.
    Value Recorder(std::vector<std::string>& log, const std::string& tag) {
        return Value(vm.NewNative([&log, tag](Vm& vm, const Value&, Args args) -> Value {
            std::string line = tag;
            for (const Value& a : args) line += " " + vm.ToString(a).Text();
            log.push_back(line);
            return Value();
        }));
    }
};

// ---- Date ----------------------------------------------------------------------------------

struct DateCase {
    std::vector<double> Args;
    const char* Text;
    double Time;
};

TEST_F(CoreDateXmlTest, DateConstructorForms) {
    const DateCase cases[] = {
        {{}, "Sat Feb 3 04:05:06 GMT+0545 2001", kNow},
        {{0}, "Thu Jan 1 05:45:00 GMT+0545 1970", 0},
        {{-500}, "Thu Jan 1 05:44:59 GMT+0545 1970", -500},
        {{5.5}, "Thu Jan 1 05:45:00 GMT+0545 1970", 5.5},  // a single number is kept as given
        {{1594844387653}, "Thu Jul 16 02:04:47 GMT+0545 2020", 1594844387653},
        {{-1594844387653}, "Thu Jun 19 09:25:12 GMT+0545 1919", -1594844387653},
        {{8.64e15}, "Sat Sep 13 05:45:00 GMT+0545 275760", 8.64e15},
        {{-8.64e15}, "Tue Apr 20 05:45:00 GMT+0545 -271821", -8.64e15},
        // Parts are local time; years 0-99 count from 1900; parts overflow into the next.
        {{1, 2}, "Fri Mar 1 00:00:00 GMT+0545 1901", -2172375900000},
        {{0, 0, 0, 0, 0, 0, 0}, "Sun Dec 31 00:00:00 GMT+0545 1899", -2209095900000},
        {{2000, 11, 31, 23, 59, 59, 999}, "Sun Dec 31 23:59:59 GMT+0545 2000", 978286499999},
        {{7002.5, 13.5, 32.5, 24.5, 60.5, 60.5, 1000.5}, "Sat Mar 5 01:01:01 GMT+0545 7003", 158831522161000},
        {{-1, -2, -3, -4, -5, -6, -7}, "Thu Oct 27 19:54:53 GMT+0545 1898", -2246176206007},
        {{NAN}, "Invalid Date", NAN},
        {{INFINITY}, "Invalid Date", INFINITY},
        {{0, NAN, 0}, "Invalid Date", NAN},
        {{0, 0, INFINITY}, "Invalid Date", NAN},
    };
    for (const DateCase& c : cases) {
        std::vector<Value> args(c.Args.begin(), c.Args.end());
        const Value d = vm.Construct(Global("Date"), args);
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(Text(d), c.Text);
        const double t = Number(Call(d, "getTime"));
        if (std::isnan(c.Time)) EXPECT_TRUE(std::isnan(t));
        else EXPECT_EQ(t, c.Time);
        const double v = Number(Call(d, "valueOf"));
        EXPECT_TRUE(v == t || (std::isnan(v) && std::isnan(t)));
    }
    // A date made from a date copies its time.
    const Value copy = New("Date", {New("Date", {Value(1594844387653.0)})});
    EXPECT_EQ(Number(Call(copy, "getTime")), 1594844387653);
    // Date() without new is the text of now.
    EXPECT_EQ(Text(vm.Call(Global("Date"), Value(), {})), "Sat Feb 3 04:05:06 GMT+0545 2001");
}

TEST_F(CoreDateXmlTest, DateGettersInLocalTimeAndUtc) {
    struct Case {
        double Time;
        const char* Getter;
        double Expected;
    };
    // Local and UTC fall on different days here; before 1970 the UTC parts go back a year.
    const Case cases[] = {
        {kNow, "getFullYear", 2001},       {kNow, "getYear", 101},          {kNow, "getMonth", 1},
        {kNow, "getDate", 3},              {kNow, "getDay", 6},             {kNow, "getHours", 4},
        {kNow, "getMinutes", 5},           {kNow, "getSeconds", 6},         {kNow, "getMilliseconds", 0},
        {kNow, "getTimezoneOffset", -345}, {kNow, "getUTCDate", 2},         {kNow, "getUTCDay", 5},
        {kNow, "getUTCHours", 22},         {kNow, "getUTCMinutes", 20},     {kNow, "getUTCYear", 101},
        {-500, "getUTCFullYear", 1969},    {-500, "getUTCMonth", 11},       {-500, "getUTCDate", 31},
        {-500, "getUTCDay", 3},            {-500, "getUTCSeconds", 59},     {-500, "getUTCMilliseconds", 500},
        {-500, "getFullYear", 1970},       {-500, "getMinutes", 44},        {5.5, "getMilliseconds", 5},
        {-8.64e15, "getFullYear", -271821}, {-8.64e15, "getMonth", 3},     {-8.64e15, "getDay", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Getter) + " of " + std::to_string(c.Time));
        EXPECT_EQ(Number(Call(New("Date", {Value(c.Time)}), c.Getter)), c.Expected);
    }
    const Value invalid = New("Date", {Value(NAN)});
    for (const char* g : {"getFullYear", "getUTCHours", "getDay", "getTimezoneOffset", "getYear"})
        EXPECT_TRUE(std::isnan(Number(Call(invalid, g)))) << g;
}

TEST_F(CoreDateXmlTest, DateSettersChangeTheirPartsAndKeepTheRest) {
    struct Case {
        double Base;
        const char* Setter;
        std::vector<double> Args;
        double Expected;  // also the setter's result
    };
    const double base = 1594844387653;  // Thu Jul 16 2020 02:04:47.653 local, Jul 15 20:19 UTC
    const Case cases[] = {
        {base, "setFullYear", {2000}, 963692387653},
        {base, "setFullYear", {0}, -62150211612347},
        {base, "setFullYear", {7002.5}, 158811481187653},
        {base, "setFullYear", {123456789}, NAN},  // past the last representable day
        {base, "setFullYear", {NAN}, NAN},
        {base, "setMonth", {13.5}, 1613420387653},
        {base, "setMonth", {-2, -3}, 1572207587653},
        {base, "setMonth", {123, 456}, 1940530787653},
        {base, "setMonth", {INFINITY}, NAN},
        {base, "setDate", {0}, 1593461987653},
        {base, "setUTCDate", {0}, 1593548387653},
        {base, "setHours", {0}, 1594837187653},
        {base, "setHours", {0, 0, 0, 0}, 1594836900000},
        {base, "setUTCHours", {0}, 1594772387653},
        {base, "setUTCHours", {0, 0, 0, 0}, 1594771200000},
        {base, "setUTCMonth", {13.5, 32.5}, 1614889187653},
        {base, "setMinutes", {0}, 1594844147653},
        {base, "setMilliseconds", {0}, 1594844387000},
        {base, "setHours", {}, NAN},
        {base, "setYear", {0}, -2192067612347},  // 1900
        {base, "setYear", {2000}, 963692387653},
        {base, "setYear", {7002.5}, 158811481187653},
        {base, "setYear", {-1}, -62181834012347},  // only 0-99 count from 1900
        {base, "setYear", {-1, -2}, -62202742812347},
        {base, "setTime", {0}, 0},
        {base, "setTime", {1.5e16}, NAN},
        {0, "setYear", {2000}, 946684800000},
        {8.64e15 + 1, "setFullYear", {2000}, 968803200001},
        {-8.64e15 - 1, "setFullYear", {2000}, 956188799999},
        {NAN, "setFullYear", {2000}, NAN},  // an invalid date stays invalid
        {NAN, "setYear", {2000}, NAN},
        {INFINITY, "setMonth", {11}, NAN},
        {NAN, "setTime", {5}, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Setter) + " on " + std::to_string(c.Base));
        const Value d = New("Date", {Value(c.Base)});
        std::vector<Value> args(c.Args.begin(), c.Args.end());
        const double result = Number(vm.CallMethod(d, c.Setter, args));
        const double time = Number(Call(d, "getTime"));
        if (std::isnan(c.Expected)) {
            EXPECT_TRUE(std::isnan(result));
            EXPECT_TRUE(std::isnan(time));
            EXPECT_EQ(Text(d), "Invalid Date");
        } else {
            EXPECT_EQ(result, c.Expected);
            EXPECT_EQ(time, c.Expected);
        }
    }
}

TEST_F(CoreDateXmlTest, DateUtcAndOtherZones) {
    struct Case {
        std::vector<double> Args;
        double Expected;
    };
    const Case cases[] = {
        {{1, 2}, -2172355200000},
        {{1, 2, 3, 4, 5, 6}, -2172167694000},
        {{2000, 11, 31, 23, 59, 59, 999}, 978307199999},
        {{7002.5, 13.5, 32.5, 24.5, 60.5, 60.5, 1000.5}, 158831542861000},
        {{-1, -2, -3, -4, -5, -6, -7}, -2246155506007},
        {{0, NAN}, NAN},
        {{0, 0, INFINITY}, NAN},
    };
    const Value date = Global("Date");
    for (const Case& c : cases) {
        std::vector<Value> args(c.Args.begin(), c.Args.end());
        const double t = Number(vm.CallMethod(date, "UTC", args));
        if (std::isnan(c.Expected)) EXPECT_TRUE(std::isnan(t));
        else EXPECT_EQ(t, c.Expected);
    }
    EXPECT_TRUE(Call(date, "UTC").IsUndefined());
    EXPECT_TRUE(Call(date, "UTC", {Value(2000)}).IsUndefined());

    // West of Greenwich: the offset's sign, and a local date a day behind UTC.
    host.OffsetMinutes = -300;
    const Value d = New("Date", {Value(0)});
    EXPECT_EQ(Text(d), "Wed Dec 31 19:00:00 GMT-0500 1969");
    EXPECT_EQ(Number(Call(d, "getTimezoneOffset")), 300);
    EXPECT_EQ(Number(Call(New("Date", {Value(1970), Value(0), Value(1)}), "getTime")), 5 * 3600000);
}

TEST_F(CoreDateXmlTest, DateMethodsOnOtherObjectsDoNothing) {
    const Value plain(vm.NewObject());
    const Value getTime = vm.GetMember(vm.GetMember(Global("Date"), "prototype"), "getTime");
    const Value setTime = vm.GetMember(vm.GetMember(Global("Date"), "prototype"), "setTime");
    EXPECT_TRUE(vm.Call(getTime, plain, {}).IsUndefined());
    const Value five(5);
    EXPECT_TRUE(vm.Call(setTime, plain, Args(&five, 1)).IsUndefined());
    EXPECT_TRUE(vm.InstanceOf(New("Date"), Global("Date").AsObject()));
}

// ---- Error ---------------------------------------------------------------------------------

TEST_F(CoreDateXmlTest, ErrorMessageAndName) {
    const Value plain = New("Error");
    EXPECT_EQ(Text(plain), "Error");
    EXPECT_EQ(Text(vm.GetMember(plain, "name")), "Error");
    EXPECT_FALSE(plain.AsObject()->HasOwn(vm, "message"));
    EXPECT_FALSE(New("Error", {Value()}).AsObject()->HasOwn(vm, "message"));

    const Value e = New("Error", {Value("disk full")});
    EXPECT_EQ(Text(e), "disk full");
    EXPECT_EQ(Text(vm.GetMember(e, "message")), "disk full");
    EXPECT_EQ(Text(New("Error", {Value::Null()})), "null");
    vm.SetMember(e, "message", Value("changed"));
    EXPECT_EQ(Text(e), "changed");
    EXPECT_EQ(vm.Protos.Error, vm.GetMember(Global("Error"), "prototype").AsObject());

    // The natives' errors are Error objects scripts can catch.
    try {
        vm.ThrowError("bad argument");
        FAIL() << "ThrowError returned";
    } catch (const ScriptThrow& t) {
        EXPECT_EQ(Text(t.Thrown), "bad argument");
        EXPECT_TRUE(vm.InstanceOf(t.Thrown, Global("Error").AsObject()));
    }
}

// ---- AsBroadcaster ---------------------------------------------------------------------------

TEST_F(CoreDateXmlTest, BroadcasterListenersAndMessages) {
    Object* source = vm.NewObject();
    Call(Global("AsBroadcaster"), "initialize", {Value(source)});
    ArrayObject* listeners = dynamic_cast<ArrayObject*>(source->Get(vm, "_listeners").AsObject());
    ASSERT_NE(listeners, nullptr);
    std::vector<Str> keys;
    source->OwnKeys(vm, keys);
    EXPECT_TRUE(keys.empty()) << "the broadcaster's members are hidden";

    std::vector<std::string> log;
    Object* a = vm.NewObject();
    Object* b = vm.NewObject();
    a->Define(vm, "onPing", Recorder(log, "a"));
    b->Define(vm, "onPing", Recorder(log, "b"));
    EXPECT_TRUE(vm.ToBoolean(Call(Value(source), "addListener", {Value(a)})));
    Call(Value(source), "addListener", {Value(b)});
    Call(Value(source), "addListener", {Value(a)});  // added once only, moved to the end
    EXPECT_EQ(listeners->Elements.size(), 2u);

    Call(Value(source), "broadcastMessage", {Value("onPing"), Value(1), Value("x")});
    EXPECT_EQ(log, (std::vector<std::string>{"b 1 x", "a 1 x"}));

    EXPECT_TRUE(vm.ToBoolean(Call(Value(source), "removeListener", {Value(b)})));
    EXPECT_FALSE(vm.ToBoolean(Call(Value(source), "removeListener", {Value(b)})));
    log.clear();
    EXPECT_TRUE(Broadcast(vm, source, "onPing"));
    EXPECT_EQ(log, (std::vector<std::string>{"a"}));
    Call(Value(source), "removeListener", {Value(a)});
    EXPECT_FALSE(Broadcast(vm, source, "onPing"));

    // The objects the player broadcasts from share AsBroadcaster's very functions.
    const Value add = vm.GetMember(Global("AsBroadcaster"), "addListener");
    for (const char* name : {"Key", "Mouse", "Stage"})
        EXPECT_EQ(vm.GetMember(Global(name), "addListener").AsObject(), add.AsObject()) << name;
    EXPECT_EQ(vm.GetMember(vm.GetMember(Global("System"), "IME"), "addListener").AsObject(), add.AsObject());
}

TEST_F(CoreDateXmlTest, BroadcastCallsTheListenersThereWhenItStarted) {
    Object* source = vm.NewObject();
    InitializeBroadcaster(vm, source);
    std::vector<std::string> log;
    Object* second = vm.NewObject();
    second->Define(vm, "onEvent", Recorder(log, "second"));
    Object* first = vm.NewObject();
    // The first listener removes itself and the second: both still hear this message.
    first->Define(vm, "onEvent", Value(vm.NewNative([&, source](Vm& vm, const Value& self, Args) -> Value {
                      log.push_back("first");
                      Value args[1] = {self};
                      vm.CallMethod(Value(source), "removeListener", args);
                      args[0] = Value(second);
                      vm.CallMethod(Value(source), "removeListener", args);
                      return Value();
                  })));
    Call(Value(source), "addListener", {Value(first)});
    Call(Value(source), "addListener", {Value(second)});
    Broadcast(vm, source, "onEvent");
    EXPECT_EQ(log, (std::vector<std::string>{"first", "second"}));
    EXPECT_FALSE(Broadcast(vm, source, "onEvent"));
}

// ---- XML -----------------------------------------------------------------------------------

TEST_F(CoreDateXmlTest, XmlParsesAndWritesBack) {
    struct Case {
        const char* Source;
        const char* Written;
    };
    const Case cases[] = {
        {"<a x=\"1\" y='2'><b>t &amp; u</b><c/></a>", "<a x=\"1\" y=\"2\"><b>t &amp; u</b><c /></a>"},
        {"<a>x<![CDATA[<y> & z]]></a>", "<a>x&lt;y&gt; &amp; z</a>"},
        {"<!-- note --><a></a>", "<a />"},
        {"<a t=\"&quot;q&apos;\">'\"</a>", "<a t=\"&quot;q&apos;\">&apos;&quot;</a>"},
        {"<?xml version=\"1.0\"?><!DOCTYPE a><a/>", "<?xml version=\"1.0\"?><!DOCTYPE a><a />"},
        {"<ns:a xmlns:ns=\"u\" >text</ns:a >", "<ns:a xmlns:ns=\"u\">text</ns:a>"},
    };
    for (const Case& c : cases) {
        const Value doc = New("XML", {Value(c.Source)});
        EXPECT_EQ(Number(vm.GetMember(doc, "status")), 0) << c.Source;
        EXPECT_EQ(Text(doc), c.Written) << c.Source;
    }
    const Value doc = New("XML", {Value("<?xml version=\"1.0\"?><!DOCTYPE a SYSTEM \"a.dtd\"><a/>")});
    EXPECT_EQ(Text(vm.GetMember(doc, "xmlDecl")), "<?xml version=\"1.0\"?>");
    EXPECT_EQ(Text(vm.GetMember(doc, "docTypeDecl")), "<!DOCTYPE a SYSTEM \"a.dtd\">");
}

TEST_F(CoreDateXmlTest, XmlStatusOfBrokenText) {
    struct Case {
        const char* Source;
        int Status;
    };
    const Case cases[] = {
        {"<a><![CDATA[x</a>", -2}, {"<?xml version", -3},   {"<!DOCTYPE a", -4},      {"<!-- x", -5},
        {"<a", -6},                {"<a x></a>", -6},      {"<a x=1></a>", -6},      {"<a x=\"1></a>", -8},
        {"<a><b></b>", -9},        {"</a>", -10},          {"<a></b>", -10},         {"text only", 0},
    };
    for (const Case& c : cases) {
        const Value doc = New("XML");
        Call(doc, "parseXML", {Value(c.Source)});
        EXPECT_EQ(Number(vm.GetMember(doc, "status")), c.Status) << c.Source;
    }
}

TEST_F(CoreDateXmlTest, XmlNodesAndReferences) {
    const Value doc = New("XML", {Value("<d k=\"A &amp; &#39;\">A &amp; &#39; &#x263A; &thing; &&amp; B</d>")});
    const Value d = vm.GetMember(doc, "firstChild");
    EXPECT_EQ(Number(vm.GetMember(d, "nodeType")), 1);
    EXPECT_EQ(Text(vm.GetMember(d, "nodeName")), "d");
    EXPECT_TRUE(vm.GetMember(d, "nodeValue").IsNull());
    EXPECT_EQ(Text(vm.GetMember(vm.GetMember(d, "attributes"), "k")), "A & '");
    const Value text = vm.GetMember(d, "firstChild");
    EXPECT_EQ(Number(vm.GetMember(text, "nodeType")), 3);
    EXPECT_TRUE(vm.GetMember(text, "nodeName").IsNull());
    EXPECT_EQ(Text(vm.GetMember(text, "nodeValue")), "A & ' \xE2\x98\xBA &thing; && B");
    EXPECT_TRUE(vm.GetMember(doc, "nodeName").IsNull());
    EXPECT_TRUE(vm.GetMember(doc, "parentNode").IsNull());
    EXPECT_EQ(vm.GetMember(d, "parentNode").AsObject(), doc.AsObject());

    // Namespaces come from xmlns attributes on the element or above it.
    const Value ns = New("XML", {Value("<p:a xmlns:p=\"urn:x\"><p:b/><c/></p:a>")});
    const Value b = vm.GetMember(vm.GetMember(ns, "firstChild"), "firstChild");
    EXPECT_EQ(Text(vm.GetMember(b, "prefix")), "p");
    EXPECT_EQ(Text(vm.GetMember(b, "localName")), "b");
    EXPECT_EQ(Text(vm.GetMember(b, "namespaceURI")), "urn:x");
    EXPECT_TRUE(vm.GetMember(vm.GetMember(b, "nextSibling"), "namespaceURI").IsNull());
    EXPECT_EQ(Text(Call(b, "getPrefixForNamespace", {Value("urn:x")})), "p");
}

TEST_F(CoreDateXmlTest, XmlIgnoreWhiteDropsOnlyWhitespaceText) {
    const char* source = "<root>  \n <foo> testing </foo>\t</root>";
    const Value keep = New("XML", {Value(source)});
    EXPECT_EQ(Number(vm.GetMember(vm.GetMember(vm.GetMember(keep, "firstChild"), "childNodes"), "length")), 3);

    const Value drop = New("XML");
    vm.SetMember(drop, "ignoreWhite", Value(true));
    Call(drop, "parseXML", {Value(source)});
    const Value root = vm.GetMember(drop, "firstChild");
    EXPECT_EQ(Number(vm.GetMember(vm.GetMember(root, "childNodes"), "length")), 1);
    EXPECT_EQ(Text(vm.GetMember(vm.GetMember(vm.GetMember(root, "firstChild"), "firstChild"), "nodeValue")),
              " testing ");
}

TEST_F(CoreDateXmlTest, XmlTreeEditsKeepLinksAndChildNodesInStep) {
    const Value doc = New("XML", {Value("<a><b/><c/></a>")});
    const Value a = vm.GetMember(doc, "firstChild");
    const Value childNodes = vm.GetMember(a, "childNodes");
    const Value b = vm.GetMember(a, "firstChild");
    const Value c = vm.GetMember(a, "lastChild");
    auto names = [&](const Value& parent) { return Text(parent); };
    auto length = [&](const Value& array) { return Number(vm.GetMember(array, "length")); };

    const Value d = Call(doc, "createElement", {Value("d")});
    Call(a, "appendChild", {d});
    EXPECT_EQ(names(a), "<a><b /><c /><d /></a>");
    EXPECT_EQ(length(childNodes), 3);
    EXPECT_EQ(vm.GetMember(c, "nextSibling").AsObject(), d.AsObject());
    EXPECT_EQ(vm.GetMember(d, "previousSibling").AsObject(), c.AsObject());
    EXPECT_TRUE(vm.GetMember(d, "nextSibling").IsNull());

    // insertBefore leaves a node that is still in a tree where it is; once removed, it goes.
    Call(a, "insertBefore", {d, b});
    EXPECT_EQ(names(a), "<a><b /><c /><d /></a>");
    Call(d, "removeNode");
    Call(a, "insertBefore", {d, b});
    EXPECT_EQ(names(a), "<a><d /><b /><c /></a>");
    EXPECT_EQ(vm.GetMember(childNodes, "0").AsObject(), d.AsObject());

    // Moving a node under a new parent takes it from the old one.
    Call(b, "appendChild", {c});
    EXPECT_EQ(names(a), "<a><d /><b><c /></b></a>");
    EXPECT_EQ(length(childNodes), 2);
    EXPECT_EQ(vm.GetMember(c, "parentNode").AsObject(), b.AsObject());

    // A node cannot go under itself or its descendants; a reference node that is not a
    // child, or the node itself, changes nothing.
    Call(c, "appendChild", {a});
    Call(b, "appendChild", {b});
    Call(a, "insertBefore", {Call(doc, "createTextNode", {Value("t")}), c});
    Call(a, "insertBefore", {d, d});
    EXPECT_EQ(Text(doc), "<a><d /><b><c /></b></a>");

    Call(b, "removeNode");
    EXPECT_EQ(names(a), "<a><d /></a>");
    EXPECT_TRUE(vm.GetMember(b, "parentNode").IsNull());
    EXPECT_EQ(Text(b), "<b><c /></b>");
    EXPECT_TRUE(vm.ToBoolean(Call(a, "hasChildNodes")));
    EXPECT_FALSE(vm.ToBoolean(Call(d, "hasChildNodes")));

    // parseXML replaces the children; the old ones lose their parent.
    Call(doc, "parseXML", {Value("<z/>")});
    EXPECT_TRUE(vm.GetMember(a, "parentNode").IsNull());
    EXPECT_EQ(Text(doc), "<z />");
}

TEST_F(CoreDateXmlTest, XmlCloneCopiesNodesNotExpandos) {
    const Value doc = New("XML", {Value("<a k=\"v\"><b>t</b></a>")});
    const Value a = vm.GetMember(doc, "firstChild");
    vm.SetMember(a, "expando", Value(1));

    const Value shallow = Call(a, "cloneNode", {Value(false)});
    EXPECT_EQ(Text(shallow), "<a k=\"v\" />");
    EXPECT_TRUE(vm.GetMember(shallow, "parentNode").IsNull());
    EXPECT_TRUE(vm.GetMember(shallow, "expando").IsUndefined());

    const Value deep = Call(a, "cloneNode", {Value(true)});
    EXPECT_EQ(Text(deep), "<a k=\"v\"><b>t</b></a>");
    const Value copyB = vm.GetMember(deep, "firstChild");
    EXPECT_NE(copyB.AsObject(), vm.GetMember(a, "firstChild").AsObject());
    EXPECT_EQ(vm.GetMember(copyB, "parentNode").AsObject(), deep.AsObject());

    // The copy's attributes are its own.
    vm.SetMember(vm.GetMember(deep, "attributes"), "k", Value("w"));
    EXPECT_EQ(Text(a), "<a k=\"v\"><b>t</b></a>");
}

TEST_F(CoreDateXmlTest, XmlNodeConstructorAndIdMap) {
    const Value element = New("XMLNode", {Value(1), Value("item")});
    EXPECT_EQ(Text(element), "<item />");
    const Value text = New("XMLNode", {Value(3), Value("a<b")});
    EXPECT_EQ(Text(text), "a&lt;b");
    vm.SetMember(element, "custom", Value(7));  // nodes take a script's properties
    EXPECT_EQ(Number(vm.GetMember(element, "custom")), 7);
    EXPECT_TRUE(vm.InstanceOf(New("XML"), Global("XMLNode").AsObject()));

    const Value doc = New("XML", {Value("<a id=\"one\"><b id=\"two\"/></a>")});
    const Value idMap = vm.GetMember(doc, "idMap");
    EXPECT_EQ(vm.GetMember(idMap, "two").AsObject(), vm.GetMember(vm.GetMember(doc, "firstChild"), "firstChild").AsObject());
    Call(doc, "parseXML", {Value("<c id=\"three\"/>")});
    EXPECT_TRUE(vm.GetMember(idMap, "one").IsObject());
    EXPECT_TRUE(vm.GetMember(idMap, "three").IsObject());
}

TEST_F(CoreDateXmlTest, NewNodesTakeXmlNodePrototypeAsItIsNow) {
    // A script that replaces XMLNode.prototype gives the nodes parsed or made afterwards
    // its members.
    Object* custom = vm.NewObject();
    custom->SetProto(vm.GetMember(vm.Global->Get(vm, "XMLNode"), "prototype").AsObject());
    custom->Set(vm, "mark", Value("custom"));
    vm.SetMember(vm.Global->Get(vm, "XMLNode"), "prototype", Value(custom));
    const Value doc = New("XML", {Value("<a><b/></a>")});
    EXPECT_EQ(Text(vm.GetMember(vm.GetMember(doc, "firstChild"), "mark")), "custom");
    EXPECT_EQ(Text(vm.GetMember(Call(doc, "createElement", {Value("c")}), "mark")), "custom");
    EXPECT_EQ(Text(vm.GetMember(doc, "firstChild")), "<a><b /></a>");  // still a node
}

TEST_F(CoreDateXmlTest, XmlDeepTreesDoNotExhaustTheStack) {
    const int depth = 200000;
    std::string source;
    for (int i = 0; i < depth; ++i) source += "<a>";
    source += "x";
    for (int i = 0; i < depth; ++i) source += "</a>";
    const Value doc = New("XML", {Value(source)});
    EXPECT_EQ(Number(vm.GetMember(doc, "status")), 0);
    EXPECT_EQ(Text(doc), source);
    EXPECT_EQ(Text(Call(doc, "cloneNode", {Value(true)})), source);
    vm.Collect();
}

TEST_F(CoreDateXmlTest, XmlAndLoadVarsOnData) {
    std::vector<std::string> log;
    const Value xml = New("XML");
    xml.AsObject()->Define(vm, "onLoad", Recorder(log, "xml"));
    Call(xml, "onData", {Value("<a/>")});
    Call(xml, "onData", {Value()});
    EXPECT_EQ(log, (std::vector<std::string>{"xml true", "xml false"}));
    EXPECT_EQ(Text(xml), "<a />");
    EXPECT_TRUE(vm.ToBoolean(vm.GetMember(xml, "loaded")));
    EXPECT_FALSE(vm.ToBoolean(Call(xml, "load", {Value("a.xml")})));

    log.clear();
    const Value vars = New("LoadVars");
    vars.AsObject()->Define(vm, "onLoad", Recorder(log, "vars"));
    EXPECT_TRUE(Call(vars, "getBytesTotal").IsUndefined());
    Call(vars, "onData", {Value("a=1&b=2")});
    EXPECT_EQ(log, (std::vector<std::string>{"vars true"}));
    EXPECT_EQ(Text(vm.GetMember(vars, "b")), "2");
    EXPECT_TRUE(vm.ToBoolean(vm.GetMember(vars, "loaded")));
    EXPECT_FALSE(vm.ToBoolean(Call(vars, "sendAndLoad", {Value("u"), vars})));
    EXPECT_EQ(Text(vm.GetMember(vars, "contentType")), "application/x-www-form-urlencoded");
}

// ---- LoadVars ------------------------------------------------------------------------------

TEST_F(CoreDateXmlTest, LoadVarsDecodeAndEncode) {
    const Value vars = New("LoadVars");
    Call(vars, "decode", {Value("name=J+Doe%21&empty=&flag&bad=%zz%4&&=skipped&utf=%C3%A9")});
    EXPECT_EQ(Text(vm.GetMember(vars, "name")), "J Doe!");
    EXPECT_EQ(Text(vm.GetMember(vars, "empty")), "");
    EXPECT_EQ(Text(vm.GetMember(vars, "flag")), "");
    EXPECT_EQ(Text(vm.GetMember(vars, "bad")), "%zz%4");
    EXPECT_EQ(Text(vm.GetMember(vars, "utf")), "\xC3\xA9");

    const Value out = New("LoadVars");
    vm.SetMember(out, "text", Value("a b&c=d\xC3\xA9"));
    vm.SetMember(out, "n", Value(1.5));
    std::set<std::string> pairs;
    const std::string encoded = Text(out);
    for (size_t start = 0; start <= encoded.size();) {
        size_t end = encoded.find('&', start);
        if (end == std::string::npos) end = encoded.size();
        pairs.insert(encoded.substr(start, end - start));
        start = end + 1;
    }
    EXPECT_EQ(pairs, (std::set<std::string>{"text=a%20b%26c%3Dd%C3%A9", "n=1%2E5"}));

    // What toString writes, decode reads back.
    const Value back = New("LoadVars");
    Call(back, "decode", {Value(encoded)});
    EXPECT_EQ(Text(vm.GetMember(back, "text")), "a b&c=d\xC3\xA9");
}

// ---- Stage, Key, Mouse, System ----------------------------------------------------------------

TEST_F(CoreDateXmlTest, StageAlignAndScaleModeAreNormalised) {
    const Value stage = Global("Stage");
    struct Case {
        Value Set;
        const char* Read;
    };
    const Case aligns[] = {
        {Value("TL"), "LT"}, {Value("BR"), "RB"},           {Value("r"), "R"},      {Value(" @!#l!!"), "L"},
        {Value("TllLBbbtRrrlBr"), "LTRB"}, {Value("xyz"), ""}, {Value(true), "TR"}, {Value(), ""},
    };
    for (const Case& c : aligns) {
        vm.SetMember(stage, "align", c.Set);
        EXPECT_EQ(Text(vm.GetMember(stage, "align")), c.Read);
    }
    const Case modes[] = {
        {Value("EXACTFIT"), "exactFit"}, {Value("noborder"), "noBorder"}, {Value("noScale"), "noScale"},
        {Value("no such mode"), "showAll"}, {Value(true), "showAll"},
    };
    for (const Case& c : modes) {
        vm.SetMember(stage, "scaleMode", c.Set);
        EXPECT_EQ(Text(vm.GetMember(stage, "scaleMode")), c.Read);
    }
}

TEST_F(CoreDateXmlTest, StageAsksThePlayerAndTellsListeners) {
    StageObject* stage = StageOf(vm);
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(Number(vm.GetMember(Value(stage), "width")), 0);
    stage->Width = [] { return 550.0; };
    stage->Height = [] { return 400.0; };
    int changes = 0;
    stage->LayoutChanged = [&] { ++changes; };
    EXPECT_EQ(Number(vm.GetMember(Value(stage), "width")), 550);
    vm.SetMember(Value(stage), "width", Value(10));  // read-only
    EXPECT_EQ(Number(vm.GetMember(Value(stage), "width")), 550);

    vm.SetMember(Value(stage), "scaleMode", Value("noScale"));
    EXPECT_EQ(stage->ScaleMode, "noScale");
    EXPECT_EQ(changes, 1);

    std::vector<std::string> log;
    Object* listener = vm.NewObject();
    listener->Define(vm, "onResize", Recorder(log, "resize"));
    listener->Define(vm, "onFullScreen", Recorder(log, "full"));
    Call(Value(stage), "addListener", {Value(listener)});
    StageResized(vm);
    vm.SetMember(Value(stage), "displayState", Value("FULLSCREEN"));
    vm.SetMember(Value(stage), "displayState", Value("fullScreen"));  // no change, no event
    vm.SetMember(Value(stage), "displayState", Value("sideways"));    // ignored
    EXPECT_EQ(Text(vm.GetMember(Value(stage), "displayState")), "fullScreen");
    vm.SetMember(Value(stage), "displayState", Value("normal"));
    EXPECT_EQ(log, (std::vector<std::string>{"resize", "full true", "full false"}));
}

TEST_F(CoreDateXmlTest, KeyMouseAndSystem) {
    const Value key = Global("Key");
    EXPECT_EQ(Number(vm.GetMember(key, "ENTER")), 13);
    EXPECT_EQ(Number(vm.GetMember(key, "DELETEKEY")), 46);
    EXPECT_EQ(Number(vm.GetMember(key, "PGDN")), 34);
    vm.SetMember(key, "ENTER", Value(0));
    EXPECT_EQ(Number(vm.GetMember(key, "ENTER")), 13);
    EXPECT_FALSE(vm.ToBoolean(Call(key, "isDown", {Value(13)})));
    EXPECT_EQ(Number(Call(key, "getCode")), 0);

    // show and hide answer whether the pointer was visible before.
    const Value mouse = Global("Mouse");
    EXPECT_EQ(Number(Call(mouse, "hide")), 1);
    EXPECT_EQ(Number(Call(mouse, "hide")), 0);
    EXPECT_EQ(Number(Call(mouse, "show")), 0);
    EXPECT_EQ(Number(Call(mouse, "show")), 1);

    const Value caps = vm.GetMember(Global("System"), "capabilities");
    EXPECT_EQ(Text(vm.GetMember(caps, "version")), "WIN 8,0,0,0");
    EXPECT_EQ(Number(vm.GetMember(caps, "screenResolutionX")), 1024);
    vm.SetMember(caps, "os", Value("Other"));
    EXPECT_EQ(Text(vm.GetMember(caps, "os")), "Windows XP");
    EXPECT_NE(Text(vm.GetMember(caps, "serverString")).find("V=WIN%208%2C0%2C0%2C0"), std::string::npos);
    EXPECT_FALSE(vm.ToBoolean(vm.GetMember(Global("System"), "useCodepage")));
    EXPECT_TRUE(Call(vm.GetMember(Global("System"), "security"), "allowDomain", {Value("*")}).IsUndefined());
}

}  // namespace
