// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

// The status texts a check thread hands over for its table row, in Windows-1251.
namespace statustext {

std::string Checked();             // "Проверен": the last check succeeded
std::string Checking();            // "Проверка": a check has begun
std::string Failed(int32_t code);  // "Ошибка: " and the check's result code in decimal

}  // namespace statustext
