// SPDX-License-Identifier: GPL-3.0-or-later
#include "check/UnitMailThread.h"

#include "check/NewestFirst.h"
#include "check/StatusText.h"
#include "mail/Pop3Check.h"
#include "mail/ResultCodes.h"
#include "mail/ServerWords.h"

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
    FPop.SetConnectionLimit(options.connections ? std::move(options.connections)
                                                : std::make_shared<ConnectionLimit>());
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
        do {
            CheckMail();
            if (FStopped)
                return;
        } while (RestartAbandoned());
        TakeResult();
        do {
            HandOverResult();
        } while (EndCheck());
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
    FCodeBefore = FLastCode;
    FRefusalBefore = FRefusal;
    return true;
}

// Each step's code goes to FLastCode as soon as the step ends, so a click on
// the row during a check shows the step reached so far.
void MailThread::CheckMail()
{
    RunPop3Check(FPop, [this](int32_t code) {
        std::string refusal = serverwords::FromReply(FPop.Refusal());
        std::lock_guard lock(FLock);
        FRefusal = std::move(refusal);
        FLastCode = code;
    });
}

// A check whose host lookup was given up for new settings or a check-now
// starts again at once, with the settings in force now, and shows nothing of
// the check given up.
bool MailThread::RestartAbandoned()
{
    std::lock_guard lock(FLock);
    if (FStopped || !FPop.ConnectAbandoned())
        return false;
    FLastCode = FCodeBefore;
    FRefusal = FRefusalBefore;
    FCheckNow = false;
    ApplyPendingToSession();
    return true;
}

void MailThread::TakeResult()
{
    std::lock_guard lock(FLock);
    // New letters mean the walk found the newest letter new and took its id.
    if (FPop.NewCount() > 0)
        FNewestUidStale = false;
    if (FMarkKept)
        ApplyKeptMark();
    // Read after failed checks too: they show the counts the session last reached.
    FNewCount = FPop.NewCount();
    FCount = FPop.LetterCount();
    FResultNewestUid = FPop.NewestUid();
    const int32_t code = FLastCode;
    if (code == pop3code::kOk) {
        FStatus = statustext::Checked();
        FState = CheckState::kChecked;
    } else {
        FStatus = statustext::Failed(code);
        FState = CheckState::kFailed;
    }
    // Settings applied during this check are newer than the session's.
    if ((FNewCount > 0 || FMarkedLetter) && code == pop3code::kOk && !FPendingSession)
        FInfo = FPop.GetSettings();
    if (FNewCount > 0 && code == pop3code::kOk)
        FState = CheckState::kNewLetters;
}

// Under FLock, with the session between checks: the mark asked for during
// the check, up to the id the window showed then.
void MailThread::ApplyKeptMark()
{
    if (FMarkUpTo)
        FPop.MarkReadUpTo(*FMarkUpTo);
    else
        FPop.MarkReadUpTo(FPop.GetSettings().letter);
    FMarkKept = false;
    FMarkUpTo.reset();
    FMarkedLetter = FPop.GetSettings().letter;
}

// Fixed order: the totals read the state and the row.
void MailThread::HandOverResult()
{
    if (FMarkedLetter) {
        SyncMarked();
        FMarkedLetter.reset();
    }
    SyncState();
    SyncRow();
    SyncTotals();
}

// A mark asked for while the result was being handed over is made now, and
// the result handed over once more (true); otherwise the check is over.
bool MailThread::EndCheck()
{
    std::lock_guard lock(FLock);
    if (FMarkKept && !FStopped) {
        ApplyKeptMark();
        FNewCount = FPop.NewCount();
        if (FState == CheckState::kNewLetters && FNewCount == 0)
            FState = CheckState::kChecked;
        if (!FPendingSession)
            FInfo = FPop.GetSettings();
        return true;
    }
    FBusy = false;
    ApplyPendingToSession();
    return false;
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
    // From when the row shows, a mark is up to the newest letter it counted.
    return HandOver([this, status = FStatus, newCount = FNewCount, count = FCount,
                     newest = FResultNewestUid] {
        std::string namemail;
        {
            std::lock_guard lock(FLock);
            namemail = FInfo.namemail;
            FShownNewestUid = newest;
        }
        FSink->SyncRow(FRow, status, newCount, count, namemail);
    });
}

bool MailThread::SyncTotals()
{
    return HandOver([sink = FSink] { sink->UpdateTotals(); });
}

bool MailThread::SyncMarked()
{
    return HandOver([sink = FSink, id = FThreadId, letter = *FMarkedLetter] {
        sink->LetterMarked(id, letter);
    });
}

void MailThread::CheckNow()
{
    std::lock_guard lock(FLock);
    FCheckNow = true;
    FStep->Wake();
    if (FBusy)
        FPop.AbandonLookup(false);
}

bool MailThread::MarkRead()
{
    // Test and mark are one step: no check can start while FLock is held.
    std::lock_guard lock(FLock);
    if (FBusy) {
        // Up to what the window shows; after an account change, nothing of
        // the new account has been shown yet.
        FMarkKept = true;
        FMarkUpTo = FNewestUidStale ? std::nullopt : std::optional<std::string>(FShownNewestUid);
        return false;
    }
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

std::string MailThread::LastRefusal()
{
    std::lock_guard lock(FLock);
    return FRefusal;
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
    if (accountChanged) {
        FCheckNow = true;
        // What was shown belongs to the account before.
        FMarkKept = false;
        FMarkUpTo.reset();
    } else {
        FIntervalChanged = true;
    }
    FStep->Wake();
    // A running check keeps the settings it started with, unless it has not
    // got past its host lookup: then it starts again with these.
    if (FBusy)
        FPop.AbandonLookup(true);
    else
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
