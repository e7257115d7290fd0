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
    // Capabilities belong to the server, and to what it is asked over.
    if (info.host != FInfo.host || info.port != FInfo.port || info.security != FInfo.security)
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
    FRefusal.clear();
    if (FInfo.security == ConnectionSecurity::kUnknown)
        return pop3code::kSecurityUnknown;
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
    if (FInfo.security == ConnectionSecurity::kStartTls) {
        if (const int32_t code = StartTls(); code != pop3code::kOk)
            return code;
    }
    const std::string login = "USER " + FInfo.user + "\r\nPASS " + FInfo.password + "\r\nSTAT\r\n";
    int32_t code = pop3code::kOk;
    if (FPipelining == Pipelining::kListed) {
        FLoginSent = true;
        code = Send("CAPA\r\n" + login, 4);
        if (code == pop3code::kOk)
            code = ReadPipelining();
    } else if (FPipelining == Pipelining::kNotAsked) {
        code = Send("CAPA\r\n", 1);
        if (code == pop3code::kOk)
            code = ReadPipelining();
        if (code == pop3code::kOk && FPipelining == Pipelining::kListed) {
            FLoginSent = true;
            code = Send(login, 3);
        }
    }
    if (code != pop3code::kOk)
        return code;
    // With the login sent, User, Pass and Stat read its replies in turn.
    return LoginReply(FLoginSent ? ReadReply() : Command("USER " + FInfo.user + "\r\n"), pop3code::kUserRefused);
}

int32_t TPOP3::Pass()
{
    return LoginReply(FLoginSent ? ReadReply() : Command("PASS " + FInfo.password + "\r\n"),
                      pop3code::kPassRefused);
}

// A refused login keeps the server's reply: it often says why (an application
// password wanted, POP3 switched off, the maildrop in use).
int32_t TPOP3::LoginReply(int32_t code, int32_t refusedCode)
{
    if (code == pop3code::kServerError)
        FRefusal = FReply;
    return Refused(code, refusedCode);
}

// Turns the connection into TLS before anything of the login leaves. The
// capabilities are asked for at every check, since they decide whether the
// password may be sent at all; only STLS is taken from them: what a server
// says before TLS may come from anyone on the path, so PIPELINING is learnt
// inside TLS (see User). No answer, a refusal or a failed handshake ends
// the check; there is no way back to plain text.
int32_t TPOP3::StartTls()
{
    Capabilities listed;
    int32_t code = Send("CAPA\r\n", 1);
    if (code == pop3code::kOk)
        code = ReadCapabilities(listed);
    if (code != pop3code::kOk)
        return code;
    if (!listed.stls)
        return pop3code::kStlsNotOffered;
    code = Refused(Command("STLS\r\n"), pop3code::kStlsRefused);
    if (code != pop3code::kOk)
        return code;
    return FMail.StartTls() ? pop3code::kOk : FMail.ErrorCode();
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

// Reads the reply to CAPA and its list: whether the server lists PIPELINING
// and STLS. A server that answers otherwise than "+OK" (one without CAPA says
// "-ERR") lists nothing.
int32_t TPOP3::ReadCapabilities(Capabilities &listed)
{
    listed = {};
    const int32_t code = ReadReply();
    if (code == pop3code::kServerError || code == pop3code::kUnknownReply)
        return pop3code::kOk;
    if (code != pop3code::kOk)
        return code;
    return ReadListing(FMail, [&listed](std::optional<std::string_view> line) {
        // A capability is its first word, in any case; PIPELINING and STLS have no more.
        if (!line)
            return;
        const std::string_view name = line->substr(0, line->find(' '));
        listed.pipelining = listed.pipelining || codepage::EqualsNoCase(name, "PIPELINING");
        listed.stls = listed.stls || codepage::EqualsNoCase(name, "STLS");
    });
}

// Reads the reply to CAPA for the login: whether PIPELINING is listed.
int32_t TPOP3::ReadPipelining()
{
    Capabilities listed;
    const int32_t code = ReadCapabilities(listed);
    if (code == pop3code::kOk)
        FPipelining = listed.pipelining ? Pipelining::kListed : Pipelining::kNotListed;
    return code;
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
