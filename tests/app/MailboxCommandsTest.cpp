// SPDX-License-Identifier: GPL-3.0-or-later
// Creating, editing and deleting mailboxes through their menu items, with the
// settings dialog and the confirmation answered as a user would, against the
// temp settings folder and scripted POP3 peers.

#include "app/StatusBar.h"
#include "app/StringGrid.h"
#include "app/TimeText.h"
#include "mail/ResultCodes.h"
#include "tests/app/DialogScript.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/app/TypedOptions.h"
#include "tests/app/WindowFixture.h"
#include "tests/dialogs/QtPrint.h"
#include "tests/platform/SyncLog.h"
#include "tests/support/GateServer.h"
#include "tests/support/TestMailbox.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

// Failure messages show a mailbox's settings field by field.
static void PrintTo(const mailInfo &info, std::ostream *out)
{
    *out << "{password " << info.password << ", user " << info.user << ", namemail " << info.namemail
         << ", host " << info.host << ", port " << info.port << ", letter " << info.letter
         << ", interval " << info.interval << ", timeout " << info.timeout << "}";
}

namespace {

const QString kCreateFailed = QStringLiteral("Не удалось создать ящик!");
const QString kEditFailed = QStringLiteral("Не удалось изменить данные данного ящика!");
const QString kPortRefused = QStringLiteral("Порт должен быть целым числом от 1 до 65535!");
const QString kIntervalRefused = QStringLiteral("Интервал опроса должен быть целым числом минут от 0 до 35791!");
// The reasons below a refused create's or edit's message.
const QString kStartsWithDot = QStringLiteral("Название ящика не может начинаться с точки.");
const QString kHoldsSlash = QStringLiteral("Название ящика не может содержать знак «/».");
const QString kTooLong = QStringLiteral("Название ящика слишком длинное для имени папки.");
const QString kNameTaken = QStringLiteral("Это имя уже занято в папке настроек.");
const QString kFolderExists = QStringLiteral("Папка с таким именем уже есть.");

QString Because(const QString &message, const QString &reason)
{
    return message + u'\n' + reason;
}

QString NotInCp1251(const QString &field)
{
    return QStringLiteral("В поле «") + field + QStringLiteral("» есть знак, которого нет в кодировке Windows-1251.");
}

QString WriteFailed(const std::string &path)
{
    return QStringLiteral("Не удалось записать файл ") + QString::fromStdString(path);
}

// A check that finds letters a5, a6 and a7 (the newest) on the server.
ScriptedPop3Server::Script ThreeLetters()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 a7", "+OK 2 a6", "+OK 1 a5",
                    "+OK bye"});
}

// Three letters, two of them new, then a refused unique id: a failed check.
ScriptedPop3Server::Script FailingCheck()
{
    return Replies({"+OK ready", "+OK", "+OK", "+OK 3 300", "+OK 3 a7", "+OK 2 a6", "-ERR gone"});
}

// The dialog's caption and its six fields in the order name, server, port,
// user, password, interval.
std::vector<QString> Shown(const TFrmOption &dialog)
{
    return {dialog.windowTitle(), dialog.Edit7->text(), dialog.Edit1->text(), dialog.Edit2->text(),
            dialog.Edit3->text(),  dialog.Edit4->text(), dialog.Edit5->text()};
}

std::vector<std::string> Column(const TStringGrid &grid, int col)
{
    std::vector<std::string> cells;
    for (int row = 1; row < grid.RowCount(); ++row)
        cells.push_back(grid.Cells(col, row));
    return cells;
}

std::vector<std::string> RowCells(const TStringGrid &grid, int row)
{
    std::vector<std::string> cells;
    for (int col = 0; col < TStringGrid::kColCount; ++col)
        cells.push_back(grid.Cells(col, row));
    return cells;
}

std::vector<QString> Texts(const std::vector<ModalBoxWatcher::Box> &boxes)
{
    std::vector<QString> texts;
    for (const ModalBoxWatcher::Box &box : boxes)
        texts.push_back(box.text);
    return texts;
}

// A window that records the hand-overs it gets: the threads' ids and the
// names the row hand-overs carry.
class RecordingForm : public TForm1 {
public:
    using TForm1::TForm1;

    void SetThreadState(uint32_t threadId, CheckState state) override
    {
        stateIds.push_back(threadId);
        TForm1::SetThreadState(threadId, state);
    }
    void SyncRow(int32_t row, const std::string &status, int32_t newCount, int32_t count,
                 const std::string &namemail) override
    {
        rowNames.push_back(namemail);
        TForm1::SyncRow(row, status, newCount, count, namemail);
    }

    std::vector<uint32_t> stateIds;
    std::vector<std::string> rowNames;
};

class MailboxCommandsTest : public WindowTest {
protected:
    // Runs a menu item as a click would; a dialog left open fails the test
    // after kLimit instead of hanging it.
    static void Run(QAction *item) { TriggerWithWatchdog(item, kLimit); }

    // Every folder and file below the temp folder, files with their bytes.
    std::map<std::string, std::string> Tree() const
    {
        namespace sfs = std::filesystem;
        std::map<std::string, std::string> tree;
        for (const sfs::directory_entry &entry : sfs::recursive_directory_iterator(FDir.Path())) {
            const std::string relative = sfs::relative(entry.path(), FDir.Path()).string();
            tree[relative] = entry.is_directory() ? "<folder>" : FDir.Read(relative);
        }
        return tree;
    }

    std::unique_ptr<RecordingForm> OpenRecordingWindow()
    {
        auto form = std::make_unique<RecordingForm>(Options());
        form->SetDialogs({&FrmOption, &FrmAbout, &FrmGlobOpt, &FrmConfirm});
        return form;
    }

    // The options file of a mailbox on the test server, as the command writes it.
    static std::string ServerOptions(const std::string &name, uint16_t port, const std::string &letter,
                                     const std::string &user = "user")
    {
        mailInfo info = TestMailbox(port);
        info.namemail = name;
        info.letter = letter;
        info.user = user;
        return OptionsFileText(info);
    }

    // The options file a create on server h, user u, password "pw 1" writes.
    static std::string CreatedOptions(const std::string &name, const std::string &port,
                                      const std::string &minutes)
    {
        return "[user]\r\nhost=h\r\nport=" + port + "\r\nuser=u\r\npassword=pw 1\r\ntime=" + minutes
            + "\r\nletter=0\r\nnamemail=" + name + "\r\nsecurity=auto\r\n";
    }

    // Answers the create command's dialog: checks that it shows the presets,
    // types, saves.
    void AnswerCreate(DialogScript &script, const Typed &typed)
    {
        script.Then(FrmOption, [this, typed] {
            EXPECT_EQ(Shown(FrmOption),
                      (std::vector<QString>{QStringLiteral("Настройки нового ящика"), "", "",
                                            QStringLiteral("110"), "", "", ""}));
            Type(FrmOption, typed);
            FrmOption.Button1->click();
        });
    }

    // A create of a mailbox named `name` that the command must refuse after
    // the dialog with "Не удалось создать ящик!" and `reason`, leaving every
    // file and folder as it was.
    void ExpectCreateRefused(TForm1 &form, const QString &name, const QString &reason)
    {
        const auto before = Tree();
        const int32_t count = form.mailCount;
        ModalBoxWatcher watcher;
        DialogScript script;
        AnswerCreate(script, {.name = name, .host = "h", .port = "110", .user = "u", .password = "pw 1",
                              .interval = "5"});

        Run(form.ItemCreateNewMail);

        EXPECT_TRUE(script.Done());
        EXPECT_EQ(Texts(watcher.Boxes()), std::vector<QString>{Because(kCreateFailed, reason)});
        ASSERT_FALSE(watcher.Boxes().empty());
        EXPECT_EQ(watcher.Boxes().at(0).icon, QMessageBox::NoIcon);
        EXPECT_EQ(Tree(), before);
        EXPECT_EQ(form.mailCount, count);
    }

    // Types `typed` into the settings dialog and saves, which the dialog must
    // refuse: it stays open with everything typed and the focus in `field`.
    // Then cancels. The caller's ModalBoxWatcher sees the message.
    void SaveRefused(const Typed &typed, QLineEdit *TFrmOption::*field)
    {
        Type(FrmOption, typed);
        const std::vector<QString> typedTexts = Shown(FrmOption);
        FrmOption.Button1->click();
        EXPECT_TRUE(FrmOption.isVisible());
        EXPECT_EQ(Shown(FrmOption), typedTexts);
        EXPECT_EQ(FrmOption.focusWidget(), FrmOption.*field);
        FrmOption.Button2->click();
    }

