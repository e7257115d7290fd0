// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>

// The small pictures beside the menu items, one per command: items of
// different menus that run the same command show the same picture. They are
// drawn pixel by pixel, so they stay crisp and the program carries no files.
namespace menupictures {

inline constexpr int kSize = 16;

enum Command {
    kExit,           // end the program
    kCreateMail,     // create a new mailbox
    kDeleteMail,     // delete the current mailbox
    kCheckNow,       // check the current mailbox now
    kCheckAll,       // check every mailbox now
    kReadLetter,     // mark the current mailbox's letters as read
    kReadLetterAll,  // mark every mailbox's letters as read
    kOptionMail,     // edit the current mailbox's settings
    kGlobOptions,    // edit the program settings
    kShowHide,       // show or hide the main window
    kCommandCount
};

// The picture of a command's menu items, kSize × kSize, transparent around the
// drawing; a null pixmap for a value that names no command.
QPixmap Picture(Command command);

}  // namespace menupictures
