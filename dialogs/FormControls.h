// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFont>
#include <QPoint>
#include <QRect>
#include <QString>

#include <QStringList>

#include <initializer_list>
#include <utility>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The controls of the program's forms, placed at fixed positions in their
// parent's client area as the forms lay them out.

inline constexpr int kButtonWidth = 75;
inline constexpr int kButtonHeight = 23;
inline constexpr int kEditHeight = 21;
inline constexpr int kEdgeMargin = 4;  // kept free between a label and the form's right edge

// The forms' positions were laid out for a narrow font. A caption that would
// not fit its room with the desktop's font is set in a narrower cut of the
// font (down to half its width), so that every caption stays whole.

// A label sized to its text, showing its caption as plain text, at most
// `room` pixels wide.
QLabel *AddLabel(QWidget *parent, const QString &caption, QPoint at, const QFont &font, int room);

QGroupBox *AddGroupBox(QWidget *parent, const QString &caption, QRect geometry);

// A check box whose caption fits in its width.
QCheckBox *AddCheckBox(QWidget *parent, const QString &caption, QRect geometry);

// A push button of the forms' size, kButtonWidth × kButtonHeight.
QPushButton *AddButton(QWidget *parent, const QString &caption, QPoint at);

// One line of a group box that holds fields: a bold label at the left, its
// field from kFieldLeft on; line 0 is the first, each further line
// kFieldPitch lower. Gives the label and the field.
inline constexpr int kFieldLeft = 104;
inline constexpr int kFieldPitch = 28;
std::pair<QLabel *, QLineEdit *> AddFieldRow(QGroupBox *group, const QString &caption, int line,
                                             int fieldWidth);

// A line like AddFieldRow's whose field is a list to choose from (no typing),
// holding the choices in order, the first chosen; a choice too wide for the
// field is shown in a narrower cut of the font, as a caption is.
std::pair<QLabel *, QComboBox *> AddChoiceRow(QGroupBox *group, const QString &caption, int line,
                                              int fieldWidth, const QStringList &choices);

// Tab goes from each widget to the next in the list.
void SetTabOrder(std::initializer_list<QWidget *> widgets);
