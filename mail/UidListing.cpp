// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/UidListing.h"

#include "mail/Pop3Reply.h"

#include <algorithm>
#include <utility>

namespace {

// A byte an id may hold: neither a space nor a control byte.
bool IsIdByte(char c)
{
    const auto byte = static_cast<unsigned char>(c);
    return byte > ' ' && byte != 0x7f;
}

// The id of the listing line of the letter numbered `number`; nothing when the
// line is not "number id".
std::optional<std::string_view> ListedId(std::string_view line, int32_t number)
{
    const std::size_t space = line.find(' ');
    if (space == std::string_view::npos || line.substr(0, space) != std::to_string(number))
        return std::nullopt;
    const std::string_view id = line.substr(space + 1);
    if (id.empty() || !std::all_of(id.begin(), id.end(), IsIdByte))
        return std::nullopt;
    return id;
}

}  // namespace

bool IsNewLetter(std::string_view letter, std::string_view uid)
{
    return pop3reply::UidLess(letter, uid);
}

UidListing::UidListing(int32_t count, int32_t steps, bool newestFirst, std::string letter, std::size_t kept)
    : FCount(count), FSteps(steps), FNewestFirst(newestFirst), FLetter(std::move(letter)), FKept(kept)
{
}

void UidListing::Take(std::optional<std::string_view> line)
{
    if (FBroken)
        return;
    const int32_t number = ++FLines;
    const std::optional<std::string_view> id = line ? ListedId(*line, number) : std::nullopt;
    if (!id || number > FCount) {
        FBroken = true;
        FIds.clear();
        return;
    }
    // The letter's place in the walk's order: 0 for the newest letter.
    const int32_t step = FNewestFirst ? number - 1 : FCount - number;
    const bool isNew = IsNewLetter(FLetter, *id);
    if (step == 0 && isNew)
        FNewest = std::string(*id);
    if (FNewestFirst) {
        if (FEnd != 0 || step >= FSteps)
            return;
        if (!isNew)
            FEnd = number;
        else if (FIds.size() < FKept)
            FIds.emplace_back(*id);
        return;
    }
    if (step < FSteps && !isNew) {
        FEnd = number;
        FIds.clear();
        return;
    }
    FIds.emplace_back(*id);
    if (FIds.size() > FKept)
        FIds.pop_front();
}

std::optional<UidListing::Result> UidListing::Outcome() const
{
    if (FBroken || FLines != FCount)
        return std::nullopt;
    Result result;
    result.newestUid = FNewest;
    // The letters the walk reaches before its end; without an end, it stops
    // at its bound and every letter counts as new.
    const int32_t walked = FEnd == 0 ? FSteps : FNewestFirst ? FEnd - 1 : FCount - FEnd;
    result.newCount = FEnd == 0 ? FCount : walked;
    const std::size_t kept = std::min(FIds.size(), std::min(FKept, static_cast<std::size_t>(walked)));
    if (FNewestFirst)
        result.walkedNew.assign(FIds.begin(), FIds.begin() + static_cast<std::ptrdiff_t>(kept));
    else
        result.walkedNew.assign(FIds.rbegin(), FIds.rbegin() + static_cast<std::ptrdiff_t>(kept));
    return result;
}
