// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/MailInfo.h"
#include "mail/Mailrecv.h"
#include "mail/ResultCodes.h"

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The POP3 session of one mailbox: logs in, counts the letters (STAT) and walks
// the unique ids (UIDL) from the newest end until the first letter that is not
// new: the one whose id is the stored letter itself, or one whose id does not
// come after it in the order of pop3reply::UidLess. Every step returns a code,
// 0 for success; nothing is thrown.
class TPOP3 {
public:
    // The most UIDL commands of one walk. Had every letter it reached been
    // new, the letters beyond it count as new without being asked about (as a
    // first check finds them, since ids grow with the letters).
    static constexpr int32_t kMaxWalkSteps = 2000;

    TPOP3();

    void SetSettings(const mailInfo &info);
    mailInfo GetSettings() const;
    void SetNewestFirst(bool flag);

    // One step each; a check (mail/Pop3Check.h) runs them in this order and
    // stops at the first code that is not 0. Connect reads the greeting; Stat
    // also walks the unique ids, and fails with 100 when its counts are not
    // decimal numbers. Each reply is one line, judged up to its first CR, LF or
    // zero byte.
    int32_t Connect();
    int32_t User();
    int32_t Pass();
    int32_t Stat();
    int32_t Quit();
    // Ends the connection without a word to the server (nothing is lost: a
    // check changes nothing on the server).
    void Close();

    int32_t LetterCount() const { return FCount; }
    int32_t NewCount() const { return FNewCount; }
    // New count to 0; letter moves on to the newest unique id seen, never back.
    void MarkRead();
    // Marks what was seen before the last walk: letter moves on to uid (never
    // back), and the new count becomes the number of letters the last walk
    // found newer than the letter, so letters that came since stay new.
    void MarkReadUpTo(const std::string &uid);
    // The newest unique id a walk found new ("0" before any).
    const std::string &NewestUid() const { return FNewestUid; }
    void ClearCount();

    // Cuts a running step short from another thread; see TClientSocks::Abort.
    void Abort();
    // See TClientSocks::AbandonLookup, ConnectAbandoned, SetConnectionLimit.
    void AbandonLookup(bool inLine);
    bool ConnectAbandoned() const;
    void SetConnectionLimit(std::shared_ptr<ConnectionLimit> limit);
    // Which ports speak TLS (995 unless set); see TClientSocks::SetTlsPorts.
    // For tests, which cannot listen on 995.
    void SetTlsPorts(std::vector<uint16_t> ports);
    // How long a whole check may take; see TClientSocks::SetCheckTimeLimit.
    void SetCheckTimeLimit(std::chrono::milliseconds limit);

private:
    int32_t Command(const std::string &text);
    int32_t ReadReply();
    int32_t ReadStat();
    int32_t Walk();

    TMailPOP3 FMail;
    std::string FReply;
    mailInfo FInfo;  // letter starts as "0": nothing marked as read yet
    int32_t FCount = 0;
    int32_t FNewCount = 0;
    std::string FNewestUid = "0";
    // The unique ids the last walk found new, newest first; the first
    // kKeptWalkIds of them.
    std::vector<std::string> FWalkedNew;
    static constexpr std::size_t kKeptWalkIds = 256;
    bool FNewestFirst = false;
};