    // A create whose save the dialog refuses with `message`, the focus in
    // `field`; cancelled after that, it leaves every file and folder as it was.
    void ExpectCreateRefusedInDialog(TForm1 &form, const Typed &typed, const QString &message,
                                     QLineEdit *TFrmOption::*field)
    {
        const auto before = Tree();
        const int32_t count = form.mailCount;
        const int32_t threads = MailThread::LiveCount();
        ModalBoxWatcher watcher;
        DialogScript script;
        script.Then(FrmOption, [&] { SaveRefused(typed, field); });

        Run(form.ItemCreateNewMail);

        EXPECT_TRUE(script.Done());
        const std::vector<ModalBoxWatcher::Box> boxes = watcher.Boxes();
        EXPECT_EQ(Texts(boxes), std::vector<QString>{message});
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes.at(0).icon, QMessageBox::NoIcon);
        EXPECT_EQ(Tree(), before);
        EXPECT_EQ(form.mailCount, count);
        EXPECT_EQ(form.StringGrid1->RowCount(), count + 1);
        EXPECT_EQ(MailThread::LiveCount(), threads);
    }

    // The letters a5 to a7 on one server for "a" and "c", a failed check with
    // two new letters for "b"; all three checked and waiting.
    std::unique_ptr<TForm1> ThreeCheckedMailboxes()
    {
        MakeServerMailbox("a", FLetters.Port(), "a4");
        MakeServerMailbox("b", FFailing.Port(), "a4");
        MakeServerMailbox("c", FLetters.Port(), "a4");
        auto form = OpenWindow();
        EXPECT_TRUE(WaitUntil([&] {
            return form->StatusBar1->PanelText(0) == codepage::Cp1251("Всего: 9")
                && form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 8")
                && form->StatusBar1->PanelText(2) == codepage::Cp1251("Ошибок: 1");
        }));
        for (const char *name : {"a", "b", "c"})
            EXPECT_TRUE(WaitUntilWaiting(name)) << name;
        return form;
    }

    // Runs a command on a row, its dialog answered by `answer`; the message
    // boxes shown meanwhile.
    static std::vector<ModalBoxWatcher::Box> RunOnRow(TForm1 &form, QAction *command, int row,
                                                     QWidget &dialog, std::function<void()> answer,
                                                     std::function<void(QMessageBox &)> whileBoxOpen = {})
    {
        ModalBoxWatcher watcher(std::move(whileBoxOpen));
        DialogScript script;
        script.Then(dialog, std::move(answer));
        form.StringGrid1->SetRow(row);
        Run(command);
        EXPECT_TRUE(script.Done());
        return watcher.Boxes();
    }

    // The edit command on a row, the settings dialog answered by `answer`.
    std::vector<ModalBoxWatcher::Box> EditRow(TForm1 &form, int row, std::function<void()> answer)
    {
        return RunOnRow(form, form.ItemOptionMail, row, FrmOption, std::move(answer));
    }

    // Marks a row as read through the menu; the message boxes shown meanwhile.
    static std::vector<ModalBoxWatcher::Box> MarkRowRead(TForm1 &form, int row)
    {
        ModalBoxWatcher watcher;
        form.StringGrid1->SetRow(row);
        Run(form.ItemReadLetter);
        return watcher.Boxes();
    }

    // The delete command on a row, the confirmation (which must show label)
    // answered with button; the texts of the message boxes shown.
    std::vector<QString> DeleteRow(TForm1 &form, int row, const QString &label,
                                   QPushButton *TFrmConfirm::*button,
                                   std::function<void(QMessageBox &)> whileBoxOpen = {})
    {
        return Texts(RunOnRow(
            form, form.ItemDeleteMail, row, FrmConfirm,
            [this, label, button] {
                EXPECT_EQ(FrmConfirm.Label3->text(), label);
                (FrmConfirm.*button)->click();
            },
            std::move(whileBoxOpen)));
    }

    ScriptedPop3Server FLetters{ThreeLetters()};
    ScriptedPop3Server FFailing{FailingCheck()};
};

// --- Create.

TEST_F(MailboxCommandsTest, CreateWritesTheOptionsFileAndAppendsACheckedRow)
{
    MakeQuietMailbox("a");
    MakeQuietMailbox("b");
    auto form = OpenWindow();
    ASSERT_EQ(form->mailCount, 2);
    ModalBoxWatcher watcher;
    DialogScript script;
    AnswerCreate(script, {.name = "box", .host = "h", .port = "995", .user = "u", .password = "pw 1",
                          .interval = "5"});

    Run(form->ItemCreateNewMail);

    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(FDir.Read("velmo/box/options.velmo"),
              "[user]\r\nhost=h\r\nport=995\r\nuser=u\r\npassword=pw 1\r\ntime=5\r\nletter=0\r\nnamemail=box\r\n"
              "security=auto\r\n");
    EXPECT_EQ(form->mailCount, 3);
    EXPECT_EQ(form->StringGrid1->RowCount(), 4);
    EXPECT_EQ(RowCells(*form->StringGrid1, 3), (std::vector<std::string>{"box", "", "", "", ""}));
    ASSERT_EQ(form->mailList.size(), 3u);
    const TForm1::threadList &entry = *form->mailList[2];
    EXPECT_EQ(entry.row, 3);
    EXPECT_EQ(entry.info, (mailInfo{.password = "pw 1", .user = "u", .namemail = "box", .host = "h",
                                    .port = 995, .letter = "0", .interval = 300000, .timeout = 30000}));
    EXPECT_EQ(entry.threadId, entry.thread->ThreadID());
    EXPECT_EQ(Column(*form->StringGrid1, 0), (std::vector<std::string>{"a", "b", "box"}));

    // Checked at once, without a wait: h is no host.
    EXPECT_TRUE(WaitForStatus(*form, 3, statustext::Failed(102)));
    EXPECT_EQ(Steps("box").Taken(), 0u);
    EXPECT_EQ(form->StringGrid1->Cells(0, 3), "box");
}

TEST_F(MailboxCommandsTest, CreateConvertsPortAndIntervalAsTyped)
{
    struct Case {
        std::string name;
        std::optional<QString> port;  // none: the preset stays
        QString interval;
        std::string storedPort;
        std::string storedMinutes;
        int32_t portValue;
        int32_t intervalMs;
    };
    const std::vector<Case> cases = {
        {"hex", QStringLiteral("0x6E"), "5", "110", "5", 110, 300000},
        {"preset", std::nullopt, "5", "110", "5", 110, 300000},
        {"leading", QStringLiteral(" 110"), "5", "110", "5", 110, 300000},
        {"dollar", QStringLiteral("$6e"), "5", "110", "5", 110, 300000},
        {"longest", QStringLiteral("110"), "35791", "110", "35791", 110, 2147460000},
        {"zero", QStringLiteral("110"), "0", "110", "0", 110, 0},
        {"lowest port", QStringLiteral("1"), "5", "1", "5", 1, 300000},
        {"highest port", QStringLiteral("65535"), "5", "65535", "5", 65535, 300000},
    };
    auto form = OpenWindow();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ModalBoxWatcher watcher;
        DialogScript script;
        AnswerCreate(script, {.name = QString::fromStdString(c.name), .host = "h", .port = c.port,
                              .user = "u", .password = "pw 1", .interval = c.interval});
        const int32_t before = form->mailCount;

        Run(form->ItemCreateNewMail);

        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(watcher.Boxes().empty());
        EXPECT_EQ(FDir.Read("velmo/" + c.name + "/options.velmo"),
                  CreatedOptions(c.name, c.storedPort, c.storedMinutes));
        ASSERT_EQ(form->mailCount, before + 1);
        EXPECT_EQ(form->mailList.back()->info.port, c.portValue);
        EXPECT_EQ(form->mailList.back()->info.interval, c.intervalMs);
        EXPECT_EQ(form->StringGrid1->Cells(0, form->mailCount), c.name);
    }
}

