// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/DelayProxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>

namespace {

using Clock = DelayLine::Clock;

// Bytes taken per recv; a side with more waiting is read again on later poll rounds.
constexpr std::size_t kReadSize = 64 * 1024;

[[noreturn]] void ThrowErrno(const char *what)
{
    // Reads errno at the throw, so the caller must throw right after the failing call.
    throw std::system_error(errno, std::generic_category(), what);
}

sockaddr_in Loopback(uint16_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// Non-blocking, and each write goes out as it is made.
void Prepare(int fd)
{
    // TCP_NODELAY sends each write at once instead of holding small writes back to merge them.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

void CloseFd(int &fd)
{
    // Sets fd to -1 afterwards, so a second call on the same side does nothing.
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

}  // namespace

void DelayProxy::Traffic::Read(Direction direction, std::size_t bytes, std::chrono::microseconds at)
{
    // A turn starts with server bytes that open the connection or follow client bytes; reads Down,
    // Down, Up, Down give turns at the first and the fourth, so 2.
    const bool turn = direction == Direction::kServerToClient
                      && (chunks.empty() || chunks.back().direction == Direction::kClientToServer);
    if (turn)
        ++turns;
    (direction == Direction::kClientToServer ? clientToServer : serverToClient) += bytes;
    chunks.push_back({at, direction, bytes});
}

struct DelayProxy::Connection {
    Clock::time_point accepted;
    Side client;
    Side server;
    DelayLine toClient;
    DelayLine toServer;
    Traffic traffic;
    // Until set, server.fd is -1 and nothing is written to the server side.
    bool connected = false;  // the connection to the server is made

    bool Done() const { return client.ended && server.ended; }
};

DelayProxy::DelayProxy(uint16_t serverPort, std::chrono::microseconds oneWay)
    : FServerPort(serverPort), FOneWay(oneWay)
{
    FListener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FListener < 0)
        ThrowErrno("socket");
    // Port 0 makes the kernel pick a free port; getsockname then reads back which one, kept in
    // FPort.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    if (::bind(FListener, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0
        || ::listen(FListener, SOMAXCONN) != 0
        || ::getsockname(FListener, reinterpret_cast<sockaddr *>(&address), &length) != 0) {
        ::close(FListener);
        ThrowErrno("listen");
    }
    FPort = ntohs(address.sin_port);
    FWake = ::eventfd(0, EFD_CLOEXEC);
    if (FWake < 0) {
        ::close(FListener);
        ThrowErrno("eventfd");
    }
    // The thread starts only after the listener and the eventfd exist, because Run polls both from
    // its first round.
    FThread = std::thread([this] { Run(); });
}

DelayProxy::~DelayProxy()
{
    const uint64_t one = 1;
    // Makes FWake readable, so Run's ppoll returns with polled[0] set and the loop ends; the
    // sockets are closed only after join, since until then the thread alone uses FConnections.
    if (::write(FWake, &one, sizeof one) != static_cast<ssize_t>(sizeof one))
        std::terminate();
    FThread.join();
    for (Connection &connection : FConnections) {
        CloseFd(connection.client.fd);
        CloseFd(connection.server.fd);
    }
    ::close(FListener);
    ::close(FWake);
}

DelayProxy::Traffic DelayProxy::NextEnded()
{
    std::unique_lock lock(FLock);
    // The predicate guards against spurious wake-ups; wait_for returns false only when kEndWait
    // passes with FEnded still empty.
    if (!FEndedChanged.wait_for(lock, kEndWait, [this] { return !FEnded.empty(); }))
        throw std::runtime_error("no connection through the delay proxy ended");
    Traffic traffic = std::move(FEnded.front());
    FEnded.pop_front();
    return traffic;
}

void DelayProxy::Run()
{
    std::vector<pollfd> polled;
    for (;;) {
        const Clock::time_point now = Clock::now();
        std::optional<Clock::time_point> wake;
        // Keeps the earliest of the due times offered; wake stays empty when nothing is due, and
        // ppoll then waits without a limit.
        const auto wakeBy = [&wake](std::optional<Clock::time_point> due) {
            if (due && (!wake || *due < *wake))
                wake = due;
        };
        for (Connection &connection : FConnections) {
            Pump(connection, now);
            // A blocked side is woken by POLLOUT, not by a due time, so its line's due time is not
            // offered.
            if (!connection.connected)
                wakeBy(connection.accepted + FOneWay);
            if (!connection.server.blocked)
                wakeBy(connection.toServer.NextDue());
            if (!connection.client.blocked)
                wakeBy(connection.toClient.NextDue());
        }
        // Ended moves each finished connection's traffic out before erase_if removes it.
        for (Connection &connection : FConnections) {
            if (connection.Done())
                Ended(connection);
        }
        std::erase_if(FConnections, [](const Connection &connection) { return connection.Done(); });

        // The layout is fixed: FWake at 0, the listener at 1, then per connection its client at 2
        // + 2i and its server at 3 + 2i.
        polled.assign({{FWake, POLLIN, 0}, {FListener, POLLIN, 0}});
        for (const Connection &connection : FConnections) {
            for (const Side *side : {&connection.client, &connection.server}) {
                const short events = static_cast<short>((side->reading ? POLLIN : 0) | (side->blocked ? POLLOUT : 0));
                // A side with nothing to wait for gets fd -1, which poll ignores, yet its slot
                // keeps the indices in step.
                polled.push_back({events ? side->fd : -1, events, 0});
            }
        }
        timespec timeout{};
        if (wake) {
            // Clamped at zero for due times already passed, then split for timespec: a wait of 1.5
            // s gives 1 s and 500000000 ns.
            const auto wait = std::max(Clock::duration::zero(), *wake - Clock::now());
            const auto seconds = std::chrono::floor<std::chrono::seconds>(wait);
            timeout = {static_cast<time_t>(seconds.count()),
                       static_cast<long>(std::chrono::nanoseconds(wait - seconds).count())};
        }
        // On EINTR the round goes on with whatever revents are set.
        if (::ppoll(polled.data(), polled.size(), wake ? &timeout : nullptr, nullptr) < 0 && errno != EINTR)
            ThrowErrno("ppoll");
        if (polled[0].revents)
            return;

        // One time stamp for every read of this round, so chunks read together fall due together.
        const Clock::time_point readAt = Clock::now();
        for (std::size_t index = 0; index < FConnections.size(); ++index) {
            Connection &connection = FConnections[index];
            Read(connection, connection.client, polled[2 + 2 * index].revents, Direction::kClientToServer, readAt);
            Read(connection, connection.server, polled[3 + 2 * index].revents, Direction::kServerToClient, readAt);
        }
        // Accept runs after the reads, because a new connection pushed earlier would have no slots
        // in polled.
        if (polled[1].revents & POLLIN)
            Accept();
    }
}

// What poll told of one side: it can be written to again, or it has bytes (or
// its end) to read, which go into the line to the other side.
void DelayProxy::Read(Connection &connection, Side &side, short revents, Direction direction,
                      Clock::time_point readAt)
{
    // POLLERR or POLLHUP also clears blocked, so the next Pump tries a send and meets the error
    // there.
    if (revents & (POLLOUT | POLLERR | POLLHUP))
        side.blocked = false;
    if (!side.reading || !(revents & (POLLIN | POLLERR | POLLHUP)))
        return;
    DelayLine &line = direction == Direction::kClientToServer ? connection.toServer : connection.toClient;
    char buffer[kReadSize];
    const ssize_t received = ::recv(side.fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (received > 0) {
        line.Take(readAt, std::string_view(buffer, static_cast<std::size_t>(received)));
        connection.traffic.Read(direction, static_cast<std::size_t>(received),
                                std::chrono::duration_cast<std::chrono::microseconds>(readAt - connection.accepted));
    } else if (received == 0 || (errno != EAGAIN && errno != EINTR)) {
        side.reading = false;
        line.TakeEnd(readAt);
    }
}

void DelayProxy::Accept()
{
    const int fd = ::accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC);
    // A failed accept is ignored; the listener is polled again next round.
    if (fd < 0)
        return;
    Prepare(fd);
    FConnections.push_back({.accepted = Clock::now(),
                            .client = {.fd = fd},
                            .server = {},
                            .toClient = DelayLine(FOneWay),
                            .toServer = DelayLine(FOneWay),
                            .traffic = {}});
}

// Makes the connection to the server once it is due, and writes what is due
// to each side.
void DelayProxy::Pump(Connection &connection, Clock::time_point now)
{
    if (!connection.connected) {
        // The server is dialled only oneWay after the accept, which Run waits for through wakeBy.
        if (now < connection.accepted + FOneWay)
            return;
        connection.connected = true;
        connection.server.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in address = Loopback(FServerPort);
        // The connect is made before Prepare, so it blocks until the loopback connect completes.
        if (connection.server.fd < 0
            || ::connect(connection.server.fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
            // Marking both sides ended makes Done true, so the next round reports the connection
            // with serverRefused set.
            connection.traffic.serverRefused = true;
            connection.client.ended = connection.server.ended = true;
            connection.client.reading = connection.server.reading = false;
            return;
        }
        Prepare(connection.server.fd);
    }
    // The server side is written first, then the client side.
    for (auto [side, line] : {std::pair{&connection.server, &connection.toServer},
                              std::pair{&connection.client, &connection.toClient}}) {
        // Writes until nothing is due, the socket would block, or the side has ended.
        while (!side->ended && !side->blocked) {
            const std::string_view due = line->Due(now);
            if (due.empty()) {
                // The end passes only once every chunk before it is written; SHUT_WR closes just
                // the sending half, so the peer reads end of stream while its replies can still be
                // read.
                if (line->PassEnd(now)) {
                    ::shutdown(side->fd, SHUT_WR);
                    side->ended = true;
                }
                break;
            }
            // MSG_NOSIGNAL makes a send to a closed peer fail with an error instead of raising
            // SIGPIPE.
            const ssize_t sent = ::send(side->fd, due.data(), due.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent >= 0) {
                line->Written(static_cast<std::size_t>(sent));
            } else if (errno == EAGAIN) {
                // Stays blocked until poll reports POLLOUT for this side.
                side->blocked = true;
            } else if (errno != EINTR) {
                // The side is gone: what was still to go to it goes nowhere.
                line->Clear();
                side->ended = true;
            }
        }
    }
}

void DelayProxy::Ended(Connection &connection)
{
    CloseFd(connection.client.fd);
    CloseFd(connection.server.fd);
    {
        std::lock_guard lock(FLock);
        FEnded.push_back(std::move(connection.traffic));
    }
    // Notifies after the lock is released, so the woken NextEnded can take FLock at once.
    FEndedChanged.notify_all();
}
