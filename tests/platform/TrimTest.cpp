// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trim.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace std::string_literals;

namespace {

TEST(Trim, DropsSpacesAndControlBytesAtBothEndsOnly)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"+OK hi\r\n", "+OK hi"},
        {" \t+OK  a b \r\n\r\n", "+OK  a b"},
        {"\x01\x1f x \x7f", "x \x7f"},            // DEL is not a control byte here
        {"\xe0\xff\r\n", "\xe0\xff"},              // high bytes are text, not blanks
        {"\r\n", ""},
        {"", ""},
        {" \0 "s, ""},
        {"a\0b"s, "a\0b"s},
    };
    for (const auto &[text, trimmed] : cases)
        EXPECT_EQ(Trim(text), trimmed) << text;
}

}  // namespace
