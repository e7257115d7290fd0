#pragma once

#include "tests/support/ChildProcess.h"
#include "tests/support/TempDir.h"

#include <chrono>
#include <memory>
#include <string>

// A session bus of the test's own: a dbus-daemon that lets any client own
// any name and starts no services, listening on a socket of its own, ended
// when the object goes.
class PrivateBus {
public:
    // Returns once the daemon has told its address; throws std::runtime_error
    // when it does not within `limit`.
    explicit PrivateBus(std::chrono::milliseconds limit);

    // The address, as DBUS_SESSION_BUS_ADDRESS takes it.
    const std::string &Address() const { return FAddress; }

private:
    TempDir FFolder;  // the daemon's configuration
    std::unique_ptr<ChildProcess> FDaemon;
    std::string FAddress;
};
