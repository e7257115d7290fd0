// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ScriptedPop3Server.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// A maildrop that a scripted server serves as a correct server does.
struct ScriptedMaildrop {
    int32_t count = 0;  // the letters STAT counts
    // The unique id of the letter numbered `number` (1 first).
    std::function<std::string(int32_t number)> idOf;
    // CAPA gets "+OK" and a list with PIPELINING in it; otherwise "-ERR".
    bool listsPipelining = false;
    // UIDL without an argument gets "-ERR"; otherwise the whole list.
    bool listRefused = false;
    // When set, the reply to UIDL without an argument, as it is (a listing
    // gone wrong).
    std::optional<std::string> listReply;
};

// The maildrop of these ids, in the order of their message numbers.
ScriptedMaildrop MaildropOf(std::vector<std::string> ids);

// The reply of a server holding the maildrop to the command line (without
// its CR LF): see MaildropScript.
std::string MaildropReply(const ScriptedMaildrop &maildrop, const std::string &line);

// The greeting, then a reply to every command line by what it asks: CAPA,
// USER and PASS (any), STAT, "UIDL n" (a number beyond the maildrop gets
// "-ERR"), UIDL without an argument (one "n id" line per letter, then "."),
// QUIT; any other line gets "-ERR". The script answers CAPA itself: for a
// server told so (ScriptedPop3Server::SetCapaScripted).
ScriptedPop3Server::Script MaildropScript(const ScriptedMaildrop &maildrop);
// The server's later connections serve the maildrop, CAPA included.
void ServeMaildrop(ScriptedPop3Server &server, const ScriptedMaildrop &maildrop);
