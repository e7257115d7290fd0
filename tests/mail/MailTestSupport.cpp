// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/mail/MailTestSupport.h"

#include "mail/Pop3Check.h"

#include <filesystem>
#include <thread>

CheckOutcome RunCheck(TPOP3 &pop)
{
    CheckOutcome outcome;
    outcome.code = RunPop3Check(pop, [&](int32_t) { ++outcome.steps; });
    outcome.letterCount = pop.LetterCount();
    outcome.newCount = pop.NewCount();
    return outcome;
}

void OnFreshThread(const std::function<void()> &work)
{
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
        pop.MarkRead();
        outcome.letterAfterMark = pop.GetSettings().letter;
    });
    return outcome;
}

int OpenDescriptorCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto &entry : std::filesystem::directory_iterator("/proc/self/fd"))
        ++count;
    return count;
}
