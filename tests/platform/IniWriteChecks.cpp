// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/platform/IniWriteChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>

// Sorted so a test can compare the listing with an expected vector whatever order the iterator
// yields.
std::vector<std::string> NamesIn(const std::string &folder)
{
    std::vector<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

mode_t ModeOf(const std::string &path)
{
    struct stat st {};
    EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
    // Keeps the permission, setuid, setgid and sticky bits but drops the file type, so a regular
    // file of mode 0600 gives 0600; a failed stat leaves st zeroed and gives 0.
    return st.st_mode & 07777;
}

std::string Refusal(const std::function<void()> &write)
{
    try {
        write();
    } catch (const std::runtime_error &e) {
        return e.what();
    }
    return {};
}
