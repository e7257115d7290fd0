// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "mail/MailInfo.h"
#include "tests/support/TempDir.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

// A private Dovecot POP3 server on 127.0.0.1 and ::1 (the same port on both),
// run from a config in a temp folder by dovecot_fixture.py. The constructor
// starts it and returns once it greets; the destructor stops it (about two
// seconds) and removes the folder, so a test program starts one per purpose and
// shares it between its tests.
class DovecotServer {
public:
    // Where a server that speaks POP3 over TLS finds its certificate and key.
    struct TlsFiles {
        std::string certificatePath;
        std::string keyPath;
    };

    // A plain POP3 server.
    DovecotServer();
    // How a server with a certificate speaks on its port.
    enum class TlsMode {
        kImplicit,  // POP3 over TLS from the first byte and nothing else (ssl = required)
        kStartTls,  // plain POP3 that offers STLS, and takes a login only inside TLS
    };
    explicit DovecotServer(const TlsFiles &tls, TlsMode mode = TlsMode::kImplicit);
    ~DovecotServer();
    DovecotServer(const DovecotServer &) = delete;
    DovecotServer &operator=(const DovecotServer &) = delete;

    int32_t Port() const { return FPort; }

    // Adds a user with a plain-text password and an empty Maildir.
    void AddUser(const std::string &user, const std::string &password);
    // Writes count letters into the user's Maildir, each newer than every letter
    // before it, so that the server numbers them in delivery order.
    void Deliver(const std::string &user, int count);
    // A new user holding count letters, as the settings of a test mailbox on
    // this server (letter "0", named after the user).
    mailInfo AddMailbox(const std::string &user, const std::string &password, int count);

    // The server's log, for messages when a test fails.
    std::string Log() const { return FDir.Read("dovecot.log"); }

private:
    // Runs dovecot_fixture.py with these arguments; returns what it printed.
    std::string RunScript(std::vector<std::string> args) const;
    void Start(std::vector<std::string> args);
    void DeliverOne(const std::string &user, const std::string &maildir, int64_t number,
                    uid_t owner, gid_t group);

    TempDir FDir;
    int32_t FPort = 0;
    int64_t FStartTime = 0;  // the time part of every letter's file name
    int64_t FDelivered = 0;  // letters written so far, across all users
    std::map<std::string, std::string> FMaildirs;  // user -> Maildir path
};
