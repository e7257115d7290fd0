// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/UnitMailThread.h"

#include "check/NewestFirst.h"
#include "check/StatusText.h"
#include "mail/Pop3Check.h"
#include "mail/ResultCodes.h"

#include <algorithm>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

namespace {

std::atomic<uint32_t> gNextThreadId{1};
std::atomic<int> gLiveCount{0};

constexpr uint32_t kStepMs = 1000;  // what one step of the wait counts for

}  // namespace

MailThread::MailThread(int32_t row, const mailInfo &info, MailThreadSink &sink,
                       std::shared_ptr<HandOverQueue> queue, MailThreadOptions options)
    : FThreadId(gNextThreadId++),
      FSink(&sink),
      FQueue(std::move(queue)),
      FStep(options.step ? std::move(options.step) : std::make_shared<TimedStepWaiter>()),
      FReceiveTimeoutMs(options.receiveTimeoutMs)
{
    if (options.tlsPorts)
        FPop.SetTlsPorts(std::move(*options.tlsPorts));
    ApplySettings(info, false);
    FRow = row;
    FIntervalChanged = false;
    FCheckNow = false;
    ++gLiveCount;
    try {
        std::thread(&MailThread::ThreadMain, this).detach();
    } catch (const std::system_error &error) {
        --gLiveCount;
        throw std::runtime_error(std::string("Thread creation error: ") + error.what());
    }
}

MailThread::~MailThread() = default;

int MailThread::LiveCount()
{
    return gLiveCount;
}

void MailThread::ThreadMain(MailThread *self)
{
    self->Execute();
    // Execute returns only after a stop, and Stop() does all its work under
    // FLock: once the lock is free, nobody else touches the object.
    { std::lock_guard lock(self->FLock); }
    delete self;
    --gLiveCount;
}

void MailThread::Execute()
{
    while (BeginCheck()) {
        CheckMail();
        if (FStopped)
            return;
        TakeResult();
        // Fixed order: the totals read the state and the row.
        SyncState();
        SyncRow();
        SyncTotals();
        EndCheck();
        if (!Wait())
            return;
        ReadCounts();
        FStatus = statustext::Checking();
        SyncRow();
        if (FStopped)
            return;
    }
}

bool MailThread::BeginCheck()
{
    std::lock_guard lock(FLock);
    if (FStopped)
        return false;
    FBusy = true;
    return true;
}

// Each step's code goes to FLastCode as soon as the step ends, so a click on
// the row during a check shows the step reached so far.
void MailThread::CheckMail()
{
    RunPop3Check(FPop, [this](int32_t code) { FLastCode = code; });
}

void MailThread::TakeResult()
{
    std::lock_guard lock(FLock);
    // Read after failed checks too: they show the counts the session last reached.
    FNewCount = FPop.NewCount();
    FCount = FPop.LetterCount();
    const int32_t code = FLastCode;
    if (code == pop3code::kOk) {
        FStatus = statustext::Checked();
        FState = CheckState::kChecked;
    } else {
        FStatus = statustext::Failed(code);
        FState = CheckState::kFailed;
    }
    // New letters mean the walk found the newest letter new and took its id.
    if (FNewCount > 0)
        FNewestUidStale = false;
    if (FNewCount > 0 && code == pop3code::kOk) {
        // Settings applied during this check are newer than the session's.
        if (!FPendingSession)
            FInfo = FPop.GetSettings();
        FState = CheckState::kNewLetters;
    }
}

void MailThread::EndCheck()
{
    std::lock_guard lock(FLock);
    FBusy = false;
    ApplyPendingToSession();
}

// The wait counts steps, not clock time; the comparisons are unsigned 32-bit.
// Each step's end is looked at as if the thread woke at every one, but it
// sleeps through the steps at whose end nothing can happen: up to the step
// that reaches the interval, or the step during which a command woke it.
bool MailThread::Wait()
{
    FStep->Start();
    uint32_t waited = 0;
    for (;;) {
        uint32_t steps = 0;
        {
            // A command from here on wakes the sleep; one made before is in the flags.
            std::lock_guard lock(FLock);
            FStep->ClearWake();
            steps = StepsToSleep(waited);
        }
        const uint32_t slept = FStep->Sleep(steps);
        if (FStopped)
            return false;
        waited += slept * kStepMs;
        std::lock_guard lock(FLock);
        const auto interval = static_cast<uint32_t>(FInfo.interval);
        if (FIntervalChanged) {
            FIntervalChanged = false;
            if (interval != static_cast<uint32_t>(FOldInterval) && interval < waited)
                waited = 0;
        }
        if (FCheckNow) {
            FCheckNow = false;
            FDue = true;
        }
        if (waited >= interval)
            FDue = true;
        if (FDue && !FHeld) {
            FDue = false;
            return true;
        }
    }
}

