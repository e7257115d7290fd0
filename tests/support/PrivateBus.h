// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// A session bus of the test's own: a dbus-daemon that lets any client own
// any name and starts no services, listening on a socket of its own, ended
// when the object goes.
class PrivateBus {
public:
    // The command line that runs a command (as another user, say); none: as it is.
    using CommandWrap = std::function<std::vector<std::string>(const std::vector<std::string> &)>;

    // Returns once the daemon has told its address; throws std::runtime_error
    // when it does not within `limit`. The daemon runs through `wrap`, and any
    // user may read its configuration and reach its socket.
    explicit PrivateBus(std::chrono::milliseconds limit, const CommandWrap &wrap = {});

    // The address, as DBUS_SESSION_BUS_ADDRESS takes it.
    const std::string &Address() const { return FAddress; }

private:
    TempDir FFolder;  // the daemon's configuration
    std::unique_ptr<ChildProcess> FDaemon;
    std::string FAddress;
};
