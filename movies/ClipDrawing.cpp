#include "movies/ClipDrawing.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "movies/MoviePlayer.h"
#include "movies/TimelineClip.h"
#include "movies/script/Object.h"
#include "movies/script/Vm.h"

namespace kv::movies {

namespace {

using script::Value;

// Coordinates beyond this (twips) are held there: far off the stage, still safe to scale.
constexpr float kFar = 1 << 28;

float Clamp(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<float>(std::clamp(v, -static_cast<double>(kFar), static_cast<double>(kFar)));
}

}  // namespace

// ---- the drawing -----------------------------------------------------------------------

bool ClipDrawing::Bounds(TwipsRect& out) const {
    bool any = false;
    for (size_t i = 0; i < shapes_.size(); ++i) {
        const Shape& s = shapes_[i];
        if (!bounded_[i]) continue;
        if (!any) {
            out = s.Bounds;
            any = true;
            continue;
        }
        out.XMin = std::min(out.XMin, s.Bounds.XMin);
        out.YMin = std::min(out.YMin, s.Bounds.YMin);
        out.XMax = std::max(out.XMax, s.Bounds.XMax);
        out.YMax = std::max(out.YMax, s.Bounds.YMax);
    }
    return any;
}

void ClipDrawing::Grow(Shape& s, PointF p, float margin) {
    const auto lo = [&](float v) { return static_cast<int32_t>(std::floor(v - margin)); };
    const auto hi = [&](float v) { return static_cast<int32_t>(std::ceil(v + margin)); };
    const size_t i = static_cast<size_t>(&s - shapes_.data());
    if (!bounded_[i]) {
        bounded_[i] = true;
        s.Bounds = {lo(p.X), hi(p.X), lo(p.Y), hi(p.Y)};
        return;
    }
    s.Bounds.XMin = std::min(s.Bounds.XMin, lo(p.X));
    s.Bounds.XMax = std::max(s.Bounds.XMax, hi(p.X));
    s.Bounds.YMin = std::min(s.Bounds.YMin, lo(p.Y));
    s.Bounds.YMax = std::max(s.Bounds.YMax, hi(p.Y));
}

void ClipDrawing::CloseContour() {
    if (fill_ == kNone) return;
    Shape& s = shapes_[fill_];
    if (s.Paths.empty()) return;
    Path& path = s.Paths.back();
    if (!path.Edges.empty() && !(path.Edges.back().To == path.Start)) path.Edges.push_back(Edge{false, {}, path.Start});
}

void ClipDrawing::BeginFill(const FillStyle& fill) {
    EndFill();
    Shape s;
    s.Fills.push_back(fill);
    shapes_.push_back(std::move(s));
    bounded_.push_back(false);
    fill_ = shapes_.size() - 1;
    lines_ = kNone;  // lines drawn with this fill go over it
    linePathOpen_ = false;
    contourStart_ = pen_;
}

void ClipDrawing::EndFill() {
    if (fill_ == kNone) return;
    CloseContour();
    Shape& s = shapes_[fill_];
    s.Paths.erase(std::remove_if(s.Paths.begin(), s.Paths.end(), [](const Path& p) { return p.Edges.empty(); }),
                  s.Paths.end());
    if (s.Paths.empty()) {
        shapes_.erase(shapes_.begin() + static_cast<std::ptrdiff_t>(fill_));
        bounded_.erase(bounded_.begin() + static_cast<std::ptrdiff_t>(fill_));
        if (lines_ != kNone && lines_ > fill_) --lines_;
    }
    fill_ = kNone;
    // the pen is back where the contour began
    pen_ = contourStart_;
    linePathOpen_ = false;
}

void ClipDrawing::SetLine(std::optional<LineStyle> line) {
    line_ = std::move(line);
    linePathOpen_ = false;
    if (line_ && lines_ != kNone) shapes_[lines_].Lines.push_back(*line_);
}

void ClipDrawing::MoveTo(PointF to) {
    CloseContour();
    pen_ = to;
    contourStart_ = to;
    linePathOpen_ = false;
}

void ClipDrawing::LineTo(PointF to) { Segment(Edge{false, {}, to}); }

void ClipDrawing::CurveTo(PointF control, PointF to) { Segment(Edge{true, control, to}); }

void ClipDrawing::Segment(const Edge& e) {
    if (edges_ >= kMaxEdges) return;
    if (fill_ != kNone) {
        Shape& s = shapes_[fill_];
        if (s.Paths.empty() || !(s.Paths.back().Edges.empty() ? s.Paths.back().Start == pen_
                                                                : s.Paths.back().Edges.back().To == pen_)) {
            Path p;
            p.Start = pen_;
            p.Fill0 = 1;
            s.Paths.push_back(std::move(p));
            contourStart_ = pen_;
        }
        s.Paths.back().Edges.push_back(e);
        Grow(s, pen_, 0);
        if (e.Curved) Grow(s, e.Control, 0);
        Grow(s, e.To, 0);
        ++edges_;
    }
    if (line_) {
        if (lines_ == kNone) {
            Shape s;
            s.Lines.push_back(*line_);
            shapes_.push_back(std::move(s));
            bounded_.push_back(false);
            lines_ = shapes_.size() - 1;
            linePathOpen_ = false;
        }
        Shape& s = shapes_[lines_];
        if (!linePathOpen_) {
            Path p;
            p.Start = pen_;
            p.Line = static_cast<uint32_t>(s.Lines.size());
            s.Paths.push_back(std::move(p));
            linePathOpen_ = true;
        }
        s.Paths.back().Edges.push_back(e);
        const float margin = std::max(20.0f, static_cast<float>(s.Lines.back().Width) / 2);
        Grow(s, pen_, margin);
        if (e.Curved) Grow(s, e.Control, margin);
        Grow(s, e.To, margin);
        ++edges_;
    }
    pen_ = e.To;
}

void ClipDrawing::Clear() { *this = ClipDrawing(); }

// ---- the script methods ----------------------------------------------------------------

namespace {

ClipDrawing* DrawingOf(const Value& self, bool make) {
    script::Object* o = self.AsObject();
    if (!o || !o->IsClip()) return nullptr;
    auto* clip = static_cast<TimelineClip*>(o);
    if (clip->Removed()) return nullptr;
    const std::shared_ptr<TimelineState> t = clip->Timeline();
    if (!t) return nullptr;
    if (!t->Drawing && make) t->Drawing = std::make_shared<ClipDrawing>();
    return t->Drawing.get();
}

Value Arg(script::Args args, size_t i) { return i < args.size() ? args[i] : Value(); }

// A colour from 0xRRGGBB and an alpha in percent.
Rgba ColorOf(script::Vm& vm, const Value& rgb, const Value& alpha) {
    const uint32_t c = vm.ToUint32(rgb);
    double a = alpha.IsUndefined() ? 100 : vm.ToNumber(alpha);
    if (!std::isfinite(a)) a = 0;
    a = std::clamp(a, 0.0, 100.0);
    return {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c),
            static_cast<uint8_t>(std::lround(a * 255 / 100))};
}

PointF PointOf(script::Vm& vm, const Value& x, const Value& y) {
    return {Clamp(vm.ToNumber(x) * 20), Clamp(vm.ToNumber(y) * 20)};
}

std::vector<Value>* ElementsOf(const Value& v) {
    auto* a = dynamic_cast<script::ArrayObject*>(v.AsObject());
    return a ? &a->Elements : nullptr;
}

// The gradient's matrix from the script's object: a box ({matrixType: "box", x, y, w, h,
// r}), a 3x3 matrix ({a, b, d, e, g, h}) or a flash.geom Matrix ({a, b, c, d, tx, ty}), in
// pixels; onto our gradient square (which is 20 times as large, in twips).
Matrix GradientMatrix(script::Vm& vm, const Value& v) {
    script::Object* o = v.AsObject();
    if (!o) return Matrix::Scale(1, 1);
    auto num = [&](const char* name) {
        const double d = vm.ToNumber(o->Get(vm, name));
        return std::isfinite(d) ? d : 0.0;
    };
    double a, b, c, d, tx, ty;
    if (vm.ToString(o->Get(vm, "matrixType")).Text() == "box") {
        const double w = num("w"), h = num("h"), r = num("r");
        const double sx = w / 1638.4, sy = h / 1638.4;
        a = std::cos(r) * sx;
        b = std::sin(r) * sx;
        c = -std::sin(r) * sy;
        d = std::cos(r) * sy;
        tx = num("x") + w / 2;
        ty = num("y") + h / 2;
    } else if (!o->Get(vm, "tx").IsUndefined()) {
        a = num("a"), b = num("b"), c = num("c"), d = num("d"), tx = num("tx"), ty = num("ty");
    } else {
        a = num("a"), b = num("b"), c = num("d"), d = num("e"), tx = num("g"), ty = num("h");
    }
    return {static_cast<float>(a), static_cast<float>(b), static_cast<float>(c), static_cast<float>(d),
            Clamp(tx * 20), Clamp(ty * 20)};
}

// beginGradientFill(type, colors, alphas, ratios, matrix [, spread, interpolation, focal]):
// nothing when the arrays are missing or of different lengths.
std::optional<FillStyle> GradientFill(script::Vm& vm, script::Args args) {
    const std::string type = vm.ToString(Arg(args, 0)).Text();
    const auto* colors = ElementsOf(Arg(args, 1));
    const auto* alphas = ElementsOf(Arg(args, 2));
    const auto* ratios = ElementsOf(Arg(args, 3));
    if ((type != "linear" && type != "radial") || !colors || !alphas || !ratios || colors->empty() ||
        colors->size() != alphas->size() || colors->size() != ratios->size() || !Arg(args, 4).IsObject())
        return std::nullopt;
    FillStyle f;
    const double focal = args.size() > 7 ? vm.ToNumber(args[7]) : 0;
    f.Kind = type == "linear" ? FillKind::LinearGradient
             : focal != 0 && std::isfinite(focal) ? FillKind::FocalGradient
                                                  : FillKind::RadialGradient;
    const size_t n = std::min<size_t>(colors->size(), 15);
    int last = 0;
    for (size_t i = 0; i < n; ++i) {
        GradientStop stop;
        stop.Color = ColorOf(vm, (*colors)[i], (*alphas)[i]);
        double r = vm.ToNumber((*ratios)[i]);
        if (!std::isfinite(r)) r = 0;
        // ratios go up: one below the one before it is taken as that one
        last = std::max(last, static_cast<int>(std::clamp(r, 0.0, 255.0)));
        stop.Ratio = static_cast<uint8_t>(last);
        f.Gradients.Stops.push_back(stop);
    }
    const std::string spread = vm.ToString(Arg(args, 5)).Text();
    f.Gradients.SpreadMode = spread == "reflect" ? Gradient::Spread::Reflect
                             : spread == "repeat" ? Gradient::Spread::Repeat
                                                  : Gradient::Spread::Pad;
    if (vm.ToString(Arg(args, 6)).Text() == "linearRGB")
        f.Gradients.InterpolationMode = Gradient::Interpolation::LinearRgb;
    if (f.Kind == FillKind::FocalGradient) f.Gradients.FocalPoint = static_cast<float>(std::clamp(focal, -1.0, 1.0));
    f.FillMatrix = GradientMatrix(vm, args[4]);
    return f;
}

LineStyle::Cap CapNamed(const std::string& s) {
    return s == "none" ? LineStyle::Cap::None : s == "square" ? LineStyle::Cap::Square : LineStyle::Cap::Round;
}

}  // namespace

