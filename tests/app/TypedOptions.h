// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

#include <optional>

class TFrmOption;

// What is typed into the mailbox settings dialog; a field left out keeps what
// the command put there.
struct Typed {
    std::optional<QString> name = std::nullopt;
    std::optional<QString> host = std::nullopt;
    std::optional<QString> port = std::nullopt;
    std::optional<QString> user = std::nullopt;
    std::optional<QString> password = std::nullopt;
    std::optional<QString> interval = std::nullopt;
};

// Types the given fields into the dialog.
void Type(TFrmOption &dialog, const Typed &typed);
