// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/crash/SettingsSets.h"

namespace crashsets {

std::string MailboxName(int index)
{
    // For example, MailboxName(3) gives "box3".
    return "box" + std::to_string(index);
}

std::string OptionsFileText(const std::string &name, const MailboxValues &values)
{
    // Lines end in CRLF. The comment line, extra=kept and the [other] section are the text of the
    // file's own that every write must keep where it stands.
    return std::string("; kept by hand\r\n[user]\r\nhost=") + values.host
        + "\r\nport=" + std::to_string(values.port) + "\r\nextra=kept\r\nuser=" + values.user
        + "\r\npassword=" + values.password + "\r\ntime=" + std::to_string(values.minutes)
        + "\r\nletter=0\r\nnamemail=" + name + "\r\nsecurity=auto\r\n\r\n[other]\r\nkey=value\r\n";
}

std::string GlobalOptionsFileText(const ProgramValues &values)
{
    // Each flag is written as "1" or "0", followed by a hand-kept comment line after the keys.
    return std::string("[interface]\r\ntaskbar=") + (values.hideTaskbar ? "1" : "0")
        + "\r\niconerror=" + (values.blinkOnError ? "1" : "0") + "\r\nnotify=" + (values.notify ? "1" : "0")
        + "\r\n; kept by hand\r\n";
}

}  // namespace crashsets
