// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/dovecot/DovecotServer.h"

#include "tests/support/TestMailbox.h"
#include "tests/support/dovecot/RunProgram.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it has to be built straight after the failing call, before anything else can
// change errno.
std::runtime_error SystemError(const std::string &what)
{
    return std::runtime_error(what + ": " + std::strerror(errno));
}

std::string Trimmed(std::string text)
{
    // Strips what ends the script's printed output, so "12345\n" becomes "12345", ready for stoi
    // or for use as a path.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

void WriteAll(int fd, const std::string &bytes, const std::string &path)
{
    size_t done = 0;
    // write may take only part of the bytes, so it is repeated until all are written; EINTR
    // retries without counting anything.
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            throw SystemError("write " + path);
        done += static_cast<size_t>(n);
    }
}

// A letter with LF line ends, as Maildir stores them; the server adds the CRs.
std::string LetterText(const std::string &user, int64_t number)
{
    const std::string n = std::to_string(number);
    return "From: Velmo Test <sender@example.org>\n"
           "To: " + user + "@example.org\n"
           "Subject: Letter " + n + "\n"
           "Message-ID: <" + n + ".velmo@example.org>\n"
           "\n"
           "Letter number " + n + ".\n";
}

}  // namespace

// The start time is taken once and forms the time part of every delivered file's name.
DovecotServer::DovecotServer()
    : FStartTime(static_cast<int64_t>(std::time(nullptr)))
{
    Start({"start", FDir.Path()});
}

DovecotServer::DovecotServer(const TlsFiles &tls, TlsMode mode)
    : FStartTime(static_cast<int64_t>(std::time(nullptr)))
{
    std::vector<std::string> args = {"start", FDir.Path(), tls.certificatePath, tls.keyPath};
    // Only the STARTTLS mode adds a mode word after the certificate and key paths.
    if (mode == TlsMode::kStartTls)
        args.emplace_back("stls");
    Start(std::move(args));
}

void DovecotServer::Start(std::vector<std::string> args)
{
    const std::string port = RunScript(std::move(args));
    try {
        // When stoi cannot read a number, the server that the script started is stopped before the
        // error is thrown.
        FPort = static_cast<int32_t>(std::stoi(port));
    } catch (const std::exception &) {
        RunScript({"stop", FDir.Path()});
        throw std::runtime_error("dovecot_fixture.py start printed '" + port + "'");
    }
}

DovecotServer::~DovecotServer()
{
    // A failed stop is printed rather than thrown, since a destructor must not throw.
    try {
        RunScript({"stop", FDir.Path()});
    } catch (const std::exception &e) {
        std::fprintf(stderr, "DovecotServer: %s\n", e.what());
    }
}

void DovecotServer::AddUser(const std::string &user, const std::string &password)
{
    // add-user prints the user's Maildir path, which Deliver needs; adding the same user again
    // replaces it.
    FMaildirs[user] = RunScript({"add-user", FDir.Path(), user, password});
}

mailInfo DovecotServer::AddMailbox(const std::string &user, const std::string &password, int count)
{
    // The user must exist first, because Deliver throws for unknown users.
    AddUser(user, password);
    Deliver(user, count);
    mailInfo info = TestMailbox(FPort);
    info.user = user;
    info.password = password;
    info.namemail = user;
    return info;
}

void DovecotServer::Deliver(const std::string &user, int count)
{
    auto found = FMaildirs.find(user);
    if (found == FMaildirs.end())
        throw std::invalid_argument("no such user: " + user);
    // The Maildir's owner and group are passed on to each delivered file.
    struct stat maildir {};
    if (::stat(found->second.c_str(), &maildir) != 0)
        throw SystemError("stat " + found->second);
    // FDelivered counts across all users, so no two letters of one server share a number or a file
    // name.
    for (int i = 0; i < count; ++i)
        DeliverOne(user, found->second, ++FDelivered, maildir.st_uid, maildir.st_gid);
}

// Maildir delivery: write the file in tmp/, then rename it into new/. The server
// gives new files their numbers in the order of their names (time part first,
// then the rest as text), so a zero-padded running number keeps delivery order.
void DovecotServer::DeliverOne(const std::string &user, const std::string &maildir, int64_t number,
                               uid_t owner, gid_t group)
{
    char name[64];
    // With number 7, the name is the start time followed by ".V000000000007.velmo"; twelve digits
    // keep text order equal to number order.
    std::snprintf(name, sizeof name, "%lld.V%012lld.velmo", static_cast<long long>(FStartTime),
                  static_cast<long long>(number));
    const std::string tmpPath = maildir + "/tmp/" + name;
    const std::string newPath = maildir + "/new/" + name;

    // O_EXCL fails on an existing file instead of overwriting it.
    int fd = ::open(tmpPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        throw SystemError("open " + tmpPath);
    // The descriptor is closed before an error is passed on, so a failed write or chown leaves no
    // open descriptor.
    try {
        WriteAll(fd, LetterText(user, number), tmpPath);
        if (::fchown(fd, owner, group) != 0)
            throw SystemError("fchown " + tmpPath);
    } catch (...) {
        ::close(fd);
        throw;
    }
    // close is checked because a write error can first show at close.
    if (::close(fd) != 0)
        throw SystemError("close " + tmpPath);
    // The rename inside one Maildir makes the letter appear in new/ whole, never half written.
    if (::rename(tmpPath.c_str(), newPath.c_str()) != 0)
        throw SystemError("rename " + tmpPath);
}

std::string DovecotServer::RunScript(std::vector<std::string> args) const
{
    // The command word is copied first because the insert below shifts it, and the error message
    // names it.
    const std::string command = args.front();
    args.insert(args.begin(), {"python3", VELMO_DOVECOT_SCRIPT});
    try {
        return Trimmed(RunProgram(args));
    } catch (const std::runtime_error &e) {
        // The server's log is added so that a failing script call shows what the server reported.
        throw std::runtime_error("dovecot_fixture.py " + command + ": " + e.what() + "\nserver log:\n" + Log());
    }
}
