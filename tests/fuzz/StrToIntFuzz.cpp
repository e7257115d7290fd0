// SPDX-License-Identifier: GPL-3.0-or-later
// StrToInt fed any text. Properties: it never crashes; StrToInt and
// TryStrToInt agree, and a refusal throws "'<text>' is not a valid integer
// value"; an accepted text has the value of a separate reading of the grammar
// (Reference below); the decimal and hexadecimal texts of the 32-bit integer
// made of the input's first bytes read back as that integer.
#include "FuzzSupport.h"

#include "platform/StrToInt.h"

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace {

constexpr uint64_t kMaxPositive = 0x7FFFFFFF;
constexpr uint64_t kMaxNegative = 0x80000000;  // the magnitude of INT32_MIN
constexpr uint64_t kMaxHex = 0xFFFFFFFF;

// The grammar, read another way than the program does (prefix table, then
// std::from_chars on the digits, then range checks):
//   blanks (bytes 0x01 to 0x20, not NUL), an optional "+" or "-", then
//   either decimal digits whose signed value fits 32 bits, or "$", "x", "X",
//   "0x" or "0X" followed by hexadecimal digits whose value fits 32 bits
//   unsigned; such a value is taken as its 32 bits (0x80000000 and above are
//   negative) and a "-" negates it in 32 bits. Nothing may follow the digits.
std::optional<int32_t> Reference(std::string_view text)
{
    while (!text.empty() && text.front() != '\0' && static_cast<unsigned char>(text.front()) <= ' ')
        text.remove_prefix(1);
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    int base = 10;
    for (std::string_view prefix : {"$", "x", "X", "0x", "0X"}) {
        if (text.starts_with(prefix)) {
            base = 16;
            text.remove_prefix(prefix.size());
            break;
        }
    }
    // from_chars takes no sign and no prefix here: digits only.
    if (text.empty() || text.front() == '-' || text.front() == '+')
        return std::nullopt;
    uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;

    if (base == 16) {
        if (magnitude > kMaxHex)
            return std::nullopt;
        const uint32_t bits = static_cast<uint32_t>(magnitude);
        return static_cast<int32_t>(negative ? 0u - bits : bits);
    }
    if (magnitude > (negative ? kMaxNegative : kMaxPositive))
        return std::nullopt;
    const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
    return static_cast<int32_t>(value);
}

// StrToInt's answer: the value, or nullopt after checking the refusal's text.
std::optional<int32_t> Thrown(const std::string &text)
{
    try {
        return StrToInt(text);
    } catch (const std::runtime_error &error) {
        // what() is a C string: a text holding NUL shows up to it.
        const std::string message = "'" + text + "' is not a valid integer value";
        FUZZ_CHECK(std::strcmp(error.what(), message.c_str()) == 0);
        return std::nullopt;
    }
}

void CheckReadsBack(const std::string &text, int32_t value)
{
    FUZZ_CHECK(TryStrToInt(text) == value);
    FUZZ_CHECK(Reference(text) == value);
}

std::string Hex(const char *format, int32_t value)
{
    char text[16];
    std::snprintf(text, sizeof text, format, static_cast<uint32_t>(value));
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);

    const std::optional<int32_t> value = TryStrToInt(text);
    FUZZ_CHECK(Thrown(text) == value);
    FUZZ_CHECK(Reference(text) == value);

    int32_t number = 0;
    std::memcpy(&number, data, std::min(size, sizeof number));
    const std::string decimal = std::to_string(number);
    CheckReadsBack(decimal, number);
    CheckReadsBack(" \t" + decimal, number);
    CheckReadsBack(Hex("$%X", number), number);
    CheckReadsBack(Hex("0x%08x", number), number);
    CheckReadsBack(Hex("X%x", number), number);
    if (number >= 0)
        CheckReadsBack("+" + decimal, number);
    return 0;
}
