// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/MailInfo.h"
#include "tests/support/dovecot/DovecotServer.h"
#include "tests/support/dovecot/TestAuthority.h"

#include <string>
#include <vector>

class TPOP3;

// The checks the POP3 benchmarks time, ours and Python's poplib's, and the
// Dovecot servers they run against.

struct Sample {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

double Median(std::vector<double> values);

// One check by the session as it is set (RunPop3Check), from the connect to
// the close; the CPU time is the calling thread's. Throws unless the check
// ends with code 0, `letters` letters and `newLetters` new.
Sample TimedCheck(TPOP3 &session, int letters, int newLetters);
// A first check (letter "0", every letter new) by a fresh session; tls: the
// mailbox's port speaks POP3 over TLS.
Sample OursOnce(const mailInfo &mailbox, int letters, bool tls = false);

// How poplib_check.py asks for the ids: UIDL n for every letter from the
// newest down, or the whole list with one UIDL.
enum class PoplibWalk { kByNumber, kWholeList };
// One check by bench/poplib_check.py, with its own measure of wall and CPU
// time; throws unless it saw `letters` letters and asked for (or was given)
// the id of each.
Sample PoplibOnce(const mailInfo &mailbox, int letters, bool tls = false,
                  PoplibWalk walk = PoplibWalk::kByNumber);

// A new user on the server holding `letters` letters, as a mailbox's settings.
mailInfo BenchMailbox(DovecotServer &server, const std::string &user, int letters);

// A Dovecot whose port speaks POP3 over TLS from the first byte, with a
// certificate for kServerName signed by an authority made for the run. The
// process trusts that authority through SSL_CERT_FILE, set by the constructor,
// and so does Python when the benchmark starts it.
class TlsBenchServer {
public:
    static constexpr const char *kServerName = "localhost";

    TlsBenchServer();

    DovecotServer &Server() { return FServer; }
    // BenchMailbox on this server, its host the certificate's name.
    mailInfo Mailbox(const std::string &user, int letters);

private:
    TestAuthority FAuthority;
    DovecotServer FServer;
};
