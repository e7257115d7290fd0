// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailboxSettings.h"

#include "app/Interval.h"
#include "app/MailboxRefusals.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/StrToInt.h"
#include "platform/Trim.h"
#include "platform/qt/Text.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

#include <stdexcept>
#include <utility>

namespace {

// StrToInt reads ASCII only, so the UTF-8 form gives the same number.
std::optional<int32_t> ReadInteger(const std::string &text)
{
    // nullopt when TryStrToInt does not take the text as an integer.
    return TryStrToInt(codepage::Cp1251ToUtf8(text));
}

std::optional<int32_t> TypedPort(const std::string &text)
{
    const std::optional<int32_t> port = ReadInteger(text);
    // Text that is not a number and a number outside kMinPort..kMaxPort, both limits included, are
    // refused alike.
    if (!port || *port < kMinPort || *port > kMaxPort)
        return std::nullopt;
    return port;
}

std::optional<int32_t> TypedIntervalMs(const std::string &text)
{
    const std::optional<int32_t> minutes = ReadInteger(text);
    // Non-numeric text and minutes outside 0..kMaxIntervalMinutes both give nullopt; "35792" is
    // refused while "35791" gives 2147460000 ms.
    return minutes ? TypedInterval(*minutes) : std::nullopt;
}

QString PortRefused()
{
    // arg fills %1 and %2 in turn, so the message always quotes the limits the check uses.
    return QStringLiteral("Порт должен быть целым числом от %1 до %2!").arg(kMinPort).arg(kMaxPort);
}

QString IntervalRefused()
{
    return QStringLiteral("Интервал опроса должен быть целым числом минут от 0 до %1!").arg(kMaxIntervalMinutes);
}

// The field's name as its label shows it, without the colon.
QString FieldName(const QLabel *label)
{
    QString name = label->text();
    // Only one trailing colon goes; a label "Host:" gives "Host".
    if (name.endsWith(u':'))
        name.chop(1);
    return name;
}

// The choices stand in the order of ConnectionSecurity; none chosen is a
// value the program does not know, kept as the file holds it.
ConnectionSecurity SecurityChosen(const TFrmOption &dialog)
{
    const int index = dialog.ComboBox1->currentIndex();
    // A negative index, as when nothing is selected, gives kUnknown; any other index is cast
    // straight to the enum.
    return index < 0 ? ConnectionSecurity::kUnknown : static_cast<ConnectionSecurity>(index);
}

std::optional<TFrmOption::FieldRefusal> Refusal(const TFrmOption &dialog, const QString &commandFailed,
                                                const std::optional<std::string> &keptName)
{
    // The fields in the order of the form, each with its label.
    const std::pair<QLabel *, QLineEdit *> fields[] = {
        {dialog.Label8, dialog.Edit7}, {dialog.Label3, dialog.Edit1}, {dialog.Label4, dialog.Edit2},
        {dialog.Label1, dialog.Edit3}, {dialog.Label2, dialog.Edit4}, {dialog.Label5, dialog.Edit5},
    };
    // Every field is tried for conversion before anything else, so the first one in form order
    // with a character Windows-1251 lacks is the one refused.
    for (const auto &[label, field] : fields) {
        if (!ToCp1251(field->text())) {
            return TFrmOption::FieldRefusal{
                field, WithReason(commandFailed, QStringLiteral("В поле «%1» есть знак, которого нет в "
                                                                "кодировке Windows-1251.")
                                                     .arg(FieldName(label)))};
        }
    }
    // The dereference holds because the loop above has just converted each of the six fields
    // TakeTexts reads.
    const MailboxTexts texts = *TakeTexts(dialog);
    // An unchanged name is not checked again, so an edit keeps a name that would now be refused; a
    // create passes nullopt, so its name is always checked.
    if (texts.name != keptName) {
        if (const std::optional<QString> reason = NameRefusal(texts.name))
            return TFrmOption::FieldRefusal{dialog.Edit7, WithReason(commandFailed, *reason)};
    }
    // The port is checked before the interval, so with both wrong only the port is refused; these
    // two messages go without commandFailed.
    if (!TypedPort(texts.port))
        return TFrmOption::FieldRefusal{dialog.Edit2, PortRefused()};
    if (!TypedIntervalMs(texts.interval))
        return TFrmOption::FieldRefusal{dialog.Edit5, IntervalRefused()};
    return std::nullopt;
}

}  // namespace

std::optional<MailboxTexts> TakeTexts(const TFrmOption &dialog)
{
    // All six fields are converted before any is checked, and one that fails makes the whole
    // result nullopt.
    const auto name = ToCp1251(dialog.Edit7->text());
    const auto host = ToCp1251(dialog.Edit1->text());
    const auto port = ToCp1251(dialog.Edit2->text());
    const auto user = ToCp1251(dialog.Edit3->text());
    const auto password = ToCp1251(dialog.Edit4->text());
    const auto interval = ToCp1251(dialog.Edit5->text());
    if (!name || !host || !port || !user || !password || !interval)
        return std::nullopt;
    // Only the name is trimmed; host, user, password, port and interval keep their spaces as
    // typed.
    return MailboxTexts{Trim(*name), *host, *port, *user, *password, *interval, SecurityChosen(dialog)};
}

void FillDialog(TFrmOption &dialog, const std::string &caption, const MailboxTexts &texts)
{
    dialog.setWindowTitle(FromCp1251(caption));
    dialog.Edit7->setText(FromCp1251(texts.name));
    dialog.Edit1->setText(FromCp1251(texts.host));
    dialog.Edit2->setText(FromCp1251(texts.port));
    dialog.Edit3->setText(FromCp1251(texts.user));
    dialog.Edit4->setText(FromCp1251(texts.password));
    dialog.Edit5->setText(FromCp1251(texts.interval));
    // kUnknown shows no choice (index -1), which SecurityChosen reads back as kUnknown, so a value
    // the program does not know passes through unchanged.
    dialog.ComboBox1->setCurrentIndex(texts.security == ConnectionSecurity::kUnknown
                                          ? -1
                                          : static_cast<int>(texts.security));
}

void CheckOnSave(TFrmOption &dialog, const QString &commandFailed, const std::optional<std::string> &keptName)
{
    // The dialog is captured by reference and the message and name by value; both commands call
    // this before ShowModal, so the check is in place for the save.
    dialog.SetSaveCheck([&dialog, commandFailed, keptName] { return Refusal(dialog, commandFailed, keptName); });
}

MailboxTexts TextsOf(const mailInfo &info)
{
    // The interval is shown in whole minutes through MinutesOf: 600000 ms shows as "10".
    return {info.namemail, info.host,     std::to_string(info.port),
            info.user,     info.password, std::to_string(MinutesOf(info.interval)),
            info.security};
}

int32_t PortFromText(const std::string &text)
{
    const std::optional<int32_t> port = TypedPort(text);
    // Throws rather than falling back to a default; since the save check refuses through the same
    // TypedPort, text it accepted does not throw here.
    if (!port)
        throw std::runtime_error(PortRefused().toStdString());
    return *port;
}

int32_t IntervalFromText(const std::string &text)
{
    // As with the port, TypedIntervalMs is the same test the save check applies, so accepted text
    // gives its interval here.
    const std::optional<int32_t> interval = TypedIntervalMs(text);
    if (!interval)
        throw std::runtime_error(IntervalRefused().toStdString());
    return *interval;
}
