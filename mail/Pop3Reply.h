// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Reading POP3 replies. A reply is one line as received, of any bytes: every
// function here takes any text and never reads past it.
namespace pop3reply {

// pop3code::kOk for a reply beginning "+OK", kServerError for one beginning
// "-ER", kUnknownReply for any other (a reply shorter than 3 bytes included);
// case-sensitive.
int32_t Status(std::string_view reply);

// The letter count of a trimmed STAT reply: after its first 4 bytes ("+OK "),
// the text before the first space is the count and the text after it the size
// (read for its form only); with no space, both are the whole rest ("+OK 5" is
// 5 letters). Each must be a plain decimal number of at most 2147483647;
// otherwise nothing.
std::optional<int32_t> StatCount(std::string_view reply);

// The unique id of a trimmed UIDL reply: after its first 4 bytes ("+OK "),
// the text after the first space (the message number goes), trimmed; with no
// space, the whole rest, trimmed.
std::string UniqueId(std::string_view reply);

// The order of unique ids, a strict total order: each run of hexadecimal
// digits (either case; a decimal number is one) counts as its number ("9" <
// "10", "a9" < "a10"), every other byte as an unsigned byte, and when one
// text begins the other, the shorter is the smaller. Ids whose runs are as
// long as each other's (ids of a fixed width, decimal or hexadecimal, padded
// with zeros) so compare as their bytes. Two texts that differ only in leading
// zeros ("007", "7") compare as their bytes, so different texts are never equal.
bool UidLess(std::string_view a, std::string_view b);

}  // namespace pop3reply
