// The script machine through the player: scripts written as action records in small
// movies, checked by what they trace.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "tests/unit/movies/ScriptFixtures.h"

namespace {

using namespace kv::test::swf;
using namespace kv::test::script;

// ---- small builders ---------------------------------------------------------------------

// trace(x OP y)
Asm Bin(PushValue x, PushValue y, uint8_t op) {
    Asm a;
    a.Push({std::move(x), std::move(y)}).Op(op).Op(kTrace);
    return a;
}
// trace(OP x)
Asm Un(PushValue x, uint8_t op) {
    Asm a;
    a.Push({std::move(x)}).Op(op).Op(kTrace);
    return a;
}

struct Case {
    const char* Name;
    uint8_t Version;
    Asm Script;
    TextLines Expected;
};

void RunCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " (version " + std::to_string(c.Version) + ")");
        const ScriptRun r = RunScript(c.Script, c.Version);
        EXPECT_EQ(r.Traces, c.Expected);
        EXPECT_TRUE(r.Reports.empty()) << r.Reports.front();
    }
}

// ---- values ------------------------------------------------------------------------------

TEST(ScriptConversions, ByVersion) {
    RunCases({
        {"\"a\" + undefined", 6, Bin("a", PushValue::Undefined(), kAdd2), {"a"}},
        {"\"a\" + undefined", 7, Bin("a", PushValue::Undefined(), kAdd2), {"aundefined"}},
        {"Number(undefined)", 6, Un(PushValue::Undefined(), kToNumber), {"0"}},
        {"Number(undefined)", 7, Un(PushValue::Undefined(), kToNumber), {"NaN"}},
        {"undefined + 1", 5, Bin(PushValue::Undefined(), 1, kAdd2), {"1"}},
        {"undefined + 1", 7, Bin(PushValue::Undefined(), 1, kAdd2), {"NaN"}},
        {"String(undefined)", 6, Un(PushValue::Undefined(), kToString), {""}},
        {"String(undefined)", 7, Un(PushValue::Undefined(), kToString), {"undefined"}},
        {"trace(undefined)", 6, Un(PushValue::Undefined(), kPushDuplicate), {"undefined"}},
        {"true + 1", 8, Bin(true, 1, kAdd2), {"2"}},
        {"true + \"x\"", 8, Bin(true, "x", kAdd2), {"truex"}},
        {"Number(false)", 8, Un(false, kToNumber), {"0"}},
        {"String(true)", 5, Un(true, kToString), {"true"}},
        {"1 < 2 in version 4 pushes 1", 4, Bin(1, 2, kLess), {"1"}},
        {"1 < 2 in version 5 pushes true", 5, Bin(1, 2, kLess), {"true"}},
        {"Number(\"0x1A\")", 8, Un("0x1A", kToNumber), {"26"}},
        {"Number(\"1e3\")", 8, Un("1e3", kToNumber), {"1000"}},
        {"Number(\"-3.5\")", 8, Un("-3.5", kToNumber), {"-3.5"}},
        {"Number(\"12abc\")", 8, Un("12abc", kToNumber), {"NaN"}},
        {"Number(\"abc\")", 6, Un("abc", kToNumber), {"NaN"}},
        {"int(\"7.9\")", 8, Un("7.9", kToInteger), {"7"}},
        {"int(NaN)", 8, Un("x", kToInteger), {"0"}},
    });
}

TEST(ScriptConversions, NumberText) {
    RunCases({
        {"0.1 + 0.2", 8, Bin(0.1, 0.2, kAdd2), {"0.3"}},
        {"1e21", 8, Un(1e21, kToString), {"1e+21"}},
        {"1e15", 8, Un(1e15, kToString), {"1e+15"}},
        {"123456789012345", 8, Un(123456789012345.0, kToString), {"123456789012345"}},
        {"1/3", 8, Bin(1, 3, kDivide), {"0.333333333333333"}},
        {"-0", 8, Bin(0, -1, kMultiply), {"0"}},
        {"0/0", 8, Bin(0, 0, kDivide), {"NaN"}},
        {"1/0", 8, Bin(1, 0, kDivide), {"Infinity"}},
        {"-1/0", 8, Bin(-1, 0, kDivide), {"-Infinity"}},
        {"1e-98", 8, Un(1e-98, kToString), {"1e-98"}},
        {"2^32", 8, Un(4294967296.0, kToString), {"4294967296"}},
        {"-2.5", 8, Un(-2.5, kToString), {"-2.5"}},
        {"a float push", 8, Un(PushValue::Float(0.5f), kToString), {"0.5"}},
    });
}

