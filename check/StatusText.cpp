// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/StatusText.h"

#include "platform/CodePage.h"

namespace statustext {

std::string Checked()
{
    // Converted to Windows-1251 once, on the first call, which C++ makes thread-safe; each call
    // returns a copy.
    static const std::string text = codepage::Cp1251("Проверен");
    return text;
}

std::string Checking()
{
    static const std::string text = codepage::Cp1251("Проверка");
    return text;
}

std::string Failed(int32_t code)
{
    static const std::string prefix = codepage::Cp1251("Ошибка: ");
    // Digits are ASCII, so the number needs no conversion.
    return prefix + std::to_string(code);
}

}  // namespace statustext
