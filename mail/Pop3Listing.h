// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/Mailrecv.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

// Reads the lines of a multi-line reply that follow its "+OK" line, up to the
// line of a single dot that ends it ("." with CR LF, or with a bare LF from a
// server that ends every line so). Each line goes to take without its CR LF,
// and without the dot that stuffs a line beginning with a dot. A line not in
// clean form goes as nothing: one ended otherwise than by CR LF (or, cut by
// the peer's close, not at all), one holding a CR or a zero byte, one too long
// to take (skipped up to its line end). Only one line is held at a time.
// Returns 0 after the ending line, or the code of the failure that broke the
// reply off (TMailPOP3::FailureCode).
int32_t ReadListing(TMailPOP3 &mail, const std::function<void(std::optional<std::string_view> line)> &take);
