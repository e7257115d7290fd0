// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalForm.h"

class QCheckBox;
class QGroupBox;
class QPushButton;

// The program settings dialog: the caller sets the check boxes (and may
// disable one whose setting the desktop decides), calls ShowModal and, on
// kAccepted ("Сохранить"), takes their states.
class TFrmGlobOpt : public ModalForm {
    Q_OBJECT
public:
    explicit TFrmGlobOpt(QWidget *parent = nullptr);

    QGroupBox *GroupBox1;
    QCheckBox *CheckBox1, *CheckBox2, *CheckBox3, *CheckBox4;
    QPushButton *Button1, *Button2;

    void Button1Click();
    void Button2Click();
};
