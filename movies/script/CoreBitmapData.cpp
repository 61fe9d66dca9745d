// flash.display.BitmapData: a store of 32-bit pixels that scripts read and write. Pixels
// are kept with their colour premultiplied by their alpha, so a colour read back from a
// translucent pixel is the nearest the store could keep. Methods called with too few
// arguments, or on a disposed bitmap, answer -1 and change nothing.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "movies/script/Geom.h"

namespace kv::script {

namespace {

class BitmapObject : public Object {
public:
    BitmapObject(Object* proto, Vm& vm) : Object(proto), vm_(vm) {}
    ~BitmapObject() override { Release(); }

    // Takes the pixel memory from the machine's budget; raises ScriptAbort past it.
    void Allocate(int width, int height, bool transparent, uint32_t fill) {
        const size_t bytes = static_cast<size_t>(width) * static_cast<size_t>(height) * 4;
        if (vm_.PixelBytesInUse + bytes > vm_.Limit.PixelBytes) vm_.Abort("bitmaps larger than the limit");
        vm_.PixelBytesInUse += bytes;
        Width = width;
        Height = height;
        Transparent = transparent;
        Pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), Store(fill));
    }
    void Release() {
        vm_.PixelBytesInUse -= std::min(vm_.PixelBytesInUse, Pixels.size() * 4);
        Pixels.clear();
        Pixels.shrink_to_fit();
        Width = Height = 0;
    }
    bool Disposed() const { return Pixels.empty(); }
    bool Inside(int x, int y) const { return x >= 0 && y >= 0 && x < Width && y < Height; }
    uint32_t& At(int x, int y) { return Pixels[static_cast<size_t>(y) * static_cast<size_t>(Width) + x]; }

    // A colour as the store keeps it: premultiplied, opaque in an opaque bitmap.
    uint32_t Store(uint32_t argb) const { return Transparent ? Premultiply(argb) : argb | 0xFF000000u; }
    // The colour of a pixel as scripts read it.
    uint32_t Get(int x, int y) { return Transparent ? Read(At(x, y)) : At(x, y); }
    static uint32_t Premultiply(uint32_t argb) {
        const uint32_t a = argb >> 24;
        if (a == 0xFF) return argb;
        if (a == 0) return 0;
        auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
        return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) | mul(argb & 0xFF);
    }
    // The colour a stored translucent pixel stands for (alpha not premultiplied).
    static uint32_t Read(uint32_t p) {
        const uint32_t a = p >> 24;
        if (a == 0xFF) return p;
        if (a == 0) return 0;
        auto div = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + (a - 1) / 2) / a); };
        return (a << 24) | (div((p >> 16) & 0xFF) << 16) | (div((p >> 8) & 0xFF) << 8) | div(p & 0xFF);
    }

    int Width = 0, Height = 0;
    bool Transparent = true;
    std::vector<uint32_t> Pixels;

private:
    Vm& vm_;
};

BitmapObject* Live(const Value& v) {
    auto* b = dynamic_cast<BitmapObject*>(v.AsObject());
    return b && !b->Disposed() ? b : nullptr;
}

int Int(Vm& vm, const Value& v) { return vm.ToInt32(v); }
int IntMember(Vm& vm, const Value& v, const char* name) { return vm.ToInt32(vm.GetMember(v, name)); }

// An integer rectangle clipped to 0..w x 0..h.
struct Box {
    int X0, Y0, X1, Y1;
    bool Empty() const { return X0 >= X1 || Y0 >= Y1; }
};
Box RectOf(Vm& vm, const Value& r) {
    const int x = IntMember(vm, r, "x"), y = IntMember(vm, r, "y");
    const int64_t w = IntMember(vm, r, "width"), h = IntMember(vm, r, "height");
    return {x, y, static_cast<int>(std::clamp<int64_t>(x + w, INT32_MIN, INT32_MAX)),
            static_cast<int>(std::clamp<int64_t>(y + h, INT32_MIN, INT32_MAX))};
}
Box Clip(Box b, int w, int h) {
    return {std::max(b.X0, 0), std::max(b.Y0, 0), std::min(b.X1, w), std::min(b.Y1, h)};
}

