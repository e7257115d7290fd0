// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Pop3Check.h"

#include "mail/ResultCodes.h"

int32_t RunPop3Check(TPOP3 &session, const std::function<void(int32_t code)> &stepEnded)
{
    using Step = int32_t (TPOP3::*)();
    // The steps run in this order because each one reads replies that an earlier step may have
    // sent together, such as User sending USER, PASS and STAT at once.
    static constexpr Step kSteps[] = {&TPOP3::Connect, &TPOP3::User, &TPOP3::Pass, &TPOP3::Stat,
                                      &TPOP3::Quit};
    int32_t code = pop3code::kOk;
    for (const Step step : kSteps) {
        code = (session.*step)();
        // stepEnded sees every step's code, the failing one included, before the loop stops.
        if (stepEnded)
            stepEnded(code);
        if (code != pop3code::kOk)
            break;
    }
    // Between checks the server holds no session of ours.
    session.Close();
    // 0 only when Quit succeeded as well.
    return code;
}
