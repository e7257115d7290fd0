// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Pop3Reply.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

namespace {

TEST(Pop3Reply, StatusLooksAtTheFirstThreeBytesCaseSensitively)
{
    const std::vector<std::pair<std::string, int32_t>> cases = {
        {"+OK", 0}, {"+OK ready", 0}, {"+OKAY", 0},
        {"-ERR", 101}, {"-ER", 101}, {"-ERROR bad", 101},
        {"+ok", 100}, {"-err", 100}, {"+O", 100}, {"+", 100}, {"", 100},
        {"* OK", 100}, {"OK", 100}, {"\xff\xfe\xfd", 100},
    };
    for (const auto &[reply, status] : cases)
        EXPECT_EQ(pop3reply::Status(reply), status) << reply;
}

TEST(Pop3Reply, StatCountsAreTwoPlainDecimalNumbers)
{
    struct Case {
        std::string reply;
        std::optional<int32_t> count;
    };
    const std::vector<Case> cases = {
        {"+OK 2 320", 2},
        {"+OK 0 0", 0},
        {"+OK 5", 5},                                       // no space: both from the rest
        {"+OK 007 010", 7},
        {"+OK 2147483647 2147483647", 2147483647},
        {"+OKx3 4", 3},                                     // the first 4 bytes go, whatever they are
        {"+OK x y", std::nullopt},
        {"+OK  5 100", std::nullopt},                      // two spaces: an empty count
        {"+OK 5 100 extra", std::nullopt},
        {"+OK 5  100", std::nullopt},
        {"+OK 99999999999 1", std::nullopt},
        {"+OK 1 2147483648", std::nullopt},
        {"+OK -1 5", std::nullopt},
        {"+OK +1 5", std::nullopt},
        {"+OK 0x10 5", std::nullopt},
        {"+OK 5\t100", std::nullopt},
        {"+OK", std::nullopt},
        {"+OK ", std::nullopt},
        {"", std::nullopt},
        {"+OK 1 2\0"s, std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pop3reply::StatCount(c.reply), c.count) << c.reply;
}

TEST(Pop3Reply, UniqueIdIsTheTextAfterTheMessageNumber)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"+OK 3 a5", "a5"},
        {"+OK 12 0001-ABCD", "0001-ABCD"},
        {"+OK 3   spaced  ", "spaced"},
        {"+OK 3 a b c", "a b c"},
        {"+OK a5", "a5"},            // no message number: the rest
        {"+OK 3", "3"},
        {"+OK", ""},
        {"+O", ""},
        {"", ""},
        {"+OK\t3 x", "x"},           // the 4th byte goes whatever it is
    };
    for (const auto &[reply, uid] : cases)
        EXPECT_EQ(pop3reply::UniqueId(reply), uid) << reply;
}

TEST(Pop3Reply, UniqueIdsCompareWithRunsOfHexDigitsAsNumbersAndOtherBytesUnsigned)
{
    struct Case {
        std::string a, b;
        bool less;
    };
    const std::vector<Case> cases = {
        {"a4", "a5", true},   {"a5", "a4", false}, {"a4", "a4", false},
        {"99", "100", true},  {"100", "99", false},  // digits as numbers
        {"1234567890.9", "1234567890.10", true}, {"1234567890.10", "1234567890.9", false},
        {"a9b", "a10a", true}, {"9z", "10", true},
        {"c", "b5", true},    {"b5", "c", false},   // hexadecimal digits too
        // Fixed-width hexadecimal ids, either case: as their bytes.
        {"000000196b1edfb9", "0000001a6b1edfb9", true}, {"0000001a6b1edfb9", "000000196b1edfb9", false},
        {"0000001F6B1EDFB9", "000000206B1EDFB9", true},
        {"g", "a5", false},   {"a5", "g", true},    // a run before bytes above '9'
        {"-", "a", true},     {"@1", "9", false},   // and after bytes below '0'
        {"007", "7", true},   {"7", "007", false},   // only leading zeros differ: as bytes
        {"0", "00", true},    {"a01b2", "a1b02", true},
        {"a", "ab", true},    {"ab", "a", false},   {"", "a", true}, {"", "", false},
        {"0", "a3", true},    {"0", "\x01", false},
        {"5", ":", true},     {"5", "/", false},    // a digit against another byte
        {"z", "\x80", true},  {"\xff", "\x7f", false},  // bytes above 127 are the greater
        {"A", "a", true},     {"a\0"s, "a", false}, {"a", "a\0"s, true},
    };
    for (const auto &c : cases)
        EXPECT_EQ(pop3reply::UidLess(c.a, c.b), c.less) << c.a << " < " << c.b;
}

bool BytesLess(const std::string &a, const std::string &b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
    });
}

// Ids of one shape, padded: every run of digits (decimal, or hexadecimal of
// one case) as long as the same run of the other id. They order exactly as
// their bytes.
TEST(Pop3Reply, PaddedUniqueIdsOrderAsTheirBytes)
{
    std::mt19937 random(7);
    auto digits = [&](int length, std::string_view alphabet) {
        std::string run;
        for (int i = 0; i < length; ++i)
            run += alphabet[random() % alphabet.size()];
        return run;
    };
    for (const std::string_view alphabet : {"0123456789", "0123456789abcdef", "0123456789ABCDEF"}) {
        for (int i = 0; i < 1000; ++i) {
            const std::string a = digits(6, alphabet) + "." + digits(3, alphabet) + "-" + digits(4, alphabet);
            const std::string b = digits(6, alphabet) + "." + digits(3, alphabet) + "-" + digits(4, alphabet);
            EXPECT_EQ(pop3reply::UidLess(a, b), BytesLess(a, b)) << a << " < " << b;
        }
    }
}

// A strict total order over ids of every kind: irreflexive, asymmetric,
// transitive, and any two different texts are ordered one way.
TEST(Pop3Reply, TheOrderOfUniqueIdsIsAStrictTotalOrder)
{
    const std::vector<std::string> ids = {
        "", "0", "00", "000", "1", "01", "001", "9", "09", "10", "010", "99", "100", "0100",
        "a", "a0", "a00", "a1", "a01", "a9", "a10", "a010", "a1b", "a01b", "a1b1", "a1b01",
        "1a", "01a", "10a", ".", "1.9", "1.10", "01.10", "1.010", "/", ":", "~", "\xff", "9\xff",
        "x007y", "x7y", "x07y", "x7", "x07", "\x80" "5", "b5", "c", "g", "G", "F", "ff", "0F", "@", "@1",
        "-1", "1-", "1:", "a:", "A", "a", "0000001a6b1edfb9", "000000196b1edfb9", "19g", "1ag"};
    for (const std::string &a : ids) {
        EXPECT_FALSE(pop3reply::UidLess(a, a)) << a;
        for (const std::string &b : ids) {
            const bool ab = pop3reply::UidLess(a, b);
            const bool ba = pop3reply::UidLess(b, a);
            EXPECT_FALSE(ab && ba) << a << " / " << b;
            if (a != b) {
                EXPECT_TRUE(ab || ba) << a << " / " << b;
            }
            for (const std::string &c : ids) {
                if (ab && pop3reply::UidLess(b, c)) {
                    EXPECT_TRUE(pop3reply::UidLess(a, c)) << a << " < " << b << " < " << c;
                }
            }
        }
    }
}

}  // namespace
