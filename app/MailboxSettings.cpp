// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/MailboxSettings.h"

#include "app/Interval.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/StrToInt.h"
#include "platform/Trim.h"
#include "platform/qt/Text.h"

#include <QLineEdit>

namespace {

// StrToInt reads ASCII only, so the UTF-8 form gives the same number and a
// message that shows the text as typed.
int32_t ReadInteger(const std::string &text)
{
    return StrToInt(codepage::Cp1251ToUtf8(text));
}

}  // namespace

std::optional<MailboxTexts> TakeTexts(const TFrmOption &dialog)
{
    const auto name = ToCp1251(dialog.Edit7->text());
    const auto host = ToCp1251(dialog.Edit1->text());
    const auto port = ToCp1251(dialog.Edit2->text());
    const auto user = ToCp1251(dialog.Edit3->text());
    const auto password = ToCp1251(dialog.Edit4->text());
    const auto interval = ToCp1251(dialog.Edit5->text());
    if (!name || !host || !port || !user || !password || !interval)
        return std::nullopt;
    return MailboxTexts{Trim(*name), *host, *port, *user, *password, *interval};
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
}

MailboxTexts TextsOf(const mailInfo &info)
{
    return {info.namemail, info.host,     std::to_string(info.port),
            info.user,     info.password, std::to_string(MinutesOf(info.interval))};
}

int32_t PortFromText(const std::string &text)
{
    return ReadInteger(text);
}

int32_t IntervalFromText(const std::string &text)
{
    const std::optional<int32_t> interval = TypedInterval(ReadInteger(text));
    if (!interval)
        throw NotAnInteger(codepage::Cp1251ToUtf8(text));
    return *interval;
}
