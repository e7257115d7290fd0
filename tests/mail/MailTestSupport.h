// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/MailInfo.h"
#include "mail/Pop3.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

// What one check left behind.
struct CheckOutcome {
    int32_t code = -1;       // the first step code that is not 0, or 0
    int steps = 0;           // steps run, the failing one included (5 for a full check)
    int32_t letterCount = -1;
    int32_t newCount = -1;
    std::string letterAfterMark;  // GetSettings().letter after MarkRead()
};

// One check as the check thread runs it (RunPop3Check), counting its steps.
CheckOutcome RunCheck(TPOP3 &pop);

// A fresh session and one check on a thread of its own, so that no earlier
// socket failure of the calling thread shows through as "the thread's last
// error"; then MarkRead. The session is gone on return.
CheckOutcome RunCheckOnFreshThread(const mailInfo &settings, bool newestFirst = false);

// Runs the function on a new thread and waits for it.
void OnFreshThread(const std::function<void()> &work);

// Entries of /proc/self/fd: the process's open descriptors.
int OpenDescriptorCount();

// Waits until at least `count` sockets (IPv4 and IPv6) are in SYN_SENT towards
// the port (/proc/net/tcp, /proc/net/tcp6); false when that does not come
// within `limit`.
bool WaitForPendingConnects(uint16_t port, int count, std::chrono::milliseconds limit);