// A port that is not a whole number from 1 to 65535 (70000 would be stored,
// 118975 would wrap to another port) or an interval that is not a whole
// number of minutes from 0 to 35791 (more would not fit 32 bits of
// milliseconds), however it got into the field (a paste passes the key
// filter), is refused when saving: the dialog stays open with everything
// typed, nothing is made, and once the field is put right the save creates
// the mailbox from what was typed.
TEST_F(MailboxCommandsTest, APortOrIntervalOutOfRangeKeepsTheDialogOpen)
{
    MakeQuietMailbox("a");
    MakeQuietMailbox("b");
    auto form = OpenWindow();
    struct Case {
        QString port;
        QString interval;
        QString message;
        QLineEdit *TFrmOption::*field;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("abc"), "5", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("110 "), "5", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("70000"), "5", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("118975"), "5", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("65536"), "5", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("0"), "5", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("-110"), "5", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("abc"), "35792", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("110"), "35792", kIntervalRefused, &TFrmOption::Edit5},
        {QStringLiteral("110"), "99999999999", kIntervalRefused, &TFrmOption::Edit5},
        {QStringLiteral("110"), "-1", kIntervalRefused, &TFrmOption::Edit5},
        {QStringLiteral("110"), "x-9", kIntervalRefused, &TFrmOption::Edit5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.port.toStdString() + " " + c.interval.toStdString());
        ExpectCreateRefusedInDialog(*form, {.name = "box", .host = "h", .port = c.port, .user = "u",
                                            .password = "pw 1", .interval = c.interval},
                                    c.message, c.field);
    }

    ModalBoxWatcher watcher;
    DialogScript script;
    script
        .Then(FrmOption,
              [this] {
                  Type(FrmOption, {.name = "box", .host = "h", .port = "70000", .user = "u", .password = "pw 1",
                                   .interval = "5"});
                  FrmOption.Button1->click();
              })
        .Then(FrmOption, [this] {
            FrmOption.Edit2->setText(QStringLiteral("995"));
            FrmOption.Button1->click();
        });
    Run(form->ItemCreateNewMail);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Texts(watcher.Boxes()), std::vector<QString>{kPortRefused});
    EXPECT_EQ(FDir.Read("velmo/box/options.velmo"), CreatedOptions("box", "995", "5"));
    EXPECT_EQ(form->mailCount, 3);
    EXPECT_EQ(Column(*form->StringGrid1, 0), (std::vector<std::string>{"a", "b", "box"}));
}

// Names that would lead outside the settings folder, that no folder name can
// hold, or that would make a hidden folder (which start-up never loads), and
// texts that Windows-1251 cannot hold, are refused when saving with the
// reason, and make nothing anywhere.
TEST_F(MailboxCommandsTest, ANameThatCannotBeAMailboxFolderIsRefused)
{
    MakeQuietMailbox("a");
    auto form = OpenWindow();
    struct Case {
        Typed typed;
        QString reason;
        QLineEdit *TFrmOption::*field;
    };
    const Typed valid{.name = "box", .host = "h", .port = "110", .user = "u", .password = "pw 1", .interval = "5"};
    const auto named = [&valid](const QString &name) {
        Typed typed = valid;
        typed.name = name;
        return typed;
    };
    Typed foreignHost = valid;
    foreignHost.host = QStringLiteral("почта.名前");
    Typed foreignPassword = valid;
    foreignPassword.password = QStringLiteral("пароль€名");
    const std::vector<Case> cases = {
        {named(QStringLiteral("..")), kStartsWithDot, &TFrmOption::Edit7},
        {named(QStringLiteral(".")), kStartsWithDot, &TFrmOption::Edit7},
        {named(QStringLiteral(".work")), kStartsWithDot, &TFrmOption::Edit7},
        {named(QStringLiteral(" .work ")), kStartsWithDot, &TFrmOption::Edit7},
        {named(QStringLiteral("../outside")), kStartsWithDot, &TFrmOption::Edit7},
        {named(QStringLiteral("a/b")), kHoldsSlash, &TFrmOption::Edit7},
        {named(QString(256, u'x')), kTooLong, &TFrmOption::Edit7},
        // 200 bytes in Windows-1251, 400 as a UTF-8 folder name.
        {named(QString(200, u'я')), kTooLong, &TFrmOption::Edit7},
        {named(QStringLiteral("名前")), NotInCp1251(QStringLiteral("Название ящика")), &TFrmOption::Edit7},
        {foreignHost, NotInCp1251(QStringLiteral("Сервер POP3")), &TFrmOption::Edit1},
        {foreignPassword, NotInCp1251(QStringLiteral("Пароль")), &TFrmOption::Edit4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.name->toStdString() + " " + c.typed.host->toStdString());
        ExpectCreateRefusedInDialog(*form, c.typed, Because(kCreateFailed, c.reason), c.field);
    }
    // A dot inside the name is no hidden folder.
    ModalBoxWatcher watcher;
    DialogScript script;
    AnswerCreate(script, named(QStringLiteral("work.2")));
    Run(form->ItemCreateNewMail);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(Column(*form->StringGrid1, 0), (std::vector<std::string>{"a", "work.2"}));
}

// A mailbox lives in its folder whatever name its options file gives it: a
// create of the folder's name does not take the folder over.
TEST_F(MailboxCommandsTest, CreateNeverTakesOverALiveMailboxsFolder)
{
    MakeMailbox("folder", ServerOptions("named", FQuiet.Port(), "0"));
    auto form = OpenWindow();
    ASSERT_EQ(form->mailCount, 1);
    ExpectCreateRefused(*form, QStringLiteral("folder"), kNameTaken);
}

TEST_F(MailboxCommandsTest, CancellingTheCreateDialogCreatesNothingEvenAfterAFailedSave)
{
    MakeQuietMailbox("a");
    auto form = OpenWindow();
    const auto before = Tree();
    ModalBoxWatcher watcher;
    DialogScript script;
    script
        .Then(FrmOption,
              [this] {
                  Type(FrmOption, {.name = "box", .port = "110", .user = "u", .password = "pw 1",
                                   .interval = "5"});
                  FrmOption.Button1->click();
              })
        .Then(FrmOption, [this] { FrmOption.Button2->click(); });

    Run(form->ItemCreateNewMail);

    EXPECT_TRUE(script.Done());
    EXPECT_EQ(Texts(watcher.Boxes()), std::vector<QString>{QStringLiteral("Введите название сервера POP3!")});
    EXPECT_EQ(Tree(), before);
    EXPECT_EQ(form->mailCount, 1);
    EXPECT_EQ(form->StringGrid1->RowCount(), 2);
    EXPECT_EQ(MailThread::LiveCount(), 1);
}

// --- Edit.

