// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>
#include <string>
#include <string_view>

// The one crossing between the core's Windows-1251 byte strings and Qt's text.
QString FromCp1251(const std::string &text);
// nullopt when the text holds a character that Windows-1251 cannot represent.
std::optional<std::string> ToCp1251(const QString &text);
