// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

// A pointer device of the test's own on a wlroots compositor that has no input
// devices: a Wayland client that asks for a virtual pointer
// (zwlr_virtual_pointer_manager_v1) and moves and clicks it. It speaks the
// Wayland wire protocol itself over the compositor's socket, so no client
// library headers are needed. The device stays while the object lives, so the
// seat keeps its pointer and the clients keep theirs.
class VirtualPointer {
public:
    // Connects to the compositor's socket (a path) and makes the device;
    // `width` x `height` is the output layout the pointer's positions cover.
    // Throws std::runtime_error when the compositor has no such protocol or
    // does not answer within `limit`.
    VirtualPointer(const std::string &socketPath, int width, int height, std::chrono::milliseconds limit);
    ~VirtualPointer();
    VirtualPointer(const VirtualPointer &) = delete;
    VirtualPointer &operator=(const VirtualPointer &) = delete;

    // Moves the pointer to (x, y) of the layout, presses the left button and
    // releases it; returns once the compositor has handled all three.
    void Click(int x, int y);

private:
    void Send(uint32_t object, uint16_t opcode, const std::vector<uint32_t> &words);
    void SendBind(uint32_t name, const std::string &interface, uint32_t version, uint32_t id);
    // Sends wl_display.sync and reads events until its callback is done;
    // records the registry's globals on the way.
    void RoundTrip();
    void ReadEvent();
    uint32_t Timestamp() const;

    int FSocket = -1;
    int FWidth;
    int FHeight;
    std::chrono::milliseconds FLimit;
    uint32_t FNextId = 2;
    uint32_t FRegistry = 0;
    uint32_t FPendingCallback = 0;
    bool FCallbackDone = false;
    // The registry's names of the globals bound; 0 until announced.
    uint32_t FSeatName = 0;
    uint32_t FManagerName = 0;
    uint32_t FPointer = 0;
    std::vector<uint8_t> FIncoming;
    std::chrono::steady_clock::time_point FStart = std::chrono::steady_clock::now();
};
