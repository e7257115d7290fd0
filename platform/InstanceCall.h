// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <string_view>

// What a later start of the program asks the running copy, over the socket
// that copy listens on (InstanceGuard::SocketPath, InstanceListener): one
// request, one answer, then the connection closes.
namespace instancecall {

// Show the main window, raised and active.
inline constexpr std::string_view kShowRequest = "show";
// The window has been shown.
inline constexpr std::string_view kShownAnswer = "shown";

// How long a later start waits for the answer.
inline constexpr std::chrono::milliseconds kAnswerLimit{2000};

// Asks the copy listening on the socket file to show its window and waits up
// to `limit` for its answer. True when the answer came; false at once when
// nothing listens there (no file, a file left by a copy that has ended, a
// socket of another user), and false at the limit when no answer comes.
// Never blocks beyond the limit, never throws, never raises SIGPIPE.
bool AskToShowWindow(const std::string &socketPath, std::chrono::milliseconds limit);

}  // namespace instancecall
