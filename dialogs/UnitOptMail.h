// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalForm.h"

#include <QChar>

#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

// The mailbox settings dialog, shared by the create and edit commands: they
// set the caption, the six fields and the connection security, call ShowModal
// and, on kAccepted, take them as they stand. Saving checks that no field is blank and that
// the name is not another mailbox's, then runs the caller's own check; the
// interval field takes only digits from the keyboard.
class TFrmOption : public ModalForm {
    Q_OBJECT
public:
    // What the caller's check refuses: the field that gets the focus, and the
    // message shown.
    struct FieldRefusal {
        QLineEdit *field;
        QString message;
    };
    using SaveCheck = std::function<std::optional<FieldRefusal>()>;

    explicit TFrmOption(QWidget *parent = nullptr);

    // The caller's check of what is typed, run at each save once the
    // dialog's own checks have passed. A refusal is shown as theirs are: the
    // message, the focus in its field, and the dialog stays open with
    // everything typed.
    void SetSaveCheck(SaveCheck check);

    // Where the duplicate-name check finds the mailboxes' names: the
    // Windows-1251 names the main window's table shows, asked at each save.
    void SetTableNames(std::function<std::vector<std::string>()> names);

    QGroupBox *GroupBox1, *GroupBox2, *GroupBox3;
    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label8;
    QLineEdit *Edit1, *Edit2, *Edit3, *Edit4, *Edit5, *Edit7;
    // The connection security: its choices in the order of ConnectionSecurity
    // (automatic, TLS, STARTTLS); none chosen stands for a value the options
    // file holds and the program does not know.
    QComboBox *ComboBox1;
    QPushButton *Button1, *Button2;

    void FormShow();
    void Button1Click();
    void Button2Click();
    // The interval field's filter: true for a character that may be typed.
    bool Edit5KeyPress(QChar key);

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool ChecksPass();
    bool NameTaken() const;
    bool Refuse(QLineEdit *field, const QString &message);

    // The name as shown (Windows-1251, untrimmed): the mailbox being edited,
    // "" when a new one is being created.
    std::string FOriginalName;
    std::function<std::vector<std::string>()> FTableNames;
    SaveCheck FSaveCheck;
};
