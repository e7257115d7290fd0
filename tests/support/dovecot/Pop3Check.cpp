/*
 * Builds the settings of a mailbox on a DovecotServer and drives one TPOP3 session through the
 * five steps a check thread takes, so a test can check a server with the program's own client.
 */
#include "tests/support/dovecot/Pop3Check.h"

#include "tests/support/dovecot/DovecotServer.h"

mailInfo DovecotMailbox(int32_t port, const std::string &user, const std::string &password)
{
    mailInfo info;
    info.host = DovecotServer::kHost;
    info.port = port;
    info.user = user;
    info.password = password;
    info.namemail = user;
    info.letter = "0";
    info.interval = 60000;
    info.timeout = kMailTimeoutMs;
    return info;
}

int32_t RunPop3Check(TPOP3 &session)
{
    // Member-function pointers called in order on one session; the first nonzero code ends the
    // run, so Quit is skipped after a failure.
    for (auto step : {&TPOP3::Connect, &TPOP3::User, &TPOP3::Pass, &TPOP3::Stat, &TPOP3::Quit}) {
        const int32_t code = (session.*step)();
        if (code != 0)
            return code;
    }
    return 0;
}
