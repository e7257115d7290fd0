// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/HandOver.h"

#include <algorithm>
#include <utility>

bool HandOverQueue::Run(std::function<void()> work, const std::atomic<bool> &stopped)
{
    Request request{std::move(work), &stopped};
    std::unique_lock lock(FLock);
    if (stopped || FPump == nullptr)
        return false;
    FQueued.push_back(&request);
    // Emitted under FLock: the pump cannot be detached and destroyed meanwhile.
    emit FPump->Wake();
    request.changed.wait(lock, [&] {
        return request.state == State::Ran || request.state == State::Dropped
            || (request.state == State::Queued && stopped);
    });
    if (request.state == State::Queued)
        FQueued.erase(std::find(FQueued.begin(), FQueued.end(), &request));
    return request.state == State::Ran;
}

// Work that is running or has been taken is past the stop flag's reach; only
// the queued requests of stopped threads have a reason to wake.
void HandOverQueue::NotifyStopped()
{
    std::lock_guard lock(FLock);
    for (Request *request : FQueued) {
        if (*request->stopped)
            request->changed.notify_one();
    }
}

std::size_t HandOverQueue::PendingCount() const
{
    std::lock_guard lock(FLock);
    return FQueued.size();
}

void HandOverQueue::Attach(HandOverPump *pump)
{
    std::lock_guard lock(FLock);
    FPump = pump;
}

void HandOverQueue::Detach()
{
    std::lock_guard lock(FLock);
    FPump = nullptr;
    for (Request *request : FQueued)
        SetState(*request, State::Dropped);
    FQueued.clear();
}

void HandOverQueue::RunPending(const ErrorHandler &onError)
{
    std::unique_lock lock(FLock);
    while (!FQueued.empty()) {
        Request &request = *FQueued.front();
        FQueued.pop_front();
        if (*request.stopped) {
            SetState(request, State::Dropped);
            continue;
        }
        request.state = State::Running;
        lock.unlock();
        // An exception must not unwind into the event loop that runs this:
        // the work counts as dropped and the error goes to the handler.
        std::exception_ptr error;
        try {
            request.work();
        } catch (...) {
            error = std::current_exception();
        }
        Finish(request, error ? State::Dropped : State::Ran);
        if (error && onError)
            onError(error);
        lock.lock();
    }
}

// After this the request may be gone: its thread returns from Run.
void HandOverQueue::Finish(Request &request, State state)
{
    std::lock_guard lock(FLock);
    SetState(request, state);
}

// The notification is made under FLock: the waiting thread cannot see the new
// state, return and take the condition variable off its stack before FLock is
// released.
void HandOverQueue::SetState(Request &request, State state)
{
    request.state = state;
    request.changed.notify_one();
}

HandOverPump::HandOverPump(std::shared_ptr<HandOverQueue> queue, ErrorHandler onError,
                           QObject *parent)
    : QObject(parent), FQueue(std::move(queue)), FOnError(std::move(onError))
{
    connect(this, &HandOverPump::Wake, this, &HandOverPump::RunPending, Qt::QueuedConnection);
    FQueue->Attach(this);
}

HandOverPump::~HandOverPump()
{
    FQueue->Detach();
}

void HandOverPump::RunPending()
{
    FQueue->RunPending(FOnError);
}