// Source rectangle `src` of `from` copied to `to` at (dx, dy): calls f(sx, sy, tx, ty) for
// each pixel both bitmaps hold.
template <class F>
void ForOverlap(BitmapObject* from, Box src, BitmapObject* to, int dx, int dy, F f) {
    Box s = Clip(src, from->Width, from->Height);
    // Where the clipped source lands, clipped to the destination.
    const int64_t offX = static_cast<int64_t>(dx) - src.X0, offY = static_cast<int64_t>(dy) - src.Y0;
    const int64_t x0 = std::max<int64_t>(s.X0, -offX), y0 = std::max<int64_t>(s.Y0, -offY);
    const int64_t x1 = std::min<int64_t>(s.X1, to->Width - offX), y1 = std::min<int64_t>(s.Y1, to->Height - offY);
    for (int64_t y = y0; y < y1; ++y)
        for (int64_t x = x0; x < x1; ++x)
            f(static_cast<int>(x), static_cast<int>(y), static_cast<int>(x + offX), static_cast<int>(y + offY));
}

// p over q, both premultiplied.
uint32_t Over(uint32_t p, uint32_t q) {
    const uint32_t inv = 255 - (p >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t c = ((p >> shift) & 0xFF) + ((q >> shift) & 0xFF) * inv / 255;
        out |= std::min<uint32_t>(c, 255) << shift;
    }
    return out;
}

Value Negative(int n) { return Value(n); }

// The source bitmap of a copy: 0 when usable, -2 when the value is no bitmap, -3 when it
// was disposed.
int SourceOf(const Value& v, BitmapObject*& out) {
    out = dynamic_cast<BitmapObject*>(v.AsObject());
    if (!out) return -2;
    return out->Disposed() ? -3 : 0;
}
// A rectangle argument needs all four members.
bool IsRectangle(Vm& vm, const Value& v) {
    if (!v.IsObject()) return false;
    for (const char* n : {"x", "y", "width", "height"})
        if (vm.GetMember(v, n).IsUndefined()) return false;
    return true;
}

bool Compare(const std::string& op, uint32_t a, uint32_t b, bool& known) {
    known = true;
    if (op == "<") return a < b;
    if (op == "<=") return a <= b;
    if (op == ">") return a > b;
    if (op == ">=") return a >= b;
    if (op == "==") return a == b;
    if (op == "!=") return a != b;
    known = false;
    return false;
}

}  // namespace

