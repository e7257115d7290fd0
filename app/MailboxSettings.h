#pragma once

#include "mail/MailInfo.h"

#include <cstdint>
#include <optional>
#include <string>

class IniFile;
class TFrmOption;

// The letter of a mailbox whose letters were never marked as read.
inline const std::string kNothingMarked = "0";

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
// Windows-1251 cannot represent, which must never reach a file.
std::optional<MailboxTexts> TakeTexts(const TFrmOption &dialog);
// Sets the dialog's caption and its six fields.
void FillDialog(TFrmOption &dialog, const std::string &caption, const MailboxTexts &texts);
// The texts that show a mailbox's settings: port in decimal, interval in
// whole minutes (unsigned division, as the options file holds it).
MailboxTexts TextsOf(const mailInfo &info);

// A port as StrToInt reads it; throws "'<text>' is not a valid integer value".
int32_t PortFromText(const std::string &text);
// An interval in milliseconds from minutes as StrToInt reads them; minutes
// whose milliseconds do not fit 32 bits are refused the same way.
int32_t IntervalFromText(const std::string &text);
// Writes the seven keys of section "user" in their order: host, port, user,
// password, time, letter, namemail; all in one replacement of the file, so
// a process killed meanwhile leaves all seven old or all seven new.
void WriteOptions(IniFile &ini, const mailInfo &info);
