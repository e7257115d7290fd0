// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar's totals and result texts, and the tray tip, from real
// checks against scripted POP3 peers.

#include "app/StatusBar.h"
#include "app/StringGrid.h"
#include "app/TimeText.h"
#include "platform/CodePage.h"
#include "platform/qt/Text.h"
#include "platform/tray/TrayIcon.h"
#include "resources/Version.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/app/WindowFixture.h"
#include "tests/support/LoopbackPorts.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using StatusTotalsTest = WindowTest;

// Decodes the CP1251 cell and parses it with the system locale's long time format, passed through
// WithoutTimeZone. A valid QTime means the cell holds a time of day, not a blank or a date.
bool IsLongTime(const std::string &text)
{
    // Hours, minutes and seconds with two-digit minutes and seconds.
    const QString shown = FromCp1251(text);
    return QTime::fromString(shown, WithoutTimeZone(QLocale::system().timeFormat(QLocale::LongFormat)))
        .isValid();
}

// The program's own window, settings and steps: no injected parts at all.
TEST_F(StatusTotalsTest, EndToEndTwoMailboxesShowTheirResultsAndTheTotals)
{
    // The server has five letters and a4 is stored: UIDL 5 gives a5, which is new, and UIDL 4
    // gives a4, which matches and stops the scan. That is 5 in total and 1 new.
    ScriptedPop3Server first(
        Replies({"+OK ready", "+OK", "+OK", "+OK 5 500", "+OK 5 a5", "+OK 4 a4", "+OK bye"}));
    // STAT reports 7 but UIDL is refused, so the check fails with 7 letters and 0 new. The totals
    // become 12, 1 and 1 error.
    ScriptedPop3Server second(Replies({"+OK ready", "+OK", "+OK", "+OK 7 700", "-ERR no"}));
    MakeServerMailbox("first", first.Port(), "a4");
    MakeServerMailbox("second", second.Port());

    TForm1 form;
    form.show();
    TStatusBar &bar = *form.StatusBar1;
    // Panels change only together, in one recount.
    ASSERT_TRUE(WaitUntil([&] {
        return bar.PanelText(0) == codepage::Cp1251("Всего: 12") && bar.PanelText(2) == codepage::Cp1251("Ошибок: 1");
    }));

    EXPECT_EQ(bar.PanelText(1), codepage::Cp1251("Новых: 1"));
    // The tray tip holds the same three totals, on three lines.
    EXPECT_EQ(form.TrayIcon1->Hint(), QStringLiteral("Всего писем: 12\nНовых писем: 1\nОшибок : 1"));
    const TStringGrid &grid = *form.StringGrid1;
    const std::vector<std::vector<std::string>> rows = {
        {"first", "5", "1", statustext::Checked()},
        {"second", "7", "0", statustext::Failed(1014)},
    };
    for (int row = 1; row <= 2; ++row) {
        SCOPED_TRACE(row);
        for (int col = 0; col < 4; ++col)
            EXPECT_EQ(grid.Cells(col, row), rows[row - 1][col]) << "column " << col;
        EXPECT_TRUE(IsLongTime(grid.Cells(4, row))) << grid.Cells(4, row);
    }
    EXPECT_EQ(form.mailList[0]->state, CheckState::kNewLetters);
    EXPECT_EQ(form.mailList[1]->state, CheckState::kFailed);
    // The commands of the first connection, in order. After the id that matches the stored letter
    // the client sends QUIT and never asks for UIDL 3.
    EXPECT_EQ(first.Received(0), "CAPA\r\nUSER user\r\nPASS secret\r\nSTAT\r\nUIDL 5\r\nUIDL 4\r\nQUIT\r\n");
    // Row 1 is current: its result text closes the recount.
    EXPECT_EQ(bar.PanelText(3), codepage::Cp1251("Проверен успешно"));
    // New mail: the tray icon blinks.
    EXPECT_TRUE(form.Timer1->isActive());
    // newMailAlert is set together with the blinking timer when a check finds new mail.
    EXPECT_TRUE(form.newMailAlert);
}