TEST(ScriptOperators, Table) {
    const PushValue nan = std::numeric_limits<double>::quiet_NaN();
    RunCases({
        {"1 + \"2\"", 8, Bin(1, "2", kAdd2), {"12"}},
        {"\"3\" + 4", 8, Bin("3", 4, kAdd2), {"34"}},
        {"\"a\" + null", 8, Bin("a", PushValue::Null(), kAdd2), {"anull"}},
        {"\"1\" + \"2\" with the numeric Add", 8, Bin("1", "2", kAdd), {"3"}},
        {"NaN < 1", 8, Bin(nan, 1, kLess2), {"undefined"}},
        {"1 < NaN", 8, Bin(1, nan, kLess2), {"undefined"}},
        {"undefined < 1", 7, Bin(PushValue::Undefined(), 1, kLess2), {"undefined"}},
        {"\"abc\" < 1", 8, Bin("abc", 1, kLess2), {"undefined"}},
        {"\"10\" < \"9\" compares text", 8, Bin("10", "9", kLess2), {"true"}},
        {"10 < \"9\" compares numbers", 8, Bin(10, "9", kLess2), {"false"}},
        {"2 > 1", 8, Bin(2, 1, kGreater), {"true"}},
        {"NaN > 1", 8, Bin(nan, 1, kGreater), {"undefined"}},
        {"1 == \"1\"", 8, Bin(1, "1", kEquals2), {"true"}},
        {"null == undefined", 8, Bin(PushValue::Null(), PushValue::Undefined(), kEquals2), {"true"}},
        {"0 == undefined", 6, Bin(0, PushValue::Undefined(), kEquals2), {"false"}},
        {"null == 0", 8, Bin(PushValue::Null(), 0, kEquals2), {"false"}},
        {"true == \"1\"", 6, Bin(true, "1", kEquals2), {"true"}},
        {"true == \"true\"", 6, Bin(true, "true", kEquals2), {"false"}},
        {"\"abc\" == \"ABC\"", 6, Bin("abc", "ABC", kEquals2), {"false"}},
        {"1 === \"1\"", 8, Bin(1, "1", kStrictEquals), {"false"}},
        {"1 === 1.0", 8, Bin(1, 1.0, kStrictEquals), {"true"}},
        {"null === undefined", 8, Bin(PushValue::Null(), PushValue::Undefined(), kStrictEquals), {"false"}},
        {"0xFFFFFFFF | 0", 8, Bin(4294967295.0, 0, kBitOr), {"-1"}},
        {"(2^32 + 5) & 255", 8, Bin(4294967301.0, 255, kBitAnd), {"5"}},
        {"1 << 31", 8, Bin(1, 31, kBitLShift), {"-2147483648"}},
        {"1 << 33 (count masked)", 8, Bin(1, 33, kBitLShift), {"2"}},
        {"-8 >> 1", 8, Bin(-8, 1, kBitRShift), {"-4"}},
        {"-1 >>> 0", 8, Bin(-1, 0, kBitURShift), {"4294967295"}},
        {"5 ^ 3", 8, Bin(5, 3, kBitXor), {"6"}},
        {"NaN | 0", 8, Bin(nan, 0, kBitOr), {"0"}},
        {"-1.9 | 0", 8, Bin(-1.9, 0, kBitOr), {"-1"}},
        {"1e10 | 0", 8, Bin(1e10, 0, kBitOr), {"1410065408"}},
        {"7 % 3", 8, Bin(7, 3, kModulo), {"1"}},
        {"-7 % 3", 8, Bin(-7, 3, kModulo), {"-1"}},
        {"5.5 % 2", 8, Bin(5.5, 2, kModulo), {"1.5"}},
        {"1 % 0", 8, Bin(1, 0, kModulo), {"NaN"}},
        {"7 % -3", 8, Bin(7, -3, kModulo), {"1"}},
        {"-7.5 % 2", 8, Bin(-7.5, 2, kModulo), {"-1.5"}},
        {"1e17 % 7", 8, Bin(1e17, 7, kModulo), {"5"}},
        {"1 / (-6 % 3): the zero keeps the dividend's sign", 8,
         Asm().Push({1, -6, 3}).Op(kModulo).Op(kDivide).Op(kTrace), {"-Infinity"}},
        {"typeof null", 8, Un(PushValue::Null(), kTypeOf), {"null"}},
        {"typeof \"\"", 8, Un("", kTypeOf), {"string"}},
    });
}

TEST(ScriptNames, CaseIgnoredBeforeVersion7) {
    Asm a;
    a.Set("Foo", 1);
    TraceVar(a, "foo");
    NewObj(a, "o");
    SetMem(a, "o", "Prop", "p");
    TraceMem(a, "O", "prop");
    EXPECT_EQ(RunScript(a, 6).Traces, Lines({"1", "p"}));
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"undefined", "undefined"}));
}

// ---- variables and paths ------------------------------------------------------------------

TEST(ScriptPaths, SlashAndDotPathsAndTheSpecialNames) {
    Asm a;
    a.Set("mc.x", 5).Set("/mc:y", 6).Set("_root.mc.z", 7);
    TraceVar(a, "mc.x");               // 5
    TraceVar(a, "/mc:y");              // 6
    TraceVar(a, "_root.mc.z");         // 7
    TraceVar(a, "/mc");                // the clip
    TraceVar(a, "this");               // the timeline
    a.Push({"mc"}).Op(kGetVariable).Op(kTargetPath).Op(kTrace);
    // tellTarget("mc") { v = 8; trace(_parent); }
    a.SetTarget("mc").Set("v", 8);
    TraceVar(a, "_parent");
    a.SetTarget("");
    TraceVar(a, "mc.v");
    // SetTarget2 with a path held in a variable.
    a.Push({"mc"}).Op(kSetTarget2).Set("w", 9).SetTarget("");
    TraceVar(a, "mc.w");
    TraceVar(a, "w");  // not on the main timeline
    // _global from version 6
    a.Get("_global").Push({"g", 3}).Op(kSetMember);
    TraceVar(a, "g");
    ScriptPlayer p(WithClip(a), 8);
    EXPECT_EQ(p.Traces, Lines({"5", "6", "7", "_level0.mc", "_level0", "_level0.mc", "_level0", "8", "9",
                               "undefined", "3"}));
    EXPECT_TRUE(p.Reports.empty());
}

// ---- scope ------------------------------------------------------------------------------

TEST(ScriptScope, ClosuresFromVersion6) {
    // function mk(v) { return function () { return v; }; }  f = mk("inner"); v = "timeline"; trace(f());
    Asm inner;
    inner.Get("v").Op(kReturn);
    Asm mk;
    mk.Function("", {}, inner).Op(kReturn);
    Asm a;
    a.Function("mk", {"v"}, mk);
    a.Push({"f"});
    CallFn(a, "mk", {"inner"}).Op(kSetVariable);
    a.Set("v", "timeline");
    CallFn(a, "f").Op(kTrace);
    EXPECT_EQ(RunScript(a, 6).Traces, Lines({"inner"}));
    EXPECT_EQ(RunScript(a, 5).Traces, Lines({"timeline"}));  // no closures: the timeline's v
}

TEST(ScriptScope, WithAndLocals) {
    Asm a;
    // o = {a: 1}; with (o) { trace(a); a = 2; b = 3; }
    a.Push({"o", "a", 1, 1}).Op(kInitObject).Op(kSetVariable);
    Asm body;
    TraceVar(body, "a");
    body.Set("a", 2).Set("b", 3);
    a.Get("o").With(body);
    TraceMem(a, "o", "a");  // 2: the object had a
    TraceMem(a, "o", "b");  // undefined: b went to the timeline
    TraceVar(a, "b");       // 3
    // function f() { var x = 1; y = 2; } f();  var z = 4 (on the timeline)
    Asm f;
    f.Push({"x", 1}).Op(kDefineLocal).Set("y", 2);
    a.Function("f", {}, f);
    CallFn(a, "f").Op(kPop);
    TraceVar(a, "x");  // undefined: x was the function's
    TraceVar(a, "y");  // 2
    a.Push({"z", 4}).Op(kDefineLocal);
    TraceVar(a, "z");
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"1", "2", "undefined", "3", "undefined", "2", "4"}));
}

// ---- functions ------------------------------------------------------------------------------

