// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/ScriptedPop3Server.h"

#include "tests/support/CapaRefusal.h"
#include "tests/support/LoopbackPorts.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <utility>

// Replies({"+OK hi","+OK"}) sends "+OK hi\r\n" as the greeting and "+OK\r\n" for the first command
// line. A second command line finds no action left, so the connection closes in good order.
ScriptedPop3Server::Script Replies(std::initializer_list<std::string> lines)
{
    ScriptedPop3Server::Script script;
    for (const std::string &line : lines)
        script.push_back(ScriptedPop3Server::Reply(line + "\r\n"));
    return script;
}

ScriptedPop3Server::Action ScriptedPop3Server::Reply(std::string bytes)
{
    return Action{Action::Kind::Send, {std::move(bytes)}, std::chrono::milliseconds(0), {}, {}};
}

ScriptedPop3Server::Action ScriptedPop3Server::Split(std::vector<std::string> pieces,
                                                     std::chrono::milliseconds pause)
{
    return Action{Action::Kind::Send, std::move(pieces), pause, {}, {}};
}

// Drip("+OK\r\n", pause) makes five one-byte pieces with four pauses between them. An empty string
// gives no pieces, so nothing is sent.
ScriptedPop3Server::Action ScriptedPop3Server::Drip(const std::string &bytes, std::chrono::milliseconds pause)
{
    std::vector<std::string> pieces;
    for (const char byte : bytes)
        pieces.emplace_back(1, byte);
    return Split(std::move(pieces), pause);
}

// Answer and Respond actions are never used up: Serve does not advance past them.
ScriptedPop3Server::Action ScriptedPop3Server::AnswerEach(std::function<std::string(std::size_t)> answer)
{
    return Action{Action::Kind::Answer, {}, std::chrono::milliseconds(0), std::move(answer), {}};
}

ScriptedPop3Server::Action ScriptedPop3Server::RespondEach(std::function<std::string(const std::string &)> respond)
{
    return Action{Action::Kind::Respond, {}, std::chrono::milliseconds(0), {}, std::move(respond)};
}

ScriptedPop3Server::Action ScriptedPop3Server::Hangup(std::string bytes)
{
    return Action{Action::Kind::Hangup, {std::move(bytes)}, std::chrono::milliseconds(0), {}, {}};
}

ScriptedPop3Server::Action ScriptedPop3Server::Silence()
{
    return Action{Action::Kind::Silence, {}, std::chrono::milliseconds(0), {}, {}};
}

ScriptedPop3Server::Action ScriptedPop3Server::Close()
{
    return Action{Action::Kind::Close, {}, std::chrono::milliseconds(0), {}, {}};
}

ScriptedPop3Server::Action ScriptedPop3Server::Reset()
{
    return Action{Action::Kind::Reset, {}, std::chrono::milliseconds(0), {}, {}};
}

ScriptedPop3Server::ScriptedPop3Server(Script script, const std::string &bindAddress)
    : FAddress(bindAddress), FScript(std::move(script))
{
    // Throwing from the constructor skips the destructor, so this closes whichever of the three
    // descriptors are already open (the others still hold -1). The reason it reports comes from
    // errno of the failed call.
    auto fail = [this](const std::string &what) {
        const std::string reason = what + ": " + std::strerror(errno);
        for (int fd : {FListen, FWake[0], FWake[1]})
            if (fd >= 0)
                ::close(fd);
        throw std::runtime_error("ScriptedPop3Server: " + reason);
    };
    FListen = BoundLoopbackSocket(FPort, bindAddress);
    if (::pipe2(FWake, O_CLOEXEC) != 0)
        fail("pipe2");
    if (::listen(FListen, SOMAXCONN) != 0)
        fail("listen");
    // Started last, after every step that can throw, so a failing constructor never leaves a
    // running thread behind.
    FAcceptor = std::thread(&ScriptedPop3Server::AcceptLoop, this);
}

ScriptedPop3Server::~ScriptedPop3Server()
{
    // Stop must join every thread before the pipe closes, because every poll watches FWake[0].
    Stop();
    ::close(FWake[0]);
    ::close(FWake[1]);
}

void ScriptedPop3Server::Stop()
{
    // FStopLock lets concurrent callers through one at a time. A later call finds the acceptor
    // already joined and returns, so FListen is closed only once.
    std::lock_guard stopping(FStopLock);
    if (!FAcceptor.joinable())
        return;
    // The byte is never read, so FWake[0] stays readable. It therefore wakes every poll in every
    // thread, both those waiting now and any that start later.
    const char byte = 0;
    while (::write(FWake[1], &byte, 1) < 0 && errno == EINTR) {
    }
    // The acceptor joins every connection thread before it returns, so no thread is still using a
    // socket when FListen closes.
    FAcceptor.join();
    ::close(FListen);
    FListen = -1;
}

void ScriptedPop3Server::SetScript(Script script)
{
    std::lock_guard lock(FLock);
    FScript = std::move(script);
}

void ScriptedPop3Server::QueueScript(Script script)
{
    std::lock_guard lock(FLock);
    FQueued.push_back(std::move(script));
}

