// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Pop3Reply.h"

#include "mail/ResultCodes.h"
#include "platform/Trim.h"

#include <algorithm>
#include <limits>

namespace pop3reply {

namespace {

// What follows the status word and its space ("+OK ").
std::string_view AfterStatus(std::string_view reply)
{
    return reply.substr(std::min<std::size_t>(4, reply.size()));
}

std::optional<int32_t> ParseDecimal(std::string_view text)
{
    if (text.empty())
        return std::nullopt;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > std::numeric_limits<int32_t>::max())
            return std::nullopt;
    }
    return static_cast<int32_t>(value);
}

}  // namespace

int32_t Status(std::string_view reply)
{
    const std::string_view head = reply.substr(0, 3);
    if (head == "+OK")
        return pop3code::kOk;
    if (head == "-ER")
        return pop3code::kServerError;
    return pop3code::kUnknownReply;
}

std::optional<int32_t> StatCount(std::string_view reply)
{
    const std::string_view rest = AfterStatus(reply);
    const std::size_t space = rest.find(' ');
    const std::string_view size = space == std::string_view::npos ? rest : rest.substr(space + 1);
    const auto count = ParseDecimal(rest.substr(0, space));
    if (!count || !ParseDecimal(size))
        return std::nullopt;
    return count;
}

std::string UniqueId(std::string_view reply)
{
    const std::string_view rest = AfterStatus(reply);
    const std::size_t space = rest.find(' ');
    return Trim(space == std::string_view::npos ? rest : rest.substr(space + 1));
}

bool UidLess(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
}

}  // namespace pop3reply
