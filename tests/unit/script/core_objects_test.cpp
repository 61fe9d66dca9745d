// String, Array, Number, Boolean, Math and the global functions, called through the
// machine as scripts call them, and the text of numbers both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "CpuTime.h"
#include "movies/script/CoreText.h"
#include "movies/script/Vm.h"

using namespace kv::script;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

class StubHost : public Host {
public:
    double Timer() override { return 0; }
    double Now() override { return 1.5e12; }
    ClipObject* Level(int) override { return nullptr; }
    void Trace(const std::string&) override {}
    void Report(const std::string&) override {}
};

// A machine of one version, with shorthands for calls.
class Machine {
public:
    explicit Machine(int version) : vm(version, host) {}
    StubHost host;
    Vm vm;

    Value Global(const char* name) { return vm.Global->Get(vm, name); }
    Value Call(const Value& target, const char* method, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.CallMethod(target, method, a);
    }
    Value CallGlobal(const char* name, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.Call(Global(name), Value(), a);
    }
    Value New(const char* ctor, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.Construct(Global(ctor), a);
    }
    Value Array(std::initializer_list<Value> items) { return Value(vm.NewArray(std::vector<Value>(items))); }
    // As trace prints a value (for this machine's version).
    std::string Text(const Value& v) { return vm.ToString(v).Text(); }
};

// The names for..in lists of an object's own members, in its order.
std::vector<std::string> Keys(Vm& vm, const Value& v) {
    std::vector<Str> keys;
    if (Object* o = v.AsObject()) o->OwnKeys(vm, keys);
    return std::vector<std::string>(keys.begin(), keys.end());
}

class CoreObjects : public ::testing::Test {
protected:
    Machine m{8};
    Vm& vm = m.vm;
    std::string Text(const Value& v) { return m.Text(v); }
};

// ---- the text of numbers ---------------------------------------------------------------------

