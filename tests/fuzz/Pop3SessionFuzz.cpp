// SPDX-License-Identifier: GPL-3.0-or-later
// The POP3 session fed any server bytes over a real loopback connection: one
// or two checks (RunPop3Check) of one TPOP3, then mark as read and the
// mailbox's options file written as the program writes it.
//
// Input: its first byte is a separator of the input's own choosing; then a
// flags field, a letter field and the server's chunks, each ended by that
// separator (the last by the input's end); empty chunks are dropped. So
// "|0|0|+OK hello\r\n|+OK\r\n|+OK\r\n|+OK 1 320\r\n|+OK 1 a1\r\n|+OK bye\r\n".
//   flags, the low bits of the field's first byte (none: 0; the digits "0"
//   to "7" give bits 0 to 2 with a single check, "8" and "9" also a second
//   check, marked as read in between):
//     bit 0     the maildrop numbers its newest letter 1 (SetNewestFirst)
//     bits 1-2  how the server ends once its chunks run out: 0 and 3 close in
//               good order, 1 resets, 2 falls silent (the check then runs into
//               its receive time-out, which is short for such inputs)
//     bit 3     a second check on the same session, with the chunks left
//     bit 4     mark as read between the two checks
//   letter: the letter marked as read before, as an options file gives it
//   (line breaks and NUL dropped, spaces and tabs trimmed).
//
// The server sends one chunk, with one send(), whenever a receive of the
// client would otherwise find nothing: at the greeting and after each command,
// and within a reply line that a chunk left unfinished. What a receive leaves
// of a chunk stays in the socket and is read by the next receives, as from a
// real server, before the next chunk goes out; so the input alone decides what
// each receive gets. The server runs on
// the client's thread, just before each of its receives, so a run costs no
// thread and no waiting.
//
// Properties: every check ends with a known result code; the counts are never
// negative and the new count never exceeds the letter count; the check's
// socket is closed when the check ends (no descriptor stays open, checked for
// the whole process); marking as read zeroes the new count and moves the
// letter only forward, to a unique id the server sent (or to "0"); the eight
// keys written to the options file read back as written, in a file of exactly
// nine lines.
#include "FuzzSupport.h"

#include "app/MailboxOptions.h"
#include "app/SettingsPaths.h"
#include "mail/Pop3.h"
#include "mail/Pop3Check.h"
#include "mail/Pop3Reply.h"
#include "mail/ResultCodes.h"
#include "mail/WsaError.h"
#include "platform/IniFile.h"
#include "tests/support/LoopbackPorts.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <dlfcn.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The receive time-out of a check: the server's answer is always there when a
// receive looks, so the time-out only matters where it falls silent on purpose.
constexpr int32_t kAnsweringTimeoutMs = 5000;
constexpr int32_t kSilenceTimeoutMs = 1;
// How long a chunk sent over loopback may take to reach the client's socket.
constexpr int kArrivalLimitMs = 5000;

enum class Ending { Close, Reset, Silence };

struct Script {
    bool newestFirst = false;
    Ending ending = Ending::Close;
    bool secondCheck = false;
    bool markBetween = false;
    std::string letter;
    std::vector<std::string> chunks;
    size_t next = 0;  // the first chunk not sent yet
};

std::string AsOptionsFileGivesIt(std::string_view text)
{
    std::string kept;
    std::copy_if(text.begin(), text.end(), std::back_inserter(kept),
                 [](char c) { return c != '\r' && c != '\n' && c != '\0'; });
    const size_t first = kept.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return kept.substr(first, kept.find_last_not_of(" \t") - first + 1);
}

std::optional<Script> Decode(std::string_view input)
{
    if (input.empty())
        return std::nullopt;
    const char separator = input.front();
    input.remove_prefix(1);
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t end = input.find(separator);
        fields.push_back(input.substr(0, end));
        if (end == std::string_view::npos)
            break;
        input.remove_prefix(end + 1);
    }
    Script script;
    const unsigned flags = fields[0].empty() ? 0u : static_cast<unsigned char>(fields[0][0]);
    script.newestFirst = (flags & 1u) != 0;
    const unsigned ending = (flags >> 1) & 3u;
    script.ending = ending == 1 ? Ending::Reset : ending == 2 ? Ending::Silence : Ending::Close;
    script.secondCheck = (flags & 8u) != 0;
    script.markBetween = (flags & 16u) != 0;
    script.letter = fields.size() > 1 ? AsOptionsFileGivesIt(fields[1]) : "0";
    for (size_t i = 2; i < fields.size(); ++i) {
        if (!fields[i].empty())
            script.chunks.emplace_back(fields[i]);
    }
    return script;
}

