// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// The test servers model a server without CAPA (one of RFC 1939 alone) unless
// told otherwise: they answer the session's CAPA command themselves, as such a
// server does, so that their replies are those to USER, PASS and the rest.
inline constexpr std::string_view kCapaCommand = "CAPA\r\n";
inline constexpr std::string_view kCapaRefusal = "-ERR unknown command\r\n";
