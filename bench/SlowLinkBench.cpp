// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/SlowLinkBench.h"

#include "bench/BenchChecks.h"
#include "bench/DelayProxy.h"
#include "mail/Pop3.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr int kLetters = 10000;
constexpr int kNewLetters = 3;
constexpr std::chrono::milliseconds kOneWayDelays[] = {25ms, 75ms};

// The fewest round trips of a check that finds three new letters, counted
// after the connect (whose round trip the relay does not play): the greeting;
// CAPA, USER, PASS and STAT sent together (the session knows from its last
// check that the server lists PIPELINING); UIDL of the newest kShortWalk
// letters sent together (the ids start from STAT's count, so they cannot go
// with it); QUIT. A session's first check asks CAPA alone first: one more.
constexpr int kThreeNewFewest = 4;
constexpr int kThreeNewFirstOfSessionFewest = kThreeNewFewest + 1;
// TLS 1.3 adds one round trip before the greeting: the client's hello, the
// server's answer; the server greets once it has the client's Finished.
constexpr int kTlsHandshakeRoundTrips = 1;

struct Row {
    std::string check;
    std::string client;
    std::vector<Sample> samples;
    std::vector<DelayProxy::Traffic> traffic;
    std::optional<int> fewest;
    std::optional<double> overPoplib;  // the median wall time over poplib's
};

double MedianWall(const Row &row)
{
    std::vector<double> wall;
    for (const Sample &sample : row.samples)
        wall.push_back(sample.wallSeconds);
    return Median(wall);
}

double MedianOf(const Row &row, const std::function<double(const DelayProxy::Traffic &)> &field)
{
    std::vector<double> values;
    for (const DelayProxy::Traffic &traffic : row.traffic)
        values.push_back(field(traffic));
    return Median(values);
}

// "6", or "6-7" when the runs differ.
std::string TurnRange(const Row &row)
{
    const auto [low, high] = std::minmax_element(
        row.traffic.begin(), row.traffic.end(),
        [](const DelayProxy::Traffic &a, const DelayProxy::Traffic &b) { return a.turns < b.turns; });
    return low->turns == high->turns ? std::to_string(low->turns)
                                     : std::to_string(low->turns) + "-" + std::to_string(high->turns);
}

// The server's own share of a connection's time: over the turns, from the
// moment the relay handed the server the client's last bytes before the turn
// (or the connection, before the first) to the last bytes of its answer. What
// the wall time holds beyond the round trips and this is the client's own
// time (and the relay's).
double ServerMillis(const DelayProxy::Traffic &traffic, std::chrono::microseconds oneWay)
{
    std::chrono::microseconds handed = oneWay;
    std::optional<std::chrono::microseconds> answered;
    std::chrono::microseconds total{0};
    for (const DelayProxy::Chunk &chunk : traffic.chunks) {
        if (chunk.direction == DelayProxy::Direction::kServerToClient) {
            answered = chunk.at;
            continue;
        }
        if (answered)
            total += *answered - handed;
        answered.reset();
        handed = chunk.at + oneWay;
    }
    if (answered)
        total += *answered - handed;
    return static_cast<double>(total.count()) / 1e3;
}

// One run of a check through the relay, and the traffic of its connection.
void Measure(Row &row, DelayProxy &link, const std::function<Sample()> &check)
{
    row.samples.push_back(check());
    DelayProxy::Traffic traffic = link.NextEnded();
    if (traffic.serverRefused)
        throw std::runtime_error("the relay could not reach the server");
    row.traffic.push_back(std::move(traffic));
}

// The unique id of the 4th newest letter, from a check straight at the server.
std::string FourthNewestId(const mailInfo &mailbox, bool tls)
{
    TPOP3 session;
    session.SetSettings(mailbox);
    if (tls)
        session.SetTlsPorts({static_cast<uint16_t>(mailbox.port)});
    TimedCheck(session, kLetters, kLetters);
    if (session.WalkedNew().size() <= kNewLetters)
        throw std::runtime_error("the first check kept too few ids");
    return session.WalkedNew()[kNewLetters];
}

void PrintTrace(const Row &row)
{
    std::printf("    chunks of the last run (ms after the accept, direction, bytes):\n");
    for (const DelayProxy::Chunk &chunk : row.traffic.back().chunks)
        std::printf("    %10.3f  %s %8zu\n", static_cast<double>(chunk.at.count()) / 1e3,
                    chunk.direction == DelayProxy::Direction::kClientToServer ? "c>s" : "s>c", chunk.bytes);
}

