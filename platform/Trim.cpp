// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/Trim.h"

#include <algorithm>

namespace {

bool IsBlankOrControl(char c)
{
    // The cast keeps bytes 128 to 255 from reading as negative and counting as blanks.
    return static_cast<unsigned char>(c) <= ' ';
}

}  // namespace

std::string Trim(std::string_view text)
{
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlankOrControl);
    const auto last = std::find_if_not(text.rbegin(), text.rend(), IsBlankOrControl).base();
    // On all-blank text, first reaches end while last reaches begin, so an empty string comes
    // back.
    return first < last ? std::string(first, last) : std::string();
}