void ScriptedPop3Server::SetCapaScripted(bool scripted)
{
    std::lock_guard lock(FLock);
    FCapaScripted = scripted;
}

std::size_t ScriptedPop3Server::ConnectionCount() const
{
    std::lock_guard lock(FLock);
    return FReceived.size();
}

std::size_t ScriptedPop3Server::OpenConnections() const
{
    std::lock_guard lock(FLock);
    return FOpen;
}

std::string ScriptedPop3Server::Received(std::size_t connection) const
{
    std::lock_guard lock(FLock);
    return connection < FReceived.size() ? FReceived[connection] : std::string();
}

std::vector<std::string> ScriptedPop3Server::Transcripts() const
{
    std::lock_guard lock(FLock);
    return FReceived;
}

std::vector<std::string> ScriptedPop3Server::Packets(std::size_t connection) const
{
    std::lock_guard lock(FLock);
    return connection < FPackets.size() ? FPackets[connection] : std::vector<std::string>();
}

bool ScriptedPop3Server::WaitForConnections(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(FLock);
    // The predicate is checked first, so a condition that already holds returns true at once. At
    // the time-out the result is the predicate's value.
    return FChanged.wait_for(lock, limit, [&] { return FReceived.size() >= count; });
}

bool ScriptedPop3Server::WaitUntilOpenAtMost(std::size_t count, std::chrono::milliseconds limit) const
{
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, limit, [&] { return FOpen <= count; });
}

bool ScriptedPop3Server::WaitForReceived(std::size_t connection, std::size_t count,
                                         std::chrono::milliseconds limit) const
{
    std::unique_lock lock(FLock);
    // The index check covers a connection that has not yet been accepted.
    return FChanged.wait_for(
        lock, limit, [&] { return connection < FReceived.size() && FReceived[connection].size() >= count; });
}

// With a timeout of -1 it waits until a descriptor is ready or a stop comes. A stop byte wins even
// when fd is ready at the same moment. Any poll failure other than EINTR is treated as Stopped.
ScriptedPop3Server::Wait ScriptedPop3Server::WaitFor(int fd, short events, int timeoutMs) const
{
    // A negative fd is ignored by poll(): then only the stop pipe and the time-out count.
    pollfd fds[2] = {{fd, events, 0}, {FWake[0], POLLIN, 0}};
    int ready;
    while ((ready = ::poll(fds, 2, timeoutMs)) < 0 && errno == EINTR) {
    }
    if (ready < 0 || fds[1].revents != 0)
        return Wait::Stopped;
    return ready == 0 ? Wait::TimedOut : Wait::Ready;
}

