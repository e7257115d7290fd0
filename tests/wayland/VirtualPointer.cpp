// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/wayland/VirtualPointer.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

using namespace std::chrono_literals;

// Objects and message numbers of the protocols, as their XML files give them.
constexpr uint32_t kDisplay = 1;
constexpr uint16_t kDisplaySync = 0;
constexpr uint16_t kDisplayGetRegistry = 1;
constexpr uint16_t kDisplayErrorEvent = 0;
constexpr uint16_t kRegistryBind = 0;
constexpr uint16_t kRegistryGlobalEvent = 0;
constexpr uint16_t kCallbackDoneEvent = 0;
constexpr uint16_t kManagerCreatePointer = 0;
constexpr uint16_t kPointerMotionAbsolute = 1;
constexpr uint16_t kPointerButton = 2;
constexpr uint16_t kPointerFrame = 4;
constexpr uint16_t kPointerDestroy = 8;

constexpr const char *kSeatInterface = "wl_seat";
// Both globals are bound at their first version, which has all this uses.
constexpr uint32_t kBindVersion = 1;
constexpr const char *kManagerInterface = "zwlr_virtual_pointer_manager_v1";

// The left button, as linux/input-event-codes.h numbers it.
constexpr uint32_t kLeftButton = 0x110;
constexpr uint32_t kPressed = 1;
constexpr uint32_t kReleased = 0;

constexpr size_t kHeaderBytes = 8;

// Copies four bytes in native byte order, which is the order the wire format uses. memcpy avoids
// an unaligned read. The caller must ensure that `at` + 4 lies within the buffer.
uint32_t WordAt(const std::vector<uint8_t> &bytes, size_t at)
{
    uint32_t word = 0;
    std::memcpy(&word, bytes.data() + at, sizeof word);
    return word;
}

// A string argument: its length with the closing NUL, then the bytes padded
// to a whole word. `at` moves past it.
std::string StringAt(const std::vector<uint8_t> &bytes, size_t &at)
{
    // For example, "wl_seat" arrives as length 8, so `at` moves 4 + 8 = 12 bytes. A length of 0, a
    // null string, gives empty text and moves `at` only past the length word.
    const uint32_t length = WordAt(bytes, at);
    at += sizeof(uint32_t);
    const std::string text = length > 0 ? std::string(reinterpret_cast<const char *>(bytes.data() + at), length - 1)
                                        : std::string();
    at += (length + 3) / 4 * 4;
    return text;
}

}  // namespace

// The order matters here: get the registry, make a round trip so the globals are collected, bind
// the seat and the manager, create the pointer, then make a second round trip. Each new object id
// is taken in turn from FNextId. Any failure closes the socket and rethrows.
VirtualPointer::VirtualPointer(const std::string &socketPath, int width, int height,
                               std::chrono::milliseconds limit)
    : FWidth(width), FHeight(height), FLimit(limit)
{
    sockaddr_un address{};
    // sun_path must hold the path plus its NUL, so a path exactly filling it is rejected.
    if (socketPath.size() >= sizeof address.sun_path)
        throw std::runtime_error("socket path too long: " + socketPath);
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, socketPath.c_str(), socketPath.size() + 1);
    FSocket = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (FSocket < 0 || connect(FSocket, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        // errno is saved before close, which may change it.
        const int error = errno;
        if (FSocket >= 0)
            close(FSocket);
        throw std::runtime_error("cannot connect to " + socketPath + ": " + std::strerror(error));
    }
    try {
        FRegistry = FNextId++;
        Send(kDisplay, kDisplayGetRegistry, {FRegistry});
        // The compositor handles requests in order, so every global is announced before the sync's
        // done event arrives, and both names are known when this returns.
        RoundTrip();
        // A name still zero means no such global was announced.
        if (FSeatName == 0 || FManagerName == 0)
            throw std::runtime_error("the compositor offers no seat or no virtual pointers");
        const uint32_t seat = FNextId++;
        SendBind(FSeatName, kSeatInterface, kBindVersion, seat);
        const uint32_t manager = FNextId++;
        SendBind(FManagerName, kManagerInterface, kBindVersion, manager);
        FPointer = FNextId++;
        Send(manager, kManagerCreatePointer, {seat, FPointer});
        // This second round trip makes an error the compositor reports about these requests throw
        // here, through ReadEvent, rather than later.
        RoundTrip();
    } catch (...) {
        close(FSocket);
        throw;
    }
}

VirtualPointer::~VirtualPointer()
{
    // Closing the connection removes the device; the destroy request says so
    // in good order first.
    try {
        // A destructor must not throw, so a failed send is swallowed.
        Send(FPointer, kPointerDestroy, {});
    } catch (const std::exception &) {
        // The compositor went first: nothing to remove.
    }
    close(FSocket);
}

void VirtualPointer::Click(int x, int y)
{
    // The position is given relative to an extent of FWidth x FHeight. A frame closes each group
    // of events.
    Send(FPointer, kPointerMotionAbsolute,
         {Timestamp(), static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(FWidth),
          static_cast<uint32_t>(FHeight)});
    Send(FPointer, kPointerFrame, {});
    // A round trip after each step makes the compositor apply the motion before the press and the
    // press before the release.
    RoundTrip();
    Send(FPointer, kPointerButton, {Timestamp(), kLeftButton, kPressed});
    Send(FPointer, kPointerFrame, {});
    RoundTrip();
    Send(FPointer, kPointerButton, {Timestamp(), kLeftButton, kReleased});
    Send(FPointer, kPointerFrame, {});
    RoundTrip();
}

