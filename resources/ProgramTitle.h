// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

// "Велмо (Velmo) v<version>": the main window's caption and the application's
// title, which captions the program's message boxes.
QString ProgramTitle();
