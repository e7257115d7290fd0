// SPDX-License-Identifier: GPL-3.0-or-later
// The walk's result from a whole listing, fed line by line: which listings
// it takes (the walk over a server's listings is in Pop3WalkTest).
#include "mail/UidListing.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// Feeds a whole UID listing to UidListing one line at a time through Take and reads the verdict
// from Outcome, which holds a value only when the listing was taken. Listed passes the letter
// count twice and the same other arguments each time, so its cases differ only in their lines; a
// nullopt line stands for a line that was not in clean form. The tests cover line syntax, the
// empty maildrop, the cap on ids held, and the order IsNewLetter gives.
std::optional<UidListing::Result> Listed(const std::vector<std::optional<std::string>> &lines, int32_t count)
{
    UidListing listing(count, count, false, "0", 256);
    for (const std::optional<std::string> &line : lines)
        listing.Take(line);
    return listing.Outcome();
}

TEST(UidListing, TakesOnlyOneLineOfNumberAndIdPerLetterInOrder)
{
    struct Case {
        const char *name;
        std::vector<std::optional<std::string>> lines;
        bool taken;
    };
    const Case cases[] = {
        {"plain", {"1 a", "2 b"}, true},
        {"ids of high bytes", {"1 caf\xe9", "2 \xff"}, true},
        {"a long id", {"1 " + std::string(4000, 'x'), "2 b"}, true},
        {"a line not in clean form", {"1 a", std::nullopt}, false},
        {"a number with a leading zero", {"01 a", "2 b"}, false},
        {"a number out of order", {"2 b", "1 a"}, false},
        {"a number with a sign", {"+1 a", "2 b"}, false},
        {"no id", {"1 a", "2"}, false},
        {"an empty id", {"1 a", "2 "}, false},
        {"two spaces", {"1  a", "2 b"}, false},
        {"an id with a space", {"1 a b", "2 b"}, false},
        {"an id with a tab", {"1 a\tb", "2 b"}, false},
        {"an id with a zero byte", {"1 a\0b"s, "2 b"}, false},
        {"an id with DEL", {"1 a\x7f", "2 b"}, false},
        {"fewer lines than letters", {"1 a"}, false},
        {"more lines than letters", {"1 a", "2 b", "3 c"}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has two letters, so a taken listing has exactly the lines numbered 1 and 2 in
        // that order. Each line is a decimal number with no sign or leading zero, one space, then
        // a nonempty id with no space, tab, zero byte or DEL. High bytes and a 4000-byte id are
        // taken.
        EXPECT_EQ(Listed(c.lines, 2).has_value(), c.taken);
    }
}

TEST(UidListing, AnEmptyMaildropListsNothing)
{
    // With a count of zero and no lines, Outcome still holds a result: no new letters, no newest
    // id and nothing walked.
    const std::optional<UidListing::Result> result = Listed({}, 0);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->newCount, 0);
    EXPECT_FALSE(result->newestUid);
    EXPECT_TRUE(result->walkedNew.empty());
}

// However long the listing, the ids held are at most those kept.
TEST(UidListing, HoldsNoMoreIdsThanItKeeps)
{
    constexpr int32_t kLetters = 50000;
    constexpr std::size_t kKept = 3;
    // kKept goes in as the last argument. After 50000 lines, all counted new, only the three
    // newest ids are held, newest first.
    UidListing listing(kLetters, 2000, false, "0", kKept);
    for (int32_t n = 1; n <= kLetters; ++n)
        listing.Take(std::to_string(n) + " " + std::to_string(n));
    const std::optional<UidListing::Result> result = listing.Outcome();
    ASSERT_TRUE(result);
    EXPECT_EQ(result->newCount, kLetters);
    EXPECT_EQ(result->newestUid, "50000");
    EXPECT_EQ(result->walkedNew, (std::vector<std::string>{"50000", "49999", "49998"}));
}

TEST(UidListing, ALetterIsNewWhenItsIdComesAfterTheLettersMarked)
{
    // "9" then "10" gives true and the reverse gives false, so numeric ids compare by value and
    // not byte by byte. An equal id is not new, and "a" counts as after "0".
    EXPECT_TRUE(IsNewLetter("9", "10"));
    EXPECT_FALSE(IsNewLetter("10", "10"));
    EXPECT_FALSE(IsNewLetter("10", "9"));
    EXPECT_TRUE(IsNewLetter("0", "a"));
}

}  // namespace