TEST_F(StatusTotalsTest, ClickingARowShowsTheResultTextOfItsLastCheck)
{
    // a: its one letter has the stored id, so the check succeeds with 0 new. b: PASS is refused.
    // c: USER is refused. d never reports, and e's connection is refused.
    ScriptedPop3Server good(Replies({"+OK ready", "+OK", "+OK", "+OK 1 100", "+OK 1 u1", "+OK"}));
    ScriptedPop3Server badPass(Replies({"+OK ready", "+OK", "-ERR denied"}));
    ScriptedPop3Server badUser(Replies({"+OK ready", "-ERR who"}));
    MakeServerMailbox("a", good.Port(), "u1");
    MakeServerMailbox("b", badPass.Port());
    MakeServerMailbox("c", badUser.Port());
    MakeQuietMailbox("d");
    RefusingPort refusing;
    MakeServerMailbox("e", refusing.Port());
    auto form = OpenWindow();
    form->show();
    // Row 4 belongs to the quiet mailbox, which never writes a status, so waiting on it would
    // never end.
    for (int row : {1, 2, 3, 5})
        ASSERT_TRUE(WaitUntil([&] { return !form->StringGrid1->Cells(3, row).empty(); })) << row;

    // A refused login is followed by the server's words.
    const std::vector<std::string> texts = {
        "Проверен успешно",
        "Неверный пользователь и/или пароль: denied",
        "Напишите разработчику о данной ошибке: who",
        "Данный ящик еще не проверен",
        "Сервер отклонил соединение",
    };
    TStringGrid &grid = *form->StringGrid1;
    for (int row = 1; row <= 5; ++row) {
        SCOPED_TRACE(row);
        // By mouse: a left click on the row.
        QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                          grid.visualRect(grid.model()->index(row - 1, 1)).center());
        // The click also makes that row the current one.
        EXPECT_EQ(grid.Row(), row);
        EXPECT_EQ(form->StatusBar1->PanelText(3), codepage::Cp1251(texts[row - 1]));
    }
    // By keyboard: each move of the current row.
    grid.setFocus();
    // The mouse loop ends on row 5, so each Up press moves one row, from 4 back to 1.
    for (int row = 4; row >= 1; --row) {
        SCOPED_TRACE(row);
        QTest::keyClick(&grid, Qt::Key_Up);
        EXPECT_EQ(grid.Row(), row);
        EXPECT_EQ(form->StatusBar1->PanelText(3), codepage::Cp1251(texts[row - 1]));
    }
}

TEST_F(StatusTotalsTest, ResultTexts)
{
    // Zero and a negative code both read as success, and several codes share one text. Any code
    // not listed, up to INT32_MAX, falls back to the generic text.
    const std::vector<std::pair<int32_t, std::string>> cases = {
        {-7, "Проверен успешно"},
        {0, "Проверен успешно"},
        {100, "Неизвестная ошибка"},
        {101, "Ошибка операции работы с сервером"},
        {102, "Не удалось соединиться с данным сервером"},
        {103, "Неверный POP3 сервер"},
        {1009, "Данный ящик еще не проверен"},
        {1012, "Неверный пользователь и/или пароль"},
        {1015, "Сертификат сервера не прошел проверку"},
        {1016, "Ошибка защищенного соединения"},
        {1017, "Слишком длинный ответ сервера"},
        {1018, "Проверка не завершилась вовремя"},
        {1019, "Сервер не поддерживает защищённый вход (STLS)"},
        {1020, "Сервер отказал в защищённом входе (STLS)"},
        {1021, "Сервер прислал лишние данные перед защищённым входом (STLS); пароль не отправлен"},
        {1022, "Неизвестное значение «security» в файле настроек ящика; ящик не проверяется"},
        {10060, "Таймаут соединения"},
        {11001, "Сервер не найден"},
        {11004, "Сервер не найден"},
        {10061, "Сервер отклонил соединение"},
        {10050, "Сеть или сервер недоступны"},
        {10051, "Сеть или сервер недоступны"},
        {10065, "Сеть или сервер недоступны"},
        {10054, "Соединение сброшено сервером"},
        {10024, "Слишком много открытых соединений"},
        {1, "Напишите разработчику о данной ошибке"},
        {1011, "Напишите разработчику о данной ошибке"},
        {1014, "Напишите разработчику о данной ошибке"},
        {10004, "Напишите разработчику о данной ошибке"},
        {10053, "Напишите разработчику о данной ошибке"},
        {10064, "Напишите разработчику о данной ошибке"},
        {11002, "Напишите разработчику о данной ошибке"},
        {INT32_MAX, "Напишите разработчику о данной ошибке"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(TForm1::ResultText(code), codepage::Cp1251(text)) << code;
}

// The server's words after the result text, and what a response code at
// their start means.
TEST_F(StatusTotalsTest, ClickTextsOfRefusedLogins)
{
    // The server's words follow ": ", and an empty refusal gives the bare text. A known bracketed
    // code at the start, matched in any case, adds a hint after a space; an unknown code adds
    // nothing.
    const std::string wrongLogin = "Неверный пользователь и/или пароль: ";
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"", "Неверный пользователь и/или пароль"},
        {"denied", wrongLogin + "denied"},
        {"[AUTH] Application-specific password required",
         wrongLogin + "[AUTH] Application-specific password required Сервер не принял имя или пароль; "
                      "возможно, он ждёт пароль приложения."},
        {"[SYS/TEMP] busy", wrongLogin + "[SYS/TEMP] busy Временный сбой на сервере; попробуйте позже."},
        {"[sys/perm] POP disabled",
         wrongLogin + "[sys/perm] POP disabled Сервер отказывает во входе; возможно, доступ по POP3 выключен "
                      "в веб-настройках ящика."},
        {"[IN-USE] locked",
         wrongLogin + "[IN-USE] locked Ящик занят другой программой; закройте её или подождите."},
        {"[LOGIN-DELAY] 900",
         wrongLogin + "[LOGIN-DELAY] 900 Сервер не разрешает входить так часто; увеличьте интервал опроса."},
        {"[UNKNOWN-CODE] x", wrongLogin + "[UNKNOWN-CODE] x"},
    };
    for (const auto &[refusal, text] : cases)
        EXPECT_EQ(TForm1::ClickText(1012, refusal), codepage::Cp1251(text)) << refusal;
}

