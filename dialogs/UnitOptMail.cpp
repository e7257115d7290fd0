// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UnitOptMail.h"

#include "dialogs/EventHook.h"
#include "dialogs/FormControls.h"
#include "platform/qt/Guarded.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/Text.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>

#include <optional>
#include <tuple>
#include <utility>

namespace {

// Widths of the edit fields: 121 pixels for texts such as names, 56 for the numbers (port and
// interval).
constexpr int kNameWidth = 121;
constexpr int kNumberWidth = 56;

// The text without leading and trailing blanks and control characters (codes 0 to 32).
QString TrimBlanks(const QString &text)
{
    // Compares UTF-16 code units: tab, line feed and space count as blank, but a non-break space
    // (U+00A0) does not.
    const auto blank = [](QChar c) { return c.unicode() <= u' '; };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    // For "  ab\t", first stops at 2 and last at 4, giving "ab". An all-blank text makes them
    // meet, giving an empty text.
    return text.sliced(first, last - first);
}

bool IsBlank(const QLineEdit *field)
{
    return TrimBlanks(field->text()).isEmpty();
}

}  // namespace

TFrmOption::TFrmOption(QWidget *parent)
    : ModalForm(QStringLiteral("Настройки нового ящика"), 256, 352, parent)
{
    GroupBox3 = AddGroupBox(this, QStringLiteral("Название ящика"), QRect(4, 1, 241, 56));
    // Each row helper returns its label and its field as a pair; the number is the row within the
    // group box.
    std::tie(Label8, Edit7) = AddFieldRow(GroupBox3, QStringLiteral("Название ящика:"), 0, kNameWidth);

    // The connection security goes with the port it concerns.
    GroupBox1 = AddGroupBox(this, QStringLiteral("Учетная запись"), QRect(4, 65, 241, 172));
    std::tie(Label3, Edit1) = AddFieldRow(GroupBox1, QStringLiteral("Сервер POP3:"), 0, kNameWidth);
    std::tie(Label4, Edit2) = AddFieldRow(GroupBox1, QStringLiteral("Порт:"), 1, kNumberWidth);
    std::tie(Label6, ComboBox1) =
        AddChoiceRow(GroupBox1, QStringLiteral("Защита соединения:"), 2, kNameWidth,
                     {QStringLiteral("Автоматически (995 — TLS)"), QStringLiteral("TLS"), QStringLiteral("STARTTLS")});
    std::tie(Label1, Edit3) = AddFieldRow(GroupBox1, QStringLiteral("Пользователь:"), 3, kNameWidth);
    std::tie(Label2, Edit4) = AddFieldRow(GroupBox1, QStringLiteral("Пароль:"), 4, kNameWidth);
    Edit4->setEchoMode(QLineEdit::Password);
    Edit4->setStyleSheet(QStringLiteral("lineedit-password-character: 42"));  // "*"

    GroupBox2 = AddGroupBox(this, QStringLiteral("Интервал опроса, мин"), QRect(4, 245, 241, 64));
    std::tie(Label5, Edit5) = AddFieldRow(GroupBox2, QStringLiteral("Время:"), 0, kNumberWidth);
    // Edit5KeyPress decides each typed character: false keeps it out of the field.
    OnCharTyped(Edit5, [this](QChar key) { return Edit5KeyPress(key); });

    Button1 = AddButton(this, QStringLiteral("Сохранить"), QPoint(88, 319));
    Button2 = AddButton(this, QStringLiteral("Отмена"), QPoint(170, 319));
    // Unlike the other dialogs, Enter presses Сохранить, and so runs the checks.
    SetDefaultButton(Button1);
    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TFrmOption::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Guarded(this, &TFrmOption::Button2Click));

    // Tab follows the screen order down the form, then the two buttons.
    SetTabOrder({Edit7, Edit1, Edit2, ComboBox1, Edit3, Edit4, Edit5, Button1, Button2});
}

void TFrmOption::SetTableNames(std::function<std::vector<std::string>()> names)
{
    FTableNames = std::move(names);
}

void TFrmOption::SetSaveCheck(SaveCheck check)
{
    FSaveCheck = std::move(check);
}

void TFrmOption::showEvent(QShowEvent *event)
{
    ModalForm::showEvent(event);
    // A window system's own show (a restore) is no new showing.
    if (!event->spontaneous())
        FormShow();
}

// Called from showEvent after the caller has filled the fields, so it records the name the dialog
// opened with.
void TFrmOption::FormShow()
{
    // A shown name Windows-1251 cannot hold is no table's name either: it
    // then skips no row.
    FOriginalName = ToCp1251(Edit7->text()).value_or(std::string());
}

void TFrmOption::Button1Click()
{
    // A failed check has already shown its message and moved the focus, so the dialog simply stays
    // open.
    if (ChecksPass())
        CloseWith(kAccepted);
}

void TFrmOption::Button2Click()
{
    CloseWith(kCancelled);
}

bool TFrmOption::Edit5KeyPress(QChar key)
{
    // Only ASCII digits and backspace pass; a minus sign, a space or a digit of any other script
    // is refused.
    return (key >= u'0' && key <= u'9') || key == u'\b';
}

bool TFrmOption::ChecksPass()
{
    // The first failing check ends the run: blank name, taken name, the five required fields in
    // screen order, then the caller's check.
    if (IsBlank(Edit7))
        return Refuse(Edit7, QStringLiteral("Введите название для данного ящика!"));
    if (NameTaken())
        return Refuse(Edit7, QStringLiteral("Ящик с таким именем уже существует!"));
    const std::pair<QLineEdit *, QString> required[] = {
        {Edit1, QStringLiteral("Введите название сервера POP3!")},
        {Edit2, QStringLiteral("Введите номер порта!")},
        {Edit3, QStringLiteral("Введите пользователя!")},
        {Edit4, QStringLiteral("Введите пароль!")},
        {Edit5, QStringLiteral("Введите интервал опроса!")},
    };
    for (const auto &[field, message] : required) {
        if (IsBlank(field))
            return Refuse(field, message);
    }
    if (FSaveCheck) {
        // Set or not, this comes only after every blank check has passed, so the caller's check
        // sees all fields filled.
        if (const std::optional<FieldRefusal> refusal = FSaveCheck())
            return Refuse(refusal->field, refusal->message);
    }
    return true;
}

bool TFrmOption::NameTaken() const
{
    // Exact Windows-1251 bytes, letter case included. A name Windows-1251
    // cannot hold equals no name in the table.
    const std::optional<std::string> name = ToCp1251(TrimBlanks(Edit7->text()));
    // Typing "Box " over "Box" trims to "Box", equal to FOriginalName, so the name counts as free
    // without asking the table.
    if (!name || *name == FOriginalName || !FTableNames)
        return false;
    // The names are asked afresh at each save, so a mailbox added since the dialog opened still
    // counts.
    for (const std::string &cell : FTableNames()) {
        // The edited mailbox's own row (the empty rows when creating) is passed over.
        if (cell != FOriginalName && cell == *name)
            return true;
    }
    return false;
}

bool TFrmOption::Refuse(QLineEdit *field, const QString &message)
{
    // The message comes first, then the focus. The false lets every check return this call
    // directly.
    ShowMessage(message);
    field->setFocus();
    return false;
}
