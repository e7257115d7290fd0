// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QRect>

#include <optional>

// The program's tray picture on a screenshot of the bar: the blue letter box,
// found by the colours of its body and its lid.
namespace traylook {

// The smallest rectangle of `area` that holds the letter box's colours;
// nullopt when `area` shows too little of them to be the picture (the blank
// phase of the blinking, or no picture at all).
std::optional<QRect> FindLetterBox(const QImage &screen, const QRect &area);

}  // namespace traylook
