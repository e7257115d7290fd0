// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// A system error number (errno) in words for the user, in Russian: the
// system's own texts follow its locale, which need not be Russian.
std::string SystemErrorText(int error);