void InstallDrawingMethods(script::Vm& vm) {
    script::Object* proto = vm.Protos.MovieClip;
    auto method = [&](const char* name, auto f) {
        proto->DefineNative(vm, name, [f](script::Vm& vm, const Value& self, script::Args args) -> Value {
            if (ClipDrawing* d = DrawingOf(self, true)) f(vm, *d, args);
            return Value();
        });
    };
    method("beginFill", [](script::Vm& vm, ClipDrawing& d, script::Args args) {
        if (args.empty() || args[0].IsUndefined()) {
            d.EndFill();
            return;
        }
        FillStyle f;
        f.Color = ColorOf(vm, args[0], Arg(args, 1));
        d.BeginFill(f);
    });
    method("beginGradientFill", [](script::Vm& vm, ClipDrawing& d, script::Args args) {
        if (const std::optional<FillStyle> f = GradientFill(vm, args))
            d.BeginFill(*f);
        else
            d.EndFill();
    });
    method("endFill", [](script::Vm&, ClipDrawing& d, script::Args) { d.EndFill(); });
    method("lineStyle", [](script::Vm& vm, ClipDrawing& d, script::Args args) {
        if (args.empty() || args[0].IsUndefined()) {
            d.SetLine(std::nullopt);
            return;
        }
        double w = vm.ToNumber(args[0]);
        if (!std::isfinite(w)) w = 0;
        LineStyle l;
        l.Width = static_cast<uint16_t>(std::lround(std::clamp(w, 0.0, 255.0) * 20));
        l.Color = ColorOf(vm, Arg(args, 1), Arg(args, 2));
        const std::string scale = vm.ToString(Arg(args, 4)).Text();
        l.NoHScale = scale == "none" || scale == "horizontal";
        l.NoVScale = scale == "none" || scale == "vertical";
        if (args.size() > 5 && !args[5].IsUndefined()) {
            l.StartCap = l.EndCap = CapNamed(vm.ToString(args[5]).Text());
        }
        if (args.size() > 6 && !args[6].IsUndefined()) {
            const std::string join = vm.ToString(args[6]).Text();
            l.JoinStyle = join == "miter" ? LineStyle::Join::Miter
                          : join == "bevel" ? LineStyle::Join::Bevel
                                            : LineStyle::Join::Round;
        }
        if (args.size() > 7 && !args[7].IsUndefined()) {
            const double limit = vm.ToNumber(args[7]);
            l.MiterLimit = std::isfinite(limit) ? static_cast<float>(std::clamp(limit, 1.0, 255.0)) : 3.0f;
        }
        d.SetLine(l);
    });
    // lineGradientStyle(type, colors, alphas, ratios, matrix [, spread, interpolation, focal]):
    // the line set by lineStyle painted with a gradient from now on (its colour again when
    // the gradient is not one); nothing without a line.
    method("lineGradientStyle", [](script::Vm& vm, ClipDrawing& d, script::Args args) {
        if (!d.Line()) return;
        LineStyle l = *d.Line();
        const std::optional<FillStyle> f = GradientFill(vm, args);
        l.HasFill = f.has_value();
        l.Fill = f.value_or(FillStyle{});
        d.SetLine(l);
    });
    method("moveTo", [](script::Vm& vm, ClipDrawing& d, script::Args args) {
        if (args.size() >= 2) d.MoveTo(PointOf(vm, args[0], args[1]));
    });
    method("lineTo", [](script::Vm& vm, ClipDrawing& d, script::Args args) {
        if (args.size() >= 2) d.LineTo(PointOf(vm, args[0], args[1]));
    });
    method("curveTo", [](script::Vm& vm, ClipDrawing& d, script::Args args) {
        if (args.size() >= 4) d.CurveTo(PointOf(vm, args[0], args[1]), PointOf(vm, args[2], args[3]));
    });
    method("clear", [](script::Vm&, ClipDrawing& d, script::Args) { d.Clear(); });
}

}  // namespace kv::movies
