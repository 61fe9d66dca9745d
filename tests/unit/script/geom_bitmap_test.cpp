// flash.geom (Point, Rectangle, Matrix, ColorTransform) and flash.display.BitmapData driven
// through the machine's own calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "movies/script/Vm.h"

using namespace kv::script;

namespace {

class GeomBitmapTest : public ::testing::Test {
protected:
    NullHost host;
    Vm vm{8, host};

    Value Class(const char* package, const char* name) {
        return vm.GetMember(vm.GetMember(vm.Global->Get(vm, "flash"), package), name);
    }
    Value New(const char* name, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        const bool display = std::string(name) == "BitmapData";
        return vm.Construct(Class(display ? "display" : "geom", name), a);
    }
    Value Call(const Value& target, const char* method, std::initializer_list<Value> args = {}) {
        std::vector<Value> a(args);
        return vm.CallMethod(target, method, a);
    }
    std::string Text(const Value& v) { return vm.ToString(v).Text(); }
    double Number(const Value& v) { return vm.ToNumber(v); }
    uint32_t Pixel(const Value& bmp, int x, int y) {
        return static_cast<uint32_t>(vm.ToInt32(Call(bmp, "getPixel32", {x, y})));
    }
};

// ---- geometry ---------------------------------------------------------------------------------

TEST_F(GeomBitmapTest, MatrixArithmetic) {
    EXPECT_EQ(Text(New("Matrix")), "(a=1, b=0, c=0, d=1, tx=0, ty=0)");
    // Members given are kept as given; those missing are undefined.
    EXPECT_EQ(Text(New("Matrix", {1, 2})), "(a=1, b=2, c=undefined, d=undefined, tx=undefined, ty=undefined)");

    Value m = New("Matrix", {2, 3, 5, 7, 9, 11});
    Call(m, "invert");
    EXPECT_EQ(Text(m), "(a=-7, b=3, c=5, d=-2, tx=8, ty=-5)");

    m = New("Matrix", {2, 0, 0, 2, 100, 100});
    Call(m, "scale", {7, 11});
    EXPECT_EQ(Text(m), "(a=14, b=0, c=0, d=22, tx=700, ty=1100)");
    Call(m, "translate", {1, 2});
    EXPECT_EQ(Number(vm.GetMember(m, "tx")), 701);

    m = New("Matrix", {2, 3, 5, 7, 11, 13});
    EXPECT_EQ(Text(Call(m, "transformPoint", {New("Point", {1, 1})})), "(x=18, y=23)");
    EXPECT_EQ(Text(Call(m, "deltaTransformPoint", {New("Point", {1, 1})})), "(x=7, y=10)");
    EXPECT_EQ(Text(Call(m, "transformPoint")), "(x=NaN, y=NaN)");

    // concat applies the argument after the matrix.
    m = New("Matrix", {1, 0, 0, 1, 5, 0});
    Call(m, "concat", {New("Matrix", {2, 0, 0, 3, 0, 1})});
    EXPECT_EQ(Text(m), "(a=2, b=0, c=0, d=3, tx=10, ty=1)");

    Call(m, "createGradientBox", {200, 300});
    EXPECT_EQ(Text(m), "(a=0.1220703125, b=0, c=0, d=0.18310546875, tx=100, ty=150)");
    Call(m, "createBox", {2, 3, 0});
    EXPECT_EQ(Text(m), "(a=2, b=0, c=0, d=3, tx=0, ty=0)");

    Value clone = Call(m, "clone");
    EXPECT_NE(clone.AsObject(), m.AsObject());
    EXPECT_EQ(Text(clone), Text(m));
}

TEST_F(GeomBitmapTest, PointAndRectangle) {
    Value p = New("Point", {3, 4});
    EXPECT_EQ(Number(vm.GetMember(p, "length")), 5);
    EXPECT_EQ(Text(Call(p, "add", {New("Point", {1, 1})})), "(x=4, y=5)");
    EXPECT_TRUE(vm.ToBoolean(Call(p, "equals", {New("Point", {3, 4})})));
    EXPECT_FALSE(vm.ToBoolean(Call(p, "equals", {New("Rectangle", {3, 4})})));
    Value pointClass = Class("geom", "Point");
    std::vector<Value> two{New("Point", {0, 0}), New("Point", {6, 8})};
    EXPECT_EQ(Number(vm.CallMethod(pointClass, "distance", two)), 10);

    Value r = New("Rectangle", {1, 2, 10, 20});
    EXPECT_EQ(Text(r), "(x=1, y=2, w=10, h=20)");
    EXPECT_EQ(Number(vm.GetMember(r, "right")), 11);
    vm.SetMember(r, "left", Value(3));  // moves the left edge, keeps the right
    EXPECT_EQ(Text(r), "(x=3, y=2, w=8, h=20)");
    EXPECT_EQ(Text(Call(r, "intersection", {New("Rectangle", {5, 0, 100, 5})})), "(x=5, y=2, w=6, h=3)");
    EXPECT_EQ(Text(Call(r, "intersection", {New("Rectangle", {50, 50, 1, 1})})), "(x=0, y=0, w=0, h=0)");
    EXPECT_EQ(Text(Call(r, "union", {New("Rectangle", {0, 0, 1, 1})})), "(x=0, y=0, w=11, h=22)");
    EXPECT_TRUE(vm.ToBoolean(Call(r, "contains", {3, 2})));
    EXPECT_FALSE(vm.ToBoolean(Call(r, "contains", {11, 2})));  // the right edge is outside
    EXPECT_TRUE(vm.ToBoolean(Call(New("Rectangle"), "isEmpty")));
}

TEST_F(GeomBitmapTest, ColorTransform) {
    Value ct = New("ColorTransform");
    EXPECT_EQ(Text(ct), "(redMultiplier=1, greenMultiplier=1, blueMultiplier=1, alphaMultiplier=1, redOffset=0, "
                        "greenOffset=0, blueOffset=0, alphaOffset=0)");
    vm.SetMember(ct, "rgb", Value(0xFF1900));
    EXPECT_EQ(Number(vm.GetMember(ct, "rgb")), 0xFF1900);
    EXPECT_EQ(Number(vm.GetMember(ct, "redMultiplier")), 0);
    EXPECT_EQ(Number(vm.GetMember(ct, "greenOffset")), 25);

    Value a = New("ColorTransform", {0.5, 0.5, 0.5, 0.5, 10, 20, 30, 40});
    Call(a, "concat", {New("ColorTransform", {0.5, 0.5, 0.5, 0.5, 50, 60, 70, 80})});
    EXPECT_EQ(Text(a), "(redMultiplier=0.25, greenMultiplier=0.25, blueMultiplier=0.25, alphaMultiplier=0.25, "
                       "redOffset=35, greenOffset=50, blueOffset=65, alphaOffset=80)");
}

TEST(GeomVersionTest, PackageOnlyFromVersion8) {
    NullHost host;
    Vm old(7, host);
    EXPECT_TRUE(old.Global->Get(old, "flash").IsUndefined());
    Vm now(8, host);
    EXPECT_TRUE(now.Global->Get(now, "flash").IsObject());
}

// ---- BitmapData ---------------------------------------------------------------------------------

TEST(BitmapSizeTest, LimitsByVersion) {
    struct Case {
        int Version, Width, Height;
        bool Made;
    };
    const Case cases[] = {
        {8, 2880, 2880, true},  {8, 2881, 1, false},    {9, 1, 2881, false},   {10, 8191, 1, true},
        {10, 8192, 1, false},   {10, 4095, 4096, true}, {10, 4096, 4096, false}, {8, 0, 5, false},
        {8, -3, 5, false},
    };
    NullHost host;
    for (const Case& c : cases) {
        Vm vm(c.Version, host);
        Value ctor = vm.GetMember(vm.GetMember(vm.Global->Get(vm, "flash"), "display"), "BitmapData");
        std::vector<Value> args{Value(c.Width), Value(c.Height)};
        Value made = vm.Construct(ctor, args);
        EXPECT_EQ(made.IsObject(), c.Made) << c.Version << " " << c.Width << "x" << c.Height;
        if (!c.Made) {
            EXPECT_TRUE(made.IsUndefined());
        }
    }
}

TEST_F(GeomBitmapTest, PixelsKeepPremultipliedColour) {
    Value b = New("BitmapData", {3, 3, true, 0xAABBCCDDu});
    EXPECT_EQ(Pixel(b, 0, 0), 0xAABBCCDCu);  // the nearest colour the store keeps
    Call(b, "setPixel32", {1, 2, 0x12345678u});
    EXPECT_EQ(Pixel(b, 1, 2), 0x12395571u);
    Call(b, "setPixel32", {0, 0, 0x80FFFFFFu});
    Call(b, "setPixel", {0, 0, 0xBBBBBB});  // keeps the alpha
    EXPECT_EQ(Pixel(b, 0, 0), 0x80BBBBBBu);
    Call(b, "setPixel32", {0, 0, 0x00FFFFFFu});
    EXPECT_EQ(Pixel(b, 0, 0), 0u);

    Value opaque = New("BitmapData", {2, 2, false, 0x00102030});
    EXPECT_EQ(Pixel(opaque, 1, 1), 0xFF102030u);
    Call(opaque, "setPixel32", {0, 0, 0x80FFFFFFu});
    EXPECT_EQ(Pixel(opaque, 0, 0), 0xFFFFFFFFu);
    EXPECT_FALSE(vm.ToBoolean(vm.GetMember(opaque, "transparent")));
    EXPECT_EQ(Text(vm.GetMember(opaque, "rectangle")), "(x=0, y=0, w=2, h=2)");

    // Outside the bitmap: nothing read or written; too few arguments: -1.
    EXPECT_EQ(Number(Call(b, "getPixel", {3, 0})), 0);
    EXPECT_EQ(Number(Call(b, "getPixel", {-1, 0})), 0);
    Call(b, "setPixel32", {-1, 5, 0xFFFFFFFFu});
    EXPECT_EQ(Number(Call(b, "getPixel", {1})), -1);

    Call(b, "dispose");
    EXPECT_EQ(Number(Call(b, "getPixel", {1, 1})), -1);
    EXPECT_EQ(Number(vm.GetMember(b, "width")), -1);
}

TEST_F(GeomBitmapTest, FillFloodAndCopy) {
    Value b = New("BitmapData", {4, 4, false, 0xFF000000u});
    // A rectangle past the edges is clipped.
    Call(b, "fillRect", {New("Rectangle", {-2, -2, 4, 4}), 0xFFFFFFFFu});
    EXPECT_EQ(Pixel(b, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(b, 2, 2), 0xFF000000u);

    // The flood stops at the white corner and does not cross diagonals.
    Call(b, "setPixel", {3, 0, 0xFFFFFF});
    Call(b, "setPixel", {2, 1, 0xFFFFFF});
    Call(b, "setPixel", {3, 1, 0});
    Call(b, "floodFill", {3, 3, 0xFF0000FFu});
    EXPECT_EQ(Pixel(b, 0, 3), 0xFF0000FFu);
    EXPECT_EQ(Pixel(b, 1, 1), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(b, 3, 1), 0xFF0000FFu);

    // copyPixels onto itself reads the pixels as they were before the copy.
    Value c = New("BitmapData", {3, 1, true, 0});
    Call(c, "setPixel32", {0, 0, 0xFF000001u});
    Call(c, "setPixel32", {1, 0, 0xFF000002u});
    Call(c, "copyPixels", {c, New("Rectangle", {0, 0, 2, 1}), New("Point", {1, 0})});
    EXPECT_EQ(Pixel(c, 1, 0), 0xFF000001u);
    EXPECT_EQ(Pixel(c, 2, 0), 0xFF000002u);
    // A destination point far outside copies nothing and does not fail.
    Call(c, "copyPixels", {b, New("Rectangle", {0, 0, 4, 4}), New("Point", {-2147483647, 2147483647})});
    EXPECT_EQ(Pixel(c, 0, 0), 0xFF000001u);

    // A translucent source blends onto an opaque destination.
    Value dst = New("BitmapData", {1, 1, false, 0xFF000000u});
    Value src = New("BitmapData", {1, 1, true, 0xF00E0E0Eu});
    Call(dst, "copyPixels", {src, New("Rectangle", {0, 0, 1, 1}), New("Point", {0, 0})});
    EXPECT_EQ(Pixel(dst, 0, 0), 0xFF0D0D0Du);
}

TEST_F(GeomBitmapTest, ChannelsThresholdCompareHitTest) {
    Value b = New("BitmapData", {2, 1, false, 0xFF112233u});
    Call(b, "copyChannel", {b, New("Rectangle", {0, 0, 2, 1}), New("Point", {0, 0}), 1, 4});  // red into blue
    EXPECT_EQ(Pixel(b, 0, 0), 0xFF112211u);

    Value t = New("BitmapData", {3, 1, true, 0xFF000010u});
    Call(t, "setPixel32", {2, 0, 0xFF000080u});
    const Value changed = Call(t, "threshold", {t, New("Rectangle", {0, 0, 3, 1}), New("Point", {0, 0}), "<",
                                                0xFF000040u, 0xFFFF0000u});
    EXPECT_EQ(Number(changed), 2);
    EXPECT_EQ(Pixel(t, 1, 0), 0xFFFF0000u);
    EXPECT_EQ(Pixel(t, 2, 0), 0xFF000080u);

    Value x = New("BitmapData", {2, 1, true, 0xFF000000u});
    Value y = New("BitmapData", {2, 1, true, 0xFF000000u});
    EXPECT_EQ(Number(Call(x, "compare", {y})), 0);
    EXPECT_EQ(Number(Call(x, "compare", {New("BitmapData", {3, 1})})), -3);
    EXPECT_EQ(Number(Call(x, "compare", {New("BitmapData", {2, 2})})), -4);
    EXPECT_EQ(Number(Call(x, "compare", {Value()})), -2);
    Call(y, "setPixel32", {1, 0, 0xFF000001u});
    Call(y, "setPixel32", {0, 0, 0xFE000000u});
    Value diff = Call(x, "compare", {y});
    ASSERT_TRUE(diff.IsObject());
    EXPECT_EQ(Pixel(diff, 1, 0), 0xFF0000FFu);  // colour differences, per channel
    EXPECT_EQ(Pixel(diff, 0, 0), 0x01FFFFFFu);  // alpha alone differs

    Value h = New("BitmapData", {4, 4, true, 0});
    Call(h, "setPixel32", {2, 2, 0xFFFFFFFFu});
    EXPECT_TRUE(vm.ToBoolean(Call(h, "hitTest", {New("Point", {10, 10}), 255, New("Point", {12, 12})})));
    EXPECT_FALSE(vm.ToBoolean(Call(h, "hitTest", {New("Point", {10, 10}), 255, New("Point", {11, 11})})));
    EXPECT_TRUE(vm.ToBoolean(Call(h, "hitTest", {New("Point", {0, 0}), 1, New("Rectangle", {2, 2, 1, 1})})));
    EXPECT_FALSE(vm.ToBoolean(Call(h, "hitTest", {New("Point", {0, 0}), 1, New("Rectangle", {0, 0, 2, 4})})));
    EXPECT_TRUE(vm.ToBoolean(Call(h, "hitTest", {New("Point", {0, 0}), 1, h, New("Point", {0, 0}), 1})));
    EXPECT_FALSE(vm.ToBoolean(Call(h, "hitTest", {New("Point", {0, 0}), 1, h, New("Point", {1, 0}), 1})));
}

TEST_F(GeomBitmapTest, ResultCodesForBadArguments) {
    Value b = New("BitmapData", {3, 3, true, 0xFF000000u});
    Value disposed = New("BitmapData", {3, 3});
    Call(disposed, "dispose");
    Value rect = New("Rectangle", {0, 0, 3, 3});
    Value pt = New("Point", {0, 0});
    Value rectWithoutWidth = Value(vm.NewObject());
    vm.SetMember(rectWithoutWidth, "x", Value(0));
    vm.SetMember(rectWithoutWidth, "y", Value(0));
    vm.SetMember(rectWithoutWidth, "height", Value(1));
    struct Case {
        const char* Method;
        std::vector<Value> Args;
        double Result;
    };
    const Case cases[] = {
        {"copyChannel", {b, rect, pt, 1}, -1},                     // too few arguments
        {"copyChannel", {Value(), rect, pt, 1, 2}, -2},            // no bitmap
        {"copyChannel", {disposed, rect, pt, 1, 2}, -3},           // a disposed one
        {"copyChannel", {b, rectWithoutWidth, pt, 1, 2}, -4},      // not a rectangle
        {"threshold", {Value(vm.NewObject()), rect, pt, "==", 0}, -2},
        {"threshold", {b, Value(), pt, "==", 0}, -4},
        {"hitTest", {Value(), 0, pt}, -2},
        {"hitTest", {pt, 0, Value(vm.NewObject())}, -3},
        {"hitTest", {pt, 0, disposed, pt, 0}, -3},
        {"pixelDissolve", {disposed, rect, pt, 0, 1}, -1},
        {"floodFill", {5, 5, 0}, 0},  // outside the bitmap
        {"floodFill", {1, 1, 0xFF000000u}, 0},  // already that colour
        {"floodFill", {1, 1, 0xFF00FF00u}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Number(vm.CallMethod(b, c.Method, c.Args)), c.Result) << c.Method << " " << c.Args.size();
    EXPECT_EQ(Number(vm.CallMethod(disposed, "getPixel32", std::vector<Value>{Value(0), Value(0)})), -1);
}

TEST_F(GeomBitmapTest, ThresholdTestsStoredPixels) {
    // A translucent pixel is compared as stored: 0x80FF0000 is kept as 0x80800000.
    Value b = New("BitmapData", {2, 1, true, 0x80FF0000u});
    Value changed = Call(b, "threshold", {b, New("Rectangle", {0, 0, 2, 1}), New("Point", {0, 0}), "==",
                                          0x80800000u, 0xFF0000FFu});
    EXPECT_EQ(Number(changed), 2);
    EXPECT_EQ(Pixel(b, 0, 0), 0xFF0000FFu);
    // An unknown operation tests "<".
    Value o = New("BitmapData", {2, 1, false, 0xFF000010u});
    changed = Call(o, "threshold", {o, New("Rectangle", {0, 0, 2, 1}), New("Point", {0, 0}), "~", 0xFF000020u,
                                    0xFFFFFFFFu});
    EXPECT_EQ(Number(changed), 2);
}

TEST_F(GeomBitmapTest, PixelDissolveVisitsEachPixelOnce) {
    // From a bitmap of another colour, n pixels a call, going on from the returned seed:
    // 1 + k*n pixels differ after k calls until all of the area has.
    for (int n : {1, 3, 7}) {
        Value dst = New("BitmapData", {7, 9, false, 0xFF000000u});
        Value src = New("BitmapData", {7, 9, false, 0xFFFFFFFFu});
        Value seed(0);
        for (int k = 1; k <= 70; ++k) {
            seed = Call(dst, "pixelDissolve", {src, New("Rectangle", {0, 0, 7, 9}), New("Point", {0, 0}), seed, n});
            int white = 0;
            for (int y = 0; y < 9; ++y)
                for (int x = 0; x < 7; ++x) white += Pixel(dst, x, y) == 0xFFFFFFFFu;
            ASSERT_EQ(white, std::min(1 + k * n, 63)) << n << " " << k;
        }
    }
    // Dissolving a bitmap into itself writes the fill colour; an area off the bitmap, nothing.
    Value b = New("BitmapData", {2, 2, true, 0});
    Call(b, "pixelDissolve", {b, New("Rectangle", {0, 0, 2, 2}), New("Point", {0, 0}), 0, 10, 0xFF00FF00u});
    EXPECT_EQ(Pixel(b, 1, 1), 0xFF00FF00u);
    Value c = New("BitmapData", {2, 2, true, 0});
    Call(c, "pixelDissolve", {b, New("Rectangle", {0, 0, 2, 2}), New("Point", {5, 5}), 0, 10});
    EXPECT_EQ(Pixel(c, 0, 0), 0u);
}

TEST_F(GeomBitmapTest, ColourTransformMergeAndPaletteMap) {
    Value b = New("BitmapData", {2, 2, true, 0xFFFFFFFFu});
    Value half = New("ColorTransform", {0.5, 0.5, 0.5, 0.5, 0, 0, 0, 0});
    Call(b, "colorTransform", {New("Rectangle", {0, 0, 1, 1}), half});
    EXPECT_EQ(Pixel(b, 0, 0), 0x7F7E7E7Eu);  // 255 * 128/256, then kept premultiplied
    EXPECT_EQ(Pixel(b, 1, 1), 0xFFFFFFFFu);  // outside the rectangle
    // Only a ColorTransform transforms.
    Value plain = Value(vm.NewObject());
    vm.SetMember(plain, "alphaMultiplier", Value(0));
    Call(b, "colorTransform", {New("Rectangle", {0, 0, 2, 2}), plain});
    EXPECT_EQ(Pixel(b, 1, 1), 0xFFFFFFFFu);
    Call(b, "colorTransform", {New("Rectangle", {0, 0, 2, 2}), New("ColorTransform", {0, 0, 0, 1, 300, -5, 7, 0})});
    EXPECT_EQ(Pixel(b, 1, 1), 0xFFFF0007u);  // offsets clamp to 0..255

    Value dst = New("BitmapData", {1, 1, false, 0xFF000000u});
    Value src = New("BitmapData", {1, 1, false, 0xFFFFFFFFu});
    Call(dst, "merge", {src, New("Rectangle", {0, 0, 1, 1}), New("Point", {0, 0}), 256, 128, 0, 256});
    EXPECT_EQ(Pixel(dst, 0, 0), 0xFFFF7F00u);

    Value red = vm.NewArray(std::vector<Value>(256, Value(0)));
    vm.SetMember(red, "255", Value(0x00000011));  // full red becomes a little blue
    Call(dst, "paletteMap", {dst, New("Rectangle", {0, 0, 1, 1}), New("Point", {0, 0}), red});
    EXPECT_EQ(Pixel(dst, 0, 0), 0xFF007F11u);
}

TEST_F(GeomBitmapTest, NoiseFillsOnlyTheChosenChannels) {
    Value b = New("BitmapData", {8, 8, true, 0});
    Call(b, "noise", {42, 10, 20, 2});  // green only
    for (int i = 0; i < 64; ++i) {
        const uint32_t p = Pixel(b, i % 8, i / 8);
        EXPECT_EQ(p & 0xFFFF00FFu, 0xFF000000u);
        EXPECT_GE((p >> 8) & 0xFF, 10u);
        EXPECT_LE((p >> 8) & 0xFF, 20u);
    }
    Value again = New("BitmapData", {8, 8, true, 0});
    Call(again, "noise", {42, 10, 20, 2});
    EXPECT_EQ(Number(Call(b, "compare", {again})), 0);  // the seed decides the pixels
    Call(b, "noise", {7, 0, 255, 1, true});            // grey: the three colours alike
    const uint32_t p = Pixel(b, 3, 3);
    EXPECT_EQ((p >> 16) & 0xFF, p & 0xFF);
    EXPECT_EQ((p >> 8) & 0xFF, p & 0xFF);
}

TEST_F(GeomBitmapTest, ExtremeCoordinatesStayInBounds) {
    const double big = 2147483647, small = -2147483648.0;
    Value b = New("BitmapData", {4, 4, true, 0xFFFFFFFFu});
    Value alpha = New("BitmapData", {4, 4, true, 0xFF000000u});
    Value far = New("Point", {small, big});
    Value extreme = New("Rectangle", {small, small, big, big});  // ends at -1
    Value huge = New("Rectangle", {-1e9, -1e9, 2e9, 2e9});
    EXPECT_FALSE(vm.ToBoolean(Call(b, "hitTest", {New("Point", {big, big}), 0, New("Point", {small, small})})));
    EXPECT_TRUE(vm.ToBoolean(Call(b, "hitTest", {New("Point", {1, 1}), 0, huge})));
    Call(b, "copyPixels", {alpha, huge, New("Point", {0, 0}), alpha, far, true});
    Call(b, "copyPixels", {alpha, extreme, far, alpha, far, true});
    EXPECT_FALSE(vm.ToBoolean(Call(b, "hitTest", {far, 0, extreme})));
    Call(b, "copyPixels", {alpha, New("Rectangle", {0, 0, 4, 4}), far});
    Call(b, "fillRect", {huge, 0xFF00FF00u});
    EXPECT_EQ(Pixel(b, 3, 3), 0xFF00FF00u);
    Call(b, "colorTransform", {huge, New("ColorTransform", {NAN, INFINITY, -INFINITY, 1, NAN, 1e300, -1e300, 0})});
    EXPECT_EQ(Pixel(b, 0, 0), 0xFF00FF00u);  // NaN counts as 0; the rest clamps
    Call(b, "scroll", {big, small});
    Call(b, "pixelDissolve", {b, extreme, far, small, big});
    Call(b, "threshold", {b, extreme, far, ">", 0, 0});
    EXPECT_EQ(Pixel(b, 0, 0), 0xFF00FF00u);
}

TEST_F(GeomBitmapTest, PixelMemoryCountsAgainstTheLimit) {
    vm.Limit.PixelBytes = 2 * 50 * 50 * 4;
    Value a = New("BitmapData", {50, 50});
    ASSERT_TRUE(a.IsObject());
    EXPECT_TRUE(Call(a, "clone").IsObject());
    EXPECT_THROW(Call(a, "clone"), ScriptAbort);
    EXPECT_THROW(New("BitmapData", {1, 1}), ScriptAbort);
    Call(a, "dispose");  // gives its memory back
    EXPECT_TRUE(New("BitmapData", {50, 50}).IsObject());
}

}  // namespace
