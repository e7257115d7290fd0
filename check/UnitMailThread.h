// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "check/HandOver.h"
#include "check/MailThreadSink.h"
#include "check/StepWaiter.h"
#include "mail/ConnectionLimit.h"
#include "mail/MailInfo.h"
#include "mail/Pop3.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct MailThreadOptions {
    // The step of the wait between checks; null: real one-second steps.
    std::shared_ptr<StepWaiter> step;
    // The ports that speak TLS; none given: the standard one (995).
    std::optional<std::vector<uint16_t>> tlsPorts = std::nullopt;
    // The receive time-out the session uses instead of the settings' own
    // (mailInfo::timeout); none: the settings' own.
    std::optional<int32_t> receiveTimeoutMs = std::nullopt;
    // The limit of connections under way, shared by the window's threads;
    // null: one of the thread's own.
    std::shared_ptr<ConnectionLimit> connections = nullptr;
};

// The check thread of one mailbox: checks it with its own POP3 session, hands
// the result to the window (SyncState, SyncRow, SyncTotals, run on the GUI
// thread while this thread waits), waits out the polling interval in steps
// and checks again, until Stop().
//
// Made with new on the GUI thread; the worker (a detached std::thread) starts
// once the object is complete. The object frees itself when its loop ends,
// which happens only after Stop(); nothing joins or deletes it from outside.
// Every public operation is for the GUI thread and never waits for the network.
class MailThread final {
public:
    MailThread(int32_t row, const mailInfo &info, MailThreadSink &sink,
               std::shared_ptr<HandOverQueue> queue, MailThreadOptions options = {});
    MailThread(const MailThread &) = delete;
    MailThread &operator=(const MailThread &) = delete;

    // Ends the current wait at the end of its step; during a check, the wait
    // after it ends after its first step. A check that is looking its host up
    // gives the lookup up and starts again at once instead.
    void CheckNow();
    // Marks as read what the window shows: the session's letter moves to the
    // newest unique id of the last check handed over. Between checks, at once:
    // the new-letter count goes to 0, and true. While a check and its
    // hand-overs run, false: the mark is kept and made when the check ends,
    // up to the same id; the letters that check found newer stay new. The
    // check's result is then handed over after LetterMarked, with the counts
    // after the mark. After an account change the letter stays as passed in
    // until a check has seen the new account's newest letter.
    bool MarkRead();
    // While held (the machine is about to sleep), no check starts: a wait
    // that runs out, or a CheckNow, leaves the thread due and waiting. A
    // running check finishes. Release lets a due thread check at the end of
    // the running step; one not due waits on as before.
    void HoldChecks();
    void ReleaseChecks();
    // Held, and its wait has run out (or a check was asked for) meanwhile.
    bool CheckDue();
    // The wall clock was set: a running wait works out anew when on the wall
    // clock its end falls (see BootStepClock); it ends no sooner for that.
    void WallClockSet();
    // The session's letter (the newest unique id marked as read).
    std::string CurrentLetter();
    // Result code of the last check step: during a check, that of the step
    // reached so far; 0 before the first.
    int32_t LastCode() const;
    // What the server said when it refused the login at the last check step
    // (serverwords::FromReply, Windows-1251); empty when it refused nothing.
    std::string LastRefusal();
    // The table row the next row hand-over writes, also one already requested.
    void SetRow(int32_t row);
    // New settings, for the thread's own copy at once: the wait looks at the
    // interval again at its next step. The session takes them at once between
    // checks, or at the end of a running check, so the next check uses them.
    // accountChanged also zeroes the session's counts, keeps the letter passed
    // in, drops a mark kept for the end of a check and asks for a check
    // (within one step). A check that is looking its host up or waiting for
    // its place among the connections gives that up and starts again at once
    // with the new settings.
    void ApplySettings(const mailInfo &info, bool accountChanged);
    // From its return: no check starts, no hand-over reaches the sink (not
    // even one already requested), a blocked check or wait is cut; the worker
    // then frees the object. The pointer must not be used afterwards.
    void Stop();

    // Unique among all thread objects of the process; known from construction.
    uint32_t ThreadID() const { return FThreadId; }

    // Thread objects not yet freed, in the whole process.
    static int LiveCount();

private:
    ~MailThread();

    static void ThreadMain(MailThread *self);
    void Execute();
    bool BeginCheck();
    void CheckMail();
    bool RestartAbandoned();
    void TakeResult();
    void ApplyKeptMark();
    void HandOverResult();
    bool EndCheck();
    bool Wait();
    uint32_t StepsToSleep(uint32_t waited) const;
    void ReadCounts();
    bool HandOver(std::function<void()> work);
    bool SyncState();
    bool SyncRow();
    bool SyncTotals();
    bool SyncMarked();
    void ApplyPendingToSession();

    const uint32_t FThreadId;
    MailThreadSink *const FSink;
    const std::shared_ptr<HandOverQueue> FQueue;
    const std::shared_ptr<StepWaiter> FStep;
    const std::optional<int32_t> FReceiveTimeoutMs;

    // Guards the settings, the flags and the session between checks. The
    // worker holds it only for bookkeeping, never across network I/O, a step
    // or a hand-over.
    std::mutex FLock;
    mailInfo FInfo;                               // under FLock
    TPOP3 FPop;                                   // used by a check alone while FBusy
    bool FCheckNow = false;                       // under FLock
    bool FBusy = false;                           // under FLock
    bool FIntervalChanged = false;                // under FLock
    bool FHeld = false;                           // under FLock: see HoldChecks
    bool FDue = false;                            // under FLock: a held wait has ended
    int32_t FOldInterval = 0;                     // under FLock
    std::optional<mailInfo> FPendingSession;      // settings for the session; under FLock
    bool FPendingAccountReset = false;            // under FLock
    bool FNewestUidStale = false;                 // under FLock: see ApplyPendingToSession
    // A mark asked for during a check, up to FMarkUpTo (none: the letter
    // stays as it is); under FLock.
    bool FMarkKept = false;
    std::optional<std::string> FMarkUpTo;
    std::string FShownNewestUid = "0";            // under FLock: the newest id of the row shown
    int32_t FCodeBefore = 0;                      // the worker's: FLastCode before the check
    std::string FRefusal;                         // under FLock: what goes with FLastCode
    std::string FRefusalBefore;                   // the worker's: FRefusal before the check
    std::atomic<int32_t> FLastCode{0};
    std::atomic<int32_t> FRow{0};                 // read by the row hand-over on the GUI thread
    std::atomic<bool> FStopped{false};            // set under FLock by Stop()

    // The worker's own view of the last check.
    std::string FStatus;
    int32_t FNewCount = 0;
    int32_t FCount = 0;
    CheckState FState = CheckState::kChecked;
    std::optional<std::string> FMarkedLetter;     // a kept mark made, for the next hand-over
    std::string FResultNewestUid = "0";           // the newest id of the last result
};
