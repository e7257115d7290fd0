// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UnitGlobOpt.h"

#include "dialogs/FormControls.h"
#include "platform/qt/Guarded.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>

TFrmGlobOpt::TFrmGlobOpt(QWidget *parent)
    : ModalForm(QStringLiteral("Общие настройки программы"), 356, 181, parent)
{
    // The check boxes below are its children, so their rectangles count from the group box's
    // corner, one every 24 pixels.
    GroupBox1 = AddGroupBox(this, QStringLiteral("Интерфейс"), QRect(8, 16, 337, 129));
    CheckBox1 = AddCheckBox(GroupBox1, QStringLiteral("В развернутом состоянии не отображать на панели задач"),
                            QRect(8, 24, 321, 17));
    CheckBox2 = AddCheckBox(GroupBox1, QStringLiteral("Отображать иконку в трее, если обнаружены ошибки"),
                            QRect(8, 48, 297, 17));
    CheckBox3 = AddCheckBox(GroupBox1, QStringLiteral("Показывать уведомления о новых письмах"),
                            QRect(8, 72, 321, 17));
    CheckBox4 = AddCheckBox(GroupBox1, QStringLiteral("Запускать при входе в систему"), QRect(8, 96, 321, 17));

    // Neither button is the default: Enter presses only a focused button.
    Button1 = AddButton(this, QStringLiteral("Сохранить"), QPoint(189, 152));
    Button2 = AddButton(this, QStringLiteral("Отмена"), QPoint(269, 152));
    // Each click reaches its handler through Guarded, bound to this dialog.
    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TFrmGlobOpt::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Guarded(this, &TFrmGlobOpt::Button2Click));

    // Tab visits the four boxes top to bottom, then Сохранить and Отмена.
    SetTabOrder({CheckBox1, CheckBox2, CheckBox3, CheckBox4, Button1, Button2});
}

void TFrmGlobOpt::Button1Click()
{
    // The boxes' states are not read here: the caller takes them after ShowModal returns
    // kAccepted.
    CloseWith(kAccepted);
}

void TFrmGlobOpt::Button2Click()
{
    // Gives kCancelled. The boxes keep whatever was clicked, and it is up to the caller to
    // disregard them.
    CloseWith(kCancelled);
}