void InstallBitmapData(Vm& vm, Object* display) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    FunctionObject* ctor = vm.NewClass([](Vm&, const Value&, Args) -> Value { return Value(); }, proto);
    ctor->NativeConstruct = [ctor](Vm& vm, Object* p, Args args) -> Object* {
        if (args.size() < 2) return nullptr;
        const int w = Int(vm, args[0]), h = Int(vm, args[1]);
        if (w <= 0 || h <= 0) return nullptr;
        if (vm.Version() <= 9) {
            if (w > 2880 || h > 2880) return nullptr;
        } else if (w > 8191 || h > 8191 || static_cast<int64_t>(w) * h >= 16777216) {
            return nullptr;
        }
        const bool transparent = args.size() > 2 ? vm.ToBoolean(args[2]) : true;
        const uint32_t fill = args.size() > 3 ? vm.ToUint32(args[3]) : 0xFFFFFFFFu;
        auto* b = vm.New<BitmapObject>(p, vm);
        b->Define(vm, "__constructor__", Value(ctor), kDontEnum);
        if (vm.Version() < 7) b->Define(vm, "constructor", Value(ctor), kDontEnum);
        b->Allocate(w, h, transparent, fill);
        return b;
    };

    auto getter = [&](const char* name, std::function<Value(Vm&, BitmapObject*)> f) {
        proto->DefineVirtual(vm, name,
                             vm.NewNative([f](Vm& vm, const Value& self, Args) -> Value {
                                 BitmapObject* b = Live(self);
                                 return b ? f(vm, b) : Negative(-1);
                             }),
                             nullptr, 0);
    };
    getter("width", [](Vm&, BitmapObject* b) { return Value(b->Width); });
    getter("height", [](Vm&, BitmapObject* b) { return Value(b->Height); });
    getter("transparent", [](Vm&, BitmapObject* b) { return Value(b->Transparent); });
    getter("rectangle", [](Vm& vm, BitmapObject* b) { return NewRectangle(vm, 0, 0, b->Width, b->Height); });

    // A method on a live bitmap with at least `needs` arguments. The methods that may go
    // over every pixel count against the run's action budget by the bitmap's size.
    auto method = [&](const char* name, size_t needs, std::function<Value(Vm&, BitmapObject*, Args)> f) {
        const std::string_view n = name;
        const bool single = n == "getPixel" || n == "getPixel32" || n == "setPixel" || n == "setPixel32" ||
                            n == "dispose";
        proto->DefineNative(vm, name, [f, needs, single](Vm& vm, const Value& self, Args args) -> Value {
            BitmapObject* b = Live(self);
            if (!b || args.size() < needs) return Negative(-1);
            if (!single) vm.CountActions(b->Pixels.size() / 16);
            return f(vm, b, args);
        });
    };

    method("dispose", 0, [](Vm&, BitmapObject* b, Args) {
        b->Release();
        return Value();
    });
    method("clone", 0, [ctor](Vm& vm, BitmapObject* b, Args) -> Value {
        Object* p = ctor->Get(vm, "prototype").AsObject();
        auto* c = vm.New<BitmapObject>(p ? p : vm.Protos.Object, vm);
        c->Define(vm, "__constructor__", Value(ctor), kDontEnum);
        c->Allocate(b->Width, b->Height, b->Transparent, 0);
        c->Pixels = b->Pixels;
        return Value(c);
    });
    method("getPixel", 2, [](Vm& vm, BitmapObject* b, Args args) {
        const int x = Int(vm, args[0]), y = Int(vm, args[1]);
        if (!b->Inside(x, y)) return Value(0);
        return Value(static_cast<int>(b->Get(x, y) & 0xFFFFFF));
    });
    method("getPixel32", 2, [](Vm& vm, BitmapObject* b, Args args) {
        const int x = Int(vm, args[0]), y = Int(vm, args[1]);
        if (!b->Inside(x, y)) return Value(0);
        return Value(static_cast<int32_t>(b->Get(x, y)));
    });
    method("setPixel", 3, [](Vm& vm, BitmapObject* b, Args args) {
        const int x = Int(vm, args[0]), y = Int(vm, args[1]);
        const uint32_t rgb = vm.ToUint32(args[2]) & 0xFFFFFF;
        if (b->Inside(x, y)) {
            const uint32_t alpha = b->Get(x, y) & 0xFF000000u;
            b->At(x, y) = b->Store(alpha | rgb);
        }
        return Value(0);
    });
    method("setPixel32", 3, [](Vm& vm, BitmapObject* b, Args args) {
        const int x = Int(vm, args[0]), y = Int(vm, args[1]);
        const uint32_t argb = vm.ToUint32(args[2]);
        if (b->Inside(x, y)) b->At(x, y) = b->Store(argb);
        return Value(0);
    });
    method("fillRect", 2, [](Vm& vm, BitmapObject* b, Args args) {
        if (!args[0].IsObject()) return Negative(-2);
        const Box r = Clip(RectOf(vm, args[0]), b->Width, b->Height);
        const uint32_t p = b->Store(vm.ToUint32(args[1]));
        for (int y = r.Y0; y < r.Y1; ++y)
            for (int x = r.X0; x < r.X1; ++x) b->At(x, y) = p;
        return Value();
    });
    method("floodFill", 3, [](Vm& vm, BitmapObject* b, Args args) {
        const int x = Int(vm, args[0]), y = Int(vm, args[1]);
        const uint32_t fill = b->Store(vm.ToUint32(args[2]));
        if (!b->Inside(x, y)) return Value(0);
        const uint32_t old = b->At(x, y);
        if (old == fill) return Value(0);
        // Each pixel is filled as it is queued, so the queue holds it at most once.
        const size_t w = static_cast<size_t>(b->Width);
        std::vector<uint32_t> todo{static_cast<uint32_t>(y * w + x)};
        b->Pixels[todo[0]] = fill;
        while (!todo.empty()) {
            const uint32_t i = todo.back();
            todo.pop_back();
            const size_t px = i % w, py = i / w;
            auto visit = [&](size_t j) {
                if (b->Pixels[j] != old) return;
                b->Pixels[j] = fill;
                todo.push_back(static_cast<uint32_t>(j));
            };
            if (px > 0) visit(i - 1);
            if (px + 1 < w) visit(i + 1);
            if (py > 0) visit(i - w);
            if (py + 1 < static_cast<size_t>(b->Height)) visit(i + w);
        }
        return Value(1);
    });
    method("copyPixels", 3, [](Vm& vm, BitmapObject* b, Args args) {
        BitmapObject* src = Live(args[0]);
        if (!src) return Negative(-2);
        const Box rect = RectOf(vm, args[1]);
        const int dx = IntMember(vm, args[2], "x"), dy = IntMember(vm, args[2], "y");
        BitmapObject* alpha = args.size() > 3 ? Live(args[3]) : nullptr;
        int ax = 0, ay = 0;
        if (alpha && args.size() > 4) {
            ax = IntMember(vm, args[4], "x");
            ay = IntMember(vm, args[4], "y");
        }
        const bool merge = args.size() > 5 && vm.ToBoolean(args[5]);
        // Copying a bitmap onto itself reads the pixels as they were.
        const std::vector<uint32_t> before = src == b ? src->Pixels : std::vector<uint32_t>{};
        const int srcW = src->Width;
        ForOverlap(src, rect, b, dx, dy, [&](int sx, int sy, int tx, int ty) {
            uint32_t p = src == b ? before[static_cast<size_t>(sy) * srcW + sx] : src->At(sx, sy);
            if (!src->Transparent) p |= 0xFF000000u;
            if (alpha) {
                const int64_t mx = int64_t{ax} + sx - rect.X0, my = int64_t{ay} + sy - rect.Y0;
                const bool inside = mx >= 0 && my >= 0 && mx < alpha->Width && my < alpha->Height;
                const uint32_t m = inside ? alpha->At(static_cast<int>(mx), static_cast<int>(my)) >> 24 : 0;
                if (m != 255) {
                    uint32_t scaled = 0;
                    for (int shift = 0; shift < 32; shift += 8)
                        scaled |= ((((p >> shift) & 0xFF) * m + 127) / 255) << shift;
                    p = scaled;
                }
            }
            uint32_t& d = b->At(tx, ty);
            if (!b->Transparent)
                d = Over(p, d) | 0xFF000000u;
            else
                d = merge || alpha ? Over(p, d) : p;
        });
        return Value();
    });
    // Answers -1 when done too, as movies expect of it.
    method("copyChannel", 5, [](Vm& vm, BitmapObject* b, Args args) {
        BitmapObject* src = nullptr;
        if (const int error = SourceOf(args[0], src)) return Negative(error);
        if (!IsRectangle(vm, args[1])) return Negative(-4);
        const Box rect = RectOf(vm, args[1]);
        const int dx = IntMember(vm, args[2], "x"), dy = IntMember(vm, args[2], "y");
        auto shiftOf = [](uint32_t channel) -> int {
            switch (channel) {
                case 1: return 16;
                case 2: return 8;
                case 4: return 0;
                case 8: return 24;
                default: return -1;
            }
        };
        const int from = shiftOf(vm.ToUint32(args[3])), to = shiftOf(vm.ToUint32(args[4]));
        if (to < 0) return Negative(-1);  // an unknown source channel reads as 0
        const std::vector<uint32_t> before = src->Pixels;
        const int srcW = src->Width;
        ForOverlap(src, rect, b, dx, dy, [&](int sx, int sy, int tx, int ty) {
            const uint32_t stored = before[static_cast<size_t>(sy) * srcW + sx];
            const uint32_t s = src->Transparent ? BitmapObject::Read(stored) : stored;
            uint32_t& d = b->At(tx, ty);
            uint32_t c = b->Get(tx, ty);
            const uint32_t value = from < 0 ? 0 : (s >> from) & 0xFF;
            c = (c & ~(0xFFu << to)) | (value << to);
            d = b->Store(c);
        });
        return Negative(-1);
    });
    method("threshold", 5, [](Vm& vm, BitmapObject* b, Args args) {
        BitmapObject* src = nullptr;
        if (const int error = SourceOf(args[0], src)) return Negative(error);
        if (!IsRectangle(vm, args[1])) return Negative(-4);
        const Box rect = RectOf(vm, args[1]);
        const int dx = IntMember(vm, args[2], "x"), dy = IntMember(vm, args[2], "y");
        const std::string op = vm.ToString(args[3]).Text();
        const uint32_t threshold = vm.ToUint32(args[4]);
        const uint32_t color = args.size() > 5 ? vm.ToUint32(args[5]) : 0;
        const uint32_t mask = args.size() > 6 ? vm.ToUint32(args[6]) : 0xFFFFFFFFu;
        const bool copySource = args.size() > 7 && vm.ToBoolean(args[7]);
        bool known = false;
        Compare(op, 0, 0, known);
        const std::string test = known ? op : "<";  // an unknown operation tests "<"
        const std::vector<uint32_t> before = src->Pixels;
        const int srcW = src->Width;
        int changed = 0;
        ForOverlap(src, rect, b, dx, dy, [&](int sx, int sy, int tx, int ty) {
            const uint32_t stored = before[static_cast<size_t>(sy) * srcW + sx];
            bool ok = false;
            // The test reads the pixels as stored (premultiplied); the colour is written
            // premultiplied, alpha and all, whatever the destination.
            if (Compare(test, stored & mask, threshold & mask, ok)) {
                b->At(tx, ty) = BitmapObject::Premultiply(color);
                ++changed;
            } else if (copySource) {
                b->At(tx, ty) = stored;
            }
        });
        return Value(changed);
    });
    method("compare", 1, [ctor](Vm& vm, BitmapObject* b, Args args) -> Value {
        BitmapObject* o = Live(args[0]);
        if (!o) return Negative(-2);
        if (o->Width != b->Width) return Negative(-3);
        if (o->Height != b->Height) return Negative(-4);
        Object* p = ctor->Get(vm, "prototype").AsObject();
        auto* out = vm.New<BitmapObject>(p ? p : vm.Protos.Object, vm);
        out->Define(vm, "__constructor__", Value(ctor), kDontEnum);
        out->Allocate(b->Width, b->Height, true, 0);
        bool same = true;
        for (size_t i = 0; i < b->Pixels.size(); ++i) {
            const uint32_t x = b->Transparent ? BitmapObject::Read(b->Pixels[i]) : b->Pixels[i];
            const uint32_t y = o->Transparent ? BitmapObject::Read(o->Pixels[i]) : o->Pixels[i];
            if (x == y) continue;
            same = false;
            uint32_t d;
            if ((x & 0xFFFFFF) != (y & 0xFFFFFF)) {
                d = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    d |= ((((x >> shift) & 0xFF) - ((y >> shift) & 0xFF)) & 0xFF) << shift;
            } else {
                d = ((((x >> 24) - (y >> 24)) & 0xFF) << 24) | 0xFFFFFF;
            }
            out->Pixels[i] = out->Store(d);
        }
        if (same) return Value(0);
        return Value(out);
    });
    method("hitTest", 2, [](Vm& vm, BitmapObject* b, Args args) -> Value {
        auto isPoint = [&vm](const Value& v) {
            return v.IsObject() && !vm.GetMember(v, "x").IsUndefined() && !vm.GetMember(v, "y").IsUndefined();
        };
        if (!isPoint(args[0])) return Negative(-2);
        const int fx = IntMember(vm, args[0], "x"), fy = IntMember(vm, args[0], "y");
        const uint32_t t1 = vm.ToUint32(args[1]) & 0xFF;
        auto alphaAt = [](BitmapObject* m, int x, int y) -> uint32_t {
            return m->Transparent ? m->At(x, y) >> 24 : 0xFF;
        };
        if (args.size() < 3) return Negative(-2);
        if (auto* o = dynamic_cast<BitmapObject*>(args[2].AsObject())) {
            if (o->Disposed()) return Negative(-3);
            if (args.size() < 4 || args[3].IsUndefined()) return Negative(-2);
            if (!isPoint(args[3])) return Negative(-4);
            const int sx = IntMember(vm, args[3], "x"), sy = IntMember(vm, args[3], "y");
            const uint32_t t2 = args.size() > 4 ? vm.ToUint32(args[4]) & 0xFF : 1;
            const int64_t x0 = std::max<int64_t>(fx, sx), y0 = std::max<int64_t>(fy, sy);
            const int64_t x1 = std::min<int64_t>(int64_t{fx} + b->Width, int64_t{sx} + o->Width);
            const int64_t y1 = std::min<int64_t>(int64_t{fy} + b->Height, int64_t{sy} + o->Height);
            for (int64_t y = y0; y < y1; ++y)
                for (int64_t x = x0; x < x1; ++x)
                    if (alphaAt(b, static_cast<int>(x - fx), static_cast<int>(y - fy)) >= t1 &&
                        alphaAt(o, static_cast<int>(x - sx), static_cast<int>(y - sy)) >= t2)
                        return Value(true);
            return Value(false);
        }
        // A point or a rectangle: anything else is refused.
        if (!isPoint(args[2])) return Negative(-3);
        const Value width = vm.GetMember(args[2], "width");
        if (!width.IsUndefined()) {
            const Box given = RectOf(vm, args[2]);
            auto local = [](int v, int origin) {
                return static_cast<int>(std::clamp<int64_t>(int64_t{v} - origin, INT32_MIN, INT32_MAX));
            };
            const Box r = Clip({local(given.X0, fx), local(given.Y0, fy), local(given.X1, fx), local(given.Y1, fy)},
                               b->Width, b->Height);
            for (int y = r.Y0; y < r.Y1; ++y)
                for (int x = r.X0; x < r.X1; ++x)
                    if (alphaAt(b, x, y) >= t1) return Value(true);
            return Value(false);
        }
        const int64_t px = int64_t{IntMember(vm, args[2], "x")} - fx, py = int64_t{IntMember(vm, args[2], "y")} - fy;
        if (px < 0 || py < 0 || px >= b->Width || py >= b->Height) return Value(false);
        return Value(alphaAt(b, static_cast<int>(px), static_cast<int>(py)) >= t1);
    });
    // Copies numPixels pixels (the fill colour when the source is this bitmap) along a walk
    // that visits every pixel of the area once before it repeats. The walk starts at the
    // seed's pixel; the seed returned is where the next call goes on from. Without a count,
    // or from anything but a live bitmap, nothing changes and the answer is -1.
    method("pixelDissolve", 5, [](Vm& vm, BitmapObject* b, Args args) -> Value {
        BitmapObject* src = nullptr;
        if (SourceOf(args[0], src) != 0) return Negative(-1);
        if (!IsRectangle(vm, args[1])) return Negative(-4);
        const Box rect = RectOf(vm, args[1]);
        const int dx = IntMember(vm, args[2], "x"), dy = IntMember(vm, args[2], "y");
        const int64_t seed = vm.ToInt32(args[3]);
        const int64_t count = std::max(0, vm.ToInt32(args[4]));
        const uint32_t fill = args.size() > 5 ? vm.ToUint32(args[5]) : 0;
        // The part of the source rectangle that lands inside this bitmap, in source pixels.
        const Box s = Clip(rect, src->Width, src->Height);
        const int64_t offX = int64_t{dx} - rect.X0, offY = int64_t{dy} - rect.Y0;
        const int64_t x0 = std::max<int64_t>(s.X0, -offX), y0 = std::max<int64_t>(s.Y0, -offY);
        const int64_t x1 = std::min<int64_t>(s.X1, b->Width - offX), y1 = std::min<int64_t>(s.Y1, b->Height - offY);
        if (x0 >= x1 || y0 >= y1) return Value(static_cast<double>(seed));
        const int64_t w = x1 - x0, area = w * (y1 - y0);
        int64_t stride = area * 618 / 1000 + 1;
        auto gcd = [](int64_t a, int64_t c) {
            while (c) a = std::exchange(c, a % c);
            return a;
        };
        while (gcd(stride, area) != 1) ++stride;
        int64_t at = ((seed % area) + area) % area;
        const int64_t steps = std::min(count, area - 1);
        const uint32_t fillStored = b->Store(fill);
        for (int64_t i = 0;; ++i) {
            const int sx = static_cast<int>(x0 + at % w), sy = static_cast<int>(y0 + at / w);
            uint32_t p = src == b ? fillStored : src->At(sx, sy);
            if (!b->Transparent) p |= 0xFF000000u;
            b->At(static_cast<int>(sx + offX), static_cast<int>(sy + offY)) = p;
            if (i == steps) break;
            at = (at + stride) % area;
        }
        return Value(static_cast<double>(at));
    });
    // Each channel as c * multiplier + offset, the multiplier taken in 256ths.
    method("colorTransform", 2, [](Vm& vm, BitmapObject* b, Args args) -> Value {
        if (!args[0].IsObject()) return Negative(-2);
        double ct[8];
        if (!ReadColorTransform(args[1], ct)) return Negative(-2);
        int mult[4], add[4];
        for (int i = 0; i < 4; ++i) {
            auto whole = [](double d) { return std::isnan(d) ? 0 : static_cast<int>(std::clamp(d, -1e9, 1e9)); };
            mult[i] = whole(ct[i] * 256);
            add[i] = whole(ct[4 + i]);
        }
        const Box r = Clip(RectOf(vm, args[0]), b->Width, b->Height);
        static constexpr int kShift[4] = {16, 8, 0, 24};  // red, green, blue, alpha
        for (int y = r.Y0; y < r.Y1; ++y)
            for (int x = r.X0; x < r.X1; ++x) {
                const uint32_t c = b->Get(x, y);
                uint32_t out = 0;
                for (int i = 0; i < 4; ++i) {
                    const int64_t v = ((int64_t{(c >> kShift[i]) & 0xFF} * mult[i]) >> 8) + add[i];
                    out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << kShift[i];
                }
                b->At(x, y) = b->Store(out);
            }
        return Value();
    });
    // Random channels between low and high; the channels not chosen are 0 (alpha 255).
    method("noise", 1, [](Vm& vm, BitmapObject* b, Args args) -> Value {
        uint32_t state = vm.ToUint32(args[0]) % 2147483646u + 1;
        auto next = [&state]() {
            state = static_cast<uint32_t>((uint64_t{state} * 16807u) % 2147483647u);
            return state;
        };
        const uint32_t low = args.size() > 1 ? vm.ToUint32(args[1]) & 0xFF : 0;
        const uint32_t high = args.size() > 2 ? vm.ToUint32(args[2]) & 0xFF : 255;
        const uint32_t channels = args.size() > 3 ? vm.ToUint32(args[3]) : 7;
        const bool gray = args.size() > 4 && vm.ToBoolean(args[4]);
        const uint32_t span = high >= low ? high - low + 1 : 1;
        auto value = [&]() { return low + next() % span; };
        for (uint32_t& p : b->Pixels) {
            uint32_t c = 0;
            if (gray) {
                const uint32_t v = value();
                c = (v << 16) | (v << 8) | v;
            } else {
                if (channels & 1) c |= value() << 16;
                if (channels & 2) c |= value() << 8;
                if (channels & 4) c |= value();
            }
            c |= (channels & 8 ? value() : 255u) << 24;
            p = b->Store(c);
        }
        return Value();
    });
    // Each channel as (source * m + destination * (256 - m)) / 256.
    method("merge", 7, [](Vm& vm, BitmapObject* b, Args args) -> Value {
        BitmapObject* src = nullptr;
        if (const int error = SourceOf(args[0], src)) return Negative(error);
        if (!IsRectangle(vm, args[1])) return Negative(-4);
        const Box rect = RectOf(vm, args[1]);
        const int dx = IntMember(vm, args[2], "x"), dy = IntMember(vm, args[2], "y");
        static constexpr int kShift[4] = {16, 8, 0, 24};
        int64_t m[4];
        for (int i = 0; i < 4; ++i) m[i] = vm.ToUint32(args[3 + i]);
        const std::vector<uint32_t> before = src->Pixels;
        const int srcW = src->Width;
        ForOverlap(src, rect, b, dx, dy, [&](int sx, int sy, int tx, int ty) {
            const uint32_t stored = before[static_cast<size_t>(sy) * srcW + sx];
            const uint32_t s = src->Transparent ? BitmapObject::Read(stored) : stored;
            const uint32_t d = b->Get(tx, ty);
            uint32_t out = 0;
            for (int i = 0; i < 4; ++i) {
                const int64_t sc = (s >> kShift[i]) & 0xFF, dc = (d >> kShift[i]) & 0xFF;
                const int64_t v = (sc * m[i] + dc * (256 - m[i])) / 256;
                out |= static_cast<uint32_t>(std::clamp<int64_t>(v, 0, 255)) << kShift[i];
            }
            b->At(tx, ty) = b->Store(out);
        });
        return Value();
    });
    // Each channel looked up in its array (a missing array keeps the channel); the four
    // entries are added.
    method("paletteMap", 3, [](Vm& vm, BitmapObject* b, Args args) -> Value {
        BitmapObject* src = nullptr;
        if (const int error = SourceOf(args[0], src)) return Negative(error);
        if (!IsRectangle(vm, args[1])) return Negative(-4);
        const Box rect = RectOf(vm, args[1]);
        const int dx = IntMember(vm, args[2], "x"), dy = IntMember(vm, args[2], "y");
        static constexpr int kShift[4] = {16, 8, 0, 24};
        uint32_t table[4][256];
        for (int i = 0; i < 4; ++i) {
            const Value array = args.size() > 3 + static_cast<size_t>(i) ? args[3 + i] : Value();
            for (uint32_t v = 0; v < 256; ++v)
                table[i][v] = array.IsObject() ? vm.ToUint32(vm.GetMember(array, std::to_string(v))) : v << kShift[i];
        }
        const std::vector<uint32_t> before = src->Pixels;
        const int srcW = src->Width;
        ForOverlap(src, rect, b, dx, dy, [&](int sx, int sy, int tx, int ty) {
            const uint32_t stored = before[static_cast<size_t>(sy) * srcW + sx];
            const uint32_t s = src->Transparent ? BitmapObject::Read(stored) : stored;
            uint32_t out = 0;
            for (int i = 0; i < 4; ++i) out += table[i][(s >> kShift[i]) & 0xFF];
            b->At(tx, ty) = b->Store(out);
        });
        return Value();
    });
    method("scroll", 2, [](Vm& vm, BitmapObject* b, Args args) {
        const int dx = Int(vm, args[0]), dy = Int(vm, args[1]);
        const std::vector<uint32_t> before = b->Pixels;
        for (int y = 0; y < b->Height; ++y)
            for (int x = 0; x < b->Width; ++x) {
                const int64_t sx = int64_t{x} - dx, sy = int64_t{y} - dy;
                if (sx >= 0 && sy >= 0 && sx < b->Width && sy < b->Height)
                    b->At(x, y) = before[static_cast<size_t>(sy) * b->Width + static_cast<size_t>(sx)];
            }
        return Value();
    });
    method("getColorBoundsRect", 2, [](Vm& vm, BitmapObject* b, Args args) {
        const uint32_t mask = vm.ToUint32(args[0]), color = vm.ToUint32(args[1]);
        const bool find = args.size() > 2 ? vm.ToBoolean(args[2]) : true;
        int x0 = b->Width, y0 = b->Height, x1 = -1, y1 = -1;
        for (int y = 0; y < b->Height; ++y)
            for (int x = 0; x < b->Width; ++x) {
                const bool match = (b->Get(x, y) & mask) == (color & mask);
                if (match != find) continue;
                x0 = std::min(x0, x);
                y0 = std::min(y0, y);
                x1 = std::max(x1, x);
                y1 = std::max(y1, y);
            }
        if (x1 < 0) return NewRectangle(vm, 0, 0, 0, 0);
        return NewRectangle(vm, x0, y0, x1 - x0 + 1, y1 - y0 + 1);
    });

    display->Define(vm, "BitmapData", Value(ctor));
}

}  // namespace kv::script
