// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>

// Starting the program at login: a desktop entry named velmo.desktop in the
// desktop's autostart folder, $XDG_CONFIG_HOME/autostart (with
// XDG_CONFIG_HOME unset, empty or not an absolute path: $HOME/.config).
//
// The entry starts the installed launcher when the program has one beside
// it (the package installs both into one folder, and the launcher picks the
// working folder); otherwise, for a program run from a build, it starts the
// program itself in the folder it runs in now, so that the next login finds
// the same settings folder. A path holding '%' is started through env, so
// that the desktop, which looks up the Exec key's first argument as it is
// written ("%%"), finds what it starts.
namespace autostart {

inline constexpr char kEntryFileName[] = "velmo.desktop";
inline constexpr char kLauncherName[] = "velmo-launcher";
inline constexpr char kProgramName[] = "velmo";

// The environment variables the autostart folder is found by; an empty one
// counts as unset.
struct Environment {
    std::string configHome;  // XDG_CONFIG_HOME
    std::string home;        // HOME
};

// What the entry starts.
struct Program {
    std::string path;           // the program's executable, an absolute path
    std::string workingFolder;  // the folder the program runs in
};

// This process's environment; with HOME unset or empty, the home folder the
// user database names.
Environment ThisEnvironment();
// This process's executable (/proc/self/exe) and current directory.
Program ThisProgram();

class Entry {
public:
    Entry(const Environment &environment, Program program);

    // Where the entry lives.
    const std::string &Path() const { return FPath; }

    // The entry's text; nullopt when a path it must name is not absolute or
    // cannot be written into a desktop entry (not UTF-8, or holding a control
    // character other than tab, line feed and carriage return).
    std::optional<std::string> Text() const;

    // Whether the file at Path is an entry of ours (it starts the launcher
    // or the program, by its file name) that the desktop runs at login (it
    // is not marked hidden or disabled).
    bool IsOn() const;

    // On: writes the entry, creating the missing folders (mode 0700), and
    // replacing the file at Path at one stroke. Off: removes the file at
    // Path when it is an entry of ours; a missing file, or one of someone
    // else, is left as it is. False when refused; a refused write leaves the
    // old file as it was and no temp file behind.
    bool Set(bool on) const;

private:
    bool Write() const;
    bool Remove() const;

    std::string FPath;
    Program FProgram;
};

// The entry of this process: ThisEnvironment and ThisProgram.
Entry ThisEntry();

}  // namespace autostart