// The port stands in hexadecimal in a hand-edited file beside lines of its
// own; a save without a change writes every key again, in place.
TEST_F(MailboxCommandsTest, EditShowsTheSettingsAndASaveWithoutChangeKeepsEverything)
{
    std::ostringstream hex;
    hex << std::hex << FLetters.Port();
    MakeMailbox("box", "[user]\r\nhost=127.0.0.1\r\nport=0x" + hex.str()
                           + "\r\nextra=kept\r\nuser=user\r\npassword=secret\r\ntime=15\r\nletter=a4\r\n"
                             "namemail=box\r\n[mine]\r\nkey=value\r\n");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Checked()));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    ASSERT_EQ(form->mailList[0]->state, CheckState::kNewLetters);
    const mailInfo info = form->mailList[0]->info;
    const auto row = RowCells(*form->StringGrid1, 1);
    const std::vector<ModalBoxWatcher::Box> boxes = EditRow(*form, 1, [&] {
        EXPECT_EQ(Shown(FrmOption),
                  (std::vector<QString>{QStringLiteral("Изменение настроек ящика box"), "box", "127.0.0.1",
                                        QString::number(FLetters.Port()), "user", "secret", "15"}));
        FrmOption.Button1->click();
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(FDir.Read("velmo/box/options.velmo"),
              "[user]\r\nhost=127.0.0.1\r\nport=" + std::to_string(FLetters.Port())
                  + "\r\nextra=kept\r\nuser=user\r\npassword=secret\r\ntime=15\r\nletter=a4\r\n"
                    "namemail=box\r\nsecurity=auto\r\n[mine]\r\nkey=value\r\n");
    EXPECT_EQ(form->mailList[0]->info, info);
    EXPECT_EQ(form->mailList[0]->state, CheckState::kNewLetters);
    EXPECT_EQ(RowCells(*form->StringGrid1, 1), row);
    // No check follows: the next step is an ordinary step of the wait.
    Steps("box").Grant(1);
    EXPECT_TRUE(WaitUntilWaiting("box", 1));
    EXPECT_EQ(FLetters.ConnectionCount(), 1u);
}

// --- Connection security.

// The security each options file names, a missing key as in the files of
// earlier versions; one the program does not know leaves its mailbox
// unchecked with a row that says why, and its file as it was.
TEST_F(MailboxCommandsTest, EachMailboxTakesTheSecurityItsFileNames)
{
    const std::string plain = "[user]\r\nhost=127.0.0.1\r\nport=" + std::to_string(FQuiet.Port())
                              + "\r\nuser=user\r\npassword=secret\r\ntime=10\r\nletter=0\r\n";
    const std::string unknown = plain + "namemail=e\r\nsecurity=ssl\r\n";
    MakeMailbox("a", plain + "namemail=a\r\n");
    MakeMailbox("b", plain + "namemail=b\r\nsecurity=auto\r\n");
    MakeMailbox("c", plain + "namemail=c\r\nsecurity=tls\r\n");
    MakeMailbox("d", plain + "namemail=d\r\nSecurity = STARTTLS\r\n");
    MakeMailbox("e", unknown);
    auto form = OpenWindow();
    ASSERT_EQ(form->mailCount, 5);
    const ConnectionSecurity expected[] = {ConnectionSecurity::kAuto, ConnectionSecurity::kAuto,
                                           ConnectionSecurity::kTls, ConnectionSecurity::kStartTls,
                                           ConnectionSecurity::kUnknown};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(form->mailList[i]->info.security, expected[i]) << i;

    ASSERT_TRUE(WaitForStatus(*form, 5, statustext::Failed(pop3code::kSecurityUnknown)));
    EXPECT_EQ(form->mailList[4]->state, CheckState::kFailed);
    form->StringGrid1->SetRow(5);
    form->StringGrid1Click();
    EXPECT_EQ(form->StatusBar1->PanelText(3),
              codepage::Cp1251("Неизвестное значение «security» в файле настроек ящика; ящик не проверяется"));
    EXPECT_EQ(FDir.Read("velmo/e/options.velmo"), unknown);
}

// The dialog shows the security and an edit writes the one chosen, in place;
// a value the program does not know shows as no choice and stays in the file
// until another is chosen.
TEST_F(MailboxCommandsTest, TheSecurityRoundTripsThroughTheEditDialog)
{
    mailInfo info = TestMailbox(FLetters.Port());
    info.namemail = "a";
    info.security = ConnectionSecurity::kStartTls;
    MakeMailbox("a", OptionsFileText(info));
    const std::string unknown = "[user]\r\nhost=127.0.0.1\r\nport=" + std::to_string(FQuiet.Port())
                                + "\r\nuser=user\r\npassword=secret\r\ntime=10\r\nletter=0\r\nnamemail=b\r\n"
                                  "security=ssl\r\n";
    MakeMailbox("b", unknown);
    auto form = OpenWindow();
    ASSERT_EQ(form->mailCount, 2);
    ASSERT_TRUE(WaitForStatus(*form, 2, statustext::Failed(pop3code::kSecurityUnknown)));

    EXPECT_TRUE(EditRow(*form, 1, [this] {
                    EXPECT_EQ(FrmOption.ComboBox1->currentIndex(), 2);
                    EXPECT_EQ(FrmOption.ComboBox1->currentText(), QStringLiteral("STARTTLS"));
                    FrmOption.ComboBox1->setCurrentIndex(1);
                    FrmOption.Button1->click();
                }).empty());
    info.security = ConnectionSecurity::kTls;
    EXPECT_EQ(FDir.Read("velmo/a/options.velmo"), OptionsFileText(info));
    EXPECT_EQ(form->mailList[0]->info.security, ConnectionSecurity::kTls);
    EXPECT_TRUE(EditRow(*form, 1, [this] {
                    EXPECT_EQ(FrmOption.ComboBox1->currentText(), QStringLiteral("TLS"));
                    FrmOption.ComboBox1->setCurrentIndex(0);
                    FrmOption.Button1->click();
                }).empty());
    info.security = ConnectionSecurity::kAuto;
    EXPECT_EQ(FDir.Read("velmo/a/options.velmo"), OptionsFileText(info));

    EXPECT_TRUE(EditRow(*form, 2, [this] {
                    EXPECT_EQ(FrmOption.ComboBox1->currentIndex(), -1);
                    FrmOption.Button1->click();
                }).empty());
    EXPECT_EQ(FDir.Read("velmo/b/options.velmo"), unknown);
    EXPECT_EQ(form->mailList[1]->info.security, ConnectionSecurity::kUnknown);
    EXPECT_TRUE(EditRow(*form, 2, [this] {
                    FrmOption.ComboBox1->setCurrentIndex(2);
                    FrmOption.Button1->click();
                }).empty());
    mailInfo chosen = TestMailbox(FQuiet.Port());
    chosen.namemail = "b";
    chosen.security = ConnectionSecurity::kStartTls;
    EXPECT_EQ(FDir.Read("velmo/b/options.velmo"), OptionsFileText(chosen));
    EXPECT_EQ(form->mailList[1]->info.security, ConnectionSecurity::kStartTls);
}

// A new mailbox takes the security chosen in the dialog, automatic unless
// another is chosen.
TEST_F(MailboxCommandsTest, CreateWritesTheChosenSecurity)
{
    auto form = OpenWindow();
    DialogScript script;
    script.Then(FrmOption, [this] {
        EXPECT_EQ(FrmOption.ComboBox1->currentIndex(), 0);
        EXPECT_EQ(FrmOption.ComboBox1->currentText(), QStringLiteral("Автоматически (995 — TLS)"));
        Type(FrmOption, {.name = "box", .host = "h", .port = "110", .user = "u", .password = "pw 1", .interval = "5"});
        FrmOption.ComboBox1->setCurrentIndex(2);
        FrmOption.Button1->click();
    });
    Run(form->ItemCreateNewMail);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(FDir.Read("velmo/box/options.velmo"),
              "[user]\r\nhost=h\r\nport=110\r\nuser=u\r\npassword=pw 1\r\ntime=5\r\nletter=0\r\nnamemail=box\r\n"
              "security=starttls\r\n");
    ASSERT_EQ(form->mailCount, 1);
    EXPECT_EQ(form->mailList[0]->info.security, ConnectionSecurity::kStartTls);
}

TEST_F(MailboxCommandsTest, ANewUserNameStartsTheCountsAfreshAndChecksAgain)
{
    MakeServerMailbox("box", FLetters.Port(), "a4");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Checked()));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    ASSERT_EQ(form->StringGrid1->Cells(1, 1), "3");
    ASSERT_EQ(form->StringGrid1->Cells(2, 1), "3");
    const std::vector<ModalBoxWatcher::Box> boxes = EditRow(*form, 1, [this] {
        Type(FrmOption, {.user = "other"});
        FrmOption.Button1->click();
    });
    // At once, before any hand-over could run.
    EXPECT_TRUE(boxes.empty());
    EXPECT_EQ(form->StringGrid1->Cells(1, 1), "0");
    EXPECT_EQ(form->StringGrid1->Cells(2, 1), "0");
    EXPECT_EQ(form->mailList[0]->state, CheckState::kChecked);
    EXPECT_EQ(form->mailList[0]->info.letter, "0");
    EXPECT_EQ(form->mailList[0]->info.user, "other");
    EXPECT_EQ(FDir.Read("velmo/box/options.velmo"), ServerOptions("box", FLetters.Port(), "0", "other"));

    // The wait ends at its next step, and the next check logs in as the new user.
    Steps("box").Grant(1);
    ASSERT_TRUE(WaitUntil([&] { return FLetters.ConnectionCount() == 2u; }));
    EXPECT_TRUE(WaitUntilWaiting("box", 1));
    EXPECT_EQ(FLetters.Received(1).rfind("USER other\r\nPASS secret\r\nSTAT\r\n", 0), 0u)
        << FLetters.Received(1);
}

