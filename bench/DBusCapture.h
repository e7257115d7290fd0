// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The messages of a D-Bus capture as `dbus-monitor --pcap` writes it: one
// record per message, holding the message as it went over the bus.
namespace dbuscapture {

enum class Kind : uint8_t { Invalid = 0, Call = 1, Return = 2, Error = 3, Signal = 4 };

struct Message {
    double time = 0;    // seconds since the epoch, as the monitor stamped it
    size_t bytes = 0;   // the whole message: header and body
    Kind kind = Kind::Invalid;
    uint32_t serial = 0;
    uint32_t replySerial = 0;  // returns and errors: the serial of the call answered
    std::string path, interface, member, sender, destination;
    // Properties.Get: the property asked for.
    std::string property;
};

// Reads the capture file; throws std::runtime_error when it is not one.
std::vector<Message> ReadCapture(const std::string &path);

}  // namespace dbuscapture
