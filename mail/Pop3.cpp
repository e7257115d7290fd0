// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Pop3.h"

#include "mail/NothingReceived.h"
#include "mail/Pop3Reply.h"
#include "platform/Trim.h"

#include <algorithm>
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
    FInfo.letter = "0";
}

void TPOP3::SetSettings(const mailInfo &info)
{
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
    if (!FMail.Connect())
        return FMail.ErrorCode();
    return ReadReply();
}

int32_t TPOP3::User()
{
    return Refused(Command("USER " + FInfo.user + "\r\n"), pop3code::kUserRefused);
}

int32_t TPOP3::Pass()
{
    return Refused(Command("PASS " + FInfo.password + "\r\n"), pop3code::kPassRefused);
}

int32_t TPOP3::Stat()
{
    const int32_t code = Refused(Command("STAT\r\n"), pop3code::kUserRefused);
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
    if (!FMail.SendText(text))
        return FMail.ErrorCode();
    return ReadReply();
}

// Reads one reply into FReply and gives its code.
int32_t TPOP3::ReadReply()
{
    FReply = Trim(FMail.ReceiveText());
    if (IsNothingReceived(FReply)) {
        const int32_t error = FMail.ErrorCode();
        return error != 0 ? error : pop3code::kConnectionClosed;
    }
    return pop3reply::Status(FReply);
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

// Asks for unique ids from the newest letter on, one UIDL per letter, and
// counts the letters that are newer than FInfo.letter; the first letter that
// is not ends the walk. At most kMaxWalkSteps letters are asked about.
int32_t TPOP3::Walk()
{
    const int32_t steps = std::min(FCount, kMaxWalkSteps);
    for (int32_t step = 0; step < steps; ++step) {
        const int32_t number = FNewestFirst ? step + 1 : FCount - step;
        const int32_t code = Command("UIDL " + std::to_string(number) + "\r\n");
        if (code != pop3code::kOk)
            return code;
        const std::string uid = pop3reply::UniqueId(FReply);
        if (uid == FInfo.letter || !pop3reply::UidLess(FInfo.letter, uid))
            return pop3code::kOk;
        ++FNewCount;
        if (FWalkedNew.size() < kKeptWalkIds)
            FWalkedNew.push_back(uid);
        if (step == 0)
            FNewestUid = uid;
    }
    // Every letter asked about was new: so are those beyond the walk's bound.
    FNewCount = FCount;
    return pop3code::kOk;
}