// The rename is made while a check may be requesting its row hand-over; every
// hand-over that runs after the rename writes the new name.
TEST_F(MailboxCommandsTest, RenameMovesTheFolderAndTheRowKeepsTheNewName)
{
    MakeServerMailbox("box", FLetters.Port(), "a4");
    FDir.Write("velmo/box/notes.txt", "mine");
    auto form = OpenRecordingWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Checked()));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    const std::vector<ModalBoxWatcher::Box> boxes = EditRow(*form, 1, [&] {
        form->mailList[0]->thread->CheckNow();
        Steps("box").Grant(1);
        ASSERT_TRUE(PollUntil([&] { return Steps("box").Taken() == 1; }));
        Type(FrmOption, {.name = "renamed"});
        FrmOption.Button1->click();
    });
    EXPECT_TRUE(boxes.empty());
    const size_t handedBefore = form->rowNames.size();
    EXPECT_FALSE(IsFolder("velmo/box"));
    EXPECT_EQ(FDir.Read("velmo/renamed/options.velmo"), ServerOptions("renamed", FLetters.Port(), "a4"));
    EXPECT_EQ(FDir.Read("velmo/renamed/notes.txt"), "mine");
    EXPECT_EQ(form->mailList[0]->info.namemail, "renamed");
    EXPECT_EQ(form->StringGrid1->Cells(0, 1), "renamed");

    // The check requested in the dialog hands its row over.
    FNow = QTime(11, 22, 33);
    ASSERT_TRUE(WaitUntil([&] { return form->StringGrid1->Cells(4, 1) == LongTimeText(FNow); }));
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Checked()));
    EXPECT_EQ(FLetters.ConnectionCount(), 2u);
    EXPECT_EQ(form->StringGrid1->Cells(0, 1), "renamed");
    ASSERT_GT(form->rowNames.size(), handedBefore);
    for (size_t i = handedBefore; i < form->rowNames.size(); ++i)
        EXPECT_EQ(form->rowNames[i], "renamed") << i;

    // And so does the check after it.
    ASSERT_TRUE(WaitUntilWaiting("box", 1));
    const size_t handed = form->rowNames.size();
    form->ItemCheckNowClick();
    Steps("box").Grant(1);
    ASSERT_TRUE(WaitUntil([&] { return FLetters.ConnectionCount() == 3u; }));
    ASSERT_TRUE(WaitUntilWaiting("box", 2));
    ASSERT_EQ(form->rowNames.size(), handed + 2);
    EXPECT_EQ(form->rowNames[handed + 1], "renamed");
    EXPECT_EQ(form->StringGrid1->Cells(0, 1), "renamed");
}

// Every refusal leaves folder, entry, table, file and thread as they were,
// though the dialog also changed the server and the user name.
TEST_F(MailboxCommandsTest, ARefusedEditChangesNothing)
{
    MakeServerMailbox("box", FLetters.Port(), "a4");
    MakeFolder("velmo/taken");
    FDir.Write("velmo/taken/x", "x");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Checked()));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    struct Case {
        QString name;
        QString port;
        QString interval;
        QString message;
        // The field the dialog's refusal puts the focus in; none when the
        // command refuses after the dialog has closed.
        QLineEdit *TFrmOption::*field;
    };
    const QString port = QString::number(FLetters.Port());
    const std::vector<Case> cases = {
        {QStringLiteral("taken"), port, "10", Because(kEditFailed, kFolderExists), nullptr},
        {QStringLiteral(".."), port, "10", Because(kEditFailed, kStartsWithDot), &TFrmOption::Edit7},
        {QStringLiteral("."), port, "10", Because(kEditFailed, kStartsWithDot), &TFrmOption::Edit7},
        {QStringLiteral(".box"), port, "10", Because(kEditFailed, kStartsWithDot), &TFrmOption::Edit7},
        {QStringLiteral("../box2"), port, "10", Because(kEditFailed, kStartsWithDot), &TFrmOption::Edit7},
        {QStringLiteral("a/b"), port, "10", Because(kEditFailed, kHoldsSlash), &TFrmOption::Edit7},
        {QString(256, u'x'), port, "10", Because(kEditFailed, kTooLong), &TFrmOption::Edit7},
        {QString(200, u'я'), port, "10", Because(kEditFailed, kTooLong), &TFrmOption::Edit7},
        {QStringLiteral("名前"), port, "10", Because(kEditFailed, NotInCp1251(QStringLiteral("Название ящика"))),
         &TFrmOption::Edit7},
        {QStringLiteral("new"), port + " ", "10", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("new"), QStringLiteral("abc"), "10", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("box"), QStringLiteral("70000"), "10", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("box"), QStringLiteral("0"), "10", kPortRefused, &TFrmOption::Edit2},
        {QStringLiteral("new"), port, "35792", kIntervalRefused, &TFrmOption::Edit5},
        {QStringLiteral("box"), port, "35792", kIntervalRefused, &TFrmOption::Edit5},
        {QStringLiteral("box"), port, "99999999999", kIntervalRefused, &TFrmOption::Edit5},
        // Pasted: the key filter never saw them.
        {QStringLiteral("new"), port, "-1", kIntervalRefused, &TFrmOption::Edit5},
        {QStringLiteral("box"), port, "-35791", kIntervalRefused, &TFrmOption::Edit5},
        {QStringLiteral("box"), port, "1e3", kIntervalRefused, &TFrmOption::Edit5},
    };
    const mailInfo info = form->mailList[0]->info;
    const CheckState state = form->mailList[0]->state;
    const auto row = RowCells(*form->StringGrid1, 1);
    const auto tree = Tree();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString() + " " + c.port.toStdString() + " " + c.interval.toStdString());
        const Typed typed{.name = c.name, .host = "elsewhere", .port = c.port, .user = "other",
                          .password = "changed", .interval = c.interval};
        const std::vector<ModalBoxWatcher::Box> boxes = EditRow(*form, 1, [&] {
            if (c.field) {
                SaveRefused(typed, c.field);
            } else {
                Type(FrmOption, typed);
                FrmOption.Button1->click();
            }
        });
        ASSERT_EQ(Texts(boxes), std::vector<QString>{c.message});
        EXPECT_EQ(boxes[0].icon, QMessageBox::NoIcon);
        EXPECT_EQ(Tree(), tree);
        EXPECT_EQ(form->mailList[0]->info, info);
        EXPECT_EQ(form->mailList[0]->state, state);
        EXPECT_EQ(RowCells(*form->StringGrid1, 1), row);
        EXPECT_EQ(form->mailCount, 1);
    }

    // The thread was handed nothing: no check was asked for, and the next one
    // logs in as before.
    Steps("box").Grant(1);
    EXPECT_TRUE(WaitUntilWaiting("box", 1));
    EXPECT_EQ(FLetters.ConnectionCount(), 1u);
    form->ItemCheckNowClick();
    Steps("box").Grant(1);
    ASSERT_TRUE(WaitUntil([&] { return FLetters.ConnectionCount() == 2u; }));
    EXPECT_TRUE(WaitUntilWaiting("box", 2));
    EXPECT_EQ(FLetters.Received(1).rfind("USER user\r\nPASS secret\r\nSTAT\r\n", 0), 0u)
        << FLetters.Received(1);
}

// A create whose options file cannot be written (the disk full, say) leaves
// no folder behind and adds no mailbox; a folder that stood there before is
// left as it was. The message names the file.
TEST_F(MailboxCommandsTest, ACreateWhoseWriteFailsLeavesNothingBehind)
{
    MakeQuietMailbox("a");
    auto form = OpenWindow();
    for (const bool folderBefore : {false, true}) {
        SCOPED_TRACE(folderBefore);
        if (folderBefore)
            MakeFolder("velmo/box");
        const auto before = Tree();
        ModalBoxWatcher watcher;
        DialogScript script;
        AnswerCreate(script, {.name = "box", .host = "h", .port = "995", .user = "u", .password = "pw 1",
                              .interval = "5"});
        {
            const SyncLog failingWrites(FDir.File("velmo/box"), SyncLog::FileSync::kFail);
            Run(form->ItemCreateNewMail);
        }

        EXPECT_TRUE(script.Done());
        ASSERT_EQ(Texts(watcher.Boxes()), std::vector<QString>{WriteFailed(FDir.File("velmo/box/options.velmo"))});
        EXPECT_EQ(watcher.Boxes()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(Tree(), before);
        EXPECT_EQ(form->mailCount, 1);
        EXPECT_EQ(form->StringGrid1->RowCount(), 2);
        EXPECT_EQ(MailThread::LiveCount(), 1);
    }
}

// An edit whose options file cannot be written changes nothing: a renamed
// folder goes back to its name, and the entry, the row and the thread keep
// the old settings, as the file and the next start do.
TEST_F(MailboxCommandsTest, AnEditWhoseWriteFailsChangesNothing)
{
    MakeServerMailbox("box", FLetters.Port(), "a4");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Checked()));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    const mailInfo info = form->mailList[0]->info;
    const CheckState state = form->mailList[0]->state;
    const auto row = RowCells(*form->StringGrid1, 1);
    const auto tree = Tree();
    const QString port = QString::number(FLetters.Port());
    for (const std::string name : {"new", "box"}) {
        SCOPED_TRACE(name);
        std::vector<ModalBoxWatcher::Box> boxes;
        {
            const SyncLog failingWrites(FDir.File("velmo/" + name), SyncLog::FileSync::kFail);
            boxes = EditRow(*form, 1, [&] {
                Type(FrmOption, {.name = QString::fromStdString(name), .host = "elsewhere", .port = port,
                                 .user = "other", .password = "changed", .interval = "5"});
                FrmOption.Button1->click();
            });
        }
        ASSERT_EQ(Texts(boxes), std::vector<QString>{WriteFailed(FDir.File("velmo/" + name + "/options.velmo"))});
        EXPECT_EQ(boxes[0].icon, QMessageBox::Critical);
        EXPECT_EQ(Tree(), tree);
        EXPECT_EQ(form->mailList[0]->info, info);
        EXPECT_EQ(form->mailList[0]->folder, "box");
        EXPECT_EQ(form->mailList[0]->state, state);
        EXPECT_EQ(RowCells(*form->StringGrid1, 1), row);
    }

    // The thread was handed nothing: no check was asked for, and the next
    // one logs in as before.
    Steps("box").Grant(1);
    EXPECT_TRUE(WaitUntilWaiting("box", 1));
    EXPECT_EQ(FLetters.ConnectionCount(), 1u);
    form->ItemCheckNowClick();
    Steps("box").Grant(1);
    ASSERT_TRUE(WaitUntil([&] { return FLetters.ConnectionCount() == 2u; }));
    EXPECT_TRUE(WaitUntilWaiting("box", 2));
    EXPECT_EQ(FLetters.Received(1).rfind("USER user\r\nPASS secret\r\nSTAT\r\n", 0), 0u)
        << FLetters.Received(1);

    // Once writes go through again, the same edit takes.
    const std::vector<ModalBoxWatcher::Box> boxes = EditRow(*form, 1, [&] {
        Type(FrmOption, {.name = "new", .password = "changed"});
        FrmOption.Button1->click();
    });
    EXPECT_TRUE(boxes.empty());
    EXPECT_FALSE(IsFolder("velmo/box"));
    EXPECT_EQ(form->mailList[0]->folder, "new");
    EXPECT_EQ(form->mailList[0]->info.password, "changed");
    mailInfo written = TestMailbox(FLetters.Port());
    written.namemail = "new";
    written.letter = "a4";
    written.password = "changed";
    EXPECT_EQ(FDir.Read("velmo/new/options.velmo"), OptionsFileText(written));
}