TEST(ScriptFunctions, ArgumentsAndRecursion) {
    Asm a;
    // function add(a, b) { return a + b; }
    Asm add;
    add.Get("a").Get("b").Op(kAdd2).Op(kReturn);
    a.Function("add", {"a", "b"}, add);
    CallFn(a, "add", {2, 3}).Op(kTrace);
    CallFn(a, "add", {"x"}).Op(kTrace);  // b is undefined: "xundefined" in version 7
    // function count() { return arguments.length + ":" + arguments[1]; }
    Asm count;
    count.Get("arguments").Push({"length"}).Op(kGetMember).Push({":"}).Op(kAdd2);
    count.Get("arguments").Push({1}).Op(kGetMember).Op(kAdd2).Op(kReturn);
    a.Function("count", {}, count);
    CallFn(a, "count", {"p", "q", "r"}).Op(kTrace);
    // function fact(n) { var r = n; if (n > 1) r = n * fact(n - 1); return r; }
    Asm fact;
    fact.Push({"r"}).Get("n").Op(kDefineLocal);
    fact.Get("n").Push({1}).Op(kGreater).Op(kNot).If("done");
    fact.Push({"r"}).Get("n");
    fact.Get("n").Push({1}).Op(kSubtract).Push({1, "fact"}).Op(kCallFunction);
    fact.Op(kMultiply).Op(kSetVariable);
    fact.Label("done").Get("r").Op(kReturn);
    a.Function("fact", {"n"}, fact);
    CallFn(a, "fact", {10}).Op(kTrace);
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"5", "xundefined", "3:q", "3628800"}));
}

TEST(ScriptFunctions, EachCallStartsWithFreshVariables) {
    Asm a;
    // function f(x) { trace(y); var y = x; trace(y); }  called twice
    Asm f;
    TraceVar(f, "y");
    f.Push({"y"}).Get("x").Op(kDefineLocal);
    TraceVar(f, "y");
    a.Function("f", {"x"}, f);
    CallFn(a, "f", {1}).Op(kPop);
    CallFn(a, "f", {2}).Op(kPop);
    // function g(p) { __proto__ = p; return q; }: a call's variables inherit from p for
    // that call only; the next call (of any function) does not see q.
    Asm g;
    g.Push({"__proto__"}).Get("p").Op(kSetVariable);
    g.Get("q").Op(kReturn);
    a.Function("g", {"p"}, g);
    Asm readQ;
    readQ.Get("q").Op(kReturn);
    a.Function("readQ", {}, readQ);
    NewObj(a, "holder");
    SetMem(a, "holder", "q", "from p");
    a.Get("holder").Push({1, "g"}).Op(kCallFunction).Op(kTrace);
    CallFn(a, "readQ").Op(kTrace);
    // A call with many variables (an indexed table), then one that reads their names.
    Asm many;
    for (int i = 0; i < 16; ++i) many.Push({"v" + std::to_string(i), i}).Op(kDefineLocal);
    many.Get("v15").Op(kReturn);
    a.Function("many", {}, many);
    Asm few;
    few.Push({"w", "own"}).Op(kDefineLocal);
    few.Get("v3").Push({":"}).Op(kAdd2).Get("w").Op(kAdd2).Op(kReturn);
    a.Function("few", {}, few);
    CallFn(a, "many").Op(kTrace);
    CallFn(a, "few").Op(kTrace);
    EXPECT_EQ(RunScript(a, 7).Traces,
              Lines({"undefined", "1", "undefined", "2", "from p", "undefined", "15", "undefined:own"}));
}

TEST(ScriptFunctions, DeepCallsManyArgumentsAndLongStacks) {
    Asm a;
    // function sum(n) { var r = n; if (n > 0) r = n + sum(n - 1); return r; }: deeper than
    // the calls whose variables are kept for reuse.
    Asm sum;
    sum.Push({"r"}).Get("n").Op(kDefineLocal);
    sum.Get("n").Push({0}).Op(kGreater).Op(kNot).If("done");
    sum.Push({"r"}).Get("n");
    sum.Get("n").Push({1}).Op(kSubtract).Push({1, "sum"}).Op(kCallFunction);
    sum.Op(kAdd2).Op(kSetVariable);
    sum.Label("done").Get("r").Op(kReturn);
    a.Function("sum", {"n"}, sum);
    CallFn(a, "sum", {100}).Op(kTrace);
    // Seven arguments, six of them named.
    Asm six;
    six.Get("a").Get("f").Op(kAdd2);
    six.Get("arguments").Push({"length"}).Op(kGetMember).Op(kAdd2);
    six.Get("arguments").Push({6}).Op(kGetMember).Op(kAdd2).Op(kReturn);
    a.Function("six", {"a", "b", "c", "d", "e", "f"}, six);
    CallFn(a, "six", {"A", "B", "C", "D", "E", "F", "G"}).Op(kTrace);
    CallMeth(a, "Math", "max", {3, 9, 4, 1, 8, 2}).Op(kTrace);
    // An array of 200 elements pushed at once.
    for (int i = 199; i >= 0; --i) a.Push({"e" + std::to_string(i)});
    a.Push({200}).Op(kInitArray).StoreRegister(1).Op(kPop);
    a.Push({PushValue::Register(1), "length"}).Op(kGetMember).Op(kTrace);
    a.Push({PushValue::Register(1), 0}).Op(kGetMember).Op(kTrace);
    a.Push({PushValue::Register(1), 199}).Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"5050", "AF7G", "9", "200", "e0", "e199"}));
}

TEST(ScriptFunctions, DefineFunction2RegistersAndPreloads) {
    Asm a;
    // function2 sub(r1 = x, r2 = y) { return r1 - r2; }
    Asm sub;
    sub.Push({PushValue::Register(1), PushValue::Register(2)}).Op(kSubtract).Op(kReturn);
    a.Function2("sub", 3, 0x02 | 0x08 | 0x20, {{1, "x"}, {2, "y"}}, sub);
    CallFn(a, "sub", {10, 4}).Op(kTrace);
    // Preloads in order: this (r1), arguments (r2), _root (r3), _global (r4); the parameter
    // after them (r5).
    Asm pre;
    pre.Push({PushValue::Register(1), "name"}).Op(kGetMember).Op(kTrace);
    pre.Push({PushValue::Register(2), "length"}).Op(kGetMember).Op(kTrace);
    pre.Push({PushValue::Register(3)}).Op(kTrace);
    pre.Push({PushValue::Register(4), "gv"}).Op(kGetMember).Op(kTrace);
    pre.Push({PushValue::Register(5)}).Op(kTrace);
    a.Function2("pre", 6, 0x01 | 0x04 | 0x40 | 0x100, {{5, "p"}}, pre);
    NewObj(a, "o");
    SetMem(a, "o", "name", "obj");
    a.Get("o").Push({"m"}).Get("pre").Op(kSetMember);
    a.Get("_global").Push({"gv", "global"}).Op(kSetMember);
    CallMeth(a, "o", "m", {"param", "extra"}).Op(kPop);
    // Parameters without registers are locals.
    Asm local;
    local.Get("x").Op(kReturn);
    a.Function2("local", 2, 0, {{0, "x"}}, local);
    CallFn(a, "local", {"by name"}).Op(kTrace);
    EXPECT_EQ(RunScript(a, 7).Traces,
              Lines({"6", "obj", "2", "_level0", "global", "param", "by name"}));
}