// ---- the server, run inside the client's receives ----

using RecvFunction = ssize_t (*)(int, void *, size_t, int);

RecvFunction RealRecv()
{
    static const auto real = reinterpret_cast<RecvFunction>(dlsym(RTLD_NEXT, "recv"));
    return real;
}

// The server side of the checks of one input. It acts at the moment the
// client is about to receive, on the client's own thread, so its bytes are in
// the client's socket before the receive looks: no second thread, no timing.
class Server {
public:
    Server(int listener, uint16_t port, Script &script) : FListener(listener), FPort(port), FScript(script) {}
    ~Server() { EndCheck(); }
    Server(const Server &) = delete;
    Server &operator=(const Server &) = delete;

    bool IsClient(int fd) const
    {
        sockaddr_in peer{};
        socklen_t length = sizeof peer;
        return getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &length) == 0 && peer.sin_family == AF_INET
            && ntohs(peer.sin_port) == FPort && ntohl(peer.sin_addr.s_addr) == INADDR_LOOPBACK;
    }

    // One receive of the client is about to look at its socket clientFd: when
    // nothing of the last chunk is left there, the next chunk goes out, or the
    // server ends as told.
    void BeforeReceive(int clientFd)
    {
        if (FConnection < 0 && !FEnded)
            Accept();
        if (FConnection < 0)
            return;
        DropCommands();
        if (Unread(clientFd) == 0 && !FEnded) {
            if (FScript.next < FScript.chunks.size()) {
                const std::string &chunk = FScript.chunks[FScript.next++];
                FUZZ_CHECK(send(FConnection, chunk.data(), chunk.size(), MSG_NOSIGNAL)
                           == static_cast<ssize_t>(chunk.size()));
                // Loopback hands the bytes over within send(); the wait only
                // makes sure before the receive looks.
                pollfd arrived{clientFd, POLLIN, 0};
                int ready;
                while ((ready = poll(&arrived, 1, kArrivalLimitMs)) < 0 && errno == EINTR) {
                }
                FUZZ_CHECK(ready == 1);
            } else {
                End();
            }
        }
    }

    // The check is over: its connection goes, the next check gets a new one.
    void EndCheck()
    {
        if (FConnection >= 0)
            close(FConnection);
        FConnection = -1;
        FEnded = false;
    }

private:
    void Accept()
    {
        pollfd waiting{FListener, POLLIN, 0};
        FUZZ_CHECK(poll(&waiting, 1, 0) == 1);  // the client's connect has been answered already
        FConnection = accept4(FListener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        FUZZ_CHECK(FConnection >= 0);
    }

    static int Unread(int fd)
    {
        int count = 0;
        FUZZ_CHECK(ioctl(fd, FIONREAD, &count) == 0);
        return count;
    }

    // The commands themselves do not matter: each one is followed by a receive.
    void DropCommands()
    {
        char buffer[512];
        while (RealRecv()(FConnection, buffer, sizeof buffer, MSG_DONTWAIT) > 0) {
        }
    }

    void End()
    {
        FEnded = true;
        switch (FScript.ending) {
        case Ending::Close:
            shutdown(FConnection, SHUT_WR);
            break;
        case Ending::Reset: {
            const linger abortive{1, 0};
            setsockopt(FConnection, SOL_SOCKET, SO_LINGER, &abortive, sizeof abortive);
            close(FConnection);
            FConnection = -1;
            break;
        }
        case Ending::Silence:
            break;  // the client's receive runs into its time-out
        }
    }

    const int FListener;
    const uint16_t FPort;
    Script &FScript;
    int FConnection = -1;
    bool FEnded = false;
};

Server *gServer = nullptr;  // while an input runs

}  // namespace

// The program's receives come here first (this program's recv() stands in
// front of the system's), so that the server can answer just in time.
extern "C" ssize_t recv(int fd, void *buffer, size_t length, int flags)
{
    if (gServer && gServer->IsClient(fd))
        gServer->BeforeReceive(fd);
    return RealRecv()(fd, buffer, length, flags);
}

