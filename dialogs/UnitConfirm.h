// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalForm.h"

class QLabel;
class QPushButton;

// The confirmation asked before a mailbox is deleted. The caller sets
// Label3's text to the mailbox name followed by "?" and calls ShowModal:
// kAccepted for "Да", kCancelled for "нет" or any other close.
class TFrmConfirm : public ModalForm {
    Q_OBJECT
public:
    explicit TFrmConfirm(QWidget *parent = nullptr);

    QLabel *Label1, *Label2, *Label3;
    QLabel *Image1;
    QPushButton *Button1, *Button2;

    void Button1Click();
    void Button2Click();
};