// ---- objects and prototypes ----------------------------------------------------------------

TEST(ScriptPrototypes, NewProtoAndInstanceOf) {
    Asm a;
    // function P(n) { this.n = n; }  P.prototype.get = function () { return this.n; };
    Asm ctor;
    ctor.Get("this").Push({"n"}).Get("n").Op(kSetMember);
    a.Function("P", {"n"}, ctor);
    Asm get;
    get.Get("this").Push({"n"}).Op(kGetMember).Op(kReturn);
    a.Get("P").Push({"prototype"}).Op(kGetMember).Push({"get"}).Function("", {}, get).Op(kSetMember);
    a.Push({"p", 4, 1, "P"}).Op(kNewObject).Op(kSetVariable);
    CallMeth(a, "p", "get").Op(kTrace);                                         // 4
    a.Get("p").Get("P").Op(kInstanceOf).Op(kTrace);                             // true
    a.Get("p").Get("Array").Op(kInstanceOf).Op(kTrace);                         // false
    a.Get("p").Push({"__proto__"}).Op(kGetMember);
    a.Get("P").Push({"prototype"}).Op(kGetMember).Op(kStrictEquals).Op(kTrace);  // true
    // Changing __proto__ changes what the object inherits.
    NewObj(a, "q");
    a.Get("q").Push({"__proto__"}).Get("p").Op(kSetMember);
    TraceMem(a, "q", "n");                                                       // 4, through p
    a.Get("q").Get("P").Op(kInstanceOf).Op(kTrace);                             // true
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"4", "true", "false", "true", "4", "true"}));
}

TEST(ScriptPrototypes, ExtendsAndSuper) {
    Asm a;
    // function A() { this.a = "A"; }  A.prototype.hi = function () { return "A.hi"; };
    Asm actor;
    actor.Get("this").Push({"a", "A"}).Op(kSetMember);
    a.Function("A", {}, actor);
    Asm ahi;
    ahi.Push({"A.hi"}).Op(kReturn);
    a.Get("A").Push({"prototype"}).Op(kGetMember).Push({"hi"}).Function("", {}, ahi).Op(kSetMember);
    // function B() { super(); }  B extends A;
    Asm bctor;
    bctor.Push({0, "super"}).Op(kCallFunction).Op(kPop);
    a.Function("B", {}, bctor);
    a.Get("B").Get("A").Op(kExtends);
    // B.prototype.hi2 = function () { return "B2>" + super.hi(); } through a preloaded super
    // register (DefineFunction2)
    Asm bhi2;
    bhi2.Push({"B2>", 0, PushValue::Register(1), "hi"}).Op(kCallMethod).Op(kAdd2).Op(kReturn);
    a.Get("B").Push({"prototype"}).Op(kGetMember).Push({"hi2"}).Function2("", 2, 0x10, {}, bhi2).Op(kSetMember);
    a.Push({"b", 0, "B"}).Op(kNewObject).Op(kSetVariable);
    TraceMem(a, "b", "a");                    // A: the superclass constructor ran on b
    a.Get("b").Get("A").Op(kInstanceOf).Op(kTrace);  // true
    CallMeth(a, "b", "hi2").Op(kTrace);       // B2>A.hi
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"A", "true", "B2>A.hi"}));
}

// Fails at the time of writing: `super` read by name (GetVariable "super", as a method
// written with DefineFunction does) is undefined, so super.hi() returns nothing.
TEST(ScriptPrototypes, SuperByNameInAFunction) {
    Asm a;
    Asm ahi;
    ahi.Push({"A.hi"}).Op(kReturn);
    a.Function("A", {}, Asm());
    a.Get("A").Push({"prototype"}).Op(kGetMember).Push({"hi"}).Function("", {}, ahi).Op(kSetMember);
    a.Function("B", {}, Asm());
    a.Get("B").Get("A").Op(kExtends);
    // B.prototype.hi = function () { return "B>" + super.hi(); }
    Asm bhi;
    bhi.Push({"B>", 0}).Get("super").Push({"hi"}).Op(kCallMethod).Op(kAdd2).Op(kReturn);
    a.Get("B").Push({"prototype"}).Op(kGetMember).Push({"hi"}).Function("", {}, bhi).Op(kSetMember);
    a.Push({"b", 0, "B"}).Op(kNewObject).Op(kSetVariable);
    CallMeth(a, "b", "hi").Op(kTrace);
    EXPECT_EQ(RunScript(a, 6).Traces, Lines({"B>A.hi"}));
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"B>A.hi"}));
}

TEST(ScriptPrototypes, AddPropertyAndWatch) {
    Asm a;
    NewObj(a, "o");
    // o.addProperty("p", function () { return "got " + this.store; }, function (v) { this.store = v * 2; });
    Asm getter, setter;
    getter.Push({"got "}).Get("this").Push({"store"}).Op(kGetMember).Op(kAdd2).Op(kReturn);
    setter.Get("this").Push({"store"}).Get("v").Push({2}).Op(kMultiply).Op(kSetMember);
    a.Function("", {"v"}, setter).Function("", {}, getter).Push({"p", 3}).Get("o").Push({"addProperty"});
    a.Op(kCallMethod).Op(kPop);
    SetMem(a, "o", "p", 5);
    TraceMem(a, "o", "p");  // got 10
    // o.watch("w", function (prop, old, nv) { trace(prop + ":" + old + ">" + nv); return nv + 1; });
    Asm watcher;
    watcher.Get("prop").Push({":"}).Op(kAdd2).Get("old").Op(kAdd2).Push({">"}).Op(kAdd2).Get("nv").Op(kAdd2);
    watcher.Op(kTrace).Get("nv").Push({1}).Op(kAdd2).Op(kReturn);
    a.Function("", {"prop", "old", "nv"}, watcher).Push({"w", 2}).Get("o").Push({"watch"}).Op(kCallMethod).Op(kPop);
    SetMem(a, "o", "w", 1);
    SetMem(a, "o", "w", 5);
    TraceMem(a, "o", "w");
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"got 10", "w:undefined>1", "w:2>5", "6"}));
}