// What a server says is shown as the characters it holds: markup is no markup
// in the status bar, and a reply of a megabyte fails the check as any
// over-long line does, with nothing of it shown.
TEST_F(StatusTotalsTest, TheServersWordsAreShownAsPlainText)
{
    const std::string markup = "<b>bold</b> <a href=\"https://example.org\">link</a>";
    ScriptedPop3Server marked(Replies({"+OK ready", "+OK", "-ERR [AUTH] " + markup}));
    // The third reply is one line of 1 << 20 = 1048576 'x' characters.
    ScriptedPop3Server huge({ScriptedPop3Server::Reply("+OK ready\r\n"), ScriptedPop3Server::Reply("+OK\r\n"),
                             ScriptedPop3Server::Reply("-ERR " + std::string(1 << 20, 'x') + "\r\n")});
    MakeServerMailbox("a", marked.Port());
    MakeServerMailbox("b", huge.Port());
    auto form = OpenWindow();
    form->show();
    for (int row : {1, 2})
        ASSERT_TRUE(WaitUntil([&] { return !form->StringGrid1->Cells(3, row).empty(); })) << row;

    TStringGrid &grid = *form->StringGrid1;
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(0, 1)).center());
    const std::string shown = form->StatusBar1->PanelText(3);
    // Cutting at the space before the hint that the [AUTH] code adds leaves the server's words,
    // which must come through unescaped.
    EXPECT_EQ(shown.substr(0, shown.find(" " + codepage::Cp1251("Сервер"))),
              codepage::Cp1251("Неверный пользователь и/или пароль: [AUTH] ") + markup);
    // Finds the label showing this text and checks that it renders plain text, so Qt does not
    // interpret the tags.
    const QList<QLabel *> labels = form->StatusBar1->findChildren<QLabel *>();
    bool found = false;
    for (const QLabel *label : labels) {
        if (label->text() == FromCp1251(shown)) {
            found = true;
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
    }
    EXPECT_TRUE(found);
    // The tray tip holds the totals alone.
    EXPECT_FALSE(form->TrayIcon1->Hint().contains(QStringLiteral("<b>")));

    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.model()->index(1, 1)).center());
    // Nothing of the long reply reaches the status bar; only the result text is shown.
    EXPECT_EQ(form->StatusBar1->PanelText(3), codepage::Cp1251("Слишком длинный ответ сервера"));
}

