// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <cstdint>
#include <optional>
#include <string>

// Why a mailbox cannot be created or renamed, in words for the user: the
// reasons that go below the command's own message.

// The reason a mailbox name (Windows-1251, as it will be taken) cannot name
// a mailbox folder; nullopt when it can. A name starting with "." would make
// a hidden folder, which start-up never loads.
std::optional<QString> NameRefusal(const std::string &name);

// The reason a mailbox folder could not be made or moved, for the Windows
// error number the failed operation left.
QString FolderErrorReason(uint32_t winError);

// The command's message with the reason on a line of its own below it.
QString WithReason(const QString &message, const QString &reason);
