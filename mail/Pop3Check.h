// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/Pop3.h"

#include <cstdint>
#include <functional>

// One check of a mailbox: Connect, User, Pass, Stat (with the walk of unique
// ids) and Quit of the session, in this order, up to the first step whose code
// is not 0; then the connection is closed, whatever the result (a failed check
// sends no QUIT). Each step's code goes to stepEnded, when given, as soon as
// the step ends. Returns the code of the last step run: 0 when all succeeded.
int32_t RunPop3Check(TPOP3 &session, const std::function<void(int32_t code)> &stepEnded = {});
