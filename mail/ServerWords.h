// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// What a server said when it refused a login, made fit to show: the server's
// bytes are untrusted and of any encoding.
namespace serverwords {

// The most characters kept of a server's words.
inline constexpr std::size_t kMaxLength = 200;

// The text of a reply after its status word ("-ERR", or the "-ER" that counts
// as one) and the blanks after it, as Windows-1251: valid UTF-8 is decoded (a
// character Windows-1251 lacks becomes "?"), every byte that is no part of
// valid UTF-8 becomes "?", control characters go (C0, DEL and C1), blanks at
// the ends are trimmed, and at most kMaxLength characters stay. Reads no
// further into the reply than those characters need.
std::string FromReply(std::string_view reply);

// The response codes (in brackets at the start of the words, any case) that
// the program explains.
enum class ResponseCode { kNone, kAuth, kSysTemp, kSysPerm, kInUse, kLoginDelay };
ResponseCode CodeOf(std::string_view words);

}  // namespace serverwords
