// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QPixmap>

// The image list of the tray icon: a letter box lettered "ПОЧТА", drawn pixel
// by pixel so that it stays crisp at tray size and looks the same everywhere.
namespace traypictures {

inline constexpr int kSize = 32;

// Indexes into the image list, as the tray icon takes them.
inline constexpr int kNormal = 0;  // the blue letter box
inline constexpr int kError = 1;  // the same letter box in red
inline constexpr int kBlank = 2;  // beyond the list: the tray place stays blank

// The pictures kNormal and kError, kSize × kSize each, transparent around the box.
QList<QPixmap> ImageList();

}  // namespace traypictures
