// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/ServerWords.h"

#include "platform/CodePage.h"

#include <cstdint>
#include <optional>
#include <utility>

namespace serverwords {

namespace {

// Stands for every byte that is no part of valid UTF-8, and for every character Windows-1251
// lacks.
constexpr char kUnknownCharacter = '?';

// The length of the UTF-8 sequence that begins with this byte (1 to 4), or 0
// for a byte no sequence begins with.
std::size_t SequenceLength(unsigned char lead)
{
    // 0xC0 and 0xC1 are left out because they only begin overlong two-byte forms, and 0xF5 and
    // above are left out because they would pass U+10FFFF.
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF4)
        return 4;
    return 0;
}

// The code point of the valid UTF-8 sequence of `length` bytes at the start
// of text, or nothing (a cut, overlong or surrogate sequence).
std::optional<uint32_t> Decode(std::string_view text, std::size_t length)
{
    if (length == 0 || text.size() < length)
        return std::nullopt;
    static constexpr uint32_t kLeadMask[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    static constexpr uint32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    // The mask keeps the lead byte's payload bits. For example, D0 96 gives 0x10, then 0x10 << 6 |
    // 0x16 = 0x416.
    uint32_t point = static_cast<unsigned char>(text[0]) & kLeadMask[length];
    for (std::size_t i = 1; i < length; ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) != 0x80)
            return std::nullopt;
        point = point << 6 | (byte & 0x3F);
    }
    // kSmallest is the least code point that needs this length. So E0 80 80 decodes to 0, which is
    // below 0x800, and is rejected as overlong.
    if (point < kSmallest[length] || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return std::nullopt;
    return point;
}

bool IsControl(uint32_t point)
{
    return point < 0x20 || (point >= 0x7F && point <= 0x9F);
}

bool IsBlank(char c)
{
    return c == ' ';
}

std::string_view AfterStatus(std::string_view reply)
{
    // "-ERR" must be tried first, because "-ER" is its prefix: the other order would leave an "R"
    // at the start of the words.
    for (const std::string_view status : {std::string_view("-ERR"), std::string_view("-ER")}) {
        if (reply.starts_with(status)) {
            reply.remove_prefix(status.size());
            break;
        }
    }
    return reply;
}

}  // namespace

std::string FromReply(std::string_view reply)
{
    std::string_view rest = AfterStatus(reply);
    std::string words;
    // Each pass appends at most one byte, so words.size() counts characters, and the rest of the
    // reply is never looked at.
    while (!rest.empty() && words.size() < kMaxLength) {
        const std::size_t length = SequenceLength(static_cast<unsigned char>(rest[0]));
        const std::optional<uint32_t> point = Decode(rest, length);
        if (!point) {
            words += kUnknownCharacter;
            rest.remove_prefix(1);
            continue;
        }
        const std::string_view sequence = rest.substr(0, length);
        rest.remove_prefix(length);
        // Blanks are skipped only while nothing is kept yet, which drops the blanks after the
        // status word.
        if (IsControl(*point) || (words.empty() && IsBlank(sequence[0])))
            continue;
        if (length == 1) {
            words += sequence[0];
            continue;
        }
        const std::optional<std::string> character = codepage::Utf8ToCp1251(sequence);
        // A conversion that fails or gives more than one byte becomes '?', keeping one byte per
        // character.
        words += character && character->size() == 1 ? *character : std::string(1, kUnknownCharacter);
    }
    while (!words.empty() && IsBlank(words.back()))
        words.pop_back();
    return words;
}

ResponseCode CodeOf(std::string_view words)
{
    if (!words.starts_with('['))
        return ResponseCode::kNone;
    const std::size_t end = words.find(']');
    if (end == std::string_view::npos)
        return ResponseCode::kNone;
    // For "[]" the code is empty and matches nothing. For "[auth] bad" it is "auth", which gives
    // kAuth.
    const std::string_view code = words.substr(1, end - 1);
    static constexpr std::pair<std::string_view, ResponseCode> kKnown[] = {
        {"AUTH", ResponseCode::kAuth},        {"SYS/TEMP", ResponseCode::kSysTemp},
        {"SYS/PERM", ResponseCode::kSysPerm}, {"IN-USE", ResponseCode::kInUse},
        {"LOGIN-DELAY", ResponseCode::kLoginDelay},
    };
    for (const auto &[name, known] : kKnown) {
        if (codepage::EqualsNoCase(code, name))
            return known;
    }
    return ResponseCode::kNone;
}

}  // namespace serverwords
