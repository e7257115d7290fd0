// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/DBusCapture.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace dbuscapture {
namespace {

// pcap: a 24-byte file header, then per record 16 bytes (seconds,
// microseconds, bytes kept, bytes sent) before the data.
constexpr size_t kFileHeader = 24;
constexpr size_t kRecordHeader = 16;
constexpr uint32_t kPcapMagic = 0xa1b2c3d4;

// The fixed part of a message header: endianness, kind, flags, version, body
// length, serial, then the header fields' array length.
constexpr size_t kFixedHeader = 16;
enum Field : uint8_t {
    kPath = 1, kInterface = 2, kMember = 3, kErrorName = 4, kReplySerial = 5, kDestination = 6, kSender = 7,
    kSignature = 8
};

size_t Align(size_t at, size_t boundary) { return (at + boundary - 1) / boundary * boundary; }

// Reads values of a little-endian message (every bus on this machine's
// architecture writes them so; others are skipped).
class Reader {
public:
    Reader(const uint8_t *data, size_t size) : FData(data), FSize(size) {}

    uint32_t Word(size_t &at) const
    {
        at = Align(at, 4);
        Need(at + 4);
        uint32_t word = 0;
        std::memcpy(&word, FData + at, 4);
        at += 4;
        return word;
    }
    uint8_t Byte(size_t &at) const
    {
        Need(at + 1);
        return FData[at++];
    }
    std::string String(size_t &at) const
    {
        const uint32_t length = Word(at);
        Need(at + length + 1);
        std::string text(reinterpret_cast<const char *>(FData + at), length);
        at += length + 1;
        return text;
    }
    std::string Signature(size_t &at) const
    {
        const uint8_t length = Byte(at);
        Need(at + length + 1);
        std::string text(reinterpret_cast<const char *>(FData + at), length);
        at += length + 1;
        return text;
    }

private:
    void Need(size_t end) const
    {
        if (end > FSize)
            throw std::runtime_error("a message shorter than its header says");
    }
    const uint8_t *FData;
    size_t FSize;
};

Message ParseMessage(const uint8_t *data, size_t size)
{
    Message message;
    message.bytes = size;
    if (size < kFixedHeader || data[0] != 'l')
        return message;
    const Reader reader(data, size);
    message.kind = static_cast<Kind>(data[1]);
    size_t at = 8;
    message.serial = reader.Word(at);
    const uint32_t fieldsLength = reader.Word(at);
    const size_t fieldsEnd = at + fieldsLength;
    std::string signature;
    while (at < fieldsEnd) {
        at = Align(at, 8);
        const uint8_t code = reader.Byte(at);
        const std::string type = reader.Signature(at);
        if (type == "s" || type == "o") {
            const std::string text = reader.String(at);
            switch (code) {
            case kPath: message.path = text; break;
            case kInterface: message.interface = text; break;
            case kMember: message.member = text; break;
            case kDestination: message.destination = text; break;
            case kSender: message.sender = text; break;
            default: break;  // the error name
            }
        } else if (type == "u") {
            const uint32_t value = reader.Word(at);
            if (code == kReplySerial)
                message.replySerial = value;
        } else if (type == "g") {
            signature = reader.Signature(at);
        } else {
            break;  // no other field types are defined
        }
    }
    // Properties.Get(interface, property): the body starts on the next 8-byte boundary.
    if (message.kind == Kind::Call && message.member == "Get" && signature == "ss") {
        at = Align(fieldsEnd, 8);
        reader.String(at);
        message.property = reader.String(at);
    }
    return message;
}

}  // namespace

std::vector<Message> ReadCapture(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint32_t magic = 0;
    if (bytes.size() >= kFileHeader)
        std::memcpy(&magic, bytes.data(), sizeof magic);
    if (magic != kPcapMagic)
        throw std::runtime_error("not a capture of dbus-monitor: " + path);
    std::vector<Message> messages;
    size_t at = kFileHeader;
    while (at + kRecordHeader <= bytes.size()) {
        uint32_t header[4];
        std::memcpy(header, bytes.data() + at, sizeof header);
        const size_t kept = header[2];
        at += kRecordHeader;
        if (at + kept > bytes.size())
            break;  // the last record, cut off when the monitor was ended
        Message message = ParseMessage(bytes.data() + at, kept);
        message.time = header[0] + header[1] / 1e6;
        message.bytes = header[3];
        messages.push_back(std::move(message));
        at += kept;
    }
    return messages;
}

}  // namespace dbuscapture
