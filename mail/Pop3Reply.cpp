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

// A digit of a hexadecimal number, either case: decimal numbers are among them.
bool IsHexDigit(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The end of the run of hexadecimal digits that begins at `from`.
std::size_t RunEnd(std::string_view text, std::size_t from)
{
    while (from < text.size() && IsHexDigit(text[from]))
        ++from;
    return from;
}

std::string_view WithoutLeadingZeros(std::string_view digits)
{
    const std::size_t first = digits.find_first_not_of('0');
    return first == std::string_view::npos ? std::string_view() : digits.substr(first);
}

// Below 0, 0 or above 0 as a comes before, with, or after b when each run of
// hexadecimal digits (a decimal number is one) stands for its number: runs
// are compared by their length without leading zeros, then as text; any other
// byte as an unsigned byte; a run against another byte: the bytes below '0'
// come before every run, the others after. Texts that differ only in leading
// zeros come out the same here.
int CompareWithNumbers(std::string_view a, std::string_view b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        const bool runA = IsHexDigit(a[i]);
        const bool runB = IsHexDigit(b[j]);
        if (runA && runB) {
            const std::size_t endA = RunEnd(a, i);
            const std::size_t endB = RunEnd(b, j);
            const std::string_view numberA = WithoutLeadingZeros(a.substr(i, endA - i));
            const std::string_view numberB = WithoutLeadingZeros(b.substr(j, endB - j));
            if (numberA.size() != numberB.size())
                return numberA.size() < numberB.size() ? -1 : 1;
            if (const int order = numberA.compare(numberB); order != 0)
                return order;
            i = endA;
            j = endB;
            continue;
        }
        if (runA != runB) {
            const char other = runA ? b[j] : a[i];
            const int runAfterOther = static_cast<unsigned char>(other) < '0' ? 1 : -1;
            return runA ? runAfterOther : -runAfterOther;
        }
        const auto x = static_cast<unsigned char>(a[i]);
        const auto y = static_cast<unsigned char>(b[j]);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    return static_cast<int>(i < a.size()) - static_cast<int>(j < b.size());
}

bool BytesLess(std::string_view a, std::string_view b)
{
    return std::lexicographical_compare(
        a.begin(), a.end(), b.begin(), b.end(),
        [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); });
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
    const int order = CompareWithNumbers(a, b);
    return order != 0 ? order < 0 : BytesLess(a, b);
}

}  // namespace pop3reply
