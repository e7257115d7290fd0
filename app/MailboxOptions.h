// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/MailInfo.h"

#include <cstdint>
#include <string>

class IniFile;

// A mailbox's options file, section "user": the one reader and the one writer
// of a mailbox's settings, shared by start-up, the create and edit commands.
// Plain C++, no Qt.

// What a missing key reads as.
inline constexpr int32_t kDefaultPort = 110;
inline constexpr int32_t kDefaultIntervalMinutes = 10;
// The letter of a mailbox whose letters were never marked as read.
inline const std::string kNothingMarked = "0";

// The settings the file holds (all from one read of it), missing keys at
// their defaults; the interval
// comes from "time" in minutes (clamped to what 32 bits of milliseconds
// hold), the time-out is always the mail time-out. The connection security
// comes from "security": "auto" (also when the key is missing, as in the files
// of earlier versions), "tls" or "starttls", in any case; any other value
// reads as ConnectionSecurity::kUnknown.
mailInfo ReadOptions(const IniFile &file);

// Writes the keys in their order: host, port, user, password, time, letter,
// namemail, security; all in one replacement of the file, so a process killed
// meanwhile leaves all of them old or all of them new. A security of kUnknown
// is not written: the value the file holds stays as it stands.
void WriteOptions(IniFile &ini, const mailInfo &info);

// Writes the letter alone, as marking the mailbox as read does.
void WriteLetter(IniFile &ini, const std::string &letter);
