// SPDX-License-Identifier: GPL-3.0-or-later
// Speed of one mailbox check against a real Dovecot POP3 server on 127.0.0.1,
// next to Python's standard poplib asking the same server for the whole id list.
//
//   bench_pop3_check [runs]      (default 7 runs per maildrop size)
//   bench_pop3_check runs tls    the TLS comparison only
//   bench_pop3_check runs slow [trace]
//                                the checks over a slow link (bench/SlowLinkBench.h)
//
// For maildrops of 1, 100, 1,000 and 10,000 letters, each check starts from
// letter "0", so every letter is new and walked. Per size it prints the medians
// of the runs: wall time of the check, letters per second, and the client's own
// CPU time per letter; then the ratios ours / poplib.
//
// Then the 10,000-letter check over POP3 with implicit TLS, against a second
// Dovecot that requires TLS, with a certificate of an authority made for the
// run and trusted through SSL_CERT_FILE: ours over TLS next to ours over plain
// POP3 (the first server) and next to poplib.POP3_SSL on the TLS server.
#include "bench/BenchChecks.h"
#include "bench/SlowLinkBench.h"
#include "tests/support/dovecot/DovecotServer.h"

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr int kSizes[] = {1, 100, 1000, 10000};
constexpr int kTlsLetters = 10000;

// Per letter, since the two clients take different numbers of round trips
// for the same walk over every letter.
struct Summary {
    double wallSeconds = 0;
    double lettersPerSecond = 0;
    double cpuMicrosPerLetter = 0;
};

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
    summary.lettersPerSecond = letters / summary.wallSeconds;
    summary.cpuMicrosPerLetter = Median(cpu) * 1e6 / letters;
    return summary;
}

void PrintRow(const char *who, int letters, const Summary &s)
{
    std::printf("%7d  %-11s %12.2f %12.0f %14.2f\n", letters, who, s.wallSeconds * 1e3,
                s.lettersPerSecond, s.cpuMicrosPerLetter);
}

// The 10,000-letter first check: ours over plain POP3 and over TLS, and
// poplib.POP3_SSL over TLS, alternating, each on a maildrop of its server.
void CompareTls(DovecotServer &plainServer, int runs)
{
    TlsBenchServer tlsServer;
    const mailInfo plain = BenchMailbox(plainServer, "plain" + std::to_string(kTlsLetters), kTlsLetters);
    const mailInfo tls = tlsServer.Mailbox("tls" + std::to_string(kTlsLetters), kTlsLetters);

    OursOnce(plain, kTlsLetters);
    OursOnce(tls, kTlsLetters, true);
    PoplibOnce(tls, kTlsLetters, true, PoplibWalk::kWholeList);
    std::vector<Sample> oursPlain, oursTls, poplibTls;
    for (int run = 0; run < runs; ++run) {
        oursPlain.push_back(OursOnce(plain, kTlsLetters));
        oursTls.push_back(OursOnce(tls, kTlsLetters, true));
        poplibTls.push_back(PoplibOnce(tls, kTlsLetters, true, PoplibWalk::kWholeList));
    }
    const Summary plainSummary = Summarize(oursPlain, kTlsLetters);
    const Summary tlsSummary = Summarize(oursTls, kTlsLetters);
    const Summary poplibSummary = Summarize(poplibTls, kTlsLetters);

    std::printf("\nPOP3 over TLS (Dovecot with ssl = required on 127.0.0.1:%d), %d letters, median of %d runs\n",
                tlsServer.Server().Port(), kTlsLetters, runs);
    std::printf("%7s  %-11s %12s %12s %14s\n", "letters", "client", "wall ms", "letters/s", "cpu us/letter");
    PrintRow("ours", kTlsLetters, plainSummary);
    PrintRow("ours tls", kTlsLetters, tlsSummary);
    PrintRow("poplib tls", kTlsLetters, poplibSummary);
    std::printf("\n%-28s %10s %12s\n", "ratio", "wall time", "cpu per letter");
    std::printf("%-28s %10.2f %12.3f\n", "ours tls / ours plain", tlsSummary.wallSeconds / plainSummary.wallSeconds,
                tlsSummary.cpuMicrosPerLetter / plainSummary.cpuMicrosPerLetter);
    std::printf("%-28s %10.2f %12.3f\n", "ours tls / poplib tls", tlsSummary.wallSeconds / poplibSummary.wallSeconds,
                tlsSummary.cpuMicrosPerLetter / poplibSummary.cpuMicrosPerLetter);
}

}  // namespace

int main(int argc, char **argv)
{
    try {
        const int runs = argc > 1 ? std::stoi(argv[1]) : 7;
        if (runs < 1)
            throw std::invalid_argument("runs must be at least 1");
        const std::string mode = argc > 2 ? argv[2] : "";
        DovecotServer server;
        if (mode == "tls") {
            CompareTls(server, runs);
            return 0;
        }
        if (mode == "slow") {
            CompareOverSlowLink(server, runs, argc > 3 && std::string(argv[3]) == "trace");
            return 0;
        }
        std::printf("POP3 check against Dovecot on 127.0.0.1:%d, median of %d runs per size\n",
                    server.Port(), runs);
        std::printf("every letter new; poplib asks for the whole UIDL list\n\n");
        std::printf("%7s  %-11s %12s %12s %14s\n", "letters", "client", "wall ms", "letters/s", "cpu us/letter");

        std::vector<std::string> ratios;
        for (int letters : kSizes) {
            const mailInfo mailbox = BenchMailbox(server, "bench" + std::to_string(letters), letters);

            // The server builds its index of the maildrop at the first login; keep that out.
            OursOnce(mailbox, letters);
            PoplibOnce(mailbox, letters, false, PoplibWalk::kWholeList);

            std::vector<Sample> ours;
            std::vector<Sample> poplib;
            for (int run = 0; run < runs; ++run) {
                ours.push_back(OursOnce(mailbox, letters));
                poplib.push_back(PoplibOnce(mailbox, letters, false, PoplibWalk::kWholeList));
            }
            const Summary oursSummary = Summarize(ours, letters);
            const Summary poplibSummary = Summarize(poplib, letters);
            PrintRow("ours", letters, oursSummary);
            PrintRow("poplib", letters, poplibSummary);
            std::fflush(stdout);

            char line[160];
            std::snprintf(line, sizeof line, "%7d  %14.2f %16.3f", letters,
                          oursSummary.wallSeconds / poplibSummary.wallSeconds,
                          oursSummary.cpuMicrosPerLetter / poplibSummary.cpuMicrosPerLetter);
            ratios.emplace_back(line);
        }

        std::printf("\nours / poplib (below 1: ours is faster or cheaper)\n");
        std::printf("%7s  %14s %16s\n", "letters", "wall time", "cpu per letter");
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
