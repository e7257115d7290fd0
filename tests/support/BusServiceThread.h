// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDBusConnection>
#include <QThread>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

// The thread that a test's stand-in services answer on, so that the program
// under test may call them with blocking calls from the test's own thread. The
// objects move to it as it starts and back to the thread that started it as
// it ends; a subclass takes the names and exports the objects on it before its
// event loop runs (QtDBus makes an object's helpers in the thread that
// registers it) and gives them up after. Start and end are told under a lock
// of its own as well, because ThreadSanitizer cannot see Qt's own waits.
class BusServiceThread : public QThread {
public:
    BusServiceThread(QDBusConnection bus, std::vector<QObject *> objects);

    // Starts the thread; false when a name or an object could not be taken.
    bool Start();
    // Ends the thread and waits for it.
    void Stop();

protected:
    QDBusConnection &Bus() { return FBus; }
    // On this thread, before its event loop: takes the names and exports the
    // objects; false when one could not be taken.
    virtual bool Export() = 0;
    // On this thread, after its event loop: gives the names and objects up.
    virtual void Unexport() = 0;

private:
    void run() final;

    QDBusConnection FBus;
    const std::vector<QObject *> FObjects;
    QThread *const FOwner;
    std::mutex FLock;
    std::condition_variable FChanged;  // started or ended
    std::optional<bool> FExported;     // under FLock
    bool FEnded = false;               // under FLock: run() has done all it does
};
