// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdlib>
#include <optional>
#include <string>

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
public:
    ScopedEnv(const char *name, const std::optional<std::string> &value) : FName(name)
    {
        if (const char *old = std::getenv(name))
            FOld = old;
        Set(value);
    }
    ~ScopedEnv() { Set(FOld); }
    ScopedEnv(const ScopedEnv &) = delete;
    ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
    void Set(const std::optional<std::string> &value) const
    {
        if (value)
            setenv(FName, value->c_str(), 1);
        else
            unsetenv(FName);
    }

    const char *FName;
    std::optional<std::string> FOld;
};
