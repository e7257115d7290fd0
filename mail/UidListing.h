// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Whether a letter whose unique id is uid is new to a mailbox whose newest
// letter marked as read has the id letter: its id comes after the letter's in
// the order of pop3reply::UidLess (so the letter itself is not new).
bool IsNewLetter(std::string_view letter, std::string_view uid);

// The walk's result (see TPOP3) taken from the whole list of unique ids, the
// reply to UIDL without an argument, one line at a time: the same letters
// count as new, and the same ids are kept, as when a walk asks for each id by
// number from the newest letter on, up to its bound. Whatever the listing's
// length, it holds only what that result needs: the ids of at most `kept`
// letters and the newest id.
class UidListing {
public:
    struct Result {
        int32_t newCount = 0;
        // The newest letter's id, when that letter is new.
        std::optional<std::string> newestUid;
        // The ids of the first `kept` new letters the walk reaches, newest first.
        std::vector<std::string> walkedNew;
    };

    // count: the letters STAT counted; steps: the most letters the walk asks
    // about (when every one of them is new, all count letters are); letter:
    // see IsNewLetter; newestFirst: the server numbers its newest letter 1.
    UidListing(int32_t count, int32_t steps, bool newestFirst, std::string letter, std::size_t kept);

    // The next line of the listing without its line end; nothing for a line
    // that was not in clean form (see ReadListing).
    void Take(std::optional<std::string_view> line);
    // The result when the listing held exactly one line per letter, in order:
    // "n id" with n the letter's number (1 first, written without leading
    // zeros) and an id of one or more bytes, none of them a space or a control
    // byte. Nothing otherwise: then only a walk by number can tell.
    std::optional<Result> Outcome() const;

private:
    const int32_t FCount;
    const int32_t FSteps;
    const bool FNewestFirst;
    const std::string FLetter;
    const std::size_t FKept;
    int32_t FLines = 0;
    bool FBroken = false;
    // The number of the letter that ends the walk: the first in the walk's
    // order that is not new, within its bound; 0 while there is none.
    int32_t FEnd = 0;
    // Newest letter last: the ids of the last `kept` letters after FEnd.
    // Newest letter first: the ids of the first `kept` letters before it.
    std::deque<std::string> FIds;
    std::optional<std::string> FNewest;
};
