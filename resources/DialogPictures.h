// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QPixmap>
#include <QSize>

// The dialogs' pictures, drawn in code like the tray pictures, so the program
// carries no image files.
namespace dialogpictures {

inline constexpr QSize kLetterBoxSize{205, 246};
inline constexpr QSize kLogoSize{104, 100};
inline constexpr QSize kQuestionSize{48, 48};

// The About dialog's picture: the tray's blue letter box lettered "ПОЧТА",
// enlarged pixel for pixel, standing on its post.
QPixmap LetterBoxPicture();

// The project's logo: a blue badge holding a white envelope with a red dot
// for a new letter.
QPixmap LogoPicture();

// The confirmation's icon: a white question mark on a round light-blue button.
QPixmap QuestionPicture();

}  // namespace dialogpictures
