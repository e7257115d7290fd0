// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/TestMailbox.h"

#include "platform/CodePage.h"
#include "tests/support/TempDir.h"

#include <filesystem>

namespace {

// Intervals are kept in milliseconds and written to the options file in minutes.
constexpr int32_t kMinuteMs = 60000;

std::string SecurityLine(ConnectionSecurity security)
{
    // kUnknown and any value not listed give an empty line, so the file then ends after namemail.
    switch (security) {
    case ConnectionSecurity::kAuto: return "security=auto\r\n";
    case ConnectionSecurity::kTls: return "security=tls\r\n";
    case ConnectionSecurity::kStartTls: return "security=starttls\r\n";
    case ConnectionSecurity::kUnknown: break;
    }
    return "";
}

}  // namespace

mailInfo TestMailbox(int32_t port)
{
    mailInfo info;
    info.password = "secret";
    info.user = "user";
    info.namemail = "Box";
    info.host = "127.0.0.1";
    info.port = port;
    info.letter = "0";
    // 10 minutes is 600000 ms.
    info.interval = 10 * kMinuteMs;
    info.timeout = kMailTimeoutMs;
    return info;
}

std::string OptionsFileText(const mailInfo &info)
{
    // Whole minutes, rounded down: 600000 ms gives 10, and 90000 ms gives 1.
    const uint32_t minutes = static_cast<uint32_t>(info.interval) / kMinuteMs;
    return "[user]\r\nhost=" + info.host + "\r\nport=" + std::to_string(info.port)
        + "\r\nuser=" + info.user + "\r\npassword=" + info.password
        + "\r\ntime=" + std::to_string(minutes) + "\r\nletter=" + info.letter
        + "\r\nnamemail=" + info.namemail + "\r\n" + SecurityLine(info.security);
}

void WriteMailboxFolder(const TempDir &workFolder, const std::string &name, int32_t port, const std::string &letter)
{
    mailInfo info = TestMailbox(port);
    // Only the stored name is converted; the folder below keeps the UTF-8 name.
    info.namemail = codepage::Cp1251(name);
    info.letter = letter;
    // Write needs the folders to exist, so velmo/ and the mailbox folder are made first; folders
    // that already exist are left as they are.
    std::filesystem::create_directories(workFolder.File("velmo/" + name));
    workFolder.Write("velmo/" + name + "/options.velmo", OptionsFileText(info));
}
