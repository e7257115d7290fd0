// SPDX-License-Identifier: GPL-3.0-or-later
#include "mail/Pop3Listing.h"

#include "mail/ResultCodes.h"

#include <string_view>

namespace {

using namespace std::string_view_literals;

// The line's text when it is in clean form.
std::optional<std::string_view> Clean(std::string_view line)
{
    // Lines cut short by the peer's close, or ended by a bare LF, are not clean.
    if (!line.ends_with("\r\n"))
        return std::nullopt;
    std::string_view text = line.substr(0, line.size() - 2);
    // A CR or zero byte inside the text, as in "a\rb\r\n", also makes the line unclean.
    if (text.find_first_of("\r\0"sv) != std::string_view::npos)
        return std::nullopt;
    // Removes dot-stuffing: "..x\r\n" gives ".x".
    if (text.starts_with('.'))
        text.remove_prefix(1);
    return text;
}

}  // namespace

int32_t ReadListing(TMailPOP3 &mail, const std::function<void(std::optional<std::string_view> line)> &take)
{
    for (;;) {
        const std::optional<std::string_view> line = mail.ReceiveLine();
        if (!line) {
            // Any other failure, or a failed skip, ends the listing with the receive's failure
            // code.
            if (mail.ErrorCode() != pop3code::kReplyTooLong || !mail.SkipLongLine())
                return mail.FailureCode();
            // The skipped long line still reaches take, as nothing, so a caller counting lines
            // stays in step.
            take(std::nullopt);
        } else if (*line == ".\r\n" || *line == ".\n") {
            return pop3code::kOk;
        } else {
            take(Clean(*line));
        }
    }
}