TEST(ScriptPrototypes, EnumerationOrderAndHiddenProperties) {
    Asm a;
    // o = {a: 1, b: 2, c: 3}; ASSetPropFlags(o, "b", 1); for (k in o) trace(k);
    a.Push({"o", "a", 1, "b", 2, "c", 3, 3}).Op(kInitObject).Op(kSetVariable);
    a.Push({1, "b"}).Get("o").Push({3, "ASSetPropFlags"}).Op(kCallFunction).Op(kPop);
    a.Get("o").Op(kEnumerate2);
    a.Label("loop").StoreRegister(0).Push({PushValue::Null()}).Op(kEquals2).If("done");
    a.Push({PushValue::Register(0)}).Op(kTrace).Jump("loop");
    a.Label("done");
    // The names are pushed the object's own first, each object's in the order they were
    // made (an object literal makes its members last to first), so the loop pops the
    // prototype's first and the object's oldest last, as the reference player lists them.
    a.Push({"a", 0, "Object"}).Op(kNewObject).Op(kSetVariable);
    a.Get("Object").Push({"prototype"}).Op(kGetMember).Push({"shared", 1}).Op(kSetMember);
    SetMem(a, "a", "first", 1);
    SetMem(a, "a", "second", 2);
    a.Get("a").Op(kEnumerate2);
    a.Label("loop2").StoreRegister(0).Push({PushValue::Null()}).Op(kEquals2).If("done2");
    a.Push({PushValue::Register(0)}).Op(kTrace).Jump("loop2");
    a.Label("done2");
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"a", "c", "shared", "second", "first"}));
}

TEST(ScriptObjects, InitObjectOfMorePairsThanTheStackHoldsMakesNothing) {
    Asm a;
    // three values and a count of two pairs: no object, and the three are left as they were
    a.Push({"c", "b", "a", 2}).Op(kInitObject).Op(kTrace);
    a.Op(kTrace).Op(kTrace).Op(kTrace);
    // two values and one pair: an object of it
    a.Push({"k", "v", 1}).Op(kInitObject).Push({"k"}).Op(kGetMember).Op(kTrace);
    EXPECT_EQ(RunScript(a, 8).Traces, Lines({"undefined", "a", "b", "c", "v"}));
}

TEST(ScriptPrototypes, ProtoHoldsAnyValueAndIsWatched) {
    Asm a;
    // o = {__proto__: 123}: the value is kept as written, and links to no prototype.
    a.Push({"o", "__proto__", 123, 1}).Op(kInitObject).Op(kSetVariable);
    TraceMem(a, "o", "__proto__");                                                  // 123
    a.Get("o").Push({"__proto__"}).Op(kGetMember).Op(kTypeOf).Op(kTrace);           // number
    TraceMem(a, "o", "toString");                                                   // undefined
    a.Push({"u", "__proto__", PushValue::Undefined(), 1}).Op(kInitObject).Op(kSetVariable);
    TraceMem(a, "u", "__proto__");                                                  // undefined
    // A watcher on __proto__ sees the write and decides the value stored.
    NewObj(a, "w");
    Asm watcher;
    watcher.Push({"watched"}).Op(kTrace).Get("nv").Op(kReturn);
    a.Function("", {"prop", "old", "nv"}, watcher).Push({"__proto__", 2}).Get("w").Push({"watch"});
    a.Op(kCallMethod).Op(kPop);
    SetMem(a, "w", "__proto__", "text");                                            // watched
    TraceMem(a, "w", "__proto__");                                                  // text
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"123", "number", "undefined", "undefined", "watched", "text"}));
}

TEST(ScriptPrototypes, InterfacesThatExtendInterfaces) {
    Asm a;
    // Red, Pink and C are functions; Pink implements Red (an interface extending another),
    // C implements Pink: a C is an instance of both, and not of an unrelated Blue.
    for (const char* name : {"Red", "Pink", "Blue", "C"}) a.Function(name, {}, Asm());
    a.Get("Red").Push({1}).Get("Pink").Op(kImplementsOp);
    a.Get("Pink").Push({1}).Get("C").Op(kImplementsOp);
    NewObj(a, "c", "C");
    for (const char* name : {"Pink", "Red", "Blue"}) a.Get("c").Get(name).Op(kInstanceOf).Op(kTrace);
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"true", "true", "false"}));
}

TEST(ScriptPrototypes, ResolvePassesOverPrimitivesAndStopsAtObjects) {
    Asm a;
    // P.prototype.__resolve = function (n) { return "P:" + n; }; o = new P();
    a.Function("P", {}, Asm());
    Asm resolve;
    resolve.Push({"P:"}).Get("n").Op(kAdd2).Op(kReturn);
    a.Get("P").Push({"prototype"}).Op(kGetMember).Push({"__resolve"}).Function("", {"n"}, resolve).Op(kSetMember);
    NewObj(a, "o", "P");
    TraceMem(a, "o", "x");                   // P:x
    SetMem(a, "o", "__resolve", 42);         // a number is passed over
    TraceMem(a, "o", "y");                   // P:y
    a.Get("o").Push({"__resolve", 0}).Op(kInitObject).Op(kSetMember);  // an object that is no function answers
    TraceMem(a, "o", "z");                   // undefined
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"P:x", "P:y", "undefined"}));
}

TEST(ScriptPrototypes, PropertiesHiddenFromEveryVersion) {
    Asm a;
    // ASSetPropFlags(o, "p", 16384): o.p reads as undefined, yet is o's own, is listed by
    // for..in and can be deleted; writing it makes it visible again.
    a.Push({"o", "p", "v", 1}).Op(kInitObject).Op(kSetVariable);
    a.Push({16384, "p"}).Get("o").Push({3, "ASSetPropFlags"}).Op(kCallFunction).Op(kPop);
    TraceMem(a, "o", "p");                                     // undefined
    CallMeth(a, "o", "hasOwnProperty", {"p"}).Op(kTrace);      // true
    a.Get("o").Op(kEnumerate2);
    a.Label("loop").StoreRegister(0).Push({PushValue::Null()}).Op(kEquals2).If("done");
    a.Push({PushValue::Register(0)}).Op(kTrace).Jump("loop");  // p
    a.Label("done");
    SetMem(a, "o", "p", "again");
    TraceMem(a, "o", "p");                                     // again
    a.Push({16384, "p"}).Get("o").Push({3, "ASSetPropFlags"}).Op(kCallFunction).Op(kPop);
    a.Get("o").Push({"p"}).Op(kDelete).Op(kTrace);             // true
    CallMeth(a, "o", "hasOwnProperty", {"p"}).Op(kTrace);      // false
    EXPECT_EQ(RunScript(a, 8).Traces, Lines({"undefined", "true", "p", "again", "true", "false"}));
}

