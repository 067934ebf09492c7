/*
 * Implements DateTime's calendar arithmetic and text forms, plus Variant::toString. A DateTime is
 * a count of milliseconds from midnight at the start of 1899-12-30. FromParts turns a civil date
 * into days with DaysFromCivil, subtracts that day, and adds the time of day; Split floors the
 * count back into a day and a time of day and calls CivilFromDays. Parse reads ISO 8601 dates,
 * date-times and lone times through Digits and ParseTime, and ToIso writes them back.
 * FromDayNumber and DayNumber convert to and from fractional day numbers whose fraction is always
 * the time of day, even for negative days.
 */
#include "db/access/Variant.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace db {

namespace {

constexpr std::int64_t kMsPerDay = 86400000;

// Days from 1970-01-01 to a civil date (proleptic Gregorian calendar).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as the end of the previous year, so the leap day falls last;
    // months are counted from March.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days, correct for negative years too.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    // Floor division into 400-year eras, so days before 1970 convert correctly too.
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2));
}

// Day zero of DateTime: FromParts subtracts it and Split adds it back.
const std::int64_t kEpochDays = DaysFromCivil(1899, 12, 30);

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // m must be 1 to 12; Parse checks that before calling.
    return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

// Reads exactly n digits at pos.
bool Digits(const std::string& s, size_t& pos, size_t n, int& out) {
    // When fewer than n digits follow, it fails without moving pos and leaves out untouched.
    if (pos + n > s.size()) return false;
    int v = 0;
    for (size_t i = 0; i < n; ++i) {
        const char c = s[pos + i];
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        v = v * 10 + (c - '0');
    }
    pos += n;
    out = v;
    return true;
}

// "HH:MM[:SS[.f...]]" or "HHMM[SS[.f...]]", then an optional zone designator
// ("Z", "+HH:MM"), which is accepted and ignored: values are local times.
bool ParseTime(const std::string& s, size_t pos, int& h, int& mi, int& sec, int& ms) {
    sec = 0;
    ms = 0;
    if (!Digits(s, pos, 2, h)) return false;
    // A colon after the hour selects the extended form, which then needs a colon before the
    // seconds too.
    const bool extended = pos < s.size() && s[pos] == ':';
    if (extended) ++pos;
    if (!Digits(s, pos, 2, mi)) return false;
    // Seconds are optional; in the basic form, a digit right after the minutes starts them.
    if (pos < s.size() && (extended ? s[pos] == ':' : std::isdigit(static_cast<unsigned char>(s[pos])))) {
        if (extended) ++pos;
        if (!Digits(s, pos, 2, sec)) return false;
        if (pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
            ++pos;
            size_t digits = 0;
            int frac = 0;
            while (pos < s.size() && std::isdigit(static_cast<unsigned char>(s[pos]))) {
                // Only the first three fraction digits count, and the rest are read and dropped:
                // ".5" gives 500 ms and ".12345" gives 123.
                if (digits < 3) frac = frac * 10 + (s[pos] - '0');
                ++digits;
                ++pos;
            }
            if (digits == 0) return false;
            for (size_t i = digits; i < 3; ++i) frac *= 10;
            ms = frac;
        }
    }
    if (pos < s.size()) {
        if (s[pos] == 'Z' || s[pos] == 'z') {
            ++pos;
        } else if (s[pos] == '+' || s[pos] == '-') {
            // The zone hours are required, while the zone minutes and the colon before them are
            // optional; both are discarded.
            ++pos;
            int zh = 0, zm = 0;
            if (!Digits(s, pos, 2, zh)) return false;
            if (pos < s.size() && s[pos] == ':') ++pos;
            if (pos < s.size() && !Digits(s, pos, 2, zm)) return false;
        }
    }
    if (pos != s.size()) return false;
    // 24:00:00 is the end of a day in ISO 8601; 60 seconds is a leap second.
    if (h > 24 || mi > 59 || sec > 60) return false;
    // 24:00 passes, and FromParts carries it into midnight of the next day.
    if (h == 24 && (mi || sec || ms)) return false;
    return true;
}

}  // namespace

DateTime DateTime::FromParts(int year, int month, int day, int hour, int minute, int second,
                             int millisecond) {
    const std::int64_t days = DaysFromCivil(year, static_cast<unsigned>(month),
                                            static_cast<unsigned>(day)) - kEpochDays;
    DateTime t;
    t.msec = days * kMsPerDay + ((hour * 60LL + minute) * 60 + second) * 1000 + millisecond;
    return t;
}

