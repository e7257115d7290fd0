// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// The text without its leading and trailing blanks and control characters
// (the bytes 0 to 32).
std::string Trim(std::string_view text);
