// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

// Windows-1251 <-> UTF-8, through glibc's iconv.
namespace codepage {

// Every Windows-1251 byte has a UTF-8 form (an undefined byte such as 0x98
// becomes U+FFFD), so this never fails.
std::string Cp1251ToUtf8(std::string_view text);

// nullopt when the text is not valid UTF-8 or holds a character that
// Windows-1251 cannot represent: such text must never reach a file silently.
std::optional<std::string> Utf8ToCp1251(std::string_view text);

// One of the program's own texts, written in UTF-8 in the source, as
// Windows-1251 bytes. Throws std::logic_error when a character has no
// Windows-1251 form, which can only be a mistake in the source.
std::string Cp1251(std::string_view utf8);

// Case-insensitive equality of two Windows-1251 texts (Latin and Cyrillic
// letters alike), as the profile functions compare section and key names.
bool EqualsNoCase(std::string_view a, std::string_view b);

}  // namespace codepage