namespace {

// ---- the client side ----

int Listener(uint16_t &port)
{
    const int fd = BoundLoopbackSocket(port);
    FUZZ_CHECK(listen(fd, 4) == 0);
    return fd;
}

size_t OpenDescriptors()
{
    size_t count = 0;
    DIR *listing = opendir("/proc/self/fd");
    FUZZ_CHECK(listing != nullptr);
    while (readdir(listing))
        ++count;
    closedir(listing);
    return count;
}

bool IsKnownCode(int32_t code)
{
    using namespace pop3code;
    // This server can only close, reset or fall silent, so of the socket
    // failures only a reset and a time-out can arise.
    for (int32_t known : {kOk, kUnknownReply, kServerError, kConnectionClosed, kUserRefused, kPassRefused,
                          kUidlRefused, kReplyTooLong, wsa::kConnectionReset, wsa::kTimedOut}) {
        if (code == known)
            return true;
    }
    return false;
}

void CheckCounts(const TPOP3 &session)
{
    FUZZ_CHECK(session.LetterCount() >= 0);
    FUZZ_CHECK(session.NewCount() >= 0);
    FUZZ_CHECK(session.NewCount() <= session.LetterCount());
}

// A reply may be joined from several chunks: the bytes the server sent, in order.
bool ServerSent(const Script &script, const std::string &text)
{
    std::string sent;
    for (const std::string &chunk : script.chunks)
        sent += chunk;
    return sent.find(text) != std::string::npos;
}

// Marking as read: no new letters; the letter moves only forward, and only to
// a unique id the server sent or to "0", the newest unique id a session holds
// before it first finds its newest letter new.
void MarkRead(TPOP3 &session, const Script &script)
{
    const std::string before = session.GetSettings().letter;
    session.MarkRead();
    const std::string after = session.GetSettings().letter;
    FUZZ_CHECK(session.NewCount() == 0);
    FUZZ_CHECK(after == before
               || (pop3reply::UidLess(before, after) && (after == "0" || ServerSent(script, after))));
}

// The options file as the commands write it and start-up reads it: the
// eight keys come back as they went in, in nine lines (the time-out is not
// stored: a mailbox read back has the mail time-out).
void CheckOptionsFile(const mailInfo &info)
{
    constexpr long kOptionsFileLines = 9;  // the section's line and its eight keys
    const std::string path = FuzzTempDir() + "/" + settings::kOptionsFileName;
    unlink(path.c_str());
    IniFile ini(path, true);
    WriteOptions(ini, info);

    mailInfo expected = info;
    expected.timeout = kMailTimeoutMs;
    FUZZ_CHECK(ReadOptions(IniFile(path)) == expected);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(in), {}};
    FUZZ_CHECK(std::count(bytes.begin(), bytes.end(), '\n') == kOptionsFileLines && bytes.ends_with('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static uint16_t port = 0;
    static const int listener = Listener(port);
    std::optional<Script> script = Decode(std::string_view(reinterpret_cast<const char *>(data), size));
    if (!script)
        return 0;
    // Counted afresh for each input: between inputs the fuzzer itself may
    // open descriptors of its own (the pipes to its symbolizer).
    const size_t descriptors = OpenDescriptors();
    // The thread's last socket failure stands in for an orderly close's code:
    // start each input afresh, so that its outcome does not hang on the last.
    wsa::SetLastError(0);

    mailInfo info;
    info.host = "127.0.0.1";
    info.port = port;
    info.user = "user";
    info.password = "secret";
    info.namemail = "box";
    info.interval = 10 * 60000;
    info.timeout = script->ending == Ending::Silence ? kSilenceTimeoutMs : kAnsweringTimeoutMs;
    info.letter = script->letter;
    {
        TPOP3 session;
        session.SetTlsPorts({});
        session.SetSettings(info);
        session.SetNewestFirst(script->newestFirst);

        Server server(listener, port, *script);
        gServer = &server;
        const int checks = script->secondCheck ? 2 : 1;
        for (int check = 1; check <= checks; ++check) {
            const int32_t code = RunPop3Check(session);
            server.EndCheck();
            FUZZ_CHECK(IsKnownCode(code));
            FUZZ_CHECK(OpenDescriptors() == descriptors);
            CheckCounts(session);
            if (check < checks && script->markBetween)
                MarkRead(session, *script);
        }
        gServer = nullptr;
        MarkRead(session, *script);
        CheckOptionsFile(session.GetSettings());
    }
    FUZZ_CHECK(OpenDescriptors() == descriptors);
    return 0;
}
