// SPDX-License-Identifier: GPL-3.0-or-later
#include "FuzzSupport.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string ScratchRoot()
{
    if (const char *chosen = std::getenv("VELMO_FUZZ_TMPDIR"); chosen && *chosen)
        return chosen;
    if (access("/dev/shm", W_OK | X_OK) == 0)
        return "/dev/shm";
    const char *tmp = std::getenv("TMPDIR");
    return tmp && *tmp ? tmp : "/tmp";
}

std::string MakeTempDir()
{
    std::string pattern = ScratchRoot() + "/velmo-fuzz-XXXXXX";
    // mkdtemp rewrites the six X's inside pattern's own buffer, so pattern becomes the new
    // folder's path; failing aborts, since no target can run without the folder.
    if (!mkdtemp(pattern.data())) {
        std::perror("mkdtemp");
        std::abort();
    }
    return pattern;
}

}  // namespace

void FuzzFailure(const char *condition, const char *file, int line)
{
    std::fprintf(stderr, "\n%s:%d: property failed: %s\n", file, line, condition);
    std::abort();
}

const std::string &FuzzTempDir()
{
    // Never destroyed: the exit handler below still needs it.
    static const std::string *folder = [] {
        const std::string *made = new std::string(MakeTempDir());
        // At exit the static is already set, so FuzzTempDir returns the same leaked string; the
        // error_code overload keeps a failed removal from throwing during exit.
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(FuzzTempDir(), ignored);
        });
        return made;
    }();
    return *folder;
}
