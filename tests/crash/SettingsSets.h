// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

// The two sets of values the crash test's driver writes by turns, and the
// bytes of the settings files that hold them. Besides the program's keys the
// files hold lines of their own (a comment, an unknown key, a second
// section), which every write must keep where they are.
namespace crashsets {

inline constexpr int kMailboxCount = 4;

// What the edit command changes: every field but the name.
struct MailboxValues {
    const char *host;
    int port;
    const char *user;
    const char *password;
    int minutes;
};

// The program settings.
struct ProgramValues {
    bool hideTaskbar;
    bool blinkOnError;
    bool notify;
};

struct ValueSet {
    char name;  // 'A' or 'B', for messages
    MailboxValues mailbox;
    ProgramValues program;
};

// The ports refuse connections (nothing listens on them), so a check fails at
// once; the two hosts are both the loopback.
inline constexpr ValueSet kSets[2] = {
    {'A', {"127.0.0.1", 1, "userA", "secretA", 7}, {false, true, false}},
    {'B', {"127.0.0.2", 2, "userB", "secret B", 9}, {true, false, true}},
};

// The two names the renaming driver gives its one mailbox by turns.
inline constexpr const char *kRenameNames[2] = {"first", "second"};

// "box1" to "box<kMailboxCount>": a mailbox's name and its folder's.
std::string MailboxName(int index);

// The options file of a mailbox named name holding values; its letter is "0",
// as after every edit that changes the user name.
std::string OptionsFileText(const std::string &name, const MailboxValues &values);
// The program settings file holding values.
std::string GlobalOptionsFileText(const ProgramValues &values);

}  // namespace crashsets