// The folders and the files that hold passwords are the user's alone: the
// settings folder made at start-up, a created or renamed mailbox's folder,
// and its options file, also one made readable to others by hand.
TEST_F(MailboxCommandsTest, SettingsFoldersAndOptionsFilesAreTheOwnersAlone)
{
    namespace sfs = std::filesystem;
    const auto modeOf = [this](const std::string &relative) {
        return sfs::status(FDir.File(relative)).permissions() & sfs::perms::mask;
    };
    auto form = OpenWindow();
    ASSERT_TRUE(IsFolder("velmo"));
    EXPECT_EQ(modeOf("velmo"), sfs::perms::owner_all);

    ModalBoxWatcher watcher;
    DialogScript script;
    AnswerCreate(script, {.name = "box", .host = "h", .port = "995", .user = "u", .password = "pw 1",
                          .interval = "5"});
    Run(form->ItemCreateNewMail);
    ASSERT_TRUE(script.Done());
    EXPECT_EQ(modeOf("velmo/box"), sfs::perms::owner_all);
    EXPECT_EQ(modeOf("velmo/box/options.velmo"), sfs::perms::owner_read | sfs::perms::owner_write);

    sfs::permissions(FDir.File("velmo/box/options.velmo"), sfs::perms::owner_read | sfs::perms::owner_write
                                                               | sfs::perms::group_read | sfs::perms::others_read);
    EXPECT_TRUE(EditRow(*form, 1, [this] {
                    Type(FrmOption, {.name = "renamed"});
                    FrmOption.Button1->click();
                }).empty());
    EXPECT_EQ(modeOf("velmo/renamed"), sfs::perms::owner_all);
    EXPECT_EQ(modeOf("velmo/renamed/options.velmo"), sfs::perms::owner_read | sfs::perms::owner_write);
    EXPECT_TRUE(watcher.Boxes().empty());
}

// --- Delete.

TEST_F(MailboxCommandsTest, DeletingTheMiddleMailboxMovesTheNextOneUp)
{
    auto form = ThreeCheckedMailboxes();
    EXPECT_EQ(DeleteRow(*form, 2, QStringLiteral("b?"), &TFrmConfirm::Button1),
              std::vector<QString>{QStringLiteral("Удален")});
    EXPECT_FALSE(IsFolder("velmo/b"));
    EXPECT_TRUE(IsFile("velmo/a/options.velmo"));
    EXPECT_TRUE(IsFile("velmo/c/options.velmo"));
    EXPECT_EQ(form->mailCount, 2);
    EXPECT_EQ(form->StringGrid1->RowCount(), 3);
    EXPECT_EQ(Column(*form->StringGrid1, 0), (std::vector<std::string>{"a", "c"}));
    ASSERT_EQ(form->mailList.size(), 2u);
    EXPECT_EQ(form->mailList[1]->info.namemail, "c");
    EXPECT_EQ(form->mailList[1]->row, 2);
    EXPECT_EQ(form->IndexOfRow(2), 1);
    EXPECT_EQ(form->StatusBar1->PanelText(0), codepage::Cp1251("Всего: 6"));
    EXPECT_EQ(form->StatusBar1->PanelText(1), codepage::Cp1251("Новых: 6"));
    EXPECT_EQ(form->StatusBar1->PanelText(2), codepage::Cp1251("Ошибок: 0"));
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 2; }));

    // c's next check reports to row 2.
    const std::string earlier = LongTimeText(FNow);
    FNow = QTime(11, 22, 33);
    form->StringGrid1->SetRow(2);
    Run(form->ItemCheckNow);
    Steps("c").Grant(1);
    ASSERT_TRUE(WaitUntil([&] { return FLetters.ConnectionCount() == 3u; }));
    ASSERT_TRUE(WaitUntilWaiting("c", 1));
    EXPECT_EQ(RowCells(*form->StringGrid1, 2),
              (std::vector<std::string>{"c", "3", "3", statustext::Checked(), LongTimeText(FNow)}));
    EXPECT_EQ(form->StringGrid1->Cells(4, 1), earlier);
    EXPECT_EQ(form->StringGrid1->RowCount(), 3);
}

TEST_F(MailboxCommandsTest, AnsweringNoChangesNothing)
{
    auto form = ThreeCheckedMailboxes();
    const auto tree = Tree();
    std::vector<std::vector<std::string>> rows;
    for (int row = 1; row <= 3; ++row)
        rows.push_back(RowCells(*form->StringGrid1, row));
    EXPECT_TRUE(DeleteRow(*form, 2, QStringLiteral("b?"), &TFrmConfirm::Button2).empty());
    EXPECT_EQ(Tree(), tree);
    EXPECT_EQ(form->mailCount, 3);
    for (int row = 1; row <= 3; ++row)
        EXPECT_EQ(RowCells(*form->StringGrid1, row), rows[row - 1]) << row;
    EXPECT_EQ(MailThread::LiveCount(), 3);
    // b's thread still checks when asked.
    Run(form->ItemCheckNow);
    Steps("b").Grant(1);
    EXPECT_TRUE(WaitUntil([&] { return FFailing.ConnectionCount() == 2u; }));
    EXPECT_TRUE(WaitUntilWaiting("b", 1));
}

// The folder's own message comes last; the watcher looks at the disk while
// each message is open.
TEST_F(MailboxCommandsTest, DeletingAFolderWithASubFolderReportsTheSubFolderFirst)
{
    MakeQuietMailbox("box");
    MakeFolder("velmo/box/sub");
    FDir.Write("velmo/box/sub/inner.txt", "inner");
    auto form = OpenWindow();
    std::vector<std::pair<bool, bool>> seen;  // sub-folder, mailbox folder there
    EXPECT_EQ(DeleteRow(*form, 1, QStringLiteral("box?"), &TFrmConfirm::Button1,
                        [&](QMessageBox &) {
                            seen.emplace_back(IsFolder("velmo/box/sub"), IsFolder("velmo/box"));
                        }),
              (std::vector<QString>{QStringLiteral("Удален"), QStringLiteral("Удален")}));
    EXPECT_EQ(seen, (std::vector<std::pair<bool, bool>>{{false, true}, {false, false}}));
    EXPECT_EQ(form->mailCount, 0);
}

