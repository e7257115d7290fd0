// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// A wake-up that the test's thread posts and a stand-in service's own thread
// takes: an eventfd that turns readable when posted, watched on the service's
// thread by a QSocketNotifier, so that what the test asks for is done there.
class ThreadWake {
public:
    ThreadWake();
    ~ThreadWake();
    ThreadWake(const ThreadWake &) = delete;
    ThreadWake &operator=(const ThreadWake &) = delete;

    // Makes the descriptor readable; a failure is a test failure naming `what`.
    void Post(const char *what);
    // Takes the posted wake-ups: false when there was none.
    bool Take();
    int Descriptor() const { return FFd; }

private:
    int FFd;
};
