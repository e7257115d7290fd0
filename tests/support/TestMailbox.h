// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/MailInfo.h"

#include <cstdint>
#include <string>

// Settings of a test mailbox on 127.0.0.1 at `port`: user "user", password
// "secret", name "Box", letter "0", checked every 10 minutes, with the usual
// 30-second receive time-out. A test changes the fields it cares about.
mailInfo TestMailbox(int32_t port);

// The bytes of the options file that holds these settings, lines in the order
// the create command writes them and ended by CR LF: the section line of
// "user", host, port, user, password, time (the interval in whole minutes),
// letter, namemail, security ("auto", "tls", "starttls"; nothing for a
// security the program does not know).
std::string OptionsFileText(const mailInfo &info);

class TempDir;

// Writes velmo/<name>/options.velmo below `workFolder`: the test mailbox at
// `port` with that letter, its name (UTF-8, the folder's name) stored in
// Windows-1251 as the program stores it.
void WriteMailboxFolder(const TempDir &workFolder, const std::string &name, int32_t port,
                        const std::string &letter = "0");
