// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailboxOptions.h"

#include "app/Interval.h"
#include "app/SettingsPaths.h"
#include "platform/IniFile.h"

namespace s = settings;

mailInfo ReadOptions(const IniFile &file)
{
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
    };
}

void WriteOptions(IniFile &ini, const mailInfo &info)
{
    ini.Write(IniFile::Batch()
                  .WriteString(s::kUserSection, s::kHostKey, info.host)
                  .WriteInteger(s::kUserSection, s::kPortKey, info.port)
                  .WriteString(s::kUserSection, s::kUserKey, info.user)
                  .WriteString(s::kUserSection, s::kPasswordKey, info.password)
                  .WriteInteger(s::kUserSection, s::kTimeKey, MinutesOf(info.interval))
                  .WriteString(s::kUserSection, s::kLetterKey, info.letter)
                  .WriteString(s::kUserSection, s::kNameMailKey, info.namemail));
}

void WriteLetter(IniFile &ini, const std::string &letter)
{
    ini.WriteString(s::kUserSection, s::kLetterKey, letter);
}