DateTime DateTime::Today() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Midnight of today's date in the C library's local time.
    return FromParts(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool DateTime::Parse(const std::string& raw, DateTime& out) {
    // Blanks around the value are not part of it.
    size_t b = 0, e = raw.size();
    while (b < e && std::isspace(static_cast<unsigned char>(raw[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(raw[e - 1]))) --e;
    const std::string s = raw.substr(b, e - b);
    if (s.empty()) return false;

    int h = 0, mi = 0, sec = 0, ms = 0;
    // A time alone.
    if (s.size() >= 5 && s[2] == ':') {
        if (!ParseTime(s, 0, h, mi, sec, ms)) return false;
        // A lone time lands on day zero, 1899-12-30, so its value carries no date part.
        out = FromParts(1899, 12, 30, h, mi, sec, ms);
        return true;
    }
    size_t pos = 0;
    int y = 0, m = 0, d = 0;
    if (!Digits(s, pos, 4, y)) return false;
    // A dash after the year selects the YYYY-MM-DD form, and then the second dash is required;
    // without it, the compact YYYYMMDD form is read.
    const bool extended = pos < s.size() && s[pos] == '-';
    if (extended) ++pos;
    if (!Digits(s, pos, 2, m)) return false;
    if (extended) {
        if (pos >= s.size() || s[pos] != '-') return false;
        ++pos;
    }
    if (!Digits(s, pos, 2, d)) return false;
    // Years below 100 are rejected, as are days past the month's end, such as day 29 of February
    // in a non-leap year.
    if (y < 100 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m)) return false;
    if (pos < s.size()) {
        // A T or a blank separates the date from the time.
        if (s[pos] != 'T' && s[pos] != 't' && s[pos] != ' ') return false;
        if (!ParseTime(s, pos + 1, h, mi, sec, ms)) return false;
    }
    // A leap second becomes second 59, so the value stays within its minute.
    if (sec == 60) sec = 59;
    out = FromParts(y, m, d, h, mi, sec, ms);
    return true;
}

void DateTime::Split(int& year, int& month, int& day, int& hour, int& minute, int& second,
                     int& millisecond) const {
    // Floor division: msec = -1 gives rest 86399999 on day -1, which is 23:59:59.999 on
    // 1899-12-29.
    std::int64_t days = msec / kMsPerDay;
    std::int64_t rest = msec % kMsPerDay;
    if (rest < 0) {
        rest += kMsPerDay;
        --days;
    }
    CivilFromDays(days + kEpochDays, year, month, day);
    hour = static_cast<int>(rest / 3600000);
    minute = static_cast<int>(rest / 60000 % 60);
    second = static_cast<int>(rest / 1000 % 60);
    millisecond = static_cast<int>(rest % 1000);
}

bool DateTime::FromDayNumber(double days, DateTime& out) {
    // The day after 31 December 9999 and the day before 1 January 100 (whose
    // times, by the rule, are -657434.x) as day numbers.
    constexpr double kEnd = 2958466.0, kBefore = -657435.0;
    if (!std::isfinite(days) || days <= kBefore || days >= kEnd) return false;
    const double whole = std::trunc(days);
    const double fraction = std::fabs(days - whole);
    // The fraction's magnitude is the time of day, whatever the sign: -1.25 gives -86400000 +
    // 21600000 = -64800000 ms, which is 06:00 on the day before day zero.
    const std::int64_t msec = static_cast<std::int64_t>(whole) * kMsPerDay + std::llround(fraction * kMsPerDay);
    // The last millisecond of 9999 may round up into the year 10000.
    if (msec >= static_cast<std::int64_t>(kEnd) * kMsPerDay) return false;
    out.msec = msec;
    return true;
}

std::int64_t DateTime::WholeDays() const {
    const std::int64_t days = msec / kMsPerDay;
    // Rounds toward negative infinity, which C++ integer division does not do.
    return msec % kMsPerDay < 0 ? days - 1 : days;
}

double DateTime::DayNumber() const {
    const std::int64_t days = WholeDays();
    const double time = static_cast<double>(msec - days * kMsPerDay) / kMsPerDay;
    // For negative days the time is subtracted, so the fraction still reads as the time: -64800000
    // ms gives days -1 and time 0.25, returned as -1.25, the inverse of FromDayNumber.
    return days < 0 ? static_cast<double>(days) - time : static_cast<double>(days) + time;
}

std::string DateTime::ToIso() const {
    int y, m, d, h, mi, s, ms;
    Split(y, m, d, h, mi, s, ms);
    char buf[40];
    // Years outside 0 to 9999 take the snprintf path.
    if (y < 0 || y > 9999) {
        int n = std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", y, m, d);
        if (h || mi || s || ms) n += std::snprintf(buf + n, sizeof buf - n, " %02d:%02d:%02d", h, mi, s);
        if (ms) std::snprintf(buf + n, sizeof buf - n, ".%03d", ms);
        return buf;
    }
    // The usual years written digit by digit: dates are bound on every row.
    std::string text;
    text.reserve(23);
    auto digits = [&text](int value, int width) {
        char part[4];
        // Fills the field right to left with zero padding; width is at most 4, the size of part.
        for (int i = width - 1; i >= 0; --i, value /= 10) part[i] = static_cast<char>('0' + value % 10);
        text.append(part, static_cast<size_t>(width));
    };
    digits(y, 4), text += '-', digits(m, 2), text += '-', digits(d, 2);
    // The time is written only when some part of it is nonzero, and milliseconds only when they
    // are nonzero.
    if (h || mi || s || ms) text += ' ', digits(h, 2), text += ':', digits(mi, 2), text += ':', digits(s, 2);
    if (ms) text += '.', digits(ms, 3);
    return text;
}

std::string Variant::toString() const {
    switch (kind()) {
    case Kind::Null: return {};
    case Kind::Integer: return std::to_string(asInt());
    case Kind::Float: {
        const double v = asFloat();
        // Whole values below 1e15 in magnitude are written as integers, so 3.0 becomes "3"; other
        // values use 15 significant digits.
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15)
            return std::to_string(static_cast<long long>(v));
        char buf[40];
        std::snprintf(buf, sizeof buf, "%.15g", v);
        return buf;
    }
    case Kind::Text: return asText();
    case Kind::Bool: return asBool() ? "True" : "False";
    case Kind::DateTime: return asDateTime().ToIso();
    case Kind::Blob: return asBlob().bytes;
    }
    return {};
}

}  // namespace db
