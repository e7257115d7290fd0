// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailboxOptions.h"

#include "app/Interval.h"
#include "app/SettingsPaths.h"
#include "platform/IniFile.h"

#include "platform/CodePage.h"

#include <string_view>
#include <utility>

namespace s = settings;

namespace {

// The values of "security", as the file holds them.
constexpr std::pair<std::string_view, ConnectionSecurity> kSecurityValues[] = {
    {"auto", ConnectionSecurity::kAuto},
    {"tls", ConnectionSecurity::kTls},
    {"starttls", ConnectionSecurity::kStartTls},
};
// A missing "security" key reads as this first table entry, so older files come out as kAuto.
constexpr std::string_view kAutoValue = kSecurityValues[0].first;

ConnectionSecurity SecurityOf(std::string_view value)
{
    // Compares without regard to case, so "TLS" and "tls" both give kTls; "ssl" or an empty value
    // gives kUnknown.
    for (const auto &[text, security] : kSecurityValues) {
        if (codepage::EqualsNoCase(value, text))
            return security;
    }
    return ConnectionSecurity::kUnknown;
}

}  // namespace

mailInfo ReadOptions(const IniFile &file)
{
    // One read of the whole file; every key below comes from this snapshot, not from the disk
    // again.
    const IniFile::Contents ini = file.Read();
    return mailInfo{
        .password = ini.ReadString(s::kUserSection, s::kPasswordKey, ""),
        .user = ini.ReadString(s::kUserSection, s::kUserKey, ""),
        .namemail = ini.ReadString(s::kUserSection, s::kNameMailKey, ""),
        .host = ini.ReadString(s::kUserSection, s::kHostKey, ""),
        .port = ini.ReadInteger(s::kUserSection, s::kPortKey, kDefaultPort),
        .letter = ini.ReadString(s::kUserSection, s::kLetterKey, kNothingMarked),
        .interval = IntervalFromMinutes(ini.ReadInteger(s::kUserSection, s::kTimeKey, kDefaultIntervalMinutes)),
        .timeout = kMailTimeoutMs,
        .security = SecurityOf(ini.ReadString(s::kUserSection, s::kSecurityKey, std::string(kAutoValue))),
    };
}

void WriteOptions(IniFile &ini, const mailInfo &info)
{
    IniFile::Batch batch;
    // The chained calls only fill the batch; nothing reaches the file until ini.Write below.
    batch.WriteString(s::kUserSection, s::kHostKey, info.host)
        .WriteInteger(s::kUserSection, s::kPortKey, info.port)
        .WriteString(s::kUserSection, s::kUserKey, info.user)
        .WriteString(s::kUserSection, s::kPasswordKey, info.password)
        .WriteInteger(s::kUserSection, s::kTimeKey, MinutesOf(info.interval))
        .WriteString(s::kUserSection, s::kLetterKey, info.letter)
        .WriteString(s::kUserSection, s::kNameMailKey, info.namemail);
    // Finds the text by the enum value; kUnknown matches no entry, so no "security" is put in the
    // batch.
    for (const auto &[text, security] : kSecurityValues) {
        if (security == info.security)
            batch.WriteString(s::kUserSection, s::kSecurityKey, std::string(text));
    }
    ini.Write(batch);
}

void WriteLetter(IniFile &ini, const std::string &letter)
{
    // Writes this one key directly, without a batch, leaving the section's other keys as the file
    // holds them.
    ini.WriteString(s::kUserSection, s::kLetterKey, letter);
}
