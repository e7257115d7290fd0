// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/CodePage.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

TEST(CodePage, ConvertsKnownBytesBothWays)
{
    const std::string privet = "\xCF\xF0\xE8\xE2\xE5\xF2";  // "Привет" in Windows-1251
    EXPECT_EQ(codepage::Cp1251ToUtf8(privet), "Привет");
    EXPECT_EQ(codepage::Utf8ToCp1251("Привет"), privet);
    EXPECT_EQ(codepage::Utf8ToCp1251("Ёё №€ box 7"), "\xA8\xB8 \xB9\x88 box 7");
    // Empty input converts to an empty string, not to nullopt.
    EXPECT_EQ(codepage::Utf8ToCp1251(""), "");
    EXPECT_EQ(codepage::Cp1251ToUtf8(""), "");
}

TEST(CodePage, EveryDefinedByteRoundTrips)
{
    int defined = 0;
    // Byte 0 is left out of the loop. A byte that converts to the replacement character counts as
    // undefined; each other byte must come back as the same single byte.
    for (int b = 1; b < 256; ++b) {
        const std::string byte(1, static_cast<char>(b));
        const std::string utf8 = codepage::Cp1251ToUtf8(byte);
        if (utf8 == "\xEF\xBF\xBD")
            continue;  // a byte without a character
        ++defined;
        EXPECT_EQ(codepage::Utf8ToCp1251(utf8), byte) << "byte " << b;
    }
    EXPECT_EQ(defined, 254);  // 0x98 is the one byte the code page leaves out
}

TEST(CodePage, UndefinedByteBecomesReplacementCharacter)
{
    EXPECT_EQ(codepage::Cp1251ToUtf8("a\x98z"), "a\xEF\xBF\xBDz");
}

TEST(CodePage, TextThatWindows1251CannotHoldGivesNothing)
{
    const std::vector<std::string> cases = {
        "日本",            // no Chinese characters
        "box Ω",          // no Greek
        "\xEF\xBF\xBD",   // the replacement character itself
        "abc\xC3",        // cut in the middle of a character
        "\xFF",           // not UTF-8 at all
        "\xC0\xAF",       // an overlong form of "/"
        "\xED\xA0\x80",   // a surrogate
    };
    // Each case must give nullopt as a whole, so converting only the readable prefix would fail
    // the test.
    for (const std::string &text : cases)
        EXPECT_EQ(codepage::Utf8ToCp1251(text), std::nullopt) << text;
}

TEST(CodePage, EqualsNoCaseFoldsLatinAndCyrillic)
{
    struct Case {
        std::string a, b;
        bool equal;
    };
    // Each pair is checked in both orders, so folding must be symmetric. Letters that look alike
    // in Latin and Cyrillic must never match.
    const std::vector<Case> cases = {
        {"user", "USER", true},
        {"Interface", "iNTERFACE", true},
        {"", "", true},
        {"user", "users", false},
        {"host", "post", false},
        {codepage::Cp1251("Ящик"), codepage::Cp1251("яЩИК"), true},
        {codepage::Cp1251("ЁЛКА"), codepage::Cp1251("ёлка"), true},
        {codepage::Cp1251("ЇҐЎІЄЈЉЊЋЏЅЂЃ"), codepage::Cp1251("їґўієјљњћџѕђѓ"), true},
        {codepage::Cp1251("А"), codepage::Cp1251("а"), true},
        {codepage::Cp1251("А"), "A", false},  // Cyrillic A is not Latin A
        {codepage::Cp1251("а"), codepage::Cp1251("б"), false},
        {codepage::Cp1251("І"), "I", false},
        {"\xAB", "\xBB", false},  // « and » are not letters of one case pair
        {codepage::Cp1251("ключ=знач"), codepage::Cp1251("КЛЮЧ=ЗНАЧ"), true},
    };
    for (const Case &c : cases) {
        // The message converts the pair to UTF-8, since the arguments are Windows-1251 bytes that
        // would print unreadably.
        EXPECT_EQ(codepage::EqualsNoCase(c.a, c.b), c.equal) << codepage::Cp1251ToUtf8(c.a) << " / "
                                                            << codepage::Cp1251ToUtf8(c.b);
        EXPECT_EQ(codepage::EqualsNoCase(c.b, c.a), c.equal);
    }
}

TEST(CodePage, ConversionsAndComparisonsRunOnManyThreadsAtOnce)
{
    const std::string upper = codepage::Cp1251("ПОЧТОВЫЙ ЯЩИК");
    const std::string lower = codepage::Cp1251("почтовый ящик");
    std::vector<std::thread> threads;
    // Each thread counts into its own slot, so no two threads write the same int and no lock is
    // needed.
    std::vector<int> failures(4, 0);
    for (size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 200; ++i) {
                // Each of the four threads does 200 rounds of folding and a full round trip,
                // giving concurrent calls many chances to disturb one another.
                if (!codepage::EqualsNoCase(upper, lower) ||
                    codepage::Utf8ToCp1251(codepage::Cp1251ToUtf8(upper)) != upper)
                    ++failures[t];
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
