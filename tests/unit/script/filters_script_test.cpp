// flash.filters: the classes' constructors, defaults, clamping and clone, and the
// conversion the movie engine uses for a clip's filters.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "movies/script/CoreFilters.h"
#include "movies/script/Vm.h"

using namespace kv::script;

namespace {

class FiltersTest : public ::testing::Test {
protected:
    NullHost host;
    Vm vm{8, host};

    Value Class(const char* name) { return vm.GetMember(vm.GetMember(vm.Global->Get(vm, "flash"), "filters"), name); }
    Value New(const char* name, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.Construct(Class(name), a);
    }
    std::string Get(const Value& o, const char* member) { return vm.ToString(vm.GetMember(o, member)).Text(); }
    // The members, joined by spaces.
    std::string Members(const Value& o, std::initializer_list<const char*> names) {
        std::string out;
        for (const char* n : names) out += (out.empty() ? "" : " ") + Get(o, n);
        return out;
    }
    Value Array(std::initializer_list<Value> items) { return Value(vm.NewArray(std::vector<Value>(items))); }
};

TEST_F(FiltersTest, DefaultsAndArgumentOrder) {
    struct Case {
        const char* Class;
        std::vector<Value> Args;
        std::vector<const char*> Names;
        std::string Want;
    };
    const std::vector<Case> cases = {
        {"DropShadowFilter", {}, {"distance", "angle", "color", "alpha", "blurX", "blurY", "strength", "quality",
                                  "inner", "knockout", "hideObject"},
         "4 45 0 1 4 4 1 1 false false false"},
        {"DropShadowFilter", {Value(10), Value(30), Value(0xFF), Value(0.5), Value(2), Value(3), Value(2), Value(3),
                              Value(true), Value(true), Value(true)},
         {"distance", "angle", "color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout",
          "hideObject"},
         "10 30 255 0.5 2 3 2 3 true true true"},
        {"BlurFilter", {}, {"blurX", "blurY", "quality"}, "4 4 1"},
        {"BlurFilter", {Value(10), Value(20)}, {"blurX", "blurY", "quality"}, "10 20 1"},
        {"GlowFilter", {}, {"color", "alpha", "blurX", "blurY", "strength", "quality", "inner", "knockout"},
         "16711680 1 6 6 2 1 false false"},
        {"BevelFilter", {},
         {"distance", "angle", "highlightColor", "highlightAlpha", "shadowColor", "shadowAlpha", "blurX", "blurY",
          "strength", "quality", "type", "knockout"},
         "4 45 16777215 1 0 1 4 4 1 1 inner false"},
        {"GradientGlowFilter", {Value(5), Value(60)}, {"distance", "angle", "colors", "type"}, "5 60  inner"},
        {"ColorMatrixFilter", {}, {"matrix"}, "1,0,0,0,0,0,1,0,0,0,0,0,1,0,0,0,0,0,1,0"},
        {"ConvolutionFilter", {}, {"matrixX", "matrixY", "matrix", "divisor", "bias", "preserveAlpha", "clamp",
                                  "color", "alpha"},
         "0 0  1 0 true true 0 0"},
        {"DisplacementMapFilter", {Value::Null(), Value::Null()},
         {"mapBitmap", "mapPoint", "componentX", "componentY", "scaleX", "scaleY", "mode", "color", "alpha"},
         "undefined (x=0, y=0) 0 0 0 0 wrap 0 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Class);
        const Value f = vm.Construct(Class(c.Class), c.Args);
        std::string got;
        for (const char* n : c.Names) got += (got.empty() ? "" : " ") + Get(f, n);
        EXPECT_EQ(got, c.Want);
        EXPECT_TRUE(vm.InstanceOf(f, Class("BitmapFilter").AsObject()));
    }
}

TEST_F(FiltersTest, PropertiesClampWhatScriptsStore) {
    const Value f = New("DropShadowFilter");
    struct Case {
        const char* Name;
        Value Stored;
        const char* Want;
    };
    const std::vector<Case> cases = {
        {"alpha", Value(2), "1"},          {"alpha", Value(-1), "0"},        {"blurX", Value(300), "255"},
        {"blurY", Value(-5), "0"},         {"quality", Value(20), "15"},     {"quality", Value(2.7), "2"},
        {"strength", Value(1000), "255"},  {"color", Value(-1), "16777215"}, {"angle", Value(400), "40"},
        {"inner", Value(1), "true"},       {"distance", Value(-7), "-7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        vm.SetMember(f, c.Name, c.Stored);
        EXPECT_EQ(Get(f, c.Name), c.Want);
    }
    const Value bevel = New("BevelFilter");
    vm.SetMember(bevel, "type", Value("full"));
    vm.SetMember(bevel, "type", Value("sideways"));  // not a placement: kept as it was
    EXPECT_EQ(Get(bevel, "type"), "full");

    const Value conv = New("ConvolutionFilter", {Value(2), Value(2), Array({Value(1), Value(2), Value(3)})});
    EXPECT_EQ(Get(conv, "matrix"), "1,2,3,0");  // as many cells as the size, the missing ones 0
    vm.SetMember(conv, "matrixX", Value(99));
    EXPECT_EQ(Get(conv, "matrixX"), "15");

    const Value glow = New("GradientGlowFilter", {Value(0), Value(0), Array({Value(0x1FF0000)}), Array({Value(3)}),
                                                  Array({Value(300)})});
    EXPECT_EQ(Members(glow, {"colors", "alphas", "ratios"}), "16711680 1 255");
}

TEST_F(FiltersTest, CloneCopiesAndStandsApart) {
    const Value f = New("BlurFilter", {Value(10), Value(20), Value(2)});
    const Value c = vm.CallMethod(f, "clone", {});
    ASSERT_TRUE(c.IsObject());
    EXPECT_NE(c.AsObject(), f.AsObject());
    EXPECT_TRUE(vm.InstanceOf(c, Class("BlurFilter").AsObject()));
    vm.SetMember(f, "blurX", Value(1));
    EXPECT_EQ(Members(c, {"blurX", "blurY", "quality"}), "10 20 2");
    // The matrix a script reads is a copy: changing it leaves the filter alone.
    const Value m = New("ColorMatrixFilter");
    vm.SetMember(vm.GetMember(m, "matrix"), "0", Value(5));
    EXPECT_EQ(Get(m, "matrix").substr(0, 2), "1,");
}

TEST_F(FiltersTest, ConversionSkipsOtherValuesAndRoundTrips) {
    const Value list = Array({New("GlowFilter", {Value(0x00FF00), Value(0.5)}), Value(3), vm.NewObject(),
                              New("BevelFilter", {Value(2), Value(90)})});
    const std::vector<FilterParams> params = FilterParamsFromScript(vm, list);
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].Type, FilterParams::Glow);
    EXPECT_EQ(params[0].Color, 0x00FF00u);
    EXPECT_EQ(params[0].Alpha, 0.5);
    EXPECT_EQ(params[1].Type, FilterParams::Bevel);
    EXPECT_EQ(params[1].Angle, 90);
    EXPECT_TRUE(FilterParamsFromScript(vm, Value(7)).empty());

    const Value back = FilterParamsToScript(vm, params);
    EXPECT_EQ(Get(back, "length"), "2");
    const Value glow = vm.GetMember(back, "0");
    EXPECT_TRUE(vm.InstanceOf(glow, Class("GlowFilter").AsObject()));
    EXPECT_EQ(Members(glow, {"color", "alpha"}), "65280 0.5");
    EXPECT_EQ(Get(vm.GetMember(back, "1"), "distance"), "2");
}

TEST_F(FiltersTest, SuperOnASubclassObjectGivesItTheMembers) {
    Object* own = vm.NewObject();
    const std::vector<Value> args = {Value(10), Value(300)};
    vm.Call(Class("BlurFilter"), Value(own), args);
    EXPECT_EQ(Members(Value(own), {"blurX", "blurY", "quality"}), "10 255 1");
}

}  // namespace
