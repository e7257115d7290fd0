// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>

// The check results that say the network, not the mailbox, failed: the host
// name did not resolve, the network or the host could not be reached, the
// connection was refused or timed out. A mailbox whose last check ended so is
// worth checking again as soon as the network comes back.
bool IsNetworkFailure(int32_t code);
