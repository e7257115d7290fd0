// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "tests/support/ScriptedPop3Server.h"

#include <cstdint>
#include <functional>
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
};

// The maildrop of these ids, in the order of their message numbers.
ScriptedMaildrop MaildropOf(std::vector<std::string> ids);

// The greeting, then a reply to every command line by what it asks: CAPA,
// USER and PASS (any), STAT, "UIDL n" (a number beyond the maildrop gets
// "-ERR"), UIDL without an argument (one "n id" line per letter, then "."),
// QUIT; any other line gets "-ERR". For the server's later connections; the
// script answers CAPA (ScriptedPop3Server::SetCapaScripted).
void ServeMaildrop(ScriptedPop3Server &server, const ScriptedMaildrop &maildrop);