// Under FLock. The steps until the first step end at which the wait can end
// by itself: the step whose waited time reaches the interval or, when the
// count would wrap past 2^32 before that, the step where it wraps (the count
// is then low again and looked at anew). A command not yet seen is seen at
// the end of the first step, and so is a release that came before this sleep.
// A held thread that is due waits for its release (which wakes it) alone.
uint32_t MailThread::StepsToSleep(uint32_t waited) const
{
    if (FCheckNow || FIntervalChanged || (FDue && !FHeld))
        return 1;
    constexpr uint64_t kWrap = uint64_t{1} << 32;
    const auto interval = static_cast<uint32_t>(FInfo.interval);
    const uint64_t toInterval = interval > waited ? (uint64_t{interval} - waited + kStepMs - 1) / kStepMs : 1;
    const uint64_t toWrap = (kWrap - waited + kStepMs - 1) / kStepMs;
    if (FDue)
        return static_cast<uint32_t>(toWrap);
    return static_cast<uint32_t>(std::min(toInterval, toWrap));
}

// A mark-as-read made during the wait shows as 0 new letters.
void MailThread::ReadCounts()
{
    std::lock_guard lock(FLock);
    FNewCount = FPop.NewCount();
    FCount = FPop.LetterCount();
}

bool MailThread::HandOver(std::function<void()> work)
{
    return FQueue->Run(std::move(work), FStopped);
}

bool MailThread::SyncState()
{
    return HandOver([sink = FSink, id = FThreadId, state = FState] { sink->SetThreadState(id, state); });
}

bool MailThread::SyncRow()
{
    // The row and the name are read when the hand-over runs on the GUI
    // thread: a SetRow or a rename made after it was queued counts, so an
    // old name is never written back over a new one.
    return HandOver([this, status = FStatus, newCount = FNewCount, count = FCount] {
        std::string namemail;
        {
            std::lock_guard lock(FLock);
            namemail = FInfo.namemail;
        }
        FSink->SyncRow(FRow, status, newCount, count, namemail);
    });
}

bool MailThread::SyncTotals()
{
    return HandOver([sink = FSink] { sink->UpdateTotals(); });
}

void MailThread::CheckNow()
{
    std::lock_guard lock(FLock);
    FCheckNow = true;
    FStep->Wake();
}

bool MailThread::MarkRead()
{
    // Test and mark are one step: no check can start while FLock is held.
    std::lock_guard lock(FLock);
    if (FBusy)
        return false;
    if (FNewestUidStale) {
        // The session's newest id still belongs to the account before the
        // last change: the letter stays as it was passed in.
        const mailInfo kept = FPop.GetSettings();
        FPop.MarkRead();
        FPop.SetSettings(kept);
    } else {
        FPop.MarkRead();
    }
    return true;
}

void MailThread::HoldChecks()
{
    std::lock_guard lock(FLock);
    FHeld = true;
}

void MailThread::ReleaseChecks()
{
    std::lock_guard lock(FLock);
    FHeld = false;
    if (FDue)
        FStep->Wake();
}

bool MailThread::CheckDue()
{
    std::lock_guard lock(FLock);
    return FDue;
}

void MailThread::WallClockSet()
{
    FStep->Retime();
}

std::string MailThread::CurrentLetter()
{
    std::lock_guard lock(FLock);
    // Settings waiting for the end of a check already carry the newest letter.
    if (!FPendingSession)
        FInfo = FPop.GetSettings();
    return FInfo.letter;
}

int32_t MailThread::LastCode() const
{
    return FLastCode;
}

void MailThread::SetRow(int32_t row)
{
    FRow = row;
}

void MailThread::ApplySettings(const mailInfo &info, bool accountChanged)
{
    std::lock_guard lock(FLock);
    FOldInterval = FInfo.interval;
    FInfo = info;
    FPendingSession = info;
    FPendingAccountReset = FPendingAccountReset || accountChanged;
    if (accountChanged)
        FCheckNow = true;
    else
        FIntervalChanged = true;
    FStep->Wake();
    // A running check keeps the settings it started with.
    if (!FBusy)
        ApplyPendingToSession();
}

// Under FLock, between checks.
void MailThread::ApplyPendingToSession()
{
    if (!FPendingSession)
        return;
    if (FPendingAccountReset) {
        // Zeroed before the new settings go in, so the session keeps the
        // letter passed in ("0" after an account change) rather than the
        // newest id of the previous account.
        FPop.MarkRead();
        FPop.ClearCount();
        FNewestUidStale = true;
    }
    mailInfo session = *FPendingSession;
    if (FReceiveTimeoutMs)
        session.timeout = *FReceiveTimeoutMs;
    FPop.SetSettings(session);
    FPop.SetNewestFirst(IsNewestFirstHost(FPendingSession->host));
    FPendingSession.reset();
    FPendingAccountReset = false;
}

void MailThread::Stop()
{
    // All of it under FLock: the worker frees the object only after taking
    // FLock once more, so nothing here can touch a freed object.
    std::lock_guard lock(FLock);
    FStopped = true;
    FPop.Abort();
    FStep->Cancel();
    FQueue->NotifyStopped();
}