TEST(NumberFormat, NumbersPrintWithFifteenDigits) {
    const struct {
        double n;
        const char* text;
    } cases[] = {
        {0, "0"}, {-0.0, "0"}, {1, "1"}, {-1.5, "-1.5"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333333333333"},
        {123456789012345, "123456789012345"}, {1e15, "1e+15"}, {1e21, "1e+21"}, {1.5e-7, "1.5e-7"},
        {0.0001, "0.0001"}, {0.00001, "1e-5"}, {-2.2222222222222222e16, "-2.22222222222222e+16"},
        {4.94065645841247e-324, "4.94065645841247e-324"},
        // The largest numbers are cut rather than rounded up past what reads back as a number.
        {1.7976931348623157e308, "1.79769313486231e+308"}, {-1.7976931348623157e308, "-1.79769313486231e+308"},
        {1.7976931348623e308, "1.7976931348623e+308"}, {1.79769313486e308, "1.79769313486e+308"},
        {kNaN, "NaN"}, {kInf, "Infinity"}, {-kInf, "-Infinity"}, {1e100, "1e+100"}, {2147483647.9, "2147483647.9"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberToString(c.n), c.text) << c.n;
}

TEST(NumberFormat, RadixPrintsThe32BitIntegerPart) {
    const struct {
        double n;
        int radix;
        const char* text;
    } cases[] = {
        {4123, 2, "1000000011011"}, {4123, 16, "101b"}, {4123, 36, "36j"}, {-123.1, 16, "-7b"},
        {-2147483647.9, 32, "-1vvvvvv"}, {0, 2, "0"}, {4123, 10, "4123"}, {-123.1, 10, "-123.1"},
        {-123.1, 37, "-123.1"}, {4123, 1, "4123"},
        // NaN and numbers out of range become -2147483648, whose remainders are negative
        {kNaN, 2, "-/0000000000000000000000000000000"}, {kNaN, 16, "-(0000000"}, {4294967296.0, 8, "-.0000000000"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberToRadix(c.n, c.radix), c.text) << c.n << " radix " << c.radix;
}

TEST(NumberFormat, StringsReadAsNumbersByVersion) {
    const struct {
        const char* text;
        double v5, v6;
    } cases[] = {
        {"12", 12, 12}, {" \t 12", 12, 12}, {"\t\r12", 12, 12}, {"\r12\r", kNaN, kNaN}, {"  5  ", kNaN, kNaN},
        {"", kNaN, kNaN}, {" ", kNaN, kNaN}, {"123e-1", 12.3, 12.3}, {"-.5", -0.5, -0.5}, {"5.", 5, 5},
        {"1e", kNaN, kNaN}, {"Infinity", kNaN, kNaN}, {"inf", kNaN, kNaN}, {"100a", kNaN, kNaN},
        {"0x10", kNaN, 16}, {"0x1999999981ffffff", kNaN, -2113929217}, {"0xhello", kNaN, kNaN}, {"-0x10", kNaN, kNaN},
        {"+010", 10, 8}, {"-010", -10, -8}, {" 010", 10, 10}, {"037777777777", 37777777777.0, -1},
        {"-037777777777", -37777777777.0, 1}, {"019", 19, 19}, {"1e400", kInf, kInf}, {"-1e400", -kInf, -kInf},
        {"1e-400", 0, 0}, {"0.1", 0.1, 0.1},
    };
    for (const auto& c : cases) {
        for (int version : {5, 6}) {
            const double want = version == 5 ? c.v5 : c.v6;
            const double got = StringToNumber(c.text, version);
            if (std::isnan(want)) EXPECT_TRUE(std::isnan(got)) << '"' << c.text << "\" v" << version << " gave " << got;
            else EXPECT_EQ(got, want) << '"' << c.text << "\" v" << version;
        }
    }
    // Before version 5 the number at the start is read, and a string without one is 0.
    const struct {
        const char* text;
        double v4;
    } old[] = {
        {"abc", 0}, {"", 0}, {"7", 7}, {"150a", 150}, {" 101ABC", 101}, {"0x96", 0}, {"010", 10}, {"-2.5e1x", -25},
        {"3e", 3}, {"3e+", 3}, {".5.5", 0.5}, {"-", 0}, {"1e400", kInf},
    };
    for (const auto& c : old) EXPECT_EQ(StringToNumber(c.text, 4), c.v4) << '"' << c.text << '"';
}

TEST(Text, UnitsOfUtf8AndBack) {
    const std::string text = "a\xC3\xA9\xF0\x9F\x98\x80" "b";  // a é 😀 b
    const std::u16string units = ToUtf16(text);
    EXPECT_EQ(units, (std::u16string{u'a', 0xE9, 0xD83D, 0xDE00, u'b'}));
    EXPECT_EQ(StringLength(text), 5u);
    EXPECT_EQ(ToUtf8(units), text);
    // A lone surrogate keeps its unit through UTF-8; a byte of no sequence reads as Latin-1.
    EXPECT_EQ(ToUtf16(ToUtf8(std::u16string{0xD800, u'x'})), (std::u16string{0xD800, u'x'}));
    EXPECT_EQ(ToUtf16("\xE9z"), (std::u16string{0xE9, u'z'}));
    EXPECT_EQ(ToUtf16("\xC3"), (std::u16string{0xC3}));
}

// ---- String ----------------------------------------------------------------------------------

// {string, method, arguments, result as trace prints it}
struct MethodCase {
    const char* self;
    const char* method;
    std::vector<Value> args;
    const char* result;
};

void RunCases(Machine& m, const std::vector<MethodCase>& cases) {
    for (const MethodCase& c : cases) {
        std::string call = std::string(c.self) + "." + c.method + "(";
        for (size_t i = 0; i < c.args.size(); ++i) call += (i ? ", " : "") + m.Text(c.args[i]);
        call += ")";
        const Value r = m.vm.CallMethod(Value(c.self), c.method, c.args);
        EXPECT_EQ(m.Text(r), c.result) << call << " in version " << m.vm.Version();
    }
}

TEST_F(CoreObjects, StringMethodsIndexAndClampAsThePlayer) {
    const Value undef;
    const Value null = Value::Null();
    RunCases(m, {
        {"foo+foo", "charAt", {3}, "+"}, {"foo+foo", "charAt", {-100}, ""}, {"foo+foo", "charAt", {4294967297.0}, "o"},
        {"foo+foo", "charAt", {7}, ""}, {"foo+foo", "charCodeAt", {3}, "43"}, {"foo+foo", "charCodeAt", {}, "102"},
        {"foo+foo", "charCodeAt", {-1}, "NaN"}, {"foo+foo", "charCodeAt", {9}, "NaN"},
        {"foo+foo", "charCodeAt", {kNaN}, "102"},
        {"aaatestFOOtestaaanull", "indexOf", {"a", 13}, "14"}, {"aaatestFOOtestaaanull", "indexOf", {"test", -1}, "3"},
        {"aaatestFOOtestaaanull", "indexOf", {"test", 4294967300.0}, "10"},
        {"aaatestFOOtestaaanull", "indexOf", {"", 5}, "5"}, {"aaatestFOOtestaaanull", "indexOf", {"", 100}, "-1"},
        {"aaatestFOOtestaaanull", "indexOf", {null}, "17"}, {"aaatestFOOtestaaanull", "indexOf", {}, "undefined"},
        {"aaatestFOOtestaaanull", "lastIndexOf", {"a", 13}, "2"},
        {"aaatestFOOtestaaanull", "lastIndexOf", {"test", 100}, "10"},
        {"aaatestFOOtestaaanull", "lastIndexOf", {"test", -1}, "-1"},
        {"aaatestFOOtestaaanull", "lastIndexOf", {"test", null}, "-1"},
        {"aaatestFOOtestaaanull", "lastIndexOf", {"test", undef}, "10"},
        {"aaatestFOOtestaaanull", "lastIndexOf", {""}, "21"},
        {"Hello1234", "slice", {-3, -1}, "23"}, {"Hello1234", "slice", {3, 1}, ""},
        {"Hello1234", "slice", {undef, undef}, "Hello1234"}, {"Hello1234", "slice", {null, null}, ""},
        {"Hello1234", "slice", {}, "undefined"},
        {"HELLO1hello", "substring", {6, 3}, "LO1"}, {"HELLO1hello", "substring", {-5}, "HELLO1hello"},
        {"HELLO1hello", "substring", {3, null}, "HEL"}, {"HELLO1hello", "substring", {3, undef}, "LO1hello"},
        {"HELLO1hello", "substring", {4294967296.0, -4294967294.0}, "HE"},
        {"HELLOhello", "substr", {-5}, "hello"}, {"HELLOhello", "substr", {3, null}, ""},
        {"HELLOhello", "substr", {3, undef}, "LOhello"}, {"HELLOhello", "substr", {}, "undefined"},
        {"teST", "toUpperCase", {}, "TEST"}, {"teST", "toLowerCase", {}, "test"},
        {"\xC3\xA9t\xC3\xA9 \xD0\xB4", "toUpperCase", {}, "\xC3\x89T\xC3\x89 \xD0\x94"},
        {"\xC3\x89T\xC3\x89 \xD0\x94", "toLowerCase", {}, "\xC3\xA9t\xC3\xA9 \xD0\xB4"},
        {"foo", "concat", {null, "foo", 0, true}, "foonullfoo0true"},
    });
}

TEST_F(CoreObjects, SubstrWithNegativeLength) {
    // A negative length -k keeps all but the last k units, unless k is at most the start.
    const char* want[5][6] = {
        // len: -5   -4   -3    -2    -1     (start 0..4)
        {"", "", "a", "ab", "abc"}, {"", "", "b", "bc", ""}, {"", "", "c", "", ""}, {"", "", "", "", ""},
        {"", "", "", "", ""},
    };
    for (int start = 0; start < 5; ++start)
        for (int len = -5; len <= -1; ++len)
            EXPECT_EQ(Text(m.Call(Value("abcd"), "substr", {start, len})), want[start][len + 5])
                << "substr(" << start << ", " << len << ")";
    EXPECT_EQ(Text(m.Call(Value("hello world"), "substr", {3, -4})), "lo worl");
    EXPECT_EQ(Text(m.Call(Value("abcd"), "substr", {-3, -3})), "b");  // the start counts from the end first
}

TEST_F(CoreObjects, StringsIndexByUtf16Units) {
    const Value s("a\xC3\xA9\xF0\x9F\x98\x80" "b");  // a é 😀 b: five units
    EXPECT_EQ(Text(m.Call(s, "charAt", {1})), "\xC3\xA9");
    EXPECT_EQ(Text(m.Call(s, "charCodeAt", {2})), "55357");
    EXPECT_EQ(Text(m.Call(s, "charCodeAt", {3})), "56832");
    EXPECT_EQ(Text(m.Call(s, "charAt", {4})), "b");
    EXPECT_EQ(Text(m.Call(s, "indexOf", {"b"})), "4");
    EXPECT_EQ(Text(m.Call(s, "lastIndexOf", {"\xC3\xA9"})), "1");
    EXPECT_EQ(Text(m.Call(s, "substr", {2, 2})), "\xF0\x9F\x98\x80");
    // A slice between the two units of a pair keeps the lone unit (written as three bytes).
    EXPECT_EQ(Text(m.Call(s, "slice", {-2})), "\xED\xB8\x80" "b");
    EXPECT_EQ(vm.ToNumber(vm.GetMember(m.Call(s, "split", {""}), "length")), 5);
    // A long string (read through the machine's cache) answers the same as a short one.
    std::string longText;
    for (int i = 0; i < 100; ++i) longText += "\xC3\xA9x";
    const Value l(longText);
    EXPECT_EQ(Text(m.Call(l, "charAt", {199})), "x");
    EXPECT_EQ(Text(m.Call(l, "charAt", {198})), "\xC3\xA9");
    EXPECT_EQ(Text(m.Call(Value(longText + "!"), "charAt", {200})), "!");
    EXPECT_EQ(Text(m.Call(l, "charAt", {200})), "");
}

TEST_F(CoreObjects, LongNeedlesFindFirstAndLastPlaces) {
    const std::string needle = "abcdefghijklmnopqrstuvwxyz";
    const std::string hay = "xx" + needle + "yy" + needle + "zz";  // at 2 and 30
    const Value h(hay);
    const struct {
        const char* method;
        std::vector<Value> args;
        const char* result;
    } cases[] = {
        {"indexOf", {needle}, "2"}, {"indexOf", {needle, 3}, "30"}, {"indexOf", {needle, 31}, "-1"},
        {"indexOf", {needle, 30}, "30"}, {"lastIndexOf", {needle}, "30"}, {"lastIndexOf", {needle, 29}, "2"},
        {"lastIndexOf", {needle, 30}, "30"}, {"lastIndexOf", {needle, 1}, "-1"}, {"lastIndexOf", {needle, 2}, "2"},
        {"indexOf", {needle + "!"}, "-1"}, {"lastIndexOf", {hay + hay}, "-1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Text(vm.CallMethod(h, c.method, c.args)), c.result) << c.method << " " << Text(c.args.back());
        // the same in text that is not ASCII (units, not bytes)
        const Value wide("\xC3\xA9" + hay);
        std::vector<Value> args = c.args;
        const std::string want = std::string(c.result) == "-1" ? "-1" : std::to_string(std::stoi(c.result) + 1);
        if (args.size() > 1) args[1] = Value(vm.ToNumber(args[1]) + 1);
        EXPECT_EQ(Text(vm.CallMethod(wide, c.method, args)), want) << "wide " << c.method;
    }
    EXPECT_EQ(Text(m.Call(Value("a" + needle + "b" + needle), "split", {needle})), "a,b,");

    // A needle that nearly matches everywhere takes time in proportion to the text.
    const Value as(std::string(400000, 'a'));
    const std::string near = std::string(200000, 'a') + "b";
    const double seconds = kv::test::CpuSecondsOf([&] {
        EXPECT_EQ(Text(m.Call(as, "indexOf", {near})), "-1");
        EXPECT_EQ(Text(m.Call(as, "lastIndexOf", {"b" + std::string(200000, 'a')})), "-1");
        EXPECT_EQ(Text(m.Call(m.Call(as, "split", {near}), "join")), std::string(400000, 'a'));
    });
    EXPECT_LT(seconds, 2.0);
}

TEST_F(CoreObjects, WorkOnLongValuesCountsAgainstTheBudget) {
    std::vector<Value> items;
    for (int i = 0; i < 50000; ++i) items.emplace_back(i);
    const Value a(vm.NewArray(items));
    vm.Limit.ActionsPerRun = 200000;
    vm.BeginRun();
    auto loop = [&](const char* method) {
        for (int i = 0; i < 100; ++i) m.Call(a, method);
    };
    EXPECT_THROW(loop("reverse"), ScriptAbort);
    vm.BeginRun();
    EXPECT_THROW(loop("sort"), ScriptAbort);
    vm.BeginRun();
    EXPECT_THROW(loop("join"), ScriptAbort);

    // A long string is read once: charAt over all of it stays within the budget.
    std::string text;
    for (int i = 0; i < 20000; ++i) text += "\xC3\xA9";
    const Value s(text);
    vm.BeginRun();
    for (int i = 0; i < 20000; i += 7) ASSERT_EQ(Text(m.Call(s, "charAt", {i})), "\xC3\xA9");
    // ... while reading new long strings again and again is stopped.
    vm.BeginRun();
    EXPECT_THROW(
        for (int i = 0; i < 1000; ++i) m.Call(Value(text + std::to_string(i)), "charAt", {0}), ScriptAbort);
}

TEST_F(CoreObjects, SplitByVersion) {
    const Value s("A,,b,c,");
    const Value undef;
    struct Case {
        int version;
        std::vector<Value> args;
        double length;
        const char* joined;  // with "|"
    };
    const Case cases[] = {
        {8, {","}, 5, "A||b|c|"}, {8, {",", 2}, 2, "A|"}, {8, {",", 0}, 0, ""}, {8, {",", -100}, 0, ""},
        {8, {",", undef}, 5, "A||b|c|"}, {8, {",", Value::Null()}, 0, ""}, {8, {",,"}, 2, "A|b,c,"},
        {8, {}, 1, "A,,b,c,"}, {8, {undef}, 1, "A,,b,c,"}, {8, {""}, 7, "A|,|,|b|,|c|,"}, {8, {"", 3}, 3, "A|,|,"},
        {8, {"x"}, 1, "A,,b,c,"},
        // before version 6: no separator splits at commas, an empty one not at all
        {5, {}, 5, "A||b|c|"}, {5, {undef}, 5, "A||b|c|"}, {5, {""}, 1, "A,,b,c,"}, {5, {undef, 0}, 0, ""},
    };
    for (const Case& c : cases) {
        Machine mm(c.version);
        const Value parts = mm.vm.CallMethod(s, "split", c.args);
        EXPECT_EQ(mm.vm.ToNumber(mm.vm.GetMember(parts, "length")), c.length) << "case " << (&c - cases);
        EXPECT_EQ(mm.Text(mm.Call(parts, "join", {"|"})), c.joined) << "case " << (&c - cases);
    }
    EXPECT_EQ(Text(m.Call(m.Call(Value(""), "split", {","}), "join", {"|"})), "");
    EXPECT_EQ(vm.ToNumber(vm.GetMember(m.Call(Value(""), "split", {","}), "length")), 1);
}

TEST_F(CoreObjects, StringVersionFiveDifferences) {
    Machine five(5);
    EXPECT_EQ(five.Text(five.Call(Value("foo+foo"), "charCodeAt", {9})), "0");
    EXPECT_EQ(five.Text(five.Call(Value("foo+foo"), "charCodeAt", {-1})), "NaN");
    // undefined is "" there, so indexOf(undefined) finds the empty string
    EXPECT_EQ(five.Text(five.Call(Value("hello undefined hi"), "indexOf", {Value()})), "0");
    EXPECT_EQ(Text(m.Call(Value("hello undefined hi"), "indexOf", {Value()})), "6");
}

TEST_F(CoreObjects, StringConstructorAndFromCharCode) {
    EXPECT_EQ(Text(m.CallGlobal("String")), "");
    EXPECT_TRUE(m.CallGlobal("String", {5}).IsString());
    EXPECT_EQ(Text(m.CallGlobal("String", {5})), "5");
    const Value boxed = m.New("String", {"333"});
    ASSERT_TRUE(boxed.IsObject());
    EXPECT_STREQ(vm.TypeOf(boxed), "object");
    EXPECT_EQ(Text(m.Call(boxed, "valueOf")), "333");
    EXPECT_TRUE(m.Call(boxed, "toString").IsString());
    EXPECT_EQ(Text(m.Call(boxed, "charAt", {1})), "3");
    EXPECT_EQ(Text(vm.GetMember(boxed, "length")), "3");
    EXPECT_TRUE(vm.InstanceOf(boxed, m.Global("String").AsObject()));

    const Value fromCharCode = vm.GetMember(m.Global("String"), "fromCharCode");
    auto from = [&](std::vector<Value> codes) { return Text(vm.Call(fromCharCode, Value(), codes)); };
    EXPECT_EQ(from({80, 81, 82}), "PQR");
    EXPECT_EQ(from({-65456}), "P");
    EXPECT_EQ(from({80, 0, 82}), "P");  // a 0 ends the text
    EXPECT_EQ(from({"BAD"}), "");
    EXPECT_EQ(from({}), "");
    EXPECT_EQ(from({0xE9, 0xD83D, 0xDE00}), "\xC3\xA9\xF0\x9F\x98\x80");
}

// ---- Array -----------------------------------------------------------------------------------

TEST_F(CoreObjects, ArrayConstructor) {
    const struct {
        std::vector<Value> args;
        const char* text;
        double length;
    } cases[] = {
        {{}, "", 0}, {{5}, "undefined,undefined,undefined,undefined,undefined", 5}, {{"3"}, "3", 1},
        {{-1}, "", -1}, {{Value()}, "undefined", 1}, {{Value::Null()}, "null", 1},
        {{1, 2, true, 4, 5}, "1,2,true,4,5", 5}, {{2.7}, "undefined,undefined", 2},
    };
    for (const auto& c : cases) {
        for (bool construct : {true, false}) {
            const Value a = construct ? vm.Construct(m.Global("Array"), c.args) : vm.Call(m.Global("Array"), Value(), c.args);
            EXPECT_EQ(Text(a), c.text);
            EXPECT_EQ(vm.ToNumber(vm.GetMember(a, "length")), c.length);
            EXPECT_TRUE(vm.InstanceOf(a, m.Global("Array").AsObject()));
        }
    }
    Machine small(8);
    small.vm.Limit.ArrayLength = 100;
    const std::vector<Value> big = {Value(101)};
    EXPECT_THROW(small.vm.Construct(small.Global("Array"), big), ScriptAbort);
}

// Indices without elements are no own members and read through to the prototypes.
TEST_F(CoreObjects, ArrayHolesAreNoMembers) {
    const Value a = m.New("Array", {3});
    Object* array = a.AsObject();
    vm.SetMember(a, "1", Value("x"));
    EXPECT_EQ(Text(a), "undefined,x,undefined");
    EXPECT_FALSE(array->HasOwn(vm, "0"));
    EXPECT_TRUE(array->HasOwn(vm, "1"));
    EXPECT_EQ(Keys(vm, a), std::vector<std::string>{"1"});
    m.Global("Array").AsObject()->Get(vm, "prototype").AsObject()->Set(vm, "0", Value("from the prototype"));
    EXPECT_EQ(Text(vm.GetMember(a, "0")), "from the prototype");
    EXPECT_TRUE(array->Delete(vm, "1"));
    EXPECT_FALSE(array->HasOwn(vm, "1"));
    EXPECT_TRUE(Keys(vm, a).empty());
    EXPECT_EQ(Text(vm.GetMember(a, "length")), "3");
    // A method that rewrites the array leaves elements at every index.
    m.Call(a, "reverse");
    EXPECT_EQ(Keys(vm, a), (std::vector<std::string>{"2", "1", "0"}));

    const Value b = m.Array({"a"});
    vm.SetMember(b, "length", Value(3));
    EXPECT_EQ(Text(b), "a,undefined,undefined");
    EXPECT_EQ(Keys(vm, b), std::vector<std::string>{"0"});
    vm.SetMember(b, "length", Value(0));
    vm.SetMember(b, "length", Value(1));
    EXPECT_FALSE(b.AsObject()->HasOwn(vm, "0"));
    EXPECT_EQ(Text(vm.GetMember(b, "0")), "from the prototype");
}

// The length is a 32-bit integer: numbered writes at or past it move it one past them
// (wrapping), a smaller length removes the elements from there up to the old one, and
// indices too large for the vector are kept as properties.
TEST_F(CoreObjects, ArrayLengthFollowsNumberedWrites) {
    const Value a = m.Array({});
    Object* array = a.AsObject();
    const struct {
        const char* name;
        const char* length;
    } writes[] = {
        {"1", "2"}, {"3", "4"}, {"-5", "4"}, {"2147483648", "4"}, {"2147483647", "-2147483648"},
        {"2147483649", "-2147483646"}, {"4294967295", "0"}, {"4294967296", "1"}, {"-2147483649", "-2147483648"},
        {"-4294967296", "1"}, {"302231454903659441160191", "-2147483648"}, {"302231454903657293676544", "1"},
    };
    for (const auto& w : writes) {
        array->Set(vm, w.name, Value("x"));
        EXPECT_EQ(Text(vm.GetMember(a, "length")), w.length) << w.name;
        EXPECT_EQ(Text(vm.GetMember(a, w.name)), "x") << w.name;
    }
    // Setting the length to -2^31 removed the elements 1 and 3 (from 0 up to the old 4).
    EXPECT_FALSE(array->HasOwn(vm, "1"));
    EXPECT_FALSE(array->HasOwn(vm, "3"));
    EXPECT_EQ(Keys(vm, a), (std::vector<std::string>{"302231454903657293676544", "302231454903659441160191",
                                                      "-4294967296", "-2147483649", "4294967296", "4294967295",
                                                      "2147483649", "2147483647", "2147483648", "-5"}));
    EXPECT_EQ(Text(a), "undefined");

    // Shortening removes numbered properties too, and only in the range it gives up.
    const Value b = m.Array({1, 2});
    Machine small(8);
    small.vm.Limit.ArrayLength = 10;
    const Value c = small.Array({1});
    c.AsObject()->Set(small.vm, "20", Value("far"));  // past what the vector may hold
    EXPECT_EQ(small.Text(small.vm.GetMember(c, "length")), "21");
    EXPECT_EQ(small.Text(small.vm.GetMember(c, "20")), "far");
    small.vm.SetMember(c, "length", Value(21));
    EXPECT_TRUE(c.AsObject()->HasOwn(small.vm, "20"));
    small.vm.SetMember(c, "length", Value(20));
    EXPECT_FALSE(c.AsObject()->HasOwn(small.vm, "20"));
    EXPECT_EQ(small.Text(c), "1");
    vm.SetMember(b, "length", Value(-3));
    EXPECT_EQ(Text(vm.GetMember(b, "length")), "-3");
    EXPECT_EQ(Text(b), "");
    EXPECT_EQ(Text(m.Call(b, "push", {"y"})), "1");
}

TEST_F(CoreObjects, ArrayMutators) {
    const Value a = m.Array({"a", "b"});
    EXPECT_EQ(Text(m.Call(a, "push", {"c", "d"})), "4");
    EXPECT_EQ(Text(m.Call(a, "unshift", {"z"})), "5");
    EXPECT_EQ(Text(a), "z,a,b,c,d");
    EXPECT_EQ(Text(m.Call(a, "pop")), "d");
    EXPECT_EQ(Text(m.Call(a, "shift")), "z");
    EXPECT_EQ(Text(a), "a,b,c");
    EXPECT_EQ(m.Call(a, "reverse").AsObject(), a.AsObject());
    EXPECT_EQ(Text(a), "c,b,a");
    EXPECT_EQ(Text(m.Call(a, "join", {" / "})), "c / b / a");
    EXPECT_EQ(Text(m.Call(a, "join", {Value()})), "c,b,a");
    const Value empty = m.Array({});
    EXPECT_TRUE(m.Call(empty, "pop").IsUndefined());
    EXPECT_TRUE(m.Call(empty, "shift").IsUndefined());
}

TEST_F(CoreObjects, ArrayConcatSliceSplice) {
    const Value ab = m.Array({"a", "b"});
    const Value cd = m.Array({"c", "d"});
    const Value nested = m.Array({m.Array({1, 2}), 3});
    const Value joined = m.Call(ab, "concat", {"e", cd, nested});
    EXPECT_EQ(Text(joined), "a,b,e,c,d,1,2,3");
    EXPECT_EQ(vm.ToNumber(vm.GetMember(joined, "length")), 7);  // the inner array stays one element
    EXPECT_EQ(Text(ab), "a,b");

    const Value n = m.Array({0, 1, 2, 3, 4});
    const struct {
        std::vector<Value> args;
        const char* text;
    } slices[] = {
        {{}, "0,1,2,3,4"}, {{1, 3}, "1,2"}, {{-2}, "3,4"}, {{-3, -1}, "2,3"}, {{3, 1}, ""}, {{1, Value()}, "1,2,3,4"},
        {{10}, ""},
    };
    for (const auto& s : slices) EXPECT_EQ(Text(vm.CallMethod(n, "slice", s.args)), s.text);

    const struct {
        std::vector<Value> args;
        const char* removed;
        const char* left;
    } splices[] = {
        {{1, 2}, "1,2", "0,3,4"}, {{1, 0, "x", "y"}, "", "0,x,y,1,2,3,4"}, {{-2}, "3,4", "0,1,2"},
        {{2, 1, "x"}, "2", "0,1,x,3,4"}, {{3, 100}, "3,4", "0,1,2"}, {{9, 1, "x"}, "", "0,1,2,3,4,x"},
    };
    for (const auto& s : splices) {
        const Value a = m.Array({0, 1, 2, 3, 4});
        EXPECT_EQ(Text(vm.CallMethod(a, "splice", s.args)), s.removed);
        EXPECT_EQ(Text(a), s.left);
    }
    const Value a = m.Array({0, 1});
    EXPECT_TRUE(m.Call(a, "splice").IsUndefined());
    EXPECT_EQ(Text(a), "0,1");
}

TEST_F(CoreObjects, ArraySortFlags) {
    const Value undef;
    const int CI = 1, DESC = 2, UNIQUE = 4, INDEXED = 8, NUMERIC = 16;
    const struct {
        std::vector<Value> items;
        std::vector<Value> args;
        const char* result;  // what sort returns
        const char* after;   // the array afterwards
    } cases[] = {
        {{10, 9, 1, undef, 100}, {}, "1,10,100,9,undefined", "1,10,100,9,undefined"},
        {{10, 9, 1, undef, 100}, {NUMERIC}, "1,9,10,100,undefined", "1,9,10,100,undefined"},
        {{10, 9, 1, 100}, {NUMERIC | DESC}, "100,10,9,1", "100,10,9,1"},
        {{"b", "A", "a", "B"}, {}, "A,B,a,b", "A,B,a,b"},
        {{"b", "A", "a", "B"}, {CI}, "A,a,b,B", "A,a,b,B"},  // equal ones keep their order
        {{"b", "a", "c"}, {INDEXED}, "1,0,2", "b,a,c"},
        {{"b", "a", "b"}, {UNIQUE}, "0", "b,a,b"},
        {{"b", "a", "c"}, {UNIQUE}, "a,b,c", "a,b,c"},
        {{3, kNaN, 1}, {NUMERIC}, "1,3,NaN", "1,3,NaN"},
    };
    for (const auto& c : cases) {
        const Value a = Value(vm.NewArray(c.items));
        const Value r = vm.CallMethod(a, "sort", c.args);
        EXPECT_EQ(Text(r), c.result) << "case " << (&c - cases);
        EXPECT_EQ(Text(a), c.after) << "case " << (&c - cases);
    }
}

TEST_F(CoreObjects, ArraySortWithComparator) {
    int calls = 0;
    const Value byNumber = Value(vm.NewNative([&calls](Vm& vm, const Value&, Args args) -> Value {
        ++calls;
        return Value(vm.ToNumber(args[0]) - vm.ToNumber(args[1]));
    }));
    const Value a = m.Array({5, Value(), 1, 4, 2});
    m.Call(a, "sort", {byNumber});
    EXPECT_EQ(Text(a), "1,2,4,5,undefined");
    EXPECT_GT(calls, 0);
    m.Call(a, "sort", {byNumber, 2});
    EXPECT_EQ(Text(a), "5,4,2,1,undefined");
    EXPECT_EQ(Text(m.Call(m.Array({3, 1, 2}), "sort", {byNumber, 8})), "1,2,0");
    EXPECT_EQ(Text(m.Call(m.Array({3, 1, 3}), "sort", {byNumber, 4})), "0");

    // A comparator that answers at random (and changes the array meanwhile) still leaves
    // a permutation of the elements.
    uint32_t seed = 12345;
    const Value chaos = Value(vm.NewNative([&seed](Vm& vm, const Value&, Args) -> Value {
        seed = seed * 1103515245 + 12345;
        return Value(static_cast<int>((seed >> 16) % 3) - 1);
    }));
    std::vector<Value> items;
    for (int i = 0; i < 200; ++i) items.emplace_back(i);
    const Value big = Value(vm.NewArray(items));
    m.Call(big, "sort", {chaos});
    std::set<int> seen;
    auto* arr = dynamic_cast<ArrayObject*>(big.AsObject());
    ASSERT_NE(arr, nullptr);
    ASSERT_EQ(arr->Elements.size(), 200u);
    for (const Value& v : arr->Elements) seen.insert(static_cast<int>(v.AsNumber()));
    EXPECT_EQ(seen.size(), 200u);

    // A comparator's throw leaves the array as it was.
    const Value thrower = Value(vm.NewNative([](Vm& vm, const Value&, Args) -> Value { vm.Throw(Value("no")); }));
    const Value t = m.Array({3, 1, 2});
    EXPECT_THROW(m.Call(t, "sort", {thrower}), ScriptThrow);
    EXPECT_EQ(Text(t), "3,1,2");
}

TEST_F(CoreObjects, ArraySortOn) {
    auto record = [&](const char* name, double age) {
        Object* o = vm.NewObject();
        o->Set(vm, "name", Value(name));
        o->Set(vm, "age", Value(age));
        return Value(o);
    };
    const Value people = m.Array({record("bob", 30), record("Al", 4), record("cy", 30), record("al", 25)});
    auto names = [&](const Value& list) {
        std::string s;
        auto* a = dynamic_cast<ArrayObject*>(list.AsObject());
        for (const Value& v : a->Elements) s += (s.empty() ? "" : ",") + Text(vm.GetMember(v, "name"));
        return s;
    };
    m.Call(people, "sortOn", {"name"});
    EXPECT_EQ(names(people), "Al,al,bob,cy");
    m.Call(people, "sortOn", {"age"});  // as text: "25" < "30" < "4"
    EXPECT_EQ(names(people), "al,bob,cy,Al");
    m.Call(people, "sortOn", {"age", 16});
    EXPECT_EQ(names(people), "Al,al,bob,cy");
    m.Call(people, "sortOn", {m.Array({"age", "name"}), m.Array({16 | 2, 0})});
    EXPECT_EQ(names(people), "bob,cy,al,Al");
    EXPECT_EQ(Text(m.Call(people, "sortOn", {"age", 16 | 8})), "3,2,0,1");
    EXPECT_EQ(Text(m.Call(people, "sortOn", {"age", 4})), "0");
    EXPECT_TRUE(m.Call(people, "sortOn").IsUndefined());
}

TEST_F(CoreObjects, ArrayMethodsOnOtherObjects) {
    // An object with a length and numbered members, as a subclass instance is.
    Object* o = vm.NewObject();
    o->Set(vm, "0", Value("x"));
    o->Set(vm, "1", Value("y"));
    o->Set(vm, "length", Value(2));
    const Value proto = vm.GetMember(m.Global("Array"), "prototype");
    auto apply = [&](const char* method, std::vector<Value> args) {
        return vm.Call(vm.GetMember(proto, method), Value(o), args);
    };
    EXPECT_EQ(Text(apply("push", {"z"})), "3");
    EXPECT_EQ(Text(o->Get(vm, "2")), "z");
    EXPECT_EQ(Text(apply("join", {"-"})), "x-y-z");
    EXPECT_EQ(Text(apply("shift", {})), "x");
    EXPECT_EQ(Text(o->Get(vm, "length")), "2");
    EXPECT_EQ(Text(o->Get(vm, "0")), "y");
    EXPECT_TRUE(o->Get(vm, "2").IsUndefined());
    // primitives have no elements
    EXPECT_TRUE(vm.Call(vm.GetMember(proto, "push"), Value(5), std::vector<Value>{Value(1)}).IsUndefined());

    // Only the object's own plain members are read: not its prototype's, nor a getter's.
    Object* inherits = vm.NewObject();
    inherits->SetProto(m.Array({"a", "b", "c"}).AsObject());
    inherits->Set(vm, "length", Value(3));
    inherits->DefineVirtual(vm, "2", vm.NewNative([](Vm&, const Value&, Args) { return Value("got"); }), nullptr);
    EXPECT_EQ(Text(inherits->Get(vm, "0")), "a");
    EXPECT_EQ(Text(inherits->Get(vm, "2")), "got");
    EXPECT_EQ(Text(vm.Call(vm.GetMember(proto, "join"), Value(inherits), std::vector<Value>{})),
              "undefined,undefined,undefined");
}

TEST_F(CoreObjects, AddPropertyStandsInForAnArraysElementsAndLength) {
    const Value a = m.Array({1, 2, 3});
    const Value ten(vm.NewNative([](Vm&, const Value&, Args) { return Value(10); }));
    EXPECT_TRUE(vm.ToBoolean(m.Call(a, "addProperty", {"length", ten, Value::Null()})));
    EXPECT_TRUE(vm.ToBoolean(m.Call(a, "addProperty", {"1", ten, Value::Null()})));
    EXPECT_EQ(Text(vm.GetMember(a, "length")), "10");
    EXPECT_EQ(Text(vm.GetMember(a, "1")), "10");
    // The elements themselves stay: pop takes the last one.
    EXPECT_EQ(Text(m.Call(a, "pop")), "3");
}

TEST_F(CoreObjects, ArrayHoldingItselfStopsAtTheCallDepth) {
    const Value a = m.Array({1});
    m.Call(a, "push", {a});
    EXPECT_THROW(m.Call(a, "join"), ScriptAbort);
    EXPECT_EQ(vm.CallDepth(), 0);
}

TEST_F(CoreObjects, LimitsStopLargeResults) {
    Machine small(8);
    small.vm.Limit.ArrayLength = 10;
    small.vm.Limit.StringBytes = 100;
    EXPECT_THROW(small.Call(Value(std::string(11, 'a')), "split", {""}), ScriptAbort);
    EXPECT_EQ(small.Text(small.vm.GetMember(small.Call(Value(std::string(11, 'a')), "split", {"", 10}), "length")), "10");
    const Value a = small.Array({std::string(60, 'a'), std::string(60, 'b')});
    EXPECT_THROW(small.Call(a, "join"), ScriptAbort);
    EXPECT_THROW(small.Call(Value(std::string(60, 'a')), "concat", {std::string(60, 'b')}), ScriptAbort);
    EXPECT_THROW(small.CallGlobal("escape", {std::string(40, ' ')}), ScriptAbort);
    const Value full = small.Array({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    EXPECT_THROW(small.Call(full, "push", {11}), ScriptAbort);
    EXPECT_THROW(small.Call(full, "concat", {full}), ScriptAbort);
}

// ---- Number, Boolean, Math -------------------------------------------------------------------

TEST_F(CoreObjects, NumberAndBoolean) {
    EXPECT_EQ(Text(m.CallGlobal("Number")), "0");
    EXPECT_EQ(Text(m.CallGlobal("Number", {"-101"})), "-101");
    const Value n = m.New("Number", {"-101"});
    EXPECT_STREQ(vm.TypeOf(n), "object");
    EXPECT_EQ(Text(m.Call(n, "valueOf")), "-101");
    EXPECT_EQ(Text(m.Call(Value(4123), "toString", {16})), "101b");
    EXPECT_EQ(Text(m.Call(n, "toString", {2})), "-1100101");
    EXPECT_EQ(Text(m.Call(Value(-123.1), "toString", {Value()})), "-123.1");
    EXPECT_EQ(Text(m.Call(Value(-123.1), "toString", {0})), "-123.1");
    const Value number = m.Global("Number");
    EXPECT_EQ(Text(vm.GetMember(number, "MIN_VALUE")), "4.94065645841247e-324");
    EXPECT_EQ(vm.ToNumber(vm.GetMember(number, "MAX_VALUE")), std::numeric_limits<double>::max());
    EXPECT_EQ(Text(vm.GetMember(number, "NEGATIVE_INFINITY")), "-Infinity");
    vm.SetMember(number, "MAX_VALUE", Value(1));  // read-only
    EXPECT_EQ(vm.ToNumber(vm.GetMember(number, "MAX_VALUE")), std::numeric_limits<double>::max());

    EXPECT_TRUE(m.CallGlobal("Boolean").IsUndefined());
    EXPECT_EQ(Text(m.CallGlobal("Boolean", {"asd"})), "true");
    const Value b = m.New("Boolean");
    EXPECT_STREQ(vm.TypeOf(b), "object");
    EXPECT_EQ(Text(m.Call(b, "toString")), "false");
    EXPECT_EQ(Text(m.Call(m.New("Boolean", {1}), "valueOf")), "true");
    EXPECT_TRUE(m.Call(m.New("Boolean", {1}), "valueOf").IsBoolean());
}

TEST_F(CoreObjects, MathFunctions) {
    const Value math = m.Global("Math");
    const Value undef;
    const struct {
        const char* f;
        std::vector<Value> args;
        const char* result;
    } cases[] = {
        {"abs", {}, "NaN"}, {"abs", {-1}, "1"}, {"abs", {true}, "1"}, {"abs", {-kInf}, "Infinity"},
        {"round", {12.5}, "13"}, {"round", {-12.5}, "-12"}, {"round", {-23.7}, "-24"}, {"round", {kNaN}, "NaN"},
        {"floor", {-12.5}, "-13"}, {"ceil", {-12.5}, "-12"}, {"sqrt", {-1}, "NaN"}, {"log", {false}, "-Infinity"},
        {"sin", {true}, "0.841470984807897"}, {"exp", {true}, "2.71828182845905"}, {"acos", {-1}, "3.14159265358979"},
        {"atan2", {2, 1}, "1.10714871779409"}, {"atan2", {2}, "NaN"},
        {"pow", {2, 10}, "1024"}, {"pow", {true}, "1"}, {"pow", {false}, "NaN"},
        {"min", {}, "Infinity"}, {"max", {}, "-Infinity"}, {"min", {-1}, "NaN"}, {"min", {2, 1}, "1"},
        {"max", {3, 2, 100}, "3"},  // only two are compared
        {"min", {1, kNaN}, "NaN"}, {"max", {undef, 2}, "NaN"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(vm.CallMethod(math, c.f, c.args)), c.result) << "Math." << c.f;
    EXPECT_EQ(Text(vm.GetMember(math, "PI")), "3.14159265358979");
    EXPECT_EQ(Text(vm.GetMember(math, "SQRT1_2")), "0.707106781186548");
    EXPECT_EQ(Text(vm.GetMember(math, "LOG2E")), "1.44269504088896");

    // Before version 7 undefined is 0, but a missing argument is still NaN.
    Machine six(6);
    EXPECT_EQ(six.Text(six.Call(six.Global("Math"), "min", {-1, Value()})), "-1");
    EXPECT_EQ(six.Text(six.Call(six.Global("Math"), "min", {-1})), "NaN");
    EXPECT_EQ(six.Text(six.Call(six.Global("Math"), "abs", {})), "NaN");
}

TEST_F(CoreObjects, MathReadsTwoArgumentsEach) {
    std::vector<std::string> log;
    auto valued = [&](double v) {
        Object* o = vm.NewObject();
        o->Set(vm, "valueOf", Value(vm.NewNative([&log, v](Vm&, const Value&, Args) -> Value {
                   log.push_back(std::to_string(static_cast<int>(v)));
                   return Value(v);
               })));
        return Value(o);
    };
    const Value math = m.Global("Math");
    for (const char* f : {"abs", "sin", "max", "random"}) {
        log.clear();
        m.Call(math, f, {valued(3), valued(2), valued(1)});
        EXPECT_EQ(log, (std::vector<std::string>{"3", "2"})) << "Math." << f;
    }
}

TEST_F(CoreObjects, ASnativeGivesBuiltInsByNumber) {
    auto native = [&](std::vector<Value> args) { return vm.Call(m.Global("ASnative"), Value(), args); };
    auto call = [&](const Value& f, std::vector<Value> args) { return vm.Call(f, Value(), args); };
    EXPECT_EQ(Text(call(native({100, 0}), {"&"})), "%26");                // escape
    EXPECT_EQ(Text(call(native({"100", "1"}), {"%26"})), "&");            // unescape
    EXPECT_EQ(Text(call(native({100, 4294967298.0}), {"12px"})), "12");   // parseInt: 32-bit index
    EXPECT_EQ(Text(call(native({200, 0}), {-3})), "3");                   // Math.abs
    EXPECT_EQ(Text(call(native({200, 17}), {2, 10})), "1024");            // Math.pow
    // The built-in runs even when the script has replaced the global.
    m.Global("Math").AsObject()->Set(vm, "abs", Value(5));
    EXPECT_EQ(Text(call(native({200, 0}), {-4})), "4");
    // Math's unused numbers read two arguments and give NaN.
    EXPECT_TRUE(std::isnan(vm.ToNumber(call(native({200, 50}), {1, 2}))));
    for (const std::vector<Value>& args : std::vector<std::vector<Value>>{{100}, {100, 0, 0}, {100, 65540}, {"x", 0}})
        EXPECT_TRUE(native(args).IsUndefined()) << Text(args[0]) << " " << args.size();
}

TEST_F(CoreObjects, SetPropFlagsNamesAnArrayOrAString) {
    // A names object that is no array is read through its toString; null names them all.
    Object* o = vm.NewObject();
    for (const char* n : {"a", "b", "c"}) o->Set(vm, n, Value(1));
    Object* names = vm.NewObject();
    names->Set(vm, "toString", Value(vm.NewNative([](Vm&, const Value&, Args) { return Value("a,b"); })));
    auto hide = [&](const Value& which) {
        vm.Call(m.Global("ASSetPropFlags"), Value(), std::vector<Value>{Value(o), which, Value(1), Value(0)});
    };
    auto enumerable = [&] {
        std::vector<Str> keys;
        o->OwnKeys(vm, keys);
        std::string out;
        for (const Str& k : keys) out += k.Text();
        return out;
    };
    hide(Value(names));
    EXPECT_EQ(enumerable(), "c");
    hide(m.Array({"c"}));
    EXPECT_EQ(enumerable(), "");
}

TEST_F(CoreObjects, MathRandomStaysInRangeAndVaries) {
    const Value math = m.Global("Math");
    std::set<double> seen;
    for (int i = 0; i < 1000; ++i) {
        const double r = vm.ToNumber(m.Call(math, "random"));
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
        seen.insert(r);
    }
    EXPECT_GT(seen.size(), 990u);
}

// ---- global functions --------------------------------------------------------------------------

TEST_F(CoreObjects, ParseInt) {
    const Value undef;
    const struct {
        std::vector<Value> args;
        const char* result;
    } cases[] = {
        {{}, "undefined"}, {{"undefined"}, "NaN"}, {{"undefined", 32}, "33790067563981"}, {{""}, "NaN"},
        {{"100", 0}, "NaN"}, {{"100", 1}, "NaN"}, {{"100", 2}, "4"}, {{"100", 36}, "1296"}, {{"100", 37}, "NaN"},
        {{"100", true}, "NaN"}, {{"100", undef}, "NaN"}, {{"11", 3.8}, "4"}, {{"0x12", 16.1}, "18"},
        {{"0x123"}, "291"}, {{"0xabc"}, "2748"}, {{"010", 2}, "2"}, {{"-0100"}, "-64"}, {{"-0100z"}, "-100"},
        {{"0x+0X100"}, "0"}, {{"++1"}, "NaN"}, {{"0x100", 36}, "1296"}, {{" 0x100", 36}, "1540944"},
        {{"-0x100", 36}, "1540944"}, {{" -0x100", 36}, "-1540944"}, {{"-0y100", 36}, "-1587600"},
        {{"-0x100"}, "NaN"}, {{"0x-100"}, "-256"}, {{" 0x-100"}, "0"}, {{"0x -100"}, "-256"}, {{"0-100"}, "0"},
        {{"+0x123", 33}, "NaN"}, {{"+0x123", 34}, "1298259"}, {{" 0 "}, "0"}, {{"077"}, "63"}, {{"  077"}, "77"},
        {{"077 "}, "77"}, {{"  -077"}, "-77"}, {{"0x  "}, "NaN"}, {{"0x", 16}, "NaN"}, {{"12aaa"}, "12"},
        {{std::string("1") + std::string(400, '0')}, "Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(vm.Call(m.Global("parseInt"), Value(), c.args)), c.result)
            << "parseInt(" << (c.args.empty() ? "" : Text(c.args[0])) << ")";
}

TEST_F(CoreObjects, ParseFloat) {
    const struct {
        const char* text;
        const char* result;
    } cases[] = {
        {"012345.67890", "12345.6789"}, {"    99999.99999          ", "99999.99999"},
        {"-22222222222222222", "-2.22222222222222e+16"}, {".0000000000000000000000005", "5e-25"},
        {"0000.12345GIBBERISH", "0.12345"}, {"1        2", "1"}, {"9e99999", "Infinity"}, {"+100e-100", "1e-98"},
        {"-123.234E+66", "-1.23234e+68"}, {".2E20E1", "2e+19"}, {"-034.1+e20", "-34.1"}, {"10e", "10"},
        {"e10", "NaN"}, {"10e-", "10"}, {"1e4294967297", "10"}, {"1.2345.678", "1.2345678"},
        {"1.2345.6e50", "1.23456"}, {"Infinity", "NaN"}, {"", "NaN"}, {"-", "NaN"}, {".", "NaN"}, {"0xff", "0"},
        {"\xC4\xB1", "NaN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(m.CallGlobal("parseFloat", {c.text})), c.result) << "parseFloat(\"" << c.text << "\")";
    EXPECT_EQ(vm.ToNumber(m.CallGlobal("parseFloat", {".1499999"})), 0.14999990000000005);
    EXPECT_TRUE(m.CallGlobal("parseFloat").IsUndefined());
}

TEST_F(CoreObjects, EscapeAndUnescape) {
    const struct {
        const char* in;
        const char* out;
    } escapes[] = {
        {"Az09", "Az09"}, {"@*_+-./", "%40%2A%5F%2B%2D%2E%2F"}, {" \n", "%20%0A"},
        {"\xC4\x80\xE3\x81\x82", "%C4%80%E3%81%82"},
    };
    for (const auto& e : escapes) EXPECT_EQ(Text(m.CallGlobal("escape", {e.in})), e.out) << e.in;
    EXPECT_EQ(Text(m.CallGlobal("escape", {std::string("abc\0defg", 8)})), "abc");
    EXPECT_TRUE(m.CallGlobal("escape").IsUndefined());

    const struct {
        const char* in;
        const char* out;
    } unescapes[] = {
        {"%40%2a%5F", "@*_"}, {"Hello+World", "Hello World"}, {"%C4%80%E3%81%82", "\xC4\x80\xE3\x81\x82"},
        {"%u0100", "0100"}, {"aaa%", "aaa"}, {"aaa%z", "aaa"}, {"aaa%zz", "aaaz"}, {"aaa%4", "aaa"},
        {"aaa%4z", "aaa"}, {"aaa%4zz", "aaaz"}, {"%%", ""}, {"%_a%@b%.c", "abc"}, {"", ""},
        {"%E9t%E9", "\xC3\xA9t\xC3\xA9"},  // bytes of no UTF-8 sequence read as Latin-1
    };
    for (const auto& u : unescapes) EXPECT_EQ(Text(m.CallGlobal("unescape", {u.in})), u.out) << u.in;
    EXPECT_TRUE(m.CallGlobal("unescape").IsUndefined());

    // Before version 6 text is 8-bit: é is one byte each way.
    Machine five(5);
    EXPECT_EQ(five.Text(five.CallGlobal("escape", {"\xC3\xA9"})), "%E9");
    EXPECT_EQ(five.Text(five.CallGlobal("unescape", {"%E9"})), "\xC3\xA9");
    EXPECT_EQ(five.Text(five.CallGlobal("unescape", {"%C3%A9"})), "\xC3\x83\xC2\xA9");
}

TEST_F(CoreObjects, IsNaNAndIsFinite) {
    const struct {
        Value v;
        bool nan, finite;
    } cases[] = {
        {Value(1), false, true}, {Value("12"), false, true}, {Value("x"), true, false}, {Value(kInf), false, false},
        {Value(kNaN), true, false}, {Value(), true, false}, {Value(true), false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m.CallGlobal("isNaN", {c.v}).AsBoolean(), c.nan) << Text(c.v);
        EXPECT_EQ(m.CallGlobal("isFinite", {c.v}).AsBoolean(), c.finite) << Text(c.v);
    }
    EXPECT_TRUE(std::isnan(vm.ToNumber(m.Global("NaN"))));
    EXPECT_EQ(vm.ToNumber(m.Global("Infinity")), kInf);
    Machine four(4);
    EXPECT_TRUE(four.Global("NaN").IsUndefined());

    Machine six(6);  // undefined is 0 there; a missing argument is NaN
    EXPECT_FALSE(six.CallGlobal("isNaN", {Value()}).AsBoolean());
    EXPECT_TRUE(six.CallGlobal("isNaN").AsBoolean());
    EXPECT_FALSE(six.CallGlobal("isFinite").AsBoolean());
    EXPECT_TRUE(six.CallGlobal("isFinite", {Value()}).AsBoolean());
}

}  // namespace

// ---- ContextMenu and ContextMenuItem ---------------------------------------------------------

TEST_F(CoreObjects, ContextMenuMembersCopyAndHide) {
    const Value callback = Value(vm.NewNative([](Vm&, const Value&, Args) { return Value(); }));
    const Value menu = m.New("ContextMenu", {callback});
    EXPECT_EQ(Keys(vm, menu), (std::vector<std::string>{"customItems", "builtInItems", "onSelect"}));
    EXPECT_EQ(vm.GetMember(menu, "onSelect").AsObject(), callback.AsObject());
    const Value builtIns = vm.GetMember(menu, "builtInItems");
    EXPECT_EQ(Keys(vm, builtIns), (std::vector<std::string>{"save", "zoom", "quality", "play", "loop", "rewind",
                                                             "forward_back", "print"}));
    EXPECT_EQ(Text(vm.GetMember(builtIns, "play")), "true");
    EXPECT_TRUE(Keys(vm, vm.GetMember(m.Global("ContextMenu"), "prototype")).empty());

    // A copy takes the entries as they are now and copies of the items; later changes to
    // either menu stay its own.
    builtIns.AsObject()->Set(vm, "play", Value(false));
    const Value item = m.New("ContextMenuItem", {Value("Go"), callback});
    m.Call(vm.GetMember(menu, "customItems"), "push", {item});
    const Value copy = m.Call(menu, "copy");
    EXPECT_EQ(Text(vm.GetMember(vm.GetMember(copy, "builtInItems"), "play")), "false");
    EXPECT_EQ(Text(vm.GetMember(vm.GetMember(copy, "builtInItems"), "zoom")), "true");
    const Value copiedItem = vm.GetMember(vm.GetMember(copy, "customItems"), "0");
    ASSERT_TRUE(copiedItem.IsObject());
    EXPECT_NE(copiedItem.AsObject(), item.AsObject());
    EXPECT_EQ(Text(vm.GetMember(copiedItem, "caption")), "Go");
    m.Call(vm.GetMember(menu, "customItems"), "push", {item});
    EXPECT_EQ(Text(vm.GetMember(vm.GetMember(copy, "customItems"), "length")), "1");

    m.Call(menu, "hideBuiltInItems");
    for (const char* name : {"save", "zoom", "quality", "loop", "rewind", "forward_back", "print"})
        EXPECT_EQ(Text(vm.GetMember(builtIns, name)), "false") << name;
    EXPECT_EQ(Text(vm.GetMember(vm.GetMember(copy, "builtInItems"), "save")), "true");
    EXPECT_EQ(Text(vm.GetMember(vm.GetMember(m.New("ContextMenu"), "builtInItems"), "play")), "true");
}

TEST_F(CoreObjects, ContextMenuItemDefaultsAndCopy) {
    const Value plain = m.New("ContextMenuItem");
    EXPECT_EQ(Keys(vm, plain), (std::vector<std::string>{"visible", "enabled", "separatorBefore", "onSelect", "caption"}));
    EXPECT_TRUE(vm.GetMember(plain, "onSelect").IsUndefined());
    EXPECT_EQ(Text(vm.GetMember(plain, "separatorBefore")), "false");
    EXPECT_EQ(Text(vm.GetMember(plain, "enabled")), "true");
    EXPECT_EQ(Text(vm.GetMember(plain, "visible")), "true");

    const Value item = m.New("ContextMenuItem", {Value("A"), Value(), Value(1), Value(0), Value(false)});
    const Value copy = m.Call(item, "copy");
    ASSERT_TRUE(copy.IsObject());
    EXPECT_NE(copy.AsObject(), item.AsObject());
    for (const auto& [name, text] : {std::pair{"caption", "A"}, {"separatorBefore", "true"}, {"enabled", "false"},
                                     {"visible", "false"}})
        EXPECT_EQ(Text(vm.GetMember(copy, name)), text) << name;
}

TEST(ContextMenu, ComesWithVersionSeven) {
    Machine six(6), seven(7);
    EXPECT_TRUE(six.Global("ContextMenu").IsUndefined());
    EXPECT_TRUE(six.Global("ContextMenuItem").IsUndefined());
    EXPECT_TRUE(seven.Global("ContextMenu").IsObject());
    EXPECT_TRUE(seven.Global("ContextMenuItem").IsObject());
}

// ---- ExternalInterface's marshalling -------------------------------------------------------

TEST_F(CoreObjects, ExternalInterfaceWritesValuesAsXml) {
    const Value ei = vm.GetMember(vm.GetMember(m.Global("flash"), "external"), "ExternalInterface");
    ASSERT_TRUE(ei.IsObject());
    const Value object = Value(vm.NewObject());
    object.AsObject()->Set(vm, "x", Value("&<a>\"'"));
    const Value function = Value(vm.NewNative([](Vm&, const Value&, Args) { return Value(); }));
    const Value nested = m.Array({m.Array({true}), Value(""), Value(), Value::Null(), Value(-2.5), function});
    const struct {
        const char* method;
        Value value;
        const char* xml;
    } cases[] = {
        {"_toXML", Value(), "<undefined/>"},
        {"_toXML", Value(false), "<false/>"},
        {"_toXML", Value("a<b"), "<string>a&lt;b</string>"},
        {"_toXML", Value(""), "<string>null</string>"},
        {"_toXML", function, "<null/>"},
        {"_toXML", object, "<object><property id=\"x\"><string>&amp;&lt;a&gt;&quot;&apos;</string></property></object>"},
        {"_toXML", nested,
         "<array><property id=\"0\"><array><property id=\"0\"><true/></property></array></property>"
         "<property id=\"1\"><string>null</string></property><property id=\"2\"><undefined/></property>"
         "<property id=\"3\"><null/></property><property id=\"4\"><number>-2.5</number></property>"
         "<property id=\"5\"><null/></property></array>"},
        {"_arrayToXML", Value("ab"), "<array><property id=\"0\"><undefined/></property><property id=\"1\"><undefined/></property></array>"},
        {"_arrayToXML", Value(4), "<array></array>"},
        {"_argumentsToXML", m.Array({"f", 1, true}), "<arguments><number>1</number><true/></arguments>"},
        {"_objectToXML", m.Array({7}), "<object><property id=\"0\"><number>7</number></property></object>"},
    };
    for (const auto& c : cases) EXPECT_EQ(Text(m.Call(ei, c.method, {c.value})), c.xml) << c.method;

    // An array holding itself stops at the call depth rather than overflowing.
    const Value loop = m.Array({});
    m.Call(loop, "push", {loop});
    EXPECT_THROW(m.Call(ei, "_toXML", {loop}), ScriptAbort);
}

TEST_F(CoreObjects, ExternalInterfaceReadsNodesBack) {
    const Value ei = vm.GetMember(vm.GetMember(m.Global("flash"), "external"), "ExternalInterface");
    // Nodes as the parsed XML gives them: nodeName, firstChild, childNodes, attributes.
    auto node = [&](Value name, Value first = Value()) {
        Object* n = vm.NewObject();
        n->Set(vm, "nodeName", name);
        if (!first.IsUndefined()) n->Set(vm, "firstChild", first);
        return Value(n);
    };
    auto property = [&](const char* id, Value value) {
        const Value p = node(Value("property"), value);
        Object* attributes = vm.NewObject();
        attributes->Set(vm, "id", Value(id));
        p.AsObject()->Set(vm, "attributes", Value(attributes));
        return p;
    };
    const struct {
        Value node;
        const char* text;
        const char* type;
    } cases[] = {
        {node(Value("null")), "null", "null"},
        {node(Value("Null")), "undefined", "undefined"},
        {node(m.New("String", {"true"})), "true", "boolean"},
        {node(Value("false")), "false", "boolean"},
        {node(Value("string")), "undefined", "string"},
        {node(Value("string"), Value("text")), "text", "string"},
        {node(Value("number"), Value(" -2.5")), "-2.5", "number"},
        {node(Value("number"), Value("-2.5 ")), "NaN", "number"},
        {Value("null"), "undefined", "undefined"},
    };
    for (const auto& c : cases) {
        const Value v = m.Call(ei, "_toAS", {c.node});
        EXPECT_EQ(Text(v), c.text) << c.text;
        EXPECT_EQ(std::string(vm.TypeOf(v)), c.type) << c.text;
    }

    const Value array = node(Value("array"));
    array.AsObject()->Set(vm, "childNodes", m.Array({property("1", node(Value("true"))), node(Value("other")),
                                                     property("0", node(Value("number"), Value("4")))}));
    EXPECT_EQ(Text(m.Call(ei, "_toAS", {array})), "4,true");
    EXPECT_EQ(Text(vm.GetMember(m.Call(ei, "_objectToAS", {array}), "1")), "true");
    const Value args = node(Value("arguments"));
    args.AsObject()->Set(vm, "childNodes", m.Array({node(Value("null")), node(Value("string"), Value("s"))}));
    EXPECT_EQ(Text(m.Call(ei, "_argumentsToAS", {args})), "null,s");
    EXPECT_EQ(Text(vm.GetMember(m.Call(ei, "_arrayToAS", {Value(true)}), "length")), "0");
}
