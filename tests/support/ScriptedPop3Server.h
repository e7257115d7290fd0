// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A POP3 peer for tests that answers from a script, over real TCP sockets.
//
// The server listens on a loopback address (127.0.0.1 unless told otherwise,
// IPv4 dotted or IPv6 such as "::1") on a port chosen by the kernel, and serves any number of
// connections, one after another or at the same time, each on its own thread.
//
// A script is a list of actions. The first action is performed as soon as a
// connection is accepted (the greeting); every later action is performed when
// one more command line has arrived (bytes up to and including "\n"). So for
// a full check the script is: greeting, reply to USER, to PASS, to STAT, to
// each UIDL, to QUIT. A CAPA command line uses up no action: the server answers
// it itself with kCapaRefusal (tests/support/CapaRefusal.h), as a server
// without CAPA does, unless the script is to answer it (SetCapaScripted).
// What happens at the edges:
//   - a command line that finds no action left closes the connection in good
//     order (as the close action does);
//   - after the last action the connection stays open, recording what comes,
//     until the client closes it or the server stops;
//   - an answering action (AnswerEach) is never used up: it answers its line
//     and every later one;
//   - the client closing its end ends the connection at any point.
//
// Every byte a client sends is recorded, per connection in the order the
// connections were accepted, so tests can assert the exact bytes sent, and
// also receive by receive, so they can tell which commands came together.
//
// Which script a connection runs: the scripts queued with QueueScript(), first
// in first out, one per connection; when none is queued, the current default
// script (constructor, SetScript()). Both may be changed at any time from any
// thread; a change affects connections accepted afterwards.
//
// Stop() (also run by the destructor) wakes every wait of the server at once,
// silence included, closes every socket and joins every thread. A client that
// never reads, never writes or never closes cannot hold the server up.
class ScriptedPop3Server {
public:
    struct Action {
        enum class Kind {
            Send,     // one send() per piece, with `pause` between pieces
            Hangup,   // one send() per piece, then the orderly close at once
            Silence,  // say nothing more; keep the connection open until the client closes or Stop()
            Close,    // orderly close: FIN (shutdown for writing), then wait for the client's close
            Reset,    // abortive close: SO_LINGER 0 and close, so the client sees a reset
            Answer,   // sends answer(k) for the k-th line it answers (0 first), for ever
            Respond,  // sends respond(line) for each line, for ever
        };
        Kind kind = Kind::Send;
        std::vector<std::string> pieces;
        std::chrono::milliseconds pause{0};
        std::function<std::string(std::size_t)> answer;
        std::function<std::string(const std::string &)> respond;
    };
    using Script = std::vector<Action>;

    // Sends the bytes as they are, in one send(); the caller writes the "\r\n".
    static Action Reply(std::string bytes);
    // Sends each piece with its own send(), waiting `pause` after every piece
    // but the last, so that a client blocked in recv() gets the first piece on
    // its own.
    static Action Split(std::vector<std::string> pieces,
                        std::chrono::milliseconds pause = std::chrono::milliseconds(100));
    // One send() per byte, `pause` apart: a server that drips its reply.
    static Action Drip(const std::string &bytes, std::chrono::milliseconds pause);
    // Answers this command line (or the connection, as the first action) and
    // every later one, each with its own send(): the k-th answered (k = 0
    // first) gets answer(k). For a server that never runs out of replies.
    static Action AnswerEach(std::function<std::string(std::size_t)> answer);
    // As AnswerEach, each reply made from its command line (without the
    // line's CR LF): a server that answers by what it is asked.
    static Action RespondEach(std::function<std::string(const std::string &)> respond);
    // Sends the bytes, then closes in good order at once, without waiting
    // for another command line: a server that breaks off within a reply.
    static Action Hangup(std::string bytes);
    static Action Silence();
    static Action Close();
    static Action Reset();

    // Starts listening at once; throws std::runtime_error when it cannot.
    explicit ScriptedPop3Server(Script script, const std::string &bindAddress = "127.0.0.1");
    ~ScriptedPop3Server();
    ScriptedPop3Server(const ScriptedPop3Server &) = delete;
    ScriptedPop3Server &operator=(const ScriptedPop3Server &) = delete;

    const std::string &Address() const { return FAddress; }
    uint16_t Port() const { return FPort; }

    void SetScript(Script script);
    void QueueScript(Script script);
    // Whether the scripts answer CAPA command lines like any other (true), or
    // the server does (false, the default); for connections accepted afterwards.
    void SetCapaScripted(bool scripted);

    // Connections accepted so far.
    std::size_t ConnectionCount() const;
    // Connections accepted and not yet ended (by either side or by Stop()).
    std::size_t OpenConnections() const;
    // Bytes received on the given connection (0 = the first accepted); empty
    // for a connection not (yet) accepted.
    std::string Received(std::size_t connection) const;
    // Bytes received, one string per accepted connection.
    std::vector<std::string> Transcripts() const;
    // The bytes of each receive on the given connection, in order: commands
    // sent together arrive together, those sent after a reply on their own.
    std::vector<std::string> Packets(std::size_t connection) const;

    // Bounded waits on the server's own state; true when the condition holds.
    bool WaitForConnections(std::size_t count, std::chrono::milliseconds limit) const;
    bool WaitUntilOpenAtMost(std::size_t count, std::chrono::milliseconds limit) const;
    bool WaitUntilIdle(std::chrono::milliseconds limit) const { return WaitUntilOpenAtMost(0, limit); }
    // Until the given connection has received at least `count` bytes.
    bool WaitForReceived(std::size_t connection, std::size_t count, std::chrono::milliseconds limit) const;

    // Ends every connection and the listening socket, joins all threads.
    // Idempotent; the recorded bytes and counts stay readable.
    void Stop();

private:
    struct Connection {
        std::thread thread;
        bool finished = false;  // under FLock
    };
    enum class Wait { Ready, Stopped, TimedOut };

    void AcceptLoop();
    void Serve(int fd, std::size_t index, const Script &script, bool capaScripted);
    bool Perform(int fd, std::size_t index, const Action &action, std::size_t &answered,
                 const std::string &line);
    bool SendAll(int fd, const std::string &bytes);
    bool ReadMore(int fd, std::size_t index, std::string &pending);
    void DrainUntilClosed(int fd, std::size_t index);
    Wait WaitFor(int fd, short events, int timeoutMs) const;
    void ReapFinished();

    std::string FAddress;
    uint16_t FPort = 0;
    int FListen = -1;
    int FWake[2] = {-1, -1};  // a byte written to [1] wakes every poll for Stop()

    mutable std::mutex FLock;
    mutable std::condition_variable FChanged;
    Script FScript;
    std::deque<Script> FQueued;
    std::vector<std::string> FReceived;
    std::vector<std::vector<std::string>> FPackets;
    bool FCapaScripted = false;
    std::size_t FOpen = 0;
    std::list<Connection> FConnections;

    std::mutex FStopLock;  // serialises Stop()
    std::thread FAcceptor;
};

// A script that answers with these lines (CR LF added), one per command; the
// first is the greeting.
ScriptedPop3Server::Script Replies(std::initializer_list<std::string> lines);
