// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/BenchChecks.h"

#include "mail/Pop3.h"
#include "mail/Pop3Check.h"
#include "tests/support/TestMailbox.h"
#include "tests/support/dovecot/RunProgram.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <stdexcept>

namespace {

// The password BenchMailbox gives every bench user, so it is the one each check logs in with.
constexpr const char *kPassword = "bench-password";

// The CPU time used so far by the calling thread alone, in seconds. Two readings taken around a
// check give its own cost, apart from any other thread's.
double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// The files of a server certificate for the name, issued by the authority,
// which the process then trusts.
DovecotServer::TlsFiles TrustedServerFiles(TestAuthority &authority, const std::string &name)
{
    // The server gets the issued certificate and key. SSL_CERT_FILE is set to the authority's
    // certificate, replacing any earlier value.
    const TestAuthority::Issued issued = authority.IssueServerCertificate(name);
    // Read by our sessions and by Python when they make their TLS contexts.
    ::setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
    return {issued.certificatePath, issued.keyPath};
}

}  // namespace

// The vector is taken by value, so sorting leaves the caller's copy alone. With an odd count it
// returns the middle value; with an even count, the mean of the two middle ones: {3,1,2,4} sorts
// to {1,2,3,4}, and the result is (2+3)/2 = 2.5.
double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times one RunPop3Check by steady clock and by this thread's CPU time. A non-zero code or counts
// other than the expected ones throw, so a wrong check never becomes a sample.
Sample TimedCheck(TPOP3 &session, int letters, int newLetters)
{
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const int32_t code = RunPop3Check(session);
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    if (code != 0 || session.LetterCount() != letters || session.NewCount() != newLetters)
        throw std::runtime_error("our check of " + std::to_string(letters) + " letters gave code " +
                                 std::to_string(code) + ", " + std::to_string(session.LetterCount()) +
                                 " letters, " + std::to_string(session.NewCount()) + " new");
    return {wall.count(), cpu};
}

// Uses a fresh session for each sample. With tls, the mailbox's own port is its only TLS port, and
// every delivered letter is expected to be new.
Sample OursOnce(const mailInfo &mailbox, int letters, bool tls)
{
    TPOP3 session;
    session.SetSettings(mailbox);
    if (tls)
        session.SetTlsPorts({static_cast<uint16_t>(mailbox.port)});
    return TimedCheck(session, letters, letters);
}

// The script's reply must hold, in order, the letters seen, the ids taken, wall seconds and CPU
// seconds. A short reply or counts other than letters throw.
Sample PoplibOnce(const mailInfo &mailbox, int letters, bool tls, PoplibWalk walk)
{
    std::vector<std::string> command{"python3",     VELMO_POPLIB_SCRIPT,          mailbox.host,
                                     std::to_string(mailbox.port), mailbox.user, mailbox.password,
                                     tls ? "tls" : "plain"};
    if (walk == PoplibWalk::kWholeList)
        command.emplace_back("list");
    std::istringstream reply(RunProgram(command));
    int seenLetters = -1;
    int idsTaken = -1;
    Sample sample;
    reply >> seenLetters >> idsTaken >> sample.wallSeconds >> sample.cpuSeconds;
    if (!reply || seenLetters != letters || idsTaken != letters)
        throw std::runtime_error("poplib's check of " + std::to_string(letters) + " letters saw " +
                                 std::to_string(seenLetters) + " letters and " + std::to_string(idsTaken) +
                                 " ids");
    return sample;
}

// Adds the user with kPassword, delivers the letters, and points a test mailbox at the server's
// port with those credentials.
mailInfo BenchMailbox(DovecotServer &server, const std::string &user, int letters)
{
    server.AddUser(user, kPassword);
    server.Deliver(user, letters);
    mailInfo mailbox = TestMailbox(server.Port());
    mailbox.user = user;
    mailbox.password = kPassword;
    return mailbox;
}

TlsBenchServer::TlsBenchServer()
    : FAuthority("Velmo Bench Authority"), FServer(TrustedServerFiles(FAuthority, kServerName))
{
}

// The host becomes kServerName, the name the server's certificate was issued for.
mailInfo TlsBenchServer::Mailbox(const std::string &user, int letters)
{
    mailInfo mailbox = BenchMailbox(FServer, user, letters);
    mailbox.host = kServerName;
    return mailbox;
}
