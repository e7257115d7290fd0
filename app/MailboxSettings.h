// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/MailInfo.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

class TFrmOption;

// The six texts of the mailbox settings dialog as the core's Windows-1251
// bytes and its choice of connection security, their checks at save and their
// conversion into a mailbox's settings; shared by the create and the edit command.
struct MailboxTexts {
    std::string name;
    std::string host;
    std::string port;
    std::string user;
    std::string password;
    std::string interval;  // minutes
    ConnectionSecurity security = ConnectionSecurity::kAuto;  // kUnknown: none chosen
};

// The ports a mailbox may name.
inline constexpr int32_t kMinPort = 1;
inline constexpr int32_t kMaxPort = 65535;

// The texts of the filled-in dialog; nullopt when one holds a character that
// Windows-1251 cannot represent, which must never reach a file. The name comes
// trimmed of blanks and control characters at its ends: the name the options
// file will give back at the next start, the one the dialog compared with the
// table, and the one the mailbox's folder is made and found by.
std::optional<MailboxTexts> TakeTexts(const TFrmOption &dialog);
// Sets the dialog's caption, its six fields and its choice of connection
// security (none for kUnknown).
void FillDialog(TFrmOption &dialog, const std::string &caption, const MailboxTexts &texts);
// Makes every save of the dialog check what the command will take, so that
// nothing it would refuse closes the dialog: a character that Windows-1251
// cannot hold (the field named) and a name that cannot be a mailbox folder
// (keptName, the edited mailbox's own name, excepted) are refused with
// commandFailed and the reason below it; a port outside kMinPort to kMaxPort
// and an interval outside 0 to kMaxIntervalMinutes with a message that names
// the field and its range.
void CheckOnSave(TFrmOption &dialog, const QString &commandFailed, const std::optional<std::string> &keptName);
// The texts that show a mailbox's settings: port in decimal, interval in
// whole minutes (unsigned division, as the options file holds it).
MailboxTexts TextsOf(const mailInfo &info);

// A port as StrToInt reads it, from kMinPort to kMaxPort; anything else
// throws the message CheckOnSave shows for it.
int32_t PortFromText(const std::string &text);
// An interval in milliseconds from minutes as StrToInt reads them; anything
// but a whole number of minutes from 0 up to what 32 bits of milliseconds
// hold throws the message CheckOnSave shows for it.
int32_t IntervalFromText(const std::string &text);
