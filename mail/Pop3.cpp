// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Pop3.h"

#include "mail/NothingReceived.h"
#include "mail/Pop3Listing.h"
#include "mail/Pop3Reply.h"
#include "platform/CodePage.h"
#include "platform/Trim.h"

#include <optional>
#include <string_view>
#include <utility>

namespace {

// A step's "-ER" reply stands for the step's own code.
int32_t Refused(int32_t code, int32_t refusedCode)
{
    return code == pop3code::kServerError ? refusedCode : code;
}

}  // namespace

TPOP3::TPOP3()
{
    // Moved in from a temporary: assigning the literal itself draws a false
    // -Wrestrict from GCC 12 here.
    FInfo.letter = std::string("0");
}

void TPOP3::SetSettings(const mailInfo &info)
{
    // Capabilities belong to the server.
    if (info.host != FInfo.host || info.port != FInfo.port)
        FPipelining = Pipelining::kNotAsked;
    FMail.SetSettings(info);
    FInfo = info;
}

mailInfo TPOP3::GetSettings() const
{
    return FInfo;
}

void TPOP3::SetNewestFirst(bool flag)
{
    FNewestFirst = flag;
}

int32_t TPOP3::Connect()
{
    FUnread = 0;
    FLoginSent = false;
    if (!FMail.Connect())
        return FMail.ErrorCode();
    return ReadReply();
}

// Asking for the capabilities costs a round trip, so a server is asked once per
// host and port. One that lists PIPELINING takes the login with STAT in one
// round trip and the walk's first ids in another: a check that finds three new
// letters takes five round trips with the greeting and QUIT where it took nine,
// and four at the later checks, which ask again along with the login (so that
// a server that stops listing PIPELINING is sent one command at a time from
// the next check on). One that does not is not asked again: from its second
// check on, it receives the very commands it received before there was a CAPA.
int32_t TPOP3::User()
{
    const std::string login = "USER " + FInfo.user + "\r\nPASS " + FInfo.password + "\r\nSTAT\r\n";
    int32_t code = pop3code::kOk;
    if (FPipelining == Pipelining::kListed) {
        FLoginSent = true;
        code = Send("CAPA\r\n" + login, 4);
        if (code == pop3code::kOk)
            code = ReadCapabilities();
    } else if (FPipelining == Pipelining::kNotAsked) {
        code = Send("CAPA\r\n", 1);
        if (code == pop3code::kOk)
            code = ReadCapabilities();
        if (code == pop3code::kOk && FPipelining == Pipelining::kListed) {
            FLoginSent = true;
            code = Send(login, 3);
        }
    }
    if (code != pop3code::kOk)
        return code;
    // With the login sent, User, Pass and Stat read its replies in turn.
    return Refused(FLoginSent ? ReadReply() : Command("USER " + FInfo.user + "\r\n"), pop3code::kUserRefused);
}

int32_t TPOP3::Pass()
{
    return Refused(FLoginSent ? ReadReply() : Command("PASS " + FInfo.password + "\r\n"),
                   pop3code::kPassRefused);
}

int32_t TPOP3::Stat()
{
    const int32_t code = Refused(FLoginSent ? ReadReply() : Command("STAT\r\n"), pop3code::kUserRefused);
    if (code != pop3code::kOk)
        return code;
    const int32_t parsed = ReadStat();
    if (parsed != pop3code::kOk)
        return parsed;
    FNewCount = 0;
    FWalkedNew.clear();
    return Refused(Walk(), pop3code::kUidlRefused);
}

int32_t TPOP3::Quit()
{
    return Command("QUIT\r\n");
}

void TPOP3::Close()
{
    FMail.Close();
}

void TPOP3::MarkRead()
{
    FNewCount = 0;
    FWalkedNew.clear();
    if (pop3reply::UidLess(FInfo.letter, FNewestUid))
        FInfo.letter = FNewestUid;
}

