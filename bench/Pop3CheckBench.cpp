// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of one mailbox check against a real Dovecot POP3 server on 127.0.0.1,
// next to Python's standard poplib sending the same commands to the same server.
//
//   bench_pop3_check [runs]      (default 7 runs per maildrop size)
//   bench_pop3_check runs tls    the TLS comparison only
//
// For maildrops of 1, 100, 1,000 and 10,000 letters, each check starts from
// letter "0", so it sends one UIDL per letter. Per size it prints the medians of
// the runs: wall time of the check, round trips per second, and the client's own
// CPU time per round trip; then the ratios ours / poplib.
//
// Then the 10,000-letter check over POP3 with implicit TLS, against a second
// Dovecot that requires TLS, with a certificate of an authority made for the
// run and trusted through SSL_CERT_FILE: ours over TLS next to ours over plain
// POP3 (the first server) and next to poplib.POP3_SSL on the TLS server.
#include "mail/Pop3.h"
#include "mail/Pop3Check.h"
#include "tests/support/TestMailbox.h"
#include "tests/support/dovecot/DovecotServer.h"
#include "tests/support/dovecot/RunProgram.h"
#include "tests/support/dovecot/TestAuthority.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr const char *kPassword = "bench-password";
constexpr int kSizes[] = {1, 100, 1000, 10000};
constexpr int kTlsLetters = 10000;
constexpr const char *kTlsServerName = "localhost";  // the name in the TLS server's certificate

struct Sample {
    double wallSeconds = 0;
    double cpuSeconds = 0;
};

struct Summary {
    double wallSeconds = 0;
    double roundTripsPerSecond = 0;
    double cpuMicrosPerRoundTrip = 0;
};

// Commands answered in one check: USER, PASS, STAT, QUIT and one UIDL per letter.
int RoundTrips(int letters)
{
    return letters + 4;
}

double ThreadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

Summary Summarize(const std::vector<Sample> &samples, int letters)
{
    std::vector<double> wall;
    std::vector<double> cpu;
    for (const Sample &s : samples) {
        wall.push_back(s.wallSeconds);
        cpu.push_back(s.cpuSeconds);
    }
    Summary summary;
    summary.wallSeconds = Median(wall);
    summary.roundTripsPerSecond = RoundTrips(letters) / summary.wallSeconds;
    summary.cpuMicrosPerRoundTrip = Median(cpu) * 1e6 / RoundTrips(letters);
    return summary;
}

// tls: the mailbox's port speaks POP3 over TLS.
Sample OursOnce(const mailInfo &mailbox, int letters, bool tls = false)
{
    TPOP3 session;
    session.SetSettings(mailbox);
    if (tls)
        session.SetTlsPorts({static_cast<uint16_t>(mailbox.port)});
    const auto wallStart = std::chrono::steady_clock::now();
    const double cpuStart = ThreadCpuSeconds();
    const int32_t code = RunPop3Check(session);
    const double cpu = ThreadCpuSeconds() - cpuStart;
    const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - wallStart;
    if (code != 0 || session.LetterCount() != letters || session.NewCount() != letters)
        throw std::runtime_error("our check of " + std::to_string(letters) + " letters gave code " +
                                 std::to_string(code) + ", " + std::to_string(session.LetterCount()) +
                                 " letters, " + std::to_string(session.NewCount()) + " new");
    return {wall.count(), cpu};
}

Sample PoplibOnce(const mailInfo &mailbox, int letters, bool tls = false)
{
    std::istringstream reply(RunProgram({"python3", VELMO_POPLIB_SCRIPT, mailbox.host,
                                         std::to_string(mailbox.port), mailbox.user,
                                         mailbox.password, tls ? "tls" : "plain"}));
    int seenLetters = -1;
    int uidlSent = -1;
    Sample sample;
    reply >> seenLetters >> uidlSent >> sample.wallSeconds >> sample.cpuSeconds;
    if (!reply || seenLetters != letters || uidlSent != letters)
        throw std::runtime_error("poplib's check of " + std::to_string(letters) + " letters saw " +
                                 std::to_string(seenLetters) + " letters");
    return sample;
}

void PrintRow(const char *who, int letters, const Summary &s)
{
    std::printf("%7d  %-11s %12.2f %12.0f %14.2f\n", letters, who, s.wallSeconds * 1e3,
                s.roundTripsPerSecond, s.cpuMicrosPerRoundTrip);
}

mailInfo BenchMailbox(DovecotServer &server, const std::string &user, int letters)
{
    server.AddUser(user, kPassword);
    server.Deliver(user, letters);
    mailInfo mailbox = TestMailbox(server.Port());
    mailbox.user = user;
    mailbox.password = kPassword;
    return mailbox;
}

