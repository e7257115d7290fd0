// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/NetworkFailure.h"

#include "mail/ResultCodes.h"
#include "mail/WsaError.h"

#include <algorithm>
#include <array>

namespace {

// One POP3 result code and the socket error codes, kept in one list so a single search covers both
// kinds.
constexpr std::array kNetworkFailures = {
    pop3code::kHostNotResolved,
    wsa::kHostNotFound,
    wsa::kNoData,
    wsa::kNetworkDown,
    wsa::kNetworkUnreachable,
    wsa::kHostUnreachable,
    wsa::kConnectionRefused,
    wsa::kTimedOut,
};

}  // namespace

bool IsNetworkFailure(int32_t code)
{
    // Any code not listed, success included, gives false.
    return std::find(kNetworkFailures.begin(), kNetworkFailures.end(), code) != kNetworkFailures.end();
}
