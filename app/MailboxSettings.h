// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/MailInfo.h"

#include <cstdint>
#include <optional>
#include <string>

class TFrmOption;

// The six texts of the mailbox settings dialog as the core's Windows-1251
// bytes, and their conversion into a mailbox's settings; shared by the create
// and the edit command.
struct MailboxTexts {
    std::string name;
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string interval;  // minutes
};

// The texts of the filled-in dialog; nullopt when one holds a character that
// Windows-1251 cannot represent, which must never reach a file. The name comes
// trimmed of blanks and control characters at its ends: the name the options
// file will give back at the next start, the one the dialog compared with the
// table, and the one the mailbox's folder is made and found by.
std::optional<MailboxTexts> TakeTexts(const TFrmOption &dialog);
// Sets the dialog's caption and its six fields.
void FillDialog(TFrmOption &dialog, const std::string &caption, const MailboxTexts &texts);
// The texts that show a mailbox's settings: port in decimal, interval in
// whole minutes (unsigned division, as the options file holds it).
MailboxTexts TextsOf(const mailInfo &info);

// A port as StrToInt reads it; throws "'<text>' is not a valid integer value".
int32_t PortFromText(const std::string &text);
// An interval in milliseconds from minutes as StrToInt reads them; anything
// but a whole number of minutes from 0 up to what 32 bits of milliseconds
// hold is refused the same way.
int32_t IntervalFromText(const std::string &text);