void ScriptedPop3Server::AcceptLoop()
{
    // The time-out is -1, so this loop ends only on Stopped.
    while (WaitFor(FListen, POLLIN, -1) == Wait::Ready) {
        // The socket is non-blocking. SendAll and ReadMore poll before they wait, so a stop can
        // interrupt them.
        const int fd = ::accept4(FListen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            continue;  // the client gave up between poll() and accept4()
        // Every send goes out at once, not held back until the last one is acknowledged.
        const int noDelay = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
        // The script is chosen, the records are added and the thread is created under one lock, so
        // readers never see a count without its transcript slot.
        std::lock_guard lock(FLock);
        // Reaping on each accept stops FConnections from growing with every connection that has
        // ended.
        ReapFinished();
        Script script = FScript;
        if (!FQueued.empty()) {
            script = std::move(FQueued.front());
            FQueued.pop_front();
        }
        // FReceived and FPackets only ever grow, so this index stays valid for the thread. The
        // thread reaches them by index under the lock, never by reference.
        const std::size_t index = FReceived.size();
        FReceived.emplace_back();
        FPackets.emplace_back();
        ++FOpen;
        // A std::list keeps the reference captured below valid while other connections are added
        // or erased.
        Connection &connection = FConnections.emplace_back();
        // capaScripted is copied at accept time, so a later SetCapaScripted leaves this connection
        // unchanged.
        connection.thread = std::thread([this, fd, index, &connection, script = std::move(script),
                                         capaScripted = FCapaScripted] {
            Serve(fd, index, script, capaScripted);
            // finished is set, FOpen is decremented and waiters are notified under one lock, so
            // waiters never see the two out of step.
            std::lock_guard done(FLock);
            connection.finished = true;
            --FOpen;
            FChanged.notify_all();
        });
        FChanged.notify_all();
    }
    // Connection threads need FLock to finish. Joining them while holding it would deadlock, so
    // the list is swapped out and joined outside the lock.
    std::list<Connection> remaining;
    {
        std::lock_guard lock(FLock);
        remaining.swap(FConnections);
    }
    for (Connection &connection : remaining)
        connection.thread.join();
}

// Called under FLock: the threads that have finished need nothing more than a join.
void ScriptedPop3Server::ReapFinished()
{
    for (auto it = FConnections.begin(); it != FConnections.end();) {
        if (it->finished) {
            // Joining under FLock is possible here because a finished thread has already released
            // the lock and needs nothing more.
            it->thread.join();
            it = FConnections.erase(it);
        } else {
            ++it;
        }
    }
}

void ScriptedPop3Server::Serve(int fd, std::size_t index, const Script &script, bool capaScripted)
{
    std::string pending;  // bytes received and not yet taken as a command line
    std::size_t next = 0;
    std::size_t answered = 0;  // lines an answering action has answered
    // Performs the next action; an answering one stays the next.
    auto performNext = [&](const std::string &line) {
        if (next >= script.size())
            return Perform(fd, index, Close(), answered, line);
        const Action &action = script[next];
        if (action.kind != Action::Kind::Answer && action.kind != Action::Kind::Respond)
            ++next;
        return Perform(fd, index, action, answered, line);
    };
    // With an empty script there is no greeting. The first command line then finds no action and
    // closes. A Respond action used as the greeting receives an empty line.
    bool open = script.empty() || performNext({});
    while (open) {
        // Only '\n' ends a line, so a bare '\r' does not. Several command lines received in one
        // read are answered one by one before the next read.
        const std::size_t lineEnd = pending.find('\n');
        if (lineEnd == std::string::npos) {
            open = ReadMore(fd, index, pending);
            continue;
        }
        const std::string line = pending.substr(0, lineEnd + 1);
        pending.erase(0, lineEnd + 1);
        // The comparison includes the line's terminator. CAPA answered this way does not advance
        // to the next action.
        if (!capaScripted && line == kCapaCommand)
            open = SendAll(fd, std::string(kCapaRefusal));
        else
            open = performNext(line);
    }
    ::close(fd);
}

// Performs one action for the command line (empty for the greeting); false
// when the connection is to be closed now.
bool ScriptedPop3Server::Perform(int fd, std::size_t index, const Action &action, std::size_t &answered,
                                 const std::string &line)
{
    switch (action.kind) {
    case Action::Kind::Answer:
        // answered is shared across the connection, so k counts every line this action has
        // answered, including the greeting when the action comes first.
        return SendAll(fd, action.answer(answered++));
    case Action::Kind::Respond: {
        // Cuts at the first CR or LF. A line with neither is passed whole.
        const std::size_t end = line.find_first_of("\r\n");
        return SendAll(fd, action.respond(line.substr(0, end)));
    }
    case Action::Kind::Send:
    case Action::Kind::Hangup:
        for (std::size_t i = 0; i < action.pieces.size(); ++i) {
            if (!SendAll(fd, action.pieces[i]))
                return false;
            // Pauses only between pieces. Waiting on fd -1 makes this a sleep that Stop can cut
            // short.
            if (i + 1 < action.pieces.size()
                && WaitFor(-1, 0, static_cast<int>(action.pause.count())) == Wait::Stopped)
                return false;
        }
        // Send keeps the connection open. Hangup goes straight on to the orderly close.
        return action.kind == Action::Kind::Send || Perform(fd, index, Close(), answered, line);
    case Action::Kind::Silence:
        // Returns only after the client closes, the connection fails or Stop runs; every byte that
        // arrives meanwhile is still recorded.
        DrainUntilClosed(fd, index);
        return false;
    case Action::Kind::Close:
        ::shutdown(fd, SHUT_WR);
        // Closing with unread bytes would send a reset; read until the client closes.
        DrainUntilClosed(fd, index);
        return false;
    case Action::Kind::Reset: {
        // A zero linger makes the close in Serve discard unsent data and send a reset instead of a
        // FIN.
        const linger abortive{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
        return false;
    }
    }
    return false;
}

bool ScriptedPop3Server::SendAll(int fd, const std::string &bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a peer that has gone into EPIPE instead of a SIGPIPE that would end
        // the test program.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            // A client that never reads can hold this thread only until Stop.
            if (WaitFor(fd, POLLOUT, -1) != Wait::Ready)
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Waits for bytes from the client and records them; false when the client has
// closed, the connection failed or the server stops.
bool ScriptedPop3Server::ReadMore(int fd, std::size_t index, std::string &pending)
{
    if (WaitFor(fd, POLLIN, -1) != Wait::Ready)
        return false;
    char buffer[4096];
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    // A spurious wake-up counts as still open, so the caller simply waits again. Any other error
    // ends the connection.
    if (n < 0)
        return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
    if (n == 0)
        return false;
    pending.append(buffer, static_cast<std::size_t>(n));
    std::lock_guard lock(FLock);
    // The bytes are recorded under the lock and waiters are notified, so WaitForReceived sees them
    // at once.
    FReceived[index].append(buffer, static_cast<std::size_t>(n));
    FPackets[index].emplace_back(buffer, static_cast<std::size_t>(n));
    FChanged.notify_all();
    return true;
}

void ScriptedPop3Server::DrainUntilClosed(int fd, std::size_t index)
{
    std::string ignored;
    // Clearing each time keeps memory flat; the bytes are still recorded by ReadMore.
    while (ReadMore(fd, index, ignored))
        ignored.clear();
}
