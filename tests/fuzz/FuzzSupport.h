// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// What the fuzz targets share.

// A property that does not hold: prints what and where, then aborts, so that
// libFuzzer keeps the input as a crash.
#define FUZZ_CHECK(condition)                                                  \
    do {                                                                       \
        if (!(condition))                                                      \
            FuzzFailure(#condition, __FILE__, __LINE__);                       \
    } while (false)

[[noreturn]] void FuzzFailure(const char *condition, const char *file, int line);

// A scratch folder of this process, made at the first call and removed with
// what it holds when the process exits. It lies in $VELMO_FUZZ_TMPDIR when set,
// else on /dev/shm when that can be written (a file there costs no disk sync,
// which keeps runs fast), else in $TMPDIR or /tmp.
const std::string &FuzzTempDir();
