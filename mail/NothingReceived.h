// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

// The text a receive gives when nothing was received (the peer closed, the
// receive failed or timed out): the socket hands it up, the receiver passes it
// on, and the session takes it for the end of the connection. A server's reply
// of that very text reads the same.
inline constexpr char kNothingReceived[] = "0";

inline bool IsNothingReceived(std::string_view reply)
{
    return reply == kNothingReceived;
}