TEST_F(MailboxCommandsTest, AHiddenFileKeepsTheFolderButTheMailboxLeavesTheTable)
{
    MakeQuietMailbox("box");
    FDir.Write("velmo/box/.hidden", "h");
    auto form = OpenWindow();
    EXPECT_EQ(DeleteRow(*form, 1, QStringLiteral("box?"), &TFrmConfirm::Button1),
              std::vector<QString>{QStringLiteral("Не удален 145")});
    EXPECT_FALSE(IsFile("velmo/box/options.velmo"));
    EXPECT_TRUE(IsFile("velmo/box/.hidden"));
    EXPECT_EQ(form->mailCount, 0);
    EXPECT_TRUE(form->mailList.empty());
    EXPECT_EQ(form->StringGrid1->RowCount(), 2);
    EXPECT_EQ(RowCells(*form->StringGrid1, 1), std::vector<std::string>(5));
    EXPECT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
}

TEST_F(MailboxCommandsTest, DeletingTheOnlyMailboxClearsItsRow)
{
    MakeServerMailbox("box", FLetters.Port(), "a4");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitForStatus(*form, 1, statustext::Checked()));
    ASSERT_TRUE(WaitUntilWaiting("box"));
    ASSERT_EQ(form->StatusBar1->PanelText(0), codepage::Cp1251("Всего: 3"));
    EXPECT_EQ(DeleteRow(*form, 1, QStringLiteral("box?"), &TFrmConfirm::Button1),
              std::vector<QString>{QStringLiteral("Удален")});
    EXPECT_FALSE(IsFolder("velmo/box"));
    EXPECT_TRUE(IsFolder("velmo"));
    EXPECT_EQ(form->mailCount, 0);
    EXPECT_EQ(form->StringGrid1->RowCount(), 2);
    EXPECT_EQ(RowCells(*form->StringGrid1, 1), std::vector<std::string>(5));
    EXPECT_EQ(form->StatusBar1->PanelText(0), codepage::Cp1251("Всего: 0"));
    EXPECT_EQ(form->StatusBar1->PanelText(1), codepage::Cp1251("Новых: 0"));
    EXPECT_EQ(form->StatusBar1->PanelText(2), codepage::Cp1251("Ошибок: 0"));

    // With no mailbox the delete and edit commands show nothing at all.
    ModalBoxWatcher watcher;
    DialogScript unexpected;
    unexpected.Then(FrmConfirm, [this] { FrmConfirm.Button2->click(); })
        .Then(FrmOption, [this] { FrmOption.Button2->click(); });
    Run(form->ItemDeleteMail);
    Run(form->ItemOptionMail);
    EXPECT_FALSE(unexpected.Done());
    EXPECT_TRUE(watcher.Boxes().empty());
}

// Delete removes the folder the mailbox lives in, whatever name a hand-edited
// options file gives it: a name that cannot be a mailbox folder, a link that
// leads out of the settings folder, or another live mailbox's folder are left
// alone.
TEST_F(MailboxCommandsTest, DeleteRemovesTheMailboxsOwnFolderWhateverItsName)
{
    MakeFolder("outside");
    FDir.Write("outside/keep.txt", "keep");
    for (const std::string namemail : {"..", ".", "", "../outside", "a/b", "link", "other"}) {
        SCOPED_TRACE(namemail);
        MakeMailbox("box", "[user]\r\nnamemail=" + namemail + "\r\n");
        MakeMailbox("other", "[user]\r\nnamemail=x\r\n");
        std::filesystem::create_directory_symlink(FDir.File("outside"), FDir.File("velmo/link"));
        auto tree = Tree();
        auto form = OpenWindow();
        ASSERT_EQ(form->mailCount, 2);
        ASSERT_TRUE(WaitUntilWaiting(namemail));
        EXPECT_EQ(DeleteRow(*form, 1, QString::fromStdString(namemail) + QStringLiteral("?"), &TFrmConfirm::Button1),
                  std::vector<QString>{QStringLiteral("Удален")});
        tree.erase("velmo/box");
        tree.erase("velmo/box/options.velmo");
        EXPECT_EQ(Tree(), tree);
        EXPECT_EQ(Column(*form->StringGrid1, 0), std::vector<std::string>{"x"});
        form.reset();
        ASSERT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
        std::filesystem::remove_all(FDir.File("velmo"));
    }
}

// The mailbox's check is held by a peer the test drives, between STAT and
// the first unique id; the mailbox below moves up into its row.
TEST_F(MailboxCommandsTest, DeletingAMailboxDuringItsCheckLetsNothingOfItReachTheTable)
{
    GateServer gate;
    MakeServerMailbox("box", gate.Port());
    MakeQuietMailbox("other");
    auto form = OpenRecordingWindow();
    ASSERT_TRUE(gate.Accept(kLimit));
    ASSERT_TRUE(gate.Send("+OK ready\r\n"));
    for (const char *reply : {"+OK\r\n", "+OK\r\n", "+OK 2 200\r\n"}) {
        ASSERT_FALSE(gate.ReadLine(kLimit).empty());
        ASSERT_TRUE(gate.Send(reply));
    }
    ASSERT_EQ(gate.ReadLine(kLimit), "UIDL 2\r\n");
    ASSERT_TRUE(FQuiet.WaitForConnections(1, kLimit));
    const uint32_t deletedId = form->mailList[0]->threadId;
    EXPECT_EQ(DeleteRow(*form, 1, QStringLiteral("box?"), &TFrmConfirm::Button1),
              std::vector<QString>{QStringLiteral("Удален")});
    // The check is cut: its connection closes, and the answers it waited
    // for find no one.
    EXPECT_EQ(gate.ReadLine(kLimit), "");
    gate.Send("+OK 2 x2\r\n");
    gate.Send("+OK 1 x1\r\n");
    ASSERT_TRUE(PollUntil([] { return MailThread::LiveCount() == 1; }));
    QCoreApplication::processEvents();

    EXPECT_EQ(std::count(form->rowNames.begin(), form->rowNames.end(), "box"), 0);
    EXPECT_EQ(std::count(form->stateIds.begin(), form->stateIds.end(), deletedId), 0);
    EXPECT_EQ(form->mailCount, 1);
    EXPECT_EQ(form->StringGrid1->RowCount(), 2);
    EXPECT_EQ(RowCells(*form->StringGrid1, 1), (std::vector<std::string>{"other", "", "", "", ""}));
    EXPECT_EQ(form->StatusBar1->PanelText(0), codepage::Cp1251("Всего: 0"));
}

// A mark given during a check is made when the check ends. The mailbox is
// deleted before that: while its folder's message is open the check is
// answered to its end, and its mark must not come back to write into the
// folder that is gone (a second message, "cannot write").
TEST_F(MailboxCommandsTest, AMarkKeptForTheEndOfACheckIsDroppedWithItsMailbox)
{
    GateServer gate;
    MakeServerMailbox("box", gate.Port());
    auto form = OpenRecordingWindow();
    ASSERT_TRUE(gate.Accept(kLimit));
    ASSERT_TRUE(gate.Send("+OK ready\r\n"));
    for (const char *reply : {"+OK\r\n", "+OK\r\n", "+OK 1 100\r\n"}) {
        ASSERT_FALSE(gate.ReadLine(kLimit).empty());
        ASSERT_TRUE(gate.Send(reply));
    }
    ASSERT_EQ(gate.ReadLine(kLimit), "UIDL 1\r\n");
    form->ItemReadLetterClick();

    std::vector<ModalBoxWatcher::Box> whileDeleted;
    const std::vector<QString> shown =
        DeleteRow(*form, 1, QStringLiteral("box?"), &TFrmConfirm::Button1, [&](QMessageBox &) {
            // Sends that find the connection closed are no fault here.
            gate.Send("+OK 1 x1\r\n");
            gate.Send("+OK bye\r\n");
            ModalBoxWatcher inner;
            EXPECT_TRUE(WaitUntil([&] { return MailThread::LiveCount() == 0 || !inner.Boxes().empty(); }));
            whileDeleted = inner.Boxes();
        });

    EXPECT_EQ(shown, std::vector<QString>{QStringLiteral("Удален")});
    EXPECT_EQ(Texts(whileDeleted), std::vector<QString>{});
    EXPECT_FALSE(std::filesystem::exists(FDir.File("velmo/box")));
    EXPECT_EQ(form->mailCount, 0);
}

}  // namespace

// --- Where a mailbox lives.

