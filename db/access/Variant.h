// Values that travel between the databases and the program.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

#include "db/access/Reason.h"

namespace db {

// The classes that column types fall into, whatever the database.
enum class FieldType {
    Other,
    SmallInt,   // 16-bit integer
    Integer,    // 32-bit integer
    AutoInc,    // auto-increment (identity) integer
    Float,      // floating point
    DateTime,
    Memo,       // long text
    Blob,       // binary large object
    Boolean,
    String,     // text with a size
};

// A date and time as milliseconds since 30 December 1899 00:00 (the zero
// date that a NULL reads as). Years 100 to 9999 are representable.
struct DateTime {
    std::int64_t msec = 0;

    static DateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                              int second = 0, int millisecond = 0);
    // Today's local date at 00:00.
    static DateTime Today();
    // Accepts every ISO 8601 form: date, date and time (with "T" or a blank),
    // seconds and fractions optional, a time alone (on 30 December 1899).
    static bool Parse(const std::string& text, DateTime& out);
    // The one text form: "YYYY-MM-DD", then " HH:MM:SS" and ".fff" where not zero.
    std::string ToIso() const;
    // Day numbers (days since 30 December 1899, as Jet and OLE keep dates):
    // the whole part counts the days, back from that date when negative, and
    // the fraction is the time of day whatever the sign, so -1.25 is
    // 29 December 1899 06:00. False outside the years 100 to 9999.
    static bool FromDayNumber(double days, DateTime& out);
    // The date's day number by the same rule (-1.25 for 29 December 1899 06:00).
    double DayNumber() const;
    // The whole part of DayNumber: the day of the date, without its time.
    std::int64_t WholeDays() const;
    void Split(int& year, int& month, int& day, int& hour, int& minute, int& second,
               int& millisecond) const;

    friend bool operator==(DateTime a, DateTime b) { return a.msec == b.msec; }
    friend bool operator!=(DateTime a, DateTime b) { return a.msec != b.msec; }
    friend bool operator<(DateTime a, DateTime b) { return a.msec < b.msec; }
};

// Raw bytes of a blob column (kept apart from text so that both survive).
struct Blob {
    std::string bytes;
    friend bool operator==(const Blob& a, const Blob& b) { return a.bytes == b.bytes; }
};

// A database value: NULL, integer, floating point, text (UTF-8), boolean,
// date/time or blob.
class Variant {
public:
    enum class Kind { Null, Integer, Float, Text, Bool, DateTime, Blob };

    Variant() = default;
    Variant(std::int64_t v) : v_(v) {}
    Variant(int v) : v_(static_cast<std::int64_t>(v)) {}
    Variant(double v) : v_(v) {}
    Variant(std::string v) : v_(std::move(v)) {}
    Variant(const char* v) : v_(std::string(v)) {}
    Variant(bool v) : v_(v) {}
    Variant(DateTime v) : v_(v) {}
    Variant(Blob v) : v_(std::move(v)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    std::int64_t asInt() const { return std::get<std::int64_t>(v_); }
    double asFloat() const { return std::get<double>(v_); }
    const std::string& asText() const { return std::get<std::string>(v_); }
    bool asBool() const { return std::get<bool>(v_); }
    DateTime asDateTime() const { return std::get<DateTime>(v_); }
    const Blob& asBlob() const { return std::get<Blob>(v_); }

    // The value as text, the way a field reads "as string": NULL is "",
    // booleans "True"/"False", dates in the one ISO form, numbers in decimal.
    std::string toString() const;

    friend bool operator==(const Variant& a, const Variant& b) { return a.v_ == b.v_; }
    friend bool operator!=(const Variant& a, const Variant& b) { return !(a == b); }

private:
    std::variant<std::monostate, std::int64_t, double, std::string, bool, DateTime, Blob> v_;
};

}  // namespace db
