// SPDX-License-Identifier: GPL-3.0-or-later
// The walk of unique ids, part of TPOP3::Stat.
#include "mail/Pop3.h"

#include "mail/Pop3Listing.h"
#include "mail/Pop3Reply.h"
#include "mail/UidListing.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

// Counts the letters newer than FInfo.letter, from the newest letter on; the
// first letter that is not ends the walk, and at most kMaxWalkSteps letters
// count as asked about.
//
// The ids of the first kShortWalk letters are asked for by number (in one
// round trip when the server lists PIPELINING). A walk that goes on past them
// asks for the whole list (UIDL without an argument), unless the maildrop
// holds more than kMaxListedLetters letters, and takes its result from the
// listing (UidListing): the same counts and ids, in one round trip and a line
// per letter, however long the walk. A server that refuses the list, or whose
// listing is not exactly one clean line per letter, gets the rest of the walk
// by number, as the walk always went (kWalkBatch commands at a time when it
// lists PIPELINING); so are the walks of larger maildrops. So the counts are
// those of a walk by number in every case where the connection holds. A
// listing that the connection breaks off fails the check with the failure's
// code, as a walk by number meeting it would; the counts are then those of the
// first letters.
int32_t TPOP3::Walk()
{
    const int32_t steps = std::min(FCount, kMaxWalkSteps);
    const int32_t shortSteps = std::min(steps, kShortWalk);
    const bool pipelining = FPipelining == Pipelining::kListed;
    bool done = false;
    int32_t code = AskByNumber(0, shortSteps, pipelining ? kShortWalk : 1, done);
    if (code == pop3code::kOk && !done && shortSteps < steps) {
        if (FCount <= kMaxListedLetters)
            code = AskForList(steps, done);
        if (code == pop3code::kOk && !done)
            code = AskByNumber(shortSteps, steps, pipelining ? kWalkBatch : 1, done);
    }
    // Every letter asked about was new: so are those beyond the walk's bound.
    if (code == pop3code::kOk && !done)
        FNewCount = FCount;
    return code;
}

// Asks for the ids of the walk's steps from `from` up to `to` by number,
// `batch` commands at a time, and counts them; done when a letter that is not
// new ended the walk.
int32_t TPOP3::AskByNumber(int32_t from, int32_t to, int32_t batch, bool &done)
{
    for (int32_t step = from; step < to;) {
        const int32_t batchEnd = std::min(to, step + batch);
        std::string commands;
        for (int32_t asked = step; asked < batchEnd; ++asked)
            commands += "UIDL " + std::to_string(FNewestFirst ? asked + 1 : FCount - asked) + "\r\n";
        if (const int32_t code = Send(commands, batchEnd - step); code != pop3code::kOk)
            return code;
        for (; step < batchEnd; ++step) {
            if (const int32_t code = ReadReply(); code != pop3code::kOk)
                return code;
            if (!CountWalked(step, pop3reply::UniqueId(FReply))) {
                done = true;
                return pop3code::kOk;
            }
        }
    }
    return pop3code::kOk;
}

// Asks for the whole list of ids; done when its listing gave the walk's result.
int32_t TPOP3::AskForList(int32_t steps, bool &done)
{
    const int32_t code = Command("UIDL\r\n");
    if (code == pop3code::kServerError)
        return pop3code::kOk;
    if (code != pop3code::kOk)
        return code;
    UidListing listing(FCount, steps, FNewestFirst, FInfo.letter, kKeptWalkIds);
    const int32_t read =
        ReadListing(FMail, [&listing](std::optional<std::string_view> line) { listing.Take(line); });
    if (read != pop3code::kOk)
        return read;
    std::optional<UidListing::Result> result = listing.Outcome();
    if (!result)
        return pop3code::kOk;
    FNewCount = result->newCount;
    FWalkedNew = std::move(result->walkedNew);
    if (result->newestUid)
        FNewestUid = std::move(*result->newestUid);
    done = true;
    return pop3code::kOk;
}

// Counts the letter of the walk's step (0 for the newest) when it is new.
bool TPOP3::CountWalked(int32_t step, const std::string &uid)
{
    if (!IsNewLetter(FInfo.letter, uid))
        return false;
    ++FNewCount;
    if (FWalkedNew.size() < kKeptWalkIds)
        FWalkedNew.push_back(uid);
    if (step == 0)
        FNewestUid = uid;
    return true;
}
