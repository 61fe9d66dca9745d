// Date: a time value in milliseconds since 1970-01-01 UTC, read and written as calendar
// parts in local time or UTC. The calendar is the proleptic Gregorian one, computed from
// day numbers (no time_t, so every year a double can count is handled the same way).
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "movies/script/Vm.h"

namespace kv::script {

namespace {

constexpr double kMsPerDay = 86400000.0;
constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerSecond = 1000.0;
constexpr double kMaxTime = 8.64e15;  // 100 million days either side of 1970

class DateObject : public Object {
public:
    DateObject(Object* proto, double time) : Object(proto), Time(time) {}
    double Time;
};

double Mod(double a, double b) {
    double r = std::fmod(a, b);
    return (r < 0 ? r + b : r) + 0.0;  // never negative zero
}
double Integer(double n) {
    if (std::isnan(n)) return 0;
    return std::trunc(n);
}

double Day(double t) { return std::floor(t / kMsPerDay); }
double TimeWithinDay(double t) { return Mod(t, kMsPerDay); }

double DayFromYear(double y) {
    return 365.0 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
           std::floor((y - 1601) / 400);
}
double TimeFromYear(double y) { return kMsPerDay * DayFromYear(y); }
bool IsLeapYear(double y) {
    return Mod(y, 4) == 0 && (Mod(y, 100) != 0 || Mod(y, 400) == 0);
}

double YearFromTime(double t) {
    double y = std::floor(t / (kMsPerDay * 365.2425)) + 1970;
    while (TimeFromYear(y) > t) --y;
    while (TimeFromYear(y + 1) <= t) ++y;
    return y;
}

// Days before the first of each month in a common year.
constexpr int kMonthStart[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

double MonthStart(int month, bool leap) { return kMonthStart[month] + (leap && month >= 2 ? 1 : 0); }

struct Parts {
    double Year, Month, Date, Hours, Minutes, Seconds, Ms, WeekDay;
};

// The calendar parts of a finite time value.
Parts Split(double t) {
    Parts p;
    p.Year = YearFromTime(t);
    const bool leap = IsLeapYear(p.Year);
    const double dayInYear = Day(t) - DayFromYear(p.Year);
    int m = 0;
    while (m < 11 && dayInYear >= MonthStart(m + 1, leap)) ++m;
    p.Month = m;
    p.Date = dayInYear - MonthStart(m, leap) + 1;
    const double inDay = TimeWithinDay(t);
    p.Hours = std::floor(inDay / kMsPerHour);
    p.Minutes = Mod(std::floor(inDay / kMsPerMinute), 60);
    p.Seconds = Mod(std::floor(inDay / kMsPerSecond), 60);
    p.Ms = Mod(std::floor(t), kMsPerSecond);
    p.WeekDay = Mod(Day(t) + 4, 7);
    return p;
}

double MakeTime(double h, double m, double s, double ms) {
    if (!std::isfinite(h) || !std::isfinite(m) || !std::isfinite(s) || !std::isfinite(ms)) return NAN;
    return Integer(h) * kMsPerHour + Integer(m) * kMsPerMinute + Integer(s) * kMsPerSecond + Integer(ms);
}

double MakeDay(double year, double month, double date) {
    if (!std::isfinite(year) || !std::isfinite(month) || !std::isfinite(date)) return NAN;
    const double m = Integer(month);
    const double y = Integer(year) + std::floor(m / 12);
    const int mn = static_cast<int>(Mod(m, 12));
    return DayFromYear(y) + MonthStart(mn, IsLeapYear(y)) + Integer(date) - 1;
}

double MakeDate(double day, double time) {
    if (!std::isfinite(day) || !std::isfinite(time)) return NAN;
    return day * kMsPerDay + time;
}

double TimeClip(double t) {
    if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return NAN;
    return Integer(t) + 0.0;  // no negative zero
}

double OffsetMs(Vm& vm, double utc) { return vm.GetHost().LocalOffsetMinutes(utc) * kMsPerMinute; }
double LocalTime(Vm& vm, double t) { return t + OffsetMs(vm, t); }
// The UTC time of a local one: the offset is the one in force at that instant.
double Utc(Vm& vm, double local) {
    if (!std::isfinite(local)) return local;
    const double guess = local - OffsetMs(vm, local);
    return local - OffsetMs(vm, guess);
}

// Years 0-99 count from 1900 (setYear).
double FullYear(double y) {
    if (!std::isfinite(y)) return y;
    const double i = Integer(y);
    return i >= 0 && i <= 99 ? 1900 + i : y;
}
// The constructor and Date.UTC count every year below 100 from 1900: -1 is 1899.
double ConstructorYear(double y) {
    if (!std::isfinite(y)) return y;
    return Integer(y) < 100 ? 1900 + Integer(y) : y;
}

const char* const kDayNames[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

std::string DateText(Vm& vm, double t) {
    if (!std::isfinite(t)) return "Invalid Date";
    const double offsetMinutes = std::round(vm.GetHost().LocalOffsetMinutes(t));
    const Parts p = Split(t + offsetMinutes * kMsPerMinute);
    const double absOffset = std::fabs(offsetMinutes);
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s %s %.0f %02.0f:%02.0f:%02.0f GMT%c%02.0f%02.0f %.0f",
                  kDayNames[static_cast<int>(p.WeekDay)], kMonthNames[static_cast<int>(p.Month)], p.Date,
                  p.Hours, p.Minutes, p.Seconds, offsetMinutes < 0 ? '-' : '+', std::floor(absOffset / 60),
                  Mod(absOffset, 60), p.Year);
    return buf;
}

DateObject* This(const Value& self) { return dynamic_cast<DateObject*>(self.AsObject()); }

// Which calendar part a getter reads.
enum Part { kYear, kMonth, kDate, kHours, kMinutes, kSeconds, kMs, kWeekDay };

double PartOf(const Parts& p, Part part) {
    switch (part) {
        case kYear: return p.Year;
        case kMonth: return p.Month;
        case kDate: return p.Date;
        case kHours: return p.Hours;
        case kMinutes: return p.Minutes;
        case kSeconds: return p.Seconds;
        case kMs: return p.Ms;
        case kWeekDay: return p.WeekDay;
    }
    return NAN;
}

// Sets `count` parts from `first` on (year, month, date, hours, minutes, seconds, ms) from
// the arguments; the parts not given keep their value. A missing first argument makes the
// date invalid, and so does every setter on an invalid date (setFullYear and setYear too).
double SetParts(Vm& vm, DateObject* d, Args args, bool utc, int first, int count) {
    double t = d->Time;
    if (!std::isfinite(t)) {
        d->Time = NAN;
        return NAN;
    }
    if (!utc) t = LocalTime(vm, t);
    const Parts p = Split(t);
    double v[7] = {p.Year, p.Month, p.Date, p.Hours, p.Minutes, p.Seconds, p.Ms};
    if (args.empty()) {
        v[first] = NAN;
    } else {
        for (int i = 0; i < count && i < static_cast<int>(args.size()); ++i) v[first + i] = vm.ToNumber(args[i]);
    }
    double made = MakeDate(MakeDay(v[0], v[1], v[2]), MakeTime(v[3], v[4], v[5], v[6]));
    if (!utc) made = Utc(vm, made);
    d->Time = TimeClip(made);
    return d->Time;
}

// The time of the constructor's and Date.UTC's parts (year, month[, date, hours, ...]),
// not yet moved from local time.
double TimeFromArgs(Vm& vm, Args args) {
    double v[7] = {0, 0, 1, 0, 0, 0, 0};
    for (size_t i = 0; i < 7 && i < args.size(); ++i) v[i] = vm.ToNumber(args[i]);
    return MakeDate(MakeDay(ConstructorYear(v[0]), v[1], v[2]), MakeTime(v[3], v[4], v[5], v[6]));
}

double InitialTime(Vm& vm, Args args) {
    if (args.empty()) return vm.GetHost().Now();
    if (args.size() == 1) {
        if (DateObject* other = This(args[0])) return other->Time;
        return vm.ToNumber(args[0]);
    }
    return Utc(vm, TimeFromArgs(vm, args));
}

}  // namespace

void InstallDate(Vm& vm) {
    Object* proto = vm.New<Object>(vm.Protos.Object);
    // Date() without new gives the text of the time now.
    FunctionObject* ctor = vm.NewClass(
        [](Vm& vm, const Value&, Args) -> Value { return Value(DateText(vm, vm.GetHost().Now())); }, proto);
    ctor->NativeConstruct = [ctor](Vm& vm, Object* p, Args args) -> Object* {
        const double t = InitialTime(vm, args);
        DateObject* d = vm.New<DateObject>(p, t);
        d->Define(vm, "__constructor__", Value(ctor), kDontEnum);
        if (vm.Version() < 7) d->Define(vm, "constructor", Value(ctor), kDontEnum);
        return d;
    };

    ctor->DefineNative(vm, "UTC", [](Vm& vm, const Value&, Args args) -> Value {
        if (args.size() < 2) return Value();
        return Value(TimeFromArgs(vm, args));
    });

    struct Getter {
        const char* Name;
        Part Which;
        bool Utc;
    };
    static constexpr Getter kGetters[] = {
        {"getFullYear", kYear, false},       {"getMonth", kMonth, false},
        {"getDate", kDate, false},           {"getDay", kWeekDay, false},
        {"getHours", kHours, false},         {"getMinutes", kMinutes, false},
        {"getSeconds", kSeconds, false},     {"getMilliseconds", kMs, false},
        {"getUTCFullYear", kYear, true},     {"getUTCMonth", kMonth, true},
        {"getUTCDate", kDate, true},         {"getUTCDay", kWeekDay, true},
        {"getUTCHours", kHours, true},       {"getUTCMinutes", kMinutes, true},
        {"getUTCSeconds", kSeconds, true},   {"getUTCMilliseconds", kMs, true},
    };
    for (const Getter& g : kGetters) {
        proto->DefineNative(vm, g.Name, [g](Vm& vm, const Value& self, Args) -> Value {
            DateObject* d = This(self);
            if (!d) return Value();
            if (!std::isfinite(d->Time)) return Value(NAN);
            return Value(PartOf(Split(g.Utc ? d->Time : LocalTime(vm, d->Time)), g.Which));
        });
    }
    proto->DefineNative(vm, "getYear", [](Vm& vm, const Value& self, Args) -> Value {
        DateObject* d = This(self);
        if (!d) return Value();
        if (!std::isfinite(d->Time)) return Value(NAN);
        return Value(Split(LocalTime(vm, d->Time)).Year - 1900);
    });
    proto->DefineNative(vm, "getUTCYear", [](Vm& vm, const Value& self, Args) -> Value {
        DateObject* d = This(self);
        if (!d) return Value();
        if (!std::isfinite(d->Time)) return Value(NAN);
        return Value(Split(d->Time).Year - 1900);
    });
    proto->DefineNative(vm, "getTimezoneOffset", [](Vm& vm, const Value& self, Args) -> Value {
        DateObject* d = This(self);
        if (!d) return Value();
        if (!std::isfinite(d->Time)) return Value(NAN);
        return Value(-vm.GetHost().LocalOffsetMinutes(d->Time));
    });
    auto time = [](Vm& vm, const Value& self, Args) -> Value {
        DateObject* d = This(self);
        return d ? Value(d->Time) : Value();
    };
    proto->DefineNative(vm, "getTime", time);
    proto->DefineNative(vm, "valueOf", time);
    proto->DefineNative(vm, "toString", [](Vm& vm, const Value& self, Args) -> Value {
        DateObject* d = This(self);
        if (!d) return Value();
        return Value(DateText(vm, d->Time));
    });

    struct Setter {
        const char* Name;
        int First;
        int Count;
        bool Utc;
    };
    static constexpr Setter kSetters[] = {
        {"setFullYear", kYear, 3, false},       {"setMonth", kMonth, 2, false},
        {"setDate", kDate, 1, false},          {"setHours", kHours, 4, false},
        {"setMinutes", kMinutes, 3, false},    {"setSeconds", kSeconds, 2, false},
        {"setMilliseconds", kMs, 1, false},    {"setUTCFullYear", kYear, 3, true},
        {"setUTCMonth", kMonth, 2, true},      {"setUTCDate", kDate, 1, true},
        {"setUTCHours", kHours, 4, true},      {"setUTCMinutes", kMinutes, 3, true},
        {"setUTCSeconds", kSeconds, 2, true},  {"setUTCMilliseconds", kMs, 1, true},
    };
    for (const Setter& s : kSetters) {
        proto->DefineNative(vm, s.Name, [s](Vm& vm, const Value& self, Args args) -> Value {
            DateObject* d = This(self);
            if (!d) return Value();
            return Value(SetParts(vm, d, args, s.Utc, s.First, s.Count));
        });
    }
    // setYear: setFullYear with years 0-99 counting from 1900.
    proto->DefineNative(vm, "setYear", [](Vm& vm, const Value& self, Args args) -> Value {
        DateObject* d = This(self);
        if (!d) return Value();
        std::vector<Value> parts(args.begin(), args.end());
        if (!parts.empty()) parts[0] = Value(FullYear(vm.ToNumber(parts[0])));
        return Value(SetParts(vm, d, parts, false, kYear, 3));
    });
    proto->DefineNative(vm, "setTime", [](Vm& vm, const Value& self, Args args) -> Value {
        DateObject* d = This(self);
        if (!d) return Value();
        d->Time = TimeClip(args.empty() ? NAN : vm.ToNumber(args[0]));
        return Value(d->Time);
    });

    vm.Global->Define(vm, "Date", Value(ctor));
}

}  // namespace kv::script