TEST(ScriptPrototypes, AccessorsCallThemselvesToALimitedDepth) {
    Asm a;
    // o.addProperty("p", function () { return this.p; }, function (v) { n++; this.p = "inner"; });
    Asm getter, setter;
    getter.Get("this").Push({"p"}).Op(kGetMember).Op(kReturn);
    setter.Push({"n"}).Get("n").Op(kIncrement).Op(kSetVariable);
    setter.Get("this").Push({"p", "inner"}).Op(kSetMember);
    a.Push({"n", 0}).Op(kSetVariable);
    NewObj(a, "o");
    a.Function("", {"v"}, setter).Function("", {}, getter).Push({"p", 3}).Get("o").Push({"addProperty"});
    a.Op(kCallMethod).Op(kPop);
    SetMem(a, "o", "p", "outer");
    TraceVar(a, "n");       // 65 setter calls; the write past them only stored its value
    TraceMem(a, "o", "p");  // the getter's 65 calls end at the value written last: the outermost
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"65", "outer"}));
}

TEST(ScriptConversions, ObjectsInAdditionAndComparison) {
    Asm a;
    // Objects whose valueOf traces its name: x returns 1, s "s", self returns the object.
    auto object = [&](const char* name, PushValue result) {
        Asm valueOf;
        valueOf.Push({name}).Op(kTrace);
        if (result.What == PushValue::Kind::Null)
            valueOf.Get("this");
        else
            valueOf.Push({std::move(result)});
        valueOf.Op(kReturn);
        NewObj(a, name);
        a.Get(name).Push({"valueOf"}).Function("", {}, valueOf).Op(kSetMember);
    };
    object("x", 1);
    object("s", "s");
    object("self", PushValue::Null());
    a.Get("x").Get("s").Op(kAdd2).Op(kTrace);    // s, x (the right operand first), 1s
    a.Get("self").Get("x").Op(kAdd2).Op(kTrace); // x, self, self again for the number: NaN
    a.Get("self").Push({"a"}).Op(kLess2).Op(kTrace);  // self, false
    a.Get("self").Push({2}).Op(kLess2).Op(kTrace);    // self, undefined
    // valueOf that is no function: the object adds as undefined.
    NewObj(a, "n");
    SetMem(a, "n", "valueOf", PushValue::Undefined());
    a.Push({"<"}).Get("n").Op(kAdd2).Op(kTrace);       // <undefined
    EXPECT_EQ(RunScript(a, 7).Traces,
              Lines({"s", "x", "1s", "x", "self", "self", "NaN", "self", "false", "self", "undefined", "<undefined"}));
}

// ---- exceptions ------------------------------------------------------------------------------

TEST(ScriptExceptions, TryCatchFinally) {
    Asm a;
    // try { throw "x"; } catch (e) { trace("caught " + e); } finally { trace("finally"); }
    Asm t1, c1, f1;
    t1.Push({"x"}).Op(kThrow).Trace("not reached");
    c1.Push({"caught "}).Get("e").Op(kAdd2).Op(kTrace);
    f1.Trace("finally");
    a.Try(t1, c1, f1, "e");
    // function f() { throw "deep"; }  try { f(); trace("no"); } catch (r1) { trace(r1); }
    Asm thrower;
    thrower.Push({"deep"}).Op(kThrow);
    a.Function("f", {}, thrower);
    Asm t2, c2;
    CallFn(t2, "f").Op(kPop).Trace("no");
    c2.Push({PushValue::Register(1)}).Op(kTrace);
    a.Try(t2, c2, std::nullopt, "", 1);
    // function g() { try { return "r"; } finally { trace("fin"); } }  trace(g());
    Asm g, t3, f3;
    t3.Push({"r"}).Op(kReturn);
    f3.Trace("fin");
    g.Try(t3, std::nullopt, f3, "e");
    a.Function("g", {}, g);
    CallFn(a, "g").Op(kTrace);
    // try { try { throw 1 } finally { trace("inner finally") } } catch (e) { trace("outer " + e) }
    Asm t4, f4, outerTry, outerCatch;
    t4.Push({1}).Op(kThrow);
    f4.Trace("inner finally");
    outerTry.Try(t4, std::nullopt, f4, "e");
    outerCatch.Push({"outer "}).Get("e").Op(kAdd2).Op(kTrace);
    a.Try(outerTry, outerCatch, std::nullopt, "e");
    a.Trace("end");
    EXPECT_EQ(RunScript(a, 7).Traces,
              Lines({"caught x", "finally", "deep", "fin", "r", "inner finally", "outer 1", "end"}));
}

TEST(ScriptExceptions, UncaughtThrowIsTracedAndEndsTheBlockOnly) {
    Asm one, two;
    one.Trace("before").Push({"boom"}).Op(kThrow).Trace("after");
    two.Trace("frame 2");
    ScriptPlayer p({DoAction(one), ShowFrame(), DoAction(two), ShowFrame(), EndTag()}, 7);
    p.Advance();
    EXPECT_EQ(p.Traces, Lines({"before", "Warning: Uncaught exception, boom", "frame 2"}));
}

// ---- clips and the timeline --------------------------------------------------------------

TEST(ScriptClips, TimelineControlOnAClip) {
    Asm a;
    CallMeth(a, "mc", "gotoAndStop", {3}).Op(kPop);
    TraceMem(a, "mc", "_currentframe");  // 3
    CallMeth(a, "mc", "gotoAndPlay", {1}).Op(kPop);
    TraceMem(a, "mc", "_currentframe");  // 1
    a.Op(kStop);                         // the main timeline
    ScriptPlayer p(WithClip(a, "mc", 4), 8);
    EXPECT_EQ(p.Traces, Lines({"3", "1"}));
    ASSERT_TRUE(p.Reports.empty()) << p.Reports.front();
    // The clip plays on from frame 1: frame 2 after a tick.
    p.Advance();
    const auto* mc = p.Player->FindTimeline("mc");
    ASSERT_NE(mc, nullptr);
    EXPECT_EQ(mc->Current, 1u);
    EXPECT_TRUE(mc->Playing);
}