// The options file gives its name back trimmed at the next start: the name
// is trimmed from the start, for the folder, the file, the table and the
// comparison with the other names, so the mailbox is the same one after a
// restart.
TEST_F(MailboxCommandsTest, ANameWithBlankEdgesIsTakenTrimmedAndWorksAfterARestart)
{
    auto form = OpenWindow();
    const QString port = QString::number(FLetters.Port());
    {
        ModalBoxWatcher watcher;
        DialogScript script;
        AnswerCreate(script, {.name = QStringLiteral(" sp\t"), .host = "127.0.0.1", .port = port,
                              .user = "user", .password = "secret", .interval = "10"});
        Run(form->ItemCreateNewMail);
        EXPECT_TRUE(script.Done());
        EXPECT_TRUE(watcher.Boxes().empty());
    }
    EXPECT_EQ(FDir.Read("velmo/sp/options.velmo"), ServerOptions("sp", FLetters.Port(), "0"));
    EXPECT_EQ(Column(*form->StringGrid1, 0), std::vector<std::string>{"sp"});
    EXPECT_EQ(form->mailList.at(0)->info.namemail, "sp");

    // The same name without the blanks is taken; a rename to it with other
    // blanks is no rename.
    {
        ModalBoxWatcher watcher;
        DialogScript script;
        script
            .Then(FrmOption,
                  [this] {
                      Type(FrmOption, {.name = "sp", .host = "h", .port = "110", .user = "u",
                                       .password = "pw 1", .interval = "5"});
                      FrmOption.Button1->click();
                  })
            .Then(FrmOption, [this] { FrmOption.Button2->click(); });
        Run(form->ItemCreateNewMail);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(Texts(watcher.Boxes()), std::vector<QString>{QStringLiteral("Ящик с таким именем уже существует!")});
    }
    ASSERT_TRUE(WaitUntilWaiting("sp"));
    EXPECT_TRUE(EditRow(*form, 1, [this] {
                    Type(FrmOption, {.name = QStringLiteral("sp ")});
                    FrmOption.Button1->click();
                }).empty());
    EXPECT_EQ(FDir.Read("velmo/sp/options.velmo"), ServerOptions("sp", FLetters.Port(), "0"));

    // After a restart, marking, renaming and deleting all find the folder.
    form.reset();
    ASSERT_TRUE(PollUntil([] { return MailThread::LiveCount() == 0; }));
    form = OpenWindow();
    ASSERT_EQ(Column(*form->StringGrid1, 0), std::vector<std::string>{"sp"});
    ASSERT_TRUE(WaitUntilWaiting("sp"));
    EXPECT_TRUE(MarkRowRead(*form, 1).empty());
    EXPECT_EQ(FDir.Read("velmo/sp/options.velmo"), ServerOptions("sp", FLetters.Port(), "a7"));
    EXPECT_TRUE(EditRow(*form, 1, [this] {
                    Type(FrmOption, {.name = QStringLiteral("  renamed ")});
                    FrmOption.Button1->click();
                }).empty());
    EXPECT_FALSE(IsFolder("velmo/sp"));
    EXPECT_EQ(FDir.Read("velmo/renamed/options.velmo"), ServerOptions("renamed", FLetters.Port(), "a7"));
    EXPECT_EQ(Column(*form->StringGrid1, 0), std::vector<std::string>{"renamed"});
    EXPECT_EQ(DeleteRow(*form, 1, QStringLiteral("renamed?"), &TFrmConfirm::Button1),
              std::vector<QString>{QStringLiteral("Удален")});
    EXPECT_FALSE(IsFolder("velmo/renamed"));
}

// Two rows "a", the second living in folder "x" (its options file names "a",
// as a hand edit or a rename cut short by a kill leaves it): every command on
// the second row writes, moves and deletes folder "x" only.
TEST_F(MailboxCommandsTest, EveryCommandUsesTheFolderTheMailboxLivesIn)
{
    MakeServerMailbox("a", FLetters.Port(), "a4");
    MakeMailbox("x", ServerOptions("a", FLetters.Port(), "a4"));
    auto form = OpenWindow();
    ASSERT_EQ(Column(*form->StringGrid1, 0), (std::vector<std::string>{"a", "a"}));
    const std::string first = FDir.Read("velmo/a/options.velmo");
    ASSERT_TRUE(WaitUntilWaiting("a"));  // the second row's thread, made last

    EXPECT_TRUE(EditRow(*form, 2, [this] {
                    Type(FrmOption, {.password = "changed"});
                    FrmOption.Button1->click();
                }).empty());
    mailInfo expected = TestMailbox(FLetters.Port());
    expected.namemail = "a";
    expected.letter = "a4";
    expected.password = "changed";
    EXPECT_EQ(FDir.Read("velmo/x/options.velmo"), OptionsFileText(expected));

    EXPECT_TRUE(MarkRowRead(*form, 2).empty());
    expected.letter = "a7";
    EXPECT_EQ(FDir.Read("velmo/x/options.velmo"), OptionsFileText(expected));

    // A rename to the folder's own name moves nothing.
    EXPECT_TRUE(EditRow(*form, 2, [this] {
                    Type(FrmOption, {.name = "x"});
                    FrmOption.Button1->click();
                }).empty());
    expected.namemail = "x";
    EXPECT_EQ(FDir.Read("velmo/x/options.velmo"), OptionsFileText(expected));
    EXPECT_EQ(Column(*form->StringGrid1, 0), (std::vector<std::string>{"a", "x"}));

    EXPECT_EQ(FDir.Read("velmo/a/options.velmo"), first);
    EXPECT_EQ(DeleteRow(*form, 2, QStringLiteral("x?"), &TFrmConfirm::Button1),
              std::vector<QString>{QStringLiteral("Удален")});
    EXPECT_FALSE(IsFolder("velmo/x"));
    EXPECT_EQ(FDir.Read("velmo/a/options.velmo"), first);
    EXPECT_EQ(Column(*form->StringGrid1, 0), std::vector<std::string>{"a"});
}

// A rename moves the folder the mailbox lives in, and the commands after it
// follow the mailbox to its new folder.
TEST_F(MailboxCommandsTest, AfterARenameTheCommandsFindTheNewFolder)
{
    MakeMailbox("x", ServerOptions("a", FLetters.Port(), "a4"));
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntilWaiting("a"));
    EXPECT_TRUE(EditRow(*form, 1, [this] {
                    Type(FrmOption, {.name = "b"});
                    FrmOption.Button1->click();
                }).empty());
    EXPECT_FALSE(IsFolder("velmo/x"));
    EXPECT_EQ(FDir.Read("velmo/b/options.velmo"), ServerOptions("b", FLetters.Port(), "a4"));

    EXPECT_TRUE(MarkRowRead(*form, 1).empty());
    EXPECT_EQ(FDir.Read("velmo/b/options.velmo"), ServerOptions("b", FLetters.Port(), "a7"));
    EXPECT_TRUE(EditRow(*form, 1, [this] {
                    Type(FrmOption, {.name = "c"});
                    FrmOption.Button1->click();
                }).empty());
    EXPECT_FALSE(IsFolder("velmo/b"));
    EXPECT_EQ(FDir.Read("velmo/c/options.velmo"), ServerOptions("c", FLetters.Port(), "a7"));
    EXPECT_EQ(DeleteRow(*form, 1, QStringLiteral("c?"), &TFrmConfirm::Button1),
              std::vector<QString>{QStringLiteral("Удален")});
    EXPECT_EQ(Tree(), (std::map<std::string, std::string>{{"velmo", "<folder>"}}));
}

// Only a real folder is used again: a file, or a link (to a folder or to
// nothing), of the new mailbox's name stays as it was and nothing is created.
TEST_F(MailboxCommandsTest, CreateRefusesAFileOrALinkInPlaceOfItsFolder)
{
    MakeFolder("velmo");
    MakeFolder("elsewhere");
    const std::vector<std::pair<std::string, std::function<void()>>> cases = {
        {"file", [this] { FDir.Write("velmo/box", "mine"); }},
        {"link to a folder",
         [this] { std::filesystem::create_directory_symlink(FDir.File("elsewhere"), FDir.File("velmo/box")); }},
        {"dangling link",
         [this] { std::filesystem::create_symlink(FDir.File("nowhere"), FDir.File("velmo/box")); }},
    };
    auto form = OpenWindow();
    for (const auto &[name, makeBox] : cases) {
        SCOPED_TRACE(name);
        makeBox();
        ExpectCreateRefused(*form, QStringLiteral("box"), kNameTaken);
        EXPECT_FALSE(std::filesystem::exists(FDir.File("nowhere")));
        std::filesystem::remove(FDir.File("velmo/box"));
    }
}