void TPOP3::MarkReadUpTo(const std::string &uid)
{
    if (pop3reply::UidLess(FInfo.letter, uid))
        FInfo.letter = uid;
    // The walk went from the newest letter down, so the letters newer than
    // the letter come first. When every id kept is newer, it cannot tell
    // about the ones beyond: they all stay new.
    std::size_t newer = 0;
    while (newer < FWalkedNew.size() && pop3reply::UidLess(FInfo.letter, FWalkedNew[newer]))
        ++newer;
    if (newer < FWalkedNew.size()) {
        FWalkedNew.resize(newer);
        FNewCount = static_cast<int32_t>(newer);
    }
}

void TPOP3::ClearCount()
{
    FCount = 0;
    FWalkedNew.clear();
}

void TPOP3::AbandonLookup(bool inLine)
{
    FMail.AbandonLookup(inLine);
}

bool TPOP3::ConnectAbandoned() const
{
    return FMail.ConnectAbandoned();
}

void TPOP3::SetConnectionLimit(std::shared_ptr<ConnectionLimit> limit)
{
    FMail.SetConnectionLimit(std::move(limit));
}

void TPOP3::Abort()
{
    FMail.Abort();
}

void TPOP3::SetTlsPorts(std::vector<uint16_t> ports)
{
    FMail.SetTlsPorts(std::move(ports));
}

void TPOP3::SetCheckTimeLimit(std::chrono::milliseconds limit)
{
    FMail.SetCheckTimeLimit(limit);
}

int32_t TPOP3::Command(const std::string &text)
{
    const int32_t code = Send(text, 1);
    return code != pop3code::kOk ? code : ReadReply();
}

// Sends `count` commands at once, after reading the replies still due to
// earlier ones.
int32_t TPOP3::Send(const std::string &commands, int32_t count)
{
    if (const int32_t code = DiscardUnread(); code != pop3code::kOk)
        return code;
    if (!FMail.SendText(commands))
        return FMail.ErrorCode();
    FUnread += count;
    return pop3code::kOk;
}

// Reads the replies to commands sent together that the session no longer
// needs (the ids asked for past the walk's end), one line each.
int32_t TPOP3::DiscardUnread()
{
    for (; FUnread > 0; --FUnread) {
        if (!FMail.ReceiveLine() && (FMail.ErrorCode() != pop3code::kReplyTooLong || !FMail.SkipLongLine()))
            return FMail.FailureCode();
    }
    return pop3code::kOk;
}

// Reads one reply into FReply and gives its code.
int32_t TPOP3::ReadReply()
{
    if (FUnread > 0)
        --FUnread;
    FReply = Trim(FMail.ReceiveText());
    if (IsNothingReceived(FReply))
        return FMail.FailureCode();
    return pop3reply::Status(FReply);
}

// Reads the reply to CAPA and its list: whether the server lists PIPELINING.
// A server that answers otherwise than "+OK" (one without CAPA says "-ERR")
// lists nothing.
int32_t TPOP3::ReadCapabilities()
{
    const int32_t code = ReadReply();
    if (code == pop3code::kServerError || code == pop3code::kUnknownReply) {
        FPipelining = Pipelining::kNotListed;
        return pop3code::kOk;
    }
    if (code != pop3code::kOk)
        return code;
    bool listed = false;
    const int32_t read = ReadListing(FMail, [&listed](std::optional<std::string_view> line) {
        // A capability is its first word, in any case; PIPELINING has no more.
        if (line)
            listed = listed || codepage::EqualsNoCase(line->substr(0, line->find(' ')), "PIPELINING");
    });
    if (read != pop3code::kOk)
        return read;
    FPipelining = listed ? Pipelining::kListed : Pipelining::kNotListed;
    return pop3code::kOk;
}

// Takes the letter count from the STAT reply in FReply. A reply whose counts
// are not plain decimal numbers fails the check as an unknown reply; the count
// of the last check that read one stays.
int32_t TPOP3::ReadStat()
{
    const auto count = pop3reply::StatCount(FReply);
    if (!count)
        return pop3code::kUnknownReply;
    FCount = *count;
    return pop3code::kOk;
}
