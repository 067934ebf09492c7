/*
 * Checks DateTime parsing, its ISO text form, day-number conversion and the text reading of each
 * Variant kind. Parse must accept the listed ISO forms, including compact, time-only and zoned
 * ones, and refuse malformed or out-of-range text. ToIso must give one form that Parse reads back
 * to an equal value and that sorts as the values do. FromDayNumber and DayNumber must round-trip
 * between the years 100 and 9999.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "db/access/Variant.h"

namespace {

using db::DateTime;

TEST(DateTimeParse, AcceptsEveryIsoForm) {
    struct Case {
        const char* text;
        DateTime expected;
    } cases[] = {
        {"2024-03-05", DateTime::FromParts(2024, 3, 5)},
        {"2024-03-05 13:14", DateTime::FromParts(2024, 3, 5, 13, 14)},
        {"2024-03-05 13:14:15", DateTime::FromParts(2024, 3, 5, 13, 14, 15)},
        {"2024-03-05T13:14:15.678", DateTime::FromParts(2024, 3, 5, 13, 14, 15, 678)},
        {"2024-03-05t13:14:15.5", DateTime::FromParts(2024, 3, 5, 13, 14, 15, 500)},
        {"2024-03-05 13:14:15.1239", DateTime::FromParts(2024, 3, 5, 13, 14, 15, 123)},
        {"2024-03-05T13:14:15Z", DateTime::FromParts(2024, 3, 5, 13, 14, 15)},
        {"2024-03-05T13:14:15+08:00", DateTime::FromParts(2024, 3, 5, 13, 14, 15)},
        {"20240305", DateTime::FromParts(2024, 3, 5)},
        {"20240305T131415", DateTime::FromParts(2024, 3, 5, 13, 14, 15)},
        {"13:14:15", DateTime::FromParts(1899, 12, 30, 13, 14, 15)},
        {"13:14", DateTime::FromParts(1899, 12, 30, 13, 14)},
        {"  2024-03-05  ", DateTime::FromParts(2024, 3, 5)},
        {"2024-02-29", DateTime::FromParts(2024, 2, 29)},
        {"2024-03-05 24:00:00", DateTime::FromParts(2024, 3, 6)},
        {"1000-01-01", DateTime::FromParts(1000, 1, 1)},
        {"9999-12-31 23:59:59.999", DateTime::FromParts(9999, 12, 31, 23, 59, 59, 999)},
    };
    // A time with no date falls on 30 December 1899, day zero, and 24:00:00 is taken as the
    // midnight that starts the next day.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        DateTime parsed;
        ASSERT_TRUE(DateTime::Parse(c.text, parsed));
        // Only msec is compared. The suffixes Z and +08:00 are accepted but leave the clock time
        // as written, and a fourth fraction digit is dropped, not rounded: .1239 gives 123 ms.
        EXPECT_EQ(parsed.msec, c.expected.msec);
    }
}

TEST(DateTimeParse, RefusesWhatIsNoDate) {
    // Refused here: incomplete dates, days that do not exist such as 29 February 2023 or 31 April,
    // month 0 or 13, two-digit years, slashes, trailing text, a bare T, hours past 24:00:00,
    // minute 60, a year before 100, a fraction point with no digits and a one-digit minute.
    for (const char* text : {"", "   ", "abc", "2024", "2024-03", "2023-02-29", "2024-13-01", "2024-00-10",
                             "2024-04-31", "24-03-05", "2024/03/05", "2024-03-05x", "2024-03-05T",
                             "2024-03-05 25:00", "2024-03-05 12:60", "2024-03-05 24:00:01", "0099-01-01",
                             "2024-03-05 13:14:15.", "12:3"}) {
        SCOPED_TRACE(text);
        DateTime parsed;
        EXPECT_FALSE(DateTime::Parse(text, parsed));
    }
}

TEST(DateTimeIso, OneTextFormThatReadsBack) {
    struct Case {
        DateTime value;
        const char* text;
    } cases[] = {
        {DateTime{}, "1899-12-30"},
        {DateTime::FromParts(2024, 3, 5), "2024-03-05"},
        {DateTime::FromParts(2024, 3, 5, 0, 0, 1), "2024-03-05 00:00:01"},
        {DateTime::FromParts(2024, 3, 5, 23, 59, 59, 999), "2024-03-05 23:59:59.999"},
        {DateTime::FromParts(2024, 3, 5, 0, 0, 0, 7), "2024-03-05 00:00:00.007"},
        {DateTime::FromParts(1000, 1, 1, 12), "1000-01-01 12:00:00"},   // before the zero date
        {DateTime::FromParts(1899, 12, 29, 23, 59, 59), "1899-12-29 23:59:59"},
        {DateTime::FromParts(9999, 12, 31, 23, 59, 59, 999), "9999-12-31 23:59:59.999"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // ToIso leaves out the time at midnight and the milliseconds when they are zero, and
        // otherwise pads the milliseconds to three digits, as in .007.
        EXPECT_EQ(c.value.ToIso(), c.text);
        DateTime back;
        ASSERT_TRUE(DateTime::Parse(c.value.ToIso(), back));
        EXPECT_EQ(back, c.value);
    }
    // The text form sorts as the values do, so a day's window is a text range.
    EXPECT_LT(DateTime::FromParts(2024, 3, 5).ToIso(), DateTime::FromParts(2024, 3, 5, 0, 0, 0, 1).ToIso());
    EXPECT_LT(DateTime::FromParts(2024, 3, 5, 23, 59, 59, 999).ToIso(), DateTime::FromParts(2024, 3, 6).ToIso());
}

// Day numbers: the whole part counts the days (back from 30 December 1899
// when negative), the fraction is the time of day whatever the sign.
TEST(DateTimeDayNumber, ReadAndGivenByTheSameConvention) {
    struct Case {
        double days;
        const char* iso;   // nullptr: out of range
        double back;       // the date's day number
    } cases[] = {
        {0.0, "1899-12-30", 0.0},
        {1.5, "1899-12-31 12:00:00", 1.5},
        {-1.25, "1899-12-29 06:00:00", -1.25},   // negative day, positive time of day
        {-2.75, "1899-12-28 18:00:00", -2.75},
        {-1.0, "1899-12-29", -1.0},
        {-0.5, "1899-12-30 12:00:00", 0.5},      // no day -0: the time of 30 December
        {44532.0, "2021-12-02", 44532.0},
        {36526.000011574, "2000-01-01 00:00:01", 36526 + 1 / 86400.0},
        {-657434.0, "0100-01-01", -657434.0},
        {-657434.5, "0100-01-01 12:00:00", -657434.5},   // the time of the first day
        {2958465.999988426, "9999-12-31 23:59:59", 2958465 + 86399 / 86400.0},
        {-657435.0, nullptr, 0},
        {2958465.999999999, nullptr, 0},   // rounds into the year 10000
        {2958466.0, nullptr, 0},
        {NAN, nullptr, 0},
        {INFINITY, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.days);
        DateTime t;
        const bool ok = DateTime::FromDayNumber(c.days, t);
        // FromDayNumber fails for NaN, infinity, days before the year 100 and numbers that round
        // past the last second of 9999.
        ASSERT_EQ(ok, c.iso != nullptr);
        if (!ok) continue;
        EXPECT_EQ(t.ToIso(), c.iso);
        // DayNumber gives the date's own number, which differs from the input here only for -0.5;
        // WholeDays is that number truncated toward zero.
        EXPECT_DOUBLE_EQ(t.DayNumber(), c.back);
        EXPECT_EQ(t.WholeDays(), static_cast<std::int64_t>(std::trunc(c.back)));
    }
}

TEST(VariantText, EachKindReadsAsText) {
    struct Case {
        db::Variant value;
        const char* text;
    } cases[] = {
        {db::Variant(), ""},
        {db::Variant(42), "42"},
        {db::Variant(std::int64_t{-7}), "-7"},
        {db::Variant(1.5), "1.5"},
        {db::Variant(2.0), "2"},
        {db::Variant(0.1), "0.1"},
        {db::Variant(true), "True"},
        {db::Variant(false), "False"},
        {db::Variant("text"), "text"},
        {db::Variant(DateTime::FromParts(2024, 1, 2, 3, 4, 5)), "2024-01-02 03:04:05"},
        {db::Variant(db::Blob{"ab"}), "ab"},
    };
    // toString writes floats in their shortest form, with no trailing .0 on 2.0, booleans as True
    // and False, dates in the ISO form, blobs as their bytes and NULL as empty text.
    for (const Case& c : cases) EXPECT_EQ(c.value.toString(), c.text);
}

}  // namespace