// The cases of one transport over one relay: the rows, in the order printed.
std::vector<Row> RunCases(DelayProxy &link, mailInfo direct, bool tls, int runs)
{
    const std::string transport = tls ? "tls" : "plain";
    const std::string fourthNewest = FourthNewestId(direct, tls);
    mailInfo mailbox = direct;
    mailbox.port = link.Port();
    const auto tlsPorts = [&](TPOP3 &session) {
        if (tls)
            session.SetTlsPorts({link.Port()});
    };
    mailInfo threeNew = mailbox;
    threeNew.letter = fourthNewest;
    const int handshake = tls ? kTlsHandshakeRoundTrips : 0;

    Row ours{"first, " + transport, "ours", {}, {}, std::nullopt, std::nullopt};
    Row poplib{"first, " + transport, "poplib list", {}, {}, std::nullopt, std::nullopt};
    Row later{"3 new, " + transport, "ours later", {}, {}, kThreeNewFewest + handshake, std::nullopt};
    Row fresh{"3 new, " + transport, "ours first", {}, {}, kThreeNewFirstOfSessionFewest + handshake,
              std::nullopt};

    const auto oursFirst = [&] { return OursOnce(mailbox, kLetters, tls); };
    const auto poplibList = [&] { return PoplibOnce(mailbox, kLetters, tls, PoplibWalk::kWholeList); };
    TPOP3 laterSession;
    laterSession.SetSettings(threeNew);
    tlsPorts(laterSession);
    const auto laterCheck = [&] { return TimedCheck(laterSession, kLetters, kNewLetters); };
    const auto freshCheck = [&] {
        TPOP3 session;
        session.SetSettings(threeNew);
        tlsPorts(session);
        return TimedCheck(session, kLetters, kNewLetters);
    };

    // One unmeasured run of each first: the later session learns the
    // server's capabilities, and nothing measured pays for a first use.
    Row warmUp;
    for (const auto &check : {std::function<Sample()>(oursFirst), std::function<Sample()>(poplibList),
                              std::function<Sample()>(laterCheck), std::function<Sample()>(freshCheck)})
        Measure(warmUp, link, check);
    for (int run = 0; run < runs; ++run) {
        Measure(ours, link, oursFirst);
        Measure(poplib, link, poplibList);
        Measure(later, link, laterCheck);
        Measure(fresh, link, freshCheck);
    }
    ours.overPoplib = MedianWall(ours) / MedianWall(poplib);
    return {ours, poplib, later, fresh};
}

void PrintRows(const std::vector<Row> &rows, std::chrono::milliseconds oneWay, bool trace)
{
    for (const Row &row : rows) {
        using Traffic = DelayProxy::Traffic;
        const double wallMs = MedianWall(row) * 1e3;
        const double serverMs = MedianOf(row, [oneWay](const Traffic &t) { return ServerMillis(t, oneWay); });
        std::printf("%-13s %-12s %9.1f %10.0f %10.0f %6s %9.1f", row.check.c_str(), row.client.c_str(), wallMs,
                    MedianOf(row, [](const Traffic &t) { return static_cast<double>(t.clientToServer); }),
                    MedianOf(row, [](const Traffic &t) { return static_cast<double>(t.serverToClient); }),
                    TurnRange(row).c_str(), serverMs);
        if (row.fewest) {
            const double idealMs = static_cast<double>(*row.fewest * 2 * oneWay.count());
            std::printf(" %7d %9.0f %7.2f %7.2f\n", *row.fewest, idealMs, wallMs / idealMs,
                        (wallMs - serverMs) / idealMs);
        } else if (row.overPoplib) {
            std::printf(" %7s %9s %7.2f %7s\n", "-", "-", *row.overPoplib, "-");
        } else {
            std::printf(" %7s %9s %7s %7s\n", "-", "-", "-", "-");
        }
        if (trace)
            PrintTrace(row);
    }
}

}  // namespace

void CompareOverSlowLink(DovecotServer &plainServer, int runs, bool trace)
{
    TlsBenchServer tlsServer;
    const mailInfo plain = BenchMailbox(plainServer, "slow" + std::to_string(kLetters), kLetters);
    const mailInfo tls = tlsServer.Mailbox("slowtls" + std::to_string(kLetters), kLetters);

    std::printf("POP3 over a slow link: %d letters, through a relay on 127.0.0.1 that delays every chunk\n"
                "the same time each way; median of %d runs; bytes as they went over the relay\n",
                kLetters, runs);
    for (const std::chrono::milliseconds oneWay : kOneWayDelays) {
        const std::chrono::milliseconds roundTrip = 2 * oneWay;
        DelayProxy plainLink(static_cast<uint16_t>(plainServer.Port()), oneWay);
        DelayProxy tlsLink(static_cast<uint16_t>(tlsServer.Server().Port()), oneWay);
        std::vector<Row> rows = RunCases(plainLink, plain, false, runs);
        std::vector<Row> tlsRows = RunCases(tlsLink, tls, true, runs);
        rows.insert(rows.end(), tlsRows.begin(), tlsRows.end());

        std::printf("\nround trip %lld ms (%lld ms each way)\n", static_cast<long long>(roundTrip.count()),
                    static_cast<long long>(oneWay.count()));
        std::printf("%-13s %-12s %9s %10s %10s %6s %9s %7s %9s %7s %7s\n", "check", "client", "wall ms",
                    "bytes c>s", "bytes s>c", "turns", "server ms", "fewest", "ideal ms", "ratio", "-server");
        PrintRows(rows, oneWay, trace);
        std::fflush(stdout);
    }
    std::printf("\nturns: round trips through the relay, each time the server's bytes came after the\n"
                "client's (the connect's own round trip is not played, see bench/README.md)\n"
                "server ms: the server's time between receiving what it answers and its answer, summed\n"
                "over the turns (from the relay's read times)\n"
                "ratio: first check, ours / poplib's whole-list check; 3 new, wall / ideal, where\n"
                "ideal = fewest round trips x round trip; -server: (wall - server ms) / ideal\n");
}