TEST(ScriptClips, StopAndPlayTheMainTimeline) {
    Asm one, two, three;
    one.Op(kStop).Trace("1");
    two.Trace("2");
    three.Trace("3");
    ScriptPlayer p({DoAction(one), ShowFrame(), DoAction(two), ShowFrame(), DoAction(three), ShowFrame(), EndTag()}, 8);
    p.Advance(2);
    EXPECT_EQ(p.Player->CurrentFrame(), 0u);
    p.Player->Play();
    p.Advance();
    EXPECT_EQ(p.Traces, Lines({"1", "2"}));
}

TEST(ScriptClips, DuplicateAndRemove) {
    Asm a;
    SetMem(a, "mc", "v", "copied?");
    CallMeth(a, "mc", "duplicateMovieClip", {"mc2", 5}).Op(kTrace);  // the new clip
    TraceVar(a, "mc2");
    TraceMem(a, "mc2", "v");  // a duplicate does not copy variables
    CallMeth(a, "mc2", "getDepth").Op(kTrace);
    // CloneSprite: duplicateMovieClip("mc", "mc3", 6)
    a.Push({"mc", "mc3", 6}).Op(kCloneSprite);
    TraceVar(a, "mc3");
    CallMeth(a, "mc2", "removeMovieClip").Op(kPop);
    a.Push({"mc3"}).Op(kRemoveSprite);
    a.Get("mc2").Op(kTypeOf).Op(kTrace);
    a.Get("mc3").Op(kTypeOf).Op(kTrace);
    a.Get("mc").Op(kTypeOf).Op(kTrace);
    ScriptPlayer p(WithClip(a), 8);
    EXPECT_EQ(p.Traces, Lines({"_level0.mc2", "_level0.mc2", "undefined", "5", "_level0.mc3", "undefined",
                               "undefined", "movieclip"}));
}

TEST(ScriptClips, SetIntervalFollowsTheMovieClock) {
    // Frames of 1000/24 ms. setInterval(tick, 100): due at 100 ms, then 100 ms after each call.
    Asm tick;
    tick.Push({"n"}).Get("n").Op(kIncrement).Op(kSetVariable);
    tick.Push({"tick "}).Get("n").Op(kAdd2).Op(kTrace);
    // clearInterval(id) on the third call
    tick.Get("n").Push({3}).Op(kEquals2).Op(kNot).If("keep");
    tick.Get("id").Push({1, "clearInterval"}).Op(kCallFunction).Op(kPop);
    tick.Label("keep");
    Asm a;
    a.Set("n", 0).Function("tick", {}, tick);
    a.Push({"id", 100}).Get("tick").Push({2, "setInterval"}).Op(kCallFunction).Op(kSetVariable);
    ScriptPlayer p({DoAction(a), ShowFrame(), EndTag()}, 8);
    std::vector<size_t> counts;
    for (int i = 0; i < 12; ++i) {
        p.Advance();
        counts.push_back(p.Traces.size());
    }
    // 125 ms (tick 3) is the first frame past 100 ms; then 250 ms (tick 6), 375 ms (tick 9).
    EXPECT_EQ(counts, (std::vector<size_t>{0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3, 3}));
    EXPECT_EQ(p.Traces, Lines({"tick 1", "tick 2", "tick 3"}));
}

// ---- limits ------------------------------------------------------------------------------------

// Frame 1 sets nothing; frame 2 holds the runaway script; frame 3 shows the movie plays on.
struct Runaway {
    ScriptPlayer P;
    explicit Runaway(const Asm& bad, int limitedDepth = 0)
        : P({DoAction(Asm().Trace("1")), ShowFrame(), DoAction(bad), ShowFrame(), DoAction(Asm().Trace("3")),
             ShowFrame(), EndTag()},
            8) {
        P.Player->Machine().Limit.ActionsPerRun = 200'000;
        if (limitedDepth) P.Player->Machine().Limit.CallDepth = limitedDepth;
    }
};

TEST(ScriptLimits, RunawayLoopIsStoppedOnceAndTheMoviePlaysOn) {
    Asm bad;
    bad.Trace("2").Label("top").Jump("top").Trace("not reached");
    Runaway r(bad);
    r.P.Advance();
    EXPECT_EQ(r.P.Traces, Lines({"1", "2"}));
    ASSERT_EQ(r.P.Reports.size(), 1u);
    EXPECT_NE(r.P.Reports[0].find("too long"), std::string::npos) << r.P.Reports[0];
    EXPECT_EQ(r.P.Player->CurrentFrame(), 1u);
    r.P.Advance();
    EXPECT_EQ(r.P.Traces, Lines({"1", "2", "3"}));
    EXPECT_EQ(r.P.Player->CurrentFrame(), 2u);
    EXPECT_EQ(r.P.Reports.size(), 1u);
}

TEST(ScriptLimits, RunawayLoopSkipsTheRestOfItsFrame) {
    // Two blocks in frame 2: the loop stops the frame's scripts; the next frame runs.
    Asm bad;
    bad.Label("top").Push({"i"}).Get("i").Op(kIncrement).Op(kSetVariable).Jump("top");
    ScriptPlayer p({ShowFrame(), DoAction(bad), DoAction(Asm().Trace("same frame")), ShowFrame(),
                    DoAction(Asm().Trace("next frame")), ShowFrame(), EndTag()},
                   8);
    p.Player->Machine().Limit.ActionsPerRun = 200'000;
    p.Advance(2);
    EXPECT_EQ(p.Traces, Lines({"next frame"}));
    EXPECT_EQ(p.Reports.size(), 1u);
}

TEST(ScriptLimits, DeepRecursionIsStopped) {
    // function f(n) { f(n + 1); }  f(0);
    Asm f;
    f.Get("n").Push({1}).Op(kAdd2).Push({1, "f"}).Op(kCallFunction).Op(kPop);
    Asm bad;
    bad.Function("f", {"n"}, f).Trace("2");
    CallFn(bad, "f", {0}).Op(kPop);
    bad.Trace("after the call");
    Runaway r(bad);
    r.P.Advance(2);
    EXPECT_EQ(r.P.Traces, Lines({"1", "2", "3"}));
    ASSERT_EQ(r.P.Reports.size(), 1u);
    EXPECT_NE(r.P.Reports[0].find("recursed"), std::string::npos) << r.P.Reports[0];
}

