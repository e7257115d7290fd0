// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/NetworkFailure.h"

#include "mail/ResultCodes.h"
#include "mail/WsaError.h"

#include <algorithm>
#include <array>

namespace {

// Windows Sockets numbers the socket layer passes through without a name of its own.
constexpr int32_t kNoAddress = 11004;           // WSANO_DATA
constexpr int32_t kNetworkDown = 10050;         // WSAENETDOWN
constexpr int32_t kNetworkUnreachable = 10051;  // WSAENETUNREACH
constexpr int32_t kHostUnreachable = 10065;     // WSAEHOSTUNREACH

constexpr std::array kNetworkFailures = {
    pop3code::kHostNotResolved,
    wsa::kHostNotFound,
    kNoAddress,
    kNetworkDown,
    kNetworkUnreachable,
    kHostUnreachable,
    wsa::kConnectionRefused,
    wsa::kTimedOut,
};

}  // namespace

bool IsNetworkFailure(int32_t code)
{
    return std::find(kNetworkFailures.begin(), kNetworkFailures.end(), code) != kNetworkFailures.end();
}
