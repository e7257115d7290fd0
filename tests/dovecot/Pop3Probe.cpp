// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/dovecot/Pop3Probe.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

std::runtime_error ProbeError(const std::string &what)
{
    return std::runtime_error("Pop3Probe: " + what);
}

}  // namespace

Pop3Probe::Pop3Probe(int32_t port, const std::string &user, const std::string &password)
{
    FSocket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0)
        throw ProbeError(std::string("socket: ") + std::strerror(errno));
    const timeval timeout{10, 0};  // a silent server fails the probe instead of hanging the test
    ::setsockopt(FSocket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(FSocket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // errno is saved first, because close may overwrite it.
        const int error = errno;
        ::close(FSocket);
        throw ProbeError(std::string("connect: ") + std::strerror(error));
    }
    // A throw from the constructor means the destructor never runs, so this block closes the
    // socket itself before passing the error on.
    try {
        if (ReadLine().rfind("+OK", 0) != 0)
            throw ProbeError("no greeting");
        Command("USER " + user);
        Command("PASS " + password);
    } catch (...) {
        ::close(FSocket);
        throw;
    }
}

Pop3Probe::~Pop3Probe()
{
    // QUIT can fail on a connection that already broke; the socket is closed either way.
    try {
        Command("QUIT");
    } catch (const std::exception &) {
        // The probe's findings are already taken; a failed goodbye changes nothing.
    }
    ::close(FSocket);
}

std::string Pop3Probe::Command(const std::string &line, bool multiLine)
{
    const std::string bytes = line + "\r\n";
    if (::send(FSocket, bytes.data(), bytes.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(bytes.size()))
        throw ProbeError("send failed for " + line);
    // A reply not starting with "+OK", such as "-ERR", throws with the server's own text.
    std::string reply = ReadLine();
    if (reply.rfind("+OK", 0) != 0)
        throw ProbeError(line + " answered " + reply);
    if (!multiLine)
        return reply;
    // A multi-line reply ends at a lone "." line; a line starting with ".." loses its first dot,
    // so "..x" comes back as ".x".
    for (std::string next = ReadLine(); next != "."; next = ReadLine())
        reply += "\n" + (next.rfind("..", 0) == 0 ? next.substr(1) : next);
    return reply;
}

std::string Pop3Probe::Uid(int n)
{
    const std::string reply = Command("UIDL " + std::to_string(n));
    // A reply like "+OK 3 abc" gives "abc", the text after the last space.
    return reply.substr(reply.rfind(' ') + 1);
}

std::string Pop3Probe::ReadLine()
{
    for (;;) {
        // One recv may bring several lines, or part of one. The first complete line is returned
        // and the rest stays in FPending for the next call.
        const size_t end = FPending.find("\r\n");
        if (end != std::string::npos) {
            std::string line = FPending.substr(0, end);
            FPending.erase(0, end + 2);
            return line;
        }
        char buffer[4096];
        const ssize_t n = ::recv(FSocket, buffer, sizeof buffer, 0);
        // A result of 0 means the server closed the connection; -1 also covers the receive
        // timeout.
        if (n <= 0)
            throw ProbeError("connection ended or timed out");
        FPending.append(buffer, static_cast<size_t>(n));
    }
}