TEST(ScriptLimits, RecursionThroughAGetterIsStopped) {
    // o.addProperty("p", function () { return this.p; }, null); trace(o.p);
    Asm getter;
    getter.Get("this").Push({"p"}).Op(kGetMember).Op(kReturn);
    Asm bad;
    NewObj(bad, "o");
    bad.Push({PushValue::Null()}).Function("", {}, getter).Push({"p", 3}).Get("o").Push({"addProperty"});
    bad.Op(kCallMethod).Op(kPop);
    TraceMem(bad, "o", "p");
    Runaway r(bad);
    r.P.Advance(2);
    EXPECT_EQ(r.P.Traces.front(), "1");
    EXPECT_EQ(r.P.Traces.back(), "3");
    EXPECT_EQ(r.P.Player->CurrentFrame(), 2u);
}

TEST(ScriptLimits, StringDoubledInALoopIsStopped) {
    // s = "x"; while (true) s = s + s;
    Asm bad;
    bad.Set("s", "x").Label("top").Push({"s"}).Get("s").Get("s").Op(kAdd2).Op(kSetVariable).Jump("top");
    Runaway r(bad);
    r.P.Player->Machine().Limit.ActionsPerRun = 200'000'000;  // the string limit must be what stops it
    r.P.Advance(2);
    EXPECT_EQ(r.P.Traces, Lines({"1", "3"}));
    ASSERT_EQ(r.P.Reports.size(), 1u);
    EXPECT_NE(r.P.Reports[0].find("string"), std::string::npos) << r.P.Reports[0];
}

// ---- malformed action records -----------------------------------------------------------------

TEST(ScriptMalformed, BadRecordsEndTheBlock) {
    struct Bad {
        const char* Name;
        Asm Script;  // traces "ok", then the fault, then "after" where it goes on
        bool GoesOn;
    };
    auto ok = [] { return Asm().Trace("ok"); };
    const std::vector<Bad> cases = {
        {"a record longer than the block", ok().Raw({0x96, 0xFF, 0x00, 0x07}), false},
        {"a record header cut at the end", ok().Raw({0x96, 0x05}), false},
        {"a jump past the end", ok().Op(kJump, {0x00, 0x10}).Trace("after"), false},
        {"a jump before the start", ok().Op(kJump, {0x00, 0xF0}).Trace("after"), false},
        {"a push of a truncated double", ok().Raw({0x96, 0x04, 0x00, 0x06, 0x00, 0x00, 0x00}).Trace("after"), false},
        {"a push of an unknown type", ok().Raw({0x96, 0x02, 0x00, 0x0B, 0x00}).Trace("after"), false},
        {"a constant pool count past its strings",
         ok().Raw({0x88, 0x04, 0x00, 0x09, 0x00, 'a', 0x00}).Push({PushValue::Constant(0)}).Op(kTrace), true},
        {"a function body past the end", ok().Raw({0x9B, 0x06, 0x00, 'f', 0x00, 0x00, 0x00, 0xFF, 0x00}).Trace("after"),
         false},
        {"a function record shorter than its fields", ok().Raw({0x9B, 0x02, 0x00, 'f', 0x00}).Trace("after"), false},
        {"a with body past the end", ok().Push({"o", 0}).Op(kInitObject).Op(kWith, {0xFF, 0x7F}).Trace("in").Trace("in2"),
         true},
        {"a try block past the end", ok().Raw({0x8F, 0x08, 0x00, 0x00, 0xFF, 0x7F, 0x00, 0x00, 0x00, 0x00, 0x00}).Trace("in"),
         true},
        {"a store to a register past the four", ok().Push({"v"}).StoreRegister(200).Push({PushValue::Register(200)}).Op(kTrace),
         true},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.Name);
        // The next frame calls what the block may have defined as f.
        Asm next;
        CallFn(next, "f").Op(kPop).Trace("next frame");
        ScriptPlayer p({DoAction(c.Script), ShowFrame(), DoAction(next), ShowFrame(), EndTag()}, 8);
        ASSERT_FALSE(p.Traces.empty());
        EXPECT_EQ(p.Traces.front(), "ok");
        if (!c.GoesOn) {
            EXPECT_EQ(p.Traces.size(), 1u);
        }
        p.Advance();
        EXPECT_EQ(p.Traces.back(), "next frame");
    }
}

TEST(ScriptMalformed, FunctionDefinedInsideARecordKeepsItsScope) {
    // function outer() { var y = "kept"; then a jump into the data of an unknown record,
    // which holds: function g() { return y; } _global.keep = g; return; }
    // outer(); trace(keep());  g outlives the call and still sees its variables.
    Asm inner;
    inner.Get("y").Op(kReturn);
    Asm hidden;
    hidden.Function("g", {}, inner);
    hidden.Get("_global").Push({"keep"}).Get("g").Op(kSetMember).Op(kReturn);
    Asm outer;
    outer.Push({"y", "kept"}).Op(kDefineLocal);
    outer.Op(kJump, {3, 0});       // past the next record's header
    outer.Op(0xFF, hidden.Body());  // an action the machine does not know: skipped as a whole
    Asm a;
    a.Function("outer", {}, outer);
    CallFn(a, "outer").Op(kPop);
    CallFn(a, "keep").Op(kTrace);
    EXPECT_EQ(RunScript(a, 7).Traces, Lines({"kept"}));
}

TEST(ScriptMalformed, ConstantPoolIndexOutOfRange) {
    Asm a;
    a.Pool({"zero", "one"}).Push({PushValue::Constant(1)}).Op(kTrace);
    a.Push({PushValue::Constant(2)}).Op(kTypeOf).Op(kTrace);
    a.Push({PushValue::Constant(40000)}).Op(kTypeOf).Op(kTrace);  // the 16-bit index form
    // The block may end at the bad index or push undefined; it never reads past the pool.
    const ScriptRun r = RunScript(a, 8);
    ASSERT_FALSE(r.Traces.empty());
    EXPECT_EQ(r.Traces[0], "one");
    for (size_t i = 1; i < r.Traces.size(); ++i) EXPECT_EQ(r.Traces[i], "undefined");
}

// Property numbers that are not numbers or lie out of range name no property: a NaN
// is not property 0 (_x), and nothing is set.
TEST(ScriptMalformed, PropertyIndexesOutOfRange) {
    Asm a;
    for (const char* index : {"x", "-1", "22", "1e10"}) {
        a.Push({"_root", index, 5}).Op(kSetProperty);
        a.Push({"_root", index}).Op(kGetProperty).Op(kTrace);
    }
    a.Push({"_root", 0}).Op(kGetProperty).Op(kTrace);  // _x stays as it was
    EXPECT_EQ(RunScript(a, 8).Traces, Lines({"undefined", "undefined", "undefined", "undefined", "0"}));
}

}  // namespace
