// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/HostAddresses.h"

#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

// A host lookup that its caller can give up on: the resolver can wait far
// longer than anyone wants to (a name server that does not answer), and a
// check must be able to stop, or start again with other settings, at once.
//
// A name is resolved on a helper thread of its own; the caller waits for it
// in Wait(), which Abandon() (from any thread) ends at once. An abandoned
// helper finishes by itself and frees what it holds, `hold` included (the
// connection's place: a lookup under way counts as a connection). An address
// typed as such needs no resolver and is resolved on the calling thread.
class HostLookup {
public:
    static std::shared_ptr<HostLookup> Start(const char *host, int32_t port, std::shared_ptr<void> hold);

    // The result, or nothing when the lookup was abandoned first.
    std::optional<HostAddresses> Wait();
    void Abandon();

    // Helper threads not yet ended, in the whole process.
    static int RunningHelpers();

private:
    void Finish(HostAddresses result);

    std::mutex FLock;
    std::condition_variable FChanged;
    std::optional<HostAddresses> FResult;  // under FLock
    bool FAbandoned = false;               // under FLock
    std::shared_ptr<void> FHold;           // let go when the helper ends
};
