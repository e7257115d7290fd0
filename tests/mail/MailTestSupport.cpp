// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/mail/MailTestSupport.h"

#include "mail/Pop3Check.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

CheckOutcome RunCheck(TPOP3 &pop)
{
    CheckOutcome outcome;
    // The callback runs once per step RunPop3Check performs, so steps counts the failing step too;
    // the counts are read after the check, whatever its code.
    outcome.code = RunPop3Check(pop, [&](int32_t) { ++outcome.steps; });
    outcome.letterCount = pop.LetterCount();
    outcome.newCount = pop.NewCount();
    return outcome;
}

void OnFreshThread(const std::function<void()> &work)
{
    // join() blocks until the work ends, so the references it captures stay valid.
    std::thread(work).join();
}

CheckOutcome RunCheckOnFreshThread(const mailInfo &settings, bool newestFirst)
{
    CheckOutcome outcome;
    OnFreshThread([&] {
        TPOP3 pop;
        pop.SetSettings(settings);
        pop.SetNewestFirst(newestFirst);
        outcome = RunCheck(pop);
        // MarkRead runs on the same thread and session, before the session is destroyed with the
        // lambda.
        pop.MarkRead();
        outcome.letterAfterMark = pop.GetSettings().letter;
    });
    return outcome;
}

int OpenDescriptorCount()
{
    int count = 0;
    // The iterator's own open handle on /proc/self/fd is counted too, so only differences between
    // calls mean anything.
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}

namespace {

int PendingConnectsIn(const char *table, uint16_t port)
{
    // The kernel's state number for SYN_SENT, written in hex as the tables show it.
    constexpr const char *kSynSent = "02";
    std::ifstream lines(table);
    std::string line;
    std::getline(lines, line);  // header
    int pending = 0;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        fields >> slot >> local >> remote >> state;
        // The remote field ends in the port in hex after the last colon, e.g. "0100007F:006E"
        // gives 110.
        const auto colon = remote.rfind(':');
        if (colon != std::string::npos && std::stoul(remote.substr(colon + 1), nullptr, 16) == port
            && state == kSynSent)
            ++pending;
    }
    return pending;
}

}  // namespace

bool WaitForPendingConnects(uint16_t port, int count, std::chrono::milliseconds limit)
{
    // Both tables are read before the deadline is checked, so a count already reached returns true
    // even with a zero limit.
    for (auto until = std::chrono::steady_clock::now() + limit;;) {
        if (PendingConnectsIn("/proc/net/tcp", port) + PendingConnectsIn("/proc/net/tcp6", port) >= count)
            return true;
        if (std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}
