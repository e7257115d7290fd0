// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/BusServiceThread.h"

#include <utility>

BusServiceThread::BusServiceThread(QDBusConnection bus, std::vector<QObject *> objects)
    : FBus(std::move(bus)), FObjects(std::move(objects)), FOwner(QThread::currentThread())
{
}

bool BusServiceThread::Start()
{
    // The objects move before start(), so that Export() runs on the thread that owns them by then.
    for (QObject *object : FObjects)
        object->moveToThread(this);
    start();
    std::unique_lock lock(FLock);
    // Returns only once run() has stored Export()'s result; a failed export still leaves the
    // thread running its event loop until Stop().
    FChanged.wait(lock, [this] { return FExported.has_value(); });
    return *FExported;
}

void BusServiceThread::Stop()
{
    quit();
    {
        std::unique_lock lock(FLock);
        // FEnded is set only after Unexport() and the move back, so the objects belong to the
        // thread that built this object again before the join.
        FChanged.wait(lock, [this] { return FEnded; });
    }
    wait();
}

void BusServiceThread::run()
{
    const bool exported = Export();
    {
        // Told under the lock, so the waiter cannot be gone before the call.
        const std::lock_guard lock(FLock);
        FExported = exported;
        FChanged.notify_all();
    }
    exec();
    Unexport();
    for (QObject *object : FObjects)
        object->moveToThread(FOwner);
    {
        const std::lock_guard lock(FLock);
        FEnded = true;
        FChanged.notify_all();
    }
}
