// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScriptedMaildrop.h"

#include <cstdlib>
#include <memory>
#include <utility>

namespace {

// The letter a "UIDL n" line asks about; 0 for any other text.
int64_t AskedNumber(const std::string &line)
{
    // Called only for lines that start with "UIDL ", so the argument starts at index 5: "UIDL 3"
    // gives "3".
    const std::string number = line.substr(5);
    // At most ten digits keeps the value below 10^10, so strtoll cannot overflow. A sign, a space
    // or an empty argument gives 0, which the caller rejects as below 1.
    if (number.empty() || number.size() > 10 || number.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::strtoll(number.c_str(), nullptr, 10);
}

}  // namespace

std::string MaildropReply(const ScriptedMaildrop &maildrop, const std::string &line)
{
    if (line == "CAPA")
        return maildrop.listsPipelining ? "+OK\r\nTOP\r\nUSER\r\nPIPELINING\r\nUIDL\r\n.\r\n"
                                        : "-ERR unknown command\r\n";
    if (line.starts_with("USER ") || line.starts_with("PASS "))
        return "+OK\r\n";
    // Each letter is counted as 100 octets. Widening to int64_t before multiplying keeps the
    // product from overflowing int32_t. With count 3 the reply is "+OK 3 300".
    if (line == "STAT")
        return "+OK " + std::to_string(maildrop.count) + " " + std::to_string(int64_t{maildrop.count} * 100)
               + "\r\n";
    if (line == "UIDL") {
        // The raw reply is checked before the refusal, so when both are set the raw reply wins.
        if (maildrop.listReply)
            return *maildrop.listReply;
        if (maildrop.listRefused)
            return "-ERR no list\r\n";
        std::string listing = "+OK\r\n";
        // Runs from 1 to count, so idOf must answer each of those numbers. MaildropOf({"a","b"})
        // gives "+OK\r\n1 a\r\n2 b\r\n.\r\n".
        for (int32_t number = 1; number <= maildrop.count; ++number)
            listing += std::to_string(number) + " " + maildrop.idOf(number) + "\r\n";
        return listing + ".\r\n";
    }
    if (line.starts_with("UIDL ")) {
        const int64_t number = AskedNumber(line);
        // The range check comes before idOf, so the narrowing cast below always fits and idOf
        // never sees a number beyond the maildrop.
        if (number < 1 || number > maildrop.count)
            return "-ERR no such message\r\n";
        return "+OK " + std::to_string(number) + " " + maildrop.idOf(static_cast<int32_t>(number)) + "\r\n";
    }
    if (line == "QUIT")
        return "+OK bye\r\n";
    return "-ERR\r\n";
}

ScriptedMaildrop MaildropOf(std::vector<std::string> ids)
{
    ScriptedMaildrop maildrop;
    maildrop.count = static_cast<int32_t>(ids.size());
    // Every copy of the maildrop, including the one captured by a script, shares this one list.
    // idOf(1) reads ids[0] and does no bound check, so callers must stay within 1..count.
    auto held = std::make_shared<const std::vector<std::string>>(std::move(ids));
    maildrop.idOf = [held](int32_t number) { return (*held)[static_cast<std::size_t>(number - 1)]; };
    return maildrop;
}

ScriptedPop3Server::Script MaildropScript(const ScriptedMaildrop &maildrop)
{
    // The maildrop is captured by value, so the script outlives the caller's object. RespondEach
    // is never used up, so every command line after the greeting is answered.
    return {ScriptedPop3Server::Reply("+OK ready\r\n"),
            ScriptedPop3Server::RespondEach([maildrop](const std::string &line) { return MaildropReply(maildrop, line); })};
}

void ServeMaildrop(ScriptedPop3Server &server, const ScriptedMaildrop &maildrop)
{
    // Without this, the server would answer CAPA itself and listsPipelining would never be seen.
    // Both settings take effect only for connections accepted afterwards.
    server.SetCapaScripted(true);
    server.SetScript(MaildropScript(maildrop));
}
