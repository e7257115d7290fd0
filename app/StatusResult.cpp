// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/StatusBar.h"
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "mail/ResultCodes.h"
#include "mail/ServerWords.h"
#include "mail/WsaError.h"
#include "platform/CodePage.h"

// The status bar's last panel: the result text of the current row's mailbox.

std::string TForm1::ResultText(int32_t code)
{
    // Result codes from the POP3 side (pop3code) and from the socket layer (wsa) share one switch,
    // so no two of them may have the same value, or the compiler rejects the duplicate case label.
    // Several socket codes share one text: a host not found and a name with no data read alike,
    // and so do the three unreachable cases.
    const char *text;
    switch (code) {
    case pop3code::kUnknownReply: text = "Неизвестная ошибка"; break;
    case pop3code::kServerError: text = "Ошибка операции работы с сервером"; break;
    case pop3code::kHostNotResolved: text = "Не удалось соединиться с данным сервером"; break;
    case pop3code::kConnectionClosed: text = "Неверный POP3 сервер"; break;
    case pop3code::kNotCheckedYet: text = "Данный ящик еще не проверен"; break;
    case pop3code::kPassRefused: text = "Неверный пользователь и/или пароль"; break;
    case pop3code::kCertificateRejected: text = "Сертификат сервера не прошел проверку"; break;
    case pop3code::kTlsFailed: text = "Ошибка защищенного соединения"; break;
    case pop3code::kReplyTooLong: text = "Слишком длинный ответ сервера"; break;
    case pop3code::kCheckTooLong: text = "Проверка не завершилась вовремя"; break;
    case pop3code::kStlsNotOffered: text = "Сервер не поддерживает защищённый вход (STLS)"; break;
    case pop3code::kStlsRefused: text = "Сервер отказал в защищённом входе (STLS)"; break;
    case pop3code::kStlsExtraBytes:
        text = "Сервер прислал лишние данные перед защищённым входом (STLS); пароль не отправлен";
        break;
    case pop3code::kSecurityUnknown:
        text = "Неизвестное значение «security» в файле настроек ящика; ящик не проверяется";
        break;
    case wsa::kTimedOut: text = "Таймаут соединения"; break;
    case wsa::kHostNotFound:
    case wsa::kNoData: text = "Сервер не найден"; break;
    case wsa::kConnectionRefused: text = "Сервер отклонил соединение"; break;
    case wsa::kNetworkDown:
    case wsa::kNetworkUnreachable:
    case wsa::kHostUnreachable: text = "Сеть или сервер недоступны"; break;
    case wsa::kConnectionReset: text = "Соединение сброшено сервером"; break;
    case wsa::kTooManyOpen: text = "Слишком много открытых соединений"; break;
    // Any code not listed and greater than zero gets the text that asks the user to report the
    // error; zero and every negative code read as a successful check.
    default: text = code > 0 ? "Напишите разработчику о данной ошибке" : "Проверен успешно"; break;
    }
    // The text is returned as Windows-1251 bytes, the encoding the status bar panels take, so
    // callers can append other panel text to it.
    return codepage::Cp1251(text);
}

// The result text, then ": " and the server's refusal line, then an optional hint chosen from the
// response code found in that line; with no refusal it is the result text alone.
std::string TForm1::ClickText(int32_t code, const std::string &refusal)
{
    std::string text = ResultText(code);
    if (refusal.empty())
        return text;
    // The refusal line is appended as it stands, without conversion.
    text += ": " + refusal;
    const char *meaning = nullptr;
    // kNone leaves the hint null, so nothing more is added; each of the other response codes adds
    // one sentence after a space.
    switch (serverwords::CodeOf(refusal)) {
    case serverwords::ResponseCode::kNone: break;
    case serverwords::ResponseCode::kAuth:
        meaning = "Сервер не принял имя или пароль; возможно, он ждёт пароль приложения.";
        break;
    case serverwords::ResponseCode::kSysTemp: meaning = "Временный сбой на сервере; попробуйте позже."; break;
    case serverwords::ResponseCode::kSysPerm:
        meaning = "Сервер отказывает во входе; возможно, доступ по POP3 выключен в веб-настройках ящика.";
        break;
    case serverwords::ResponseCode::kInUse:
        meaning = "Ящик занят другой программой; закройте её или подождите.";
        break;
    case serverwords::ResponseCode::kLoginDelay:
        meaning = "Сервер не разрешает входить так часто; увеличьте интервал опроса.";
        break;
    }
    if (meaning)
        text += " " + codepage::Cp1251(meaning);
    return text;
}

void TForm1::StringGrid1Click()
{
    const threadList *selected = SelectedEntry();
    // With no selected entry the result panel keeps whatever it showed before.
    if (!selected)
        return;
    const threadList &entry = *selected;
    int32_t code = entry.thread->LastCode();
    // An empty status cell means the row has not yet been filled by a hand-over, so the thread's
    // last code is shown as "not checked yet" whatever its value is.
    if (StringGrid1->Cells(kStatusColumn, entry.row).empty())
        code = pop3code::kNotCheckedYet;
    // The totals recount also calls this method, so the panel follows the current row's latest
    // hand-over as well as the user's clicks.
    StatusBar1->SetPanelText(kResultPanel, ClickText(code, entry.thread->LastRefusal()));
}
