// Rows held encoded: every value comes back as it went in, one at a time or
// the whole row, and the row kept decoded follows every change.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "db/access/RowStore.h"

namespace {

using db::Blob;
using db::DateTime;
using db::RowStore;
using db::Variant;

// One value of each kind and edge that the store must keep apart: NULL, integers at the 32-bit
// limits and just past them, the lowest 64-bit integer, a float, empty text, text with an embedded
// zero byte, 70000 characters, both booleans, two dates, an empty blob and a blob of raw bytes.
std::vector<Variant> EveryKind() {
    return {Variant(),
            Variant(std::int64_t{0}),
            Variant(std::int64_t{INT32_MAX}),
            Variant(std::int64_t{INT32_MIN}),
            Variant(std::int64_t{INT32_MAX} + 1),
            Variant(std::int64_t{INT64_MIN}),
            Variant(-2.5),
            Variant(std::string()),
            Variant(std::string("a\0b", 3)),
            Variant(std::string(70000, 'x')),
            Variant(false),
            Variant(true),
            Variant(DateTime::FromParts(2024, 2, 29, 23, 59, 59, 999)),
            Variant(DateTime::FromParts(100, 1, 1)),
            Variant(Blob{}),
            Variant(Blob{std::string("\xff\x00\x01", 3)})};
}

TEST(RowStore, EveryValueComesBackOfItsKind) {
    const std::vector<Variant> row = EveryKind();
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "packed");
        RowStore store;
        // Assign takes the rows plus a flag choosing the plain or the packed encoding. The second
        // row is given empty, so after the Append, Row(1) must come back with no values at all.
        store.Assign({row, {}}, plain);
        store.Append(std::vector<Variant>(row));
        ASSERT_EQ(store.size(), 3u);
        EXPECT_EQ(store.Row(0), row);
        EXPECT_EQ(store.Row(2), row);
        EXPECT_TRUE(store.Row(1).empty());
        for (size_t c = 0; c < row.size(); ++c) {
            EXPECT_EQ(store.Value(2, c), row[c]) << c;
            // Ref reads from the row kept decoded, while Value decodes one value on its own; both
            // must equal what went in.
            EXPECT_EQ(store.Ref(0, c), row[c]) << c;
            // The kinds stay apart: an empty text is no NULL, a blob no text.
            EXPECT_EQ(store.Value(0, c).kind(), row[c].kind()) << c;
        }
    }
}

TEST(RowStore, TheRowKeptDecodedFollowsReplaceAndErase) {
    for (bool plain : {false, true}) {
        SCOPED_TRACE(plain ? "plain" : "packed");
        RowStore store;
        store.Assign({{Variant(1), Variant("one")}, {Variant(2), Variant("two")}, {Variant(3), Variant("three")}},
                     plain);
        EXPECT_EQ(store.Ref(1, 1), Variant("two"));
        // Replacing the row that Ref has just decoded must show the new values at once, including
        // a NULL where there was text.
        store.Replace(1, {Variant(20), Variant()});
        EXPECT_EQ(store.Ref(1, 0), Variant(20));
        EXPECT_TRUE(store.Ref(1, 1).isNull());
        // Erasing row 0 moves the old rows 1 and 2 down one place, and the decoded row must follow
        // them.
        store.Erase(0);
        ASSERT_EQ(store.size(), 2u);
        EXPECT_EQ(store.Ref(0, 0), Variant(20));
        EXPECT_EQ(store.Ref(1, 1), Variant("three"));
        RowStore other;
        // swap exchanges the whole contents and leaves the original empty.
        other.swap(store);
        EXPECT_TRUE(store.empty());
        EXPECT_EQ(other.Ref(1, 0), Variant(3));
        other.clear();
        EXPECT_TRUE(other.empty());
    }
}

}  // namespace