// The 10,000-letter first check: ours over plain POP3 and over TLS, and
// poplib.POP3_SSL over TLS, alternating, each on a maildrop of its server.
void CompareTls(DovecotServer &plainServer, int runs)
{
    TestAuthority authority("Velmo Bench Authority");
    const TestAuthority::Issued issued = authority.IssueServerCertificate(kTlsServerName);
    // Read by our sessions and by Python when they make their TLS contexts.
    ::setenv("SSL_CERT_FILE", authority.CertificatePath().c_str(), 1);
    DovecotServer tlsServer(DovecotServer::TlsFiles{issued.certificatePath, issued.keyPath});

    const mailInfo plain = BenchMailbox(plainServer, "plain" + std::to_string(kTlsLetters), kTlsLetters);
    mailInfo tls = BenchMailbox(tlsServer, "tls" + std::to_string(kTlsLetters), kTlsLetters);
    tls.host = kTlsServerName;

    OursOnce(plain, kTlsLetters);
    OursOnce(tls, kTlsLetters, true);
    PoplibOnce(tls, kTlsLetters, true);
    std::vector<Sample> oursPlain, oursTls, poplibTls;
    for (int run = 0; run < runs; ++run) {
        oursPlain.push_back(OursOnce(plain, kTlsLetters));
        oursTls.push_back(OursOnce(tls, kTlsLetters, true));
        poplibTls.push_back(PoplibOnce(tls, kTlsLetters, true));
    }
    const Summary plainSummary = Summarize(oursPlain, kTlsLetters);
    const Summary tlsSummary = Summarize(oursTls, kTlsLetters);
    const Summary poplibSummary = Summarize(poplibTls, kTlsLetters);

    std::printf("\nPOP3 over TLS (Dovecot with ssl = required on 127.0.0.1:%d), %d letters, median of %d runs\n",
                tlsServer.Port(), kTlsLetters, runs);
    std::printf("%7s  %-11s %12s %12s %14s\n", "letters", "client", "wall ms", "rt/s", "cpu us/rt");
    PrintRow("ours", kTlsLetters, plainSummary);
    PrintRow("ours tls", kTlsLetters, tlsSummary);
    PrintRow("poplib tls", kTlsLetters, poplibSummary);
    std::printf("\n%-28s %10s %12s\n", "ratio", "wall time", "cpu per rt");
    std::printf("%-28s %10.2f %12.3f\n", "ours tls / ours plain", tlsSummary.wallSeconds / plainSummary.wallSeconds,
                tlsSummary.cpuMicrosPerRoundTrip / plainSummary.cpuMicrosPerRoundTrip);
    std::printf("%-28s %10.2f %12.3f\n", "ours tls / poplib tls", tlsSummary.wallSeconds / poplibSummary.wallSeconds,
                tlsSummary.cpuMicrosPerRoundTrip / poplibSummary.cpuMicrosPerRoundTrip);
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        const int runs = argc > 1 ? std::stoi(argv[1]) : 7;
        if (runs < 1)
            throw std::invalid_argument("runs must be at least 1");
        const bool tlsOnly = argc > 2 && std::string(argv[2]) == "tls";
        DovecotServer server;
        if (tlsOnly) {
            CompareTls(server, runs);
            return 0;
        }
        std::printf("POP3 check against Dovecot on 127.0.0.1:%d, median of %d runs per size\n",
                    server.Port(), runs);
        std::printf("round trips per check = letters + 4 (USER, PASS, STAT, QUIT, one UIDL per letter)\n\n");
        std::printf("%7s  %-11s %12s %12s %14s\n", "letters", "client", "wall ms", "rt/s", "cpu us/rt");

        std::vector<std::string> ratios;
        for (int letters : kSizes) {
            const mailInfo mailbox = BenchMailbox(server, "bench" + std::to_string(letters), letters);

            // The server builds its index of the maildrop at the first login; keep that out.
            OursOnce(mailbox, letters);
            PoplibOnce(mailbox, letters);

            std::vector<Sample> ours;
            std::vector<Sample> poplib;
            for (int run = 0; run < runs; ++run) {
                ours.push_back(OursOnce(mailbox, letters));
                poplib.push_back(PoplibOnce(mailbox, letters));
            }
            const Summary oursSummary = Summarize(ours, letters);
            const Summary poplibSummary = Summarize(poplib, letters);
            PrintRow("ours", letters, oursSummary);
            PrintRow("poplib", letters, poplibSummary);
            std::fflush(stdout);

            char line[160];
            std::snprintf(line, sizeof line, "%7d  %14.2f %16.3f", letters,
                          oursSummary.wallSeconds / poplibSummary.wallSeconds,
                          oursSummary.cpuMicrosPerRoundTrip / poplibSummary.cpuMicrosPerRoundTrip);
            ratios.emplace_back(line);
        }

        std::printf("\nours / poplib (below 1: ours is faster or cheaper)\n");
        std::printf("%7s  %14s %16s\n", "letters", "wall time", "cpu per rt");
        for (const std::string &line : ratios)
            std::printf("%s\n", line.c_str());
        std::fflush(stdout);

        CompareTls(server, runs);
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "bench_pop3_check: %s\n", e.what());
        return 1;
    }
}