TEST_F(StatusTotalsTest, WithoutMailboxesTheResultTextStaysAndTotalsAreZero)
{
    ModalBoxWatcher watcher;
    auto form = OpenWindow();
    TStatusBar &bar = *form->StatusBar1;

    // With no mailboxes a click writes nothing and shows no box. Before any recount the panels
    // hold labels without numbers, and the tray tip holds only the program name and version.
    form->StringGrid1Click();
    EXPECT_EQ(bar.PanelText(3), "");
    EXPECT_EQ(bar.PanelText(0), codepage::Cp1251("Всего: "));
    EXPECT_EQ(form->TrayIcon1->Hint(), QStringLiteral("Velmo v") + QLatin1String(kVelmoVersion));

    // Panel 3 is written by hand here; with no mailbox to report on, the recount leaves it as it
    // is.
    bar.SetPanelText(3, codepage::Cp1251("Проверен успешно"));
    form->UpdateTotals();
    EXPECT_EQ(bar.PanelText(0), codepage::Cp1251("Всего: 0"));
    EXPECT_EQ(bar.PanelText(1), codepage::Cp1251("Новых: 0"));
    EXPECT_EQ(bar.PanelText(2), codepage::Cp1251("Ошибок: 0"));
    EXPECT_EQ(bar.PanelText(3), codepage::Cp1251("Проверен успешно"));
    EXPECT_EQ(form->TrayIcon1->Hint(), QStringLiteral("Всего писем: 0\nНовых писем: 0\nОшибок : 0"));
    EXPECT_TRUE(watcher.Boxes().empty());
}

// Totals come from the table's cells and the entries' states, whoever wrote them.
TEST_F(StatusTotalsTest, TotalsCountTheCellsAndTheFailedEntries)
{
    for (const char *name : {"a", "b", "c"})
        MakeQuietMailbox(name);
    auto form = OpenWindow();
    TStringGrid &grid = *form->StringGrid1;
    // Totals: 5 + 7 = 12 and new 1 + 0 = 1; row 3's empty cells add 0. The error total of 2 comes
    // from the two kFailed states, not from any cell.
    grid.SetCells(1, 1, "5");
    grid.SetCells(2, 1, "1");
    grid.SetCells(1, 2, "7");
    grid.SetCells(2, 2, "0");
    // Row 3 has not reported: its empty cells count as nothing.
    form->mailList[1]->state = CheckState::kFailed;
    form->mailList[2]->state = CheckState::kFailed;

    form->UpdateTotals();
    EXPECT_EQ(form->StatusBar1->PanelText(0), codepage::Cp1251("Всего: 12"));
    EXPECT_EQ(form->StatusBar1->PanelText(1), codepage::Cp1251("Новых: 1"));
    EXPECT_EQ(form->StatusBar1->PanelText(2), codepage::Cp1251("Ошибок: 2"));
    EXPECT_EQ(form->TrayIcon1->Hint(), QStringLiteral("Всего писем: 12\nНовых писем: 1\nОшибок : 2"));
    // Row 1 is current and its quiet mailbox was never checked, so the recount ends with that
    // row's result text.
    EXPECT_EQ(form->StatusBar1->PanelText(3), codepage::Cp1251("Данный ящик еще не проверен"));
}

TEST_F(StatusTotalsTest, ACurrentRowWithoutEntryIsReported)
{
    MakeQuietMailbox("a");
    auto form = OpenWindow();
    // The "kept" marker shows that a failed row lookup leaves panel 3 alone.
    form->StatusBar1->SetPanelText(3, "kept");
    // The bookkeeping broken on purpose: no entry owns row 1 any more.
    form->mailList[0]->row = 7;

    ModalBoxWatcher watcher;
    const std::vector<std::pair<const char *, std::function<void()>>> commands = {
        {"click", [&] { form->StringGrid1Click(); }},
        {"check now", [&] { form->ItemCheckNowClick(); }},
        {"mark as read", [&] { form->ItemReadLetterClick(); }},
    };
    for (const auto &[name, command] : commands) {
        SCOPED_TRACE(name);
        const size_t before = watcher.Boxes().size();
        command();
        // Each command reports exactly one box with the row-selection error and does nothing else.
        ASSERT_EQ(watcher.Boxes().size(), before + 1);
        EXPECT_EQ(watcher.Boxes().back().text, QStringLiteral("Ошибка выбора строки"));
    }
    EXPECT_EQ(form->StatusBar1->PanelText(3), "kept");
    // Gives the entry its row back, so later code finds the bookkeeping intact again.
    form->mailList[0]->row = 1;
}

}  // namespace
