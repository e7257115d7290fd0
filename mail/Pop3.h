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
//
// Round trips: the server is asked for its capabilities (CAPA) once per host
// and port; one that lists PIPELINING takes USER, PASS and STAT together, and
// the ids of the walk's first letters together. A mailbox whose connection is
// to turn into TLS (ConnectionSecurity::kStartTls) asks for them at every
// check before anything else, sends STLS when the server lists it and goes
// on inside TLS; PIPELINING is learnt inside TLS alone. The walk asks for the ids of
// its first kShortWalk letters by number; one that goes on past them asks for
// the whole list once, when there are at most kMaxListedLetters letters (Walk).
class TPOP3 {
public:
    // The most letters one walk asks about. Had every letter it reached been
    // new, the letters beyond it count as new without being asked about (as a
    // first check finds them, since ids grow with the letters).
    static constexpr int32_t kMaxWalkSteps = 2000;
    // The letters whose ids a walk asks for by number before it asks for the
    // whole list: the usual walk (no new letter, or one or two) ends within
    // them, at the cost of a few short replies rather than a line per letter
    // of the maildrop.
    static constexpr int32_t kShortWalk = 4;
    // The most letters a maildrop may hold for its walk to ask for the whole
    // list: a listing of more (some 3 MB and up) can take longer on a slow
    // link than the walk's kMaxWalkSteps round trips by number, and a server that
    // claims far more letters than it holds could keep a listing going until
    // the check's time limit.
    static constexpr int32_t kMaxListedLetters = 100000;
    // The most UIDL commands sent together to a server that lists PIPELINING
    // when it refused the whole list: their bytes and those of the replies
    // fit in any socket buffer, so neither side waits on its sending.
    static constexpr int32_t kWalkBatch = 64;
    // The most ids of new letters a walk keeps.
    static constexpr std::size_t kKeptWalkIds = 256;

    TPOP3();

    void SetSettings(const mailInfo &info);
    mailInfo GetSettings() const;
    void SetNewestFirst(bool flag);

    // One step each; a check (mail/Pop3Check.h) runs them in this order and
    // stops at the first code that is not 0. Connect reads the greeting; User
    // first asks for the capabilities when it is their turn (a failure there
    // fails User, a refusal or a reply that is not +OK counts as no
    // capabilities); Stat also walks the unique ids, and fails with 100 when its
    // counts are not decimal numbers. With kStartTls, User first turns the
    // connection into TLS and fails with pop3code::kStlsNotOffered,
    // kStlsRefused, kStlsExtraBytes or a TLS code when it cannot: USER and PASS
    // are never sent outside TLS then. With kUnknown, Connect fails with
    // kSecurityUnknown before any connection. Each reply is one line, judged up to its
    // first CR, LF or zero byte, apart from the lists that CAPA and UIDL
    // without an argument give.
    int32_t Connect();
    int32_t User();
    int32_t Pass();
    int32_t Stat();
    int32_t Quit();
    // Ends the connection without a word to the server (nothing is lost: a
    // check changes nothing on the server).
    void Close();

    // The server's reply (as received, up to its line end) when it refused
    // USER or PASS in the last check; empty otherwise.
    const std::string &Refusal() const { return FRefusal; }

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
    // The unique ids the last walk found new, newest first: the first
    // kKeptWalkIds of them (what MarkReadUpTo goes by).
    const std::vector<std::string> &WalkedNew() const { return FWalkedNew; }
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
    // What the last answer to CAPA on this host and port said of PIPELINING.
    enum class Pipelining { kNotAsked, kListed, kNotListed };

    int32_t Command(const std::string &text);
    int32_t Send(const std::string &commands, int32_t count);
    int32_t DiscardUnread();
    int32_t ReadReply();
    // What an answer to CAPA lists, of what the session looks for.
    struct Capabilities {
        bool pipelining = false;
        bool stls = false;
    };

    int32_t ReadCapabilities(Capabilities &listed);
    int32_t ReadPipelining();
    int32_t StartTls();
    int32_t LoginReply(int32_t code, int32_t refusedCode);
    int32_t ReadStat();
    int32_t Walk();
    int32_t AskByNumber(int32_t from, int32_t to, int32_t batch, bool &done);
    int32_t AskForList(int32_t steps, bool &done);
    bool CountWalked(int32_t step, const std::string &uid);

    TMailPOP3 FMail;
    std::string FReply;
    std::string FRefusal;
    mailInfo FInfo;  // letter starts as "0": nothing marked as read yet
    int32_t FCount = 0;
    int32_t FNewCount = 0;
    std::string FNewestUid = "0";
    std::vector<std::string> FWalkedNew;
    bool FNewestFirst = false;
    Pipelining FPipelining = Pipelining::kNotAsked;
    bool FLoginSent = false;  // this check sent USER, PASS and STAT together
    int32_t FUnread = 0;      // replies to commands sent that are not read yet
};
