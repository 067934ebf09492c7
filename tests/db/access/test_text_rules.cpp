#include <gtest/gtest.h>

#include "db/access/TextRules.h"
#include "db/access/Variant.h"

namespace {

// The converter is kept between calls: measuring in turn in several code
// pages, after a text that failed, must give each its own length.
TEST(EncodedLength, CountsBytesOfTheCodePageAcrossCallsAndCodePages) {
    struct Case {
        const char* text;
        const char* codePage;
        long expected;
    } cases[] = {
        {"Müller", "CP1252", 6},
        {"€ 5", "CP1252", 3},
        {"張三", "CP1252", -1},
        {"Müller", "CP1252", 6},   // after a failure, the same converter again
        {"張三", "CP936", 4},
        {"Straße", "CP936", -1},
        {"Ωmega", "CP1253", 5},
        {"", "CP1252", 0},
        {"Ωmega", "CP1252", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + c.codePage);
        EXPECT_EQ(db::EncodedLength(c.text, c.codePage), c.expected);
    }
    const std::string longText(100000, 'e');
    EXPECT_EQ(db::EncodedLength(longText, "CP1252"), 100000);
}

TEST(EncodedLength, RefusesACodePageNotKnownHere) {
    EXPECT_THROW(db::EncodedLength("abc", "CP-NO-SUCH"), db::DbError);
    EXPECT_EQ(db::EncodedLength("abc", "CP1252"), 3);
}

}  // namespace