void VirtualPointer::Send(uint32_t object, uint16_t opcode, const std::vector<uint32_t> &words)
{
    // The total size goes in the upper 16 bits and the opcode in the lower 16. For example, a
    // button message of three words is 8 + 12 = 20 bytes, with header word 20 << 16 | 2.
    const uint32_t size = static_cast<uint32_t>(kHeaderBytes + words.size() * sizeof(uint32_t));
    std::vector<uint32_t> message = {object, (size << 16) | opcode};
    message.insert(message.end(), words.begin(), words.end());
    const auto *bytes = reinterpret_cast<const uint8_t *>(message.data());
    size_t sent = 0;
    while (sent < size) {
        // MSG_NOSIGNAL turns a closed peer into an error here instead of a SIGPIPE. The loop
        // resends after partial sends and retries after EINTR.
        const ssize_t n = send(FSocket, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            throw std::runtime_error(std::string("send to the compositor failed: ") + std::strerror(errno));
        sent += static_cast<size_t>(n);
    }
}

// Binding a global through the registry carries the interface text and version before the new id.
// For "wl_seat", 7 characters plus the NUL make 8 bytes, or two words, for six words in all.
void VirtualPointer::SendBind(uint32_t name, const std::string &interface, uint32_t version, uint32_t id)
{
    // name, interface (string), version, new id
    std::vector<uint32_t> words = {name, static_cast<uint32_t>(interface.size() + 1)};
    // The text with its NUL, padded with NULs to whole words.
    std::string padded = interface;
    padded.resize((interface.size() + 1 + 3) / 4 * 4, '\0');
    for (size_t at = 0; at < padded.size(); at += sizeof(uint32_t)) {
        uint32_t word = 0;
        std::memcpy(&word, padded.data() + at, sizeof word);
        words.push_back(word);
    }
    words.push_back(version);
    words.push_back(id);
    Send(FRegistry, kRegistryBind, words);
}

// Sends a sync with a fresh callback id, then reads until the done event for that id. Every other
// event read meanwhile goes through ReadEvent. The FLimit deadline applies to each round trip
// separately.
void VirtualPointer::RoundTrip()
{
    FPendingCallback = FNextId++;
    FCallbackDone = false;
    Send(kDisplay, kDisplaySync, {FPendingCallback});
    const auto deadline = std::chrono::steady_clock::now() + FLimit;
    while (!FCallbackDone) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left <= 0ms)
            throw std::runtime_error("the compositor did not answer");
        pollfd readable{FSocket, POLLIN, 0};
        // A timeout or a failed poll only goes back to check the deadline.
        if (poll(&readable, 1, static_cast<int>(left.count())) <= 0)
            continue;
        uint8_t buffer[4096];
        const ssize_t got = recv(FSocket, buffer, sizeof buffer, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            throw std::runtime_error("the compositor closed the connection");
        FIncoming.insert(FIncoming.end(), buffer, buffer + got);
        // Only complete messages are handled. A partial message stays in FIncoming until a later
        // recv completes it. A size field below 8 reaches ReadEvent, which throws.
        while (FIncoming.size() >= kHeaderBytes && FIncoming.size() >= (WordAt(FIncoming, 4) >> 16))
            ReadEvent();
    }
}

void VirtualPointer::ReadEvent()
{
    const uint32_t object = WordAt(FIncoming, 0);
    const uint32_t size = WordAt(FIncoming, 4) >> 16;
    const uint16_t opcode = static_cast<uint16_t>(WordAt(FIncoming, 4) & 0xffff);
    if (size < kHeaderBytes)
        throw std::runtime_error("a malformed message from the compositor");
    size_t at = kHeaderBytes;
    if (object == kDisplay && opcode == kDisplayErrorEvent) {
        // The display's error event carries an object id, an error code, then the message string.
        at += 2 * sizeof(uint32_t);  // the object and the error code
        throw std::runtime_error("the compositor reports an error: " + StringAt(FIncoming, at));
    }
    if (object == FRegistry && opcode == kRegistryGlobalEvent) {
        const uint32_t name = WordAt(FIncoming, at);
        at += sizeof(uint32_t);
        const std::string interface = StringAt(FIncoming, at);
        // The first seat announced is kept, while a later manager announcement replaces the
        // earlier name.
        if (interface == kSeatInterface && FSeatName == 0)
            FSeatName = name;
        else if (interface == kManagerInterface)
            FManagerName = name;
    }
    // Only the done event for the latest callback counts; events from older callback ids are
    // ignored.
    if (object == FPendingCallback && opcode == kCallbackDoneEvent)
        FCallbackDone = true;
    // Every event, handled or not, is removed by its own size, so the next one starts the buffer.
    FIncoming.erase(FIncoming.begin(), FIncoming.begin() + size);
}

// Milliseconds since FStart, narrowed to the 32 bits the protocol's time argument carries.
uint32_t VirtualPointer::Timestamp() const
{
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - FStart).count());
}
