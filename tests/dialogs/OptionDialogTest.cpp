// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UnitOptMail.h"

#include "platform/CodePage.h"
#include "tests/dialogs/ModalRun.h"
#include "tests/dialogs/QtPrint.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The empty-name and name-taken messages, which several tests below expect word for word.
const QString kEnterName = QStringLiteral("Введите название для данного ящика!");
const QString kNameTaken = QStringLiteral("Ящик с таким именем уже существует!");

class OptionDialogTest : public ::testing::Test {
protected:
    OptionDialogTest()
    {
        // The source returns a copy of tableNames as it stands at each call, so a test may change
        // the names between two saves; tableReads counts the calls, which shows whether a save
        // consulted the table at all.
        dialog.SetTableNames([this] {
            ++tableReads;
            return tableNames;
        });
    }

    // What a caller does before showing the dialog: all six fields set.
    void Fill(const QString &name)
    {
        dialog.Edit7->setText(name);
        dialog.Edit1->setText(QStringLiteral("pop.example.org"));
        dialog.Edit2->setText(QStringLiteral("110"));
        dialog.Edit3->setText(QStringLiteral("user"));
        dialog.Edit4->setText(QStringLiteral("secret"));
        dialog.Edit5->setText(QStringLiteral("10"));
    }

    // Presses Save and gives the texts of the message boxes it showed.
    QStringList Save()
    {
        // Any message box the save handler opens runs its own loop, in which the answerer's timer
        // presses OK; so when click returns, that box's text has already been recorded.
        dialog.Button1->click();
        return boxes.TakeTexts();
    }

    TFrmOption dialog;
    std::vector<std::string> tableNames;  // Windows-1251, as the table holds them
    int tableReads = 0;
    // Declared last, so it is built after the dialog and its timer is running before any test body
    // starts.
    MessageBoxAnswerer boxes;
};

TEST_F(OptionDialogTest, SaveChecksTheFieldsInOrderEachWithItsMessageAndFocus)
{
    struct Step {
        QLineEdit *field;
        QString message;
    };
    const std::vector<Step> steps = {
        {dialog.Edit7, kEnterName},
        {dialog.Edit1, QStringLiteral("Введите название сервера POP3!")},
        {dialog.Edit2, QStringLiteral("Введите номер порта!")},
        {dialog.Edit3, QStringLiteral("Введите пользователя!")},
        {dialog.Edit4, QStringLiteral("Введите пароль!")},
        {dialog.Edit5, QStringLiteral("Введите интервал опроса!")},
    };
    // Every line edit is emptied, so the first check in the order fails first.
    for (QLineEdit *field : dialog.findChildren<QLineEdit *>())
        field->clear();
    // The focus starts on a middle field, so finding it on Edit7 after the first save shows that
    // the refusal moved it there.
    dialog.Edit3->setFocus();

    const ModalRun run = RunModal(dialog, [&] {
        for (const Step &step : steps) {
            SCOPED_TRACE(step.message.toStdString());
            EXPECT_EQ(Save(), QStringList{step.message});
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_EQ(dialog.focusWidget(), step.field);
            EXPECT_EQ(dialog.Tag, ModalForm::kCancelled);
            // Any non-empty text passes this check, so the next save is refused by the following
            // field. After the sixth field is filled, the save passes and closes the dialog.
            step.field->setText(QStringLiteral("7"));
        }
        EXPECT_EQ(Save(), QStringList());
    });
    EXPECT_TRUE(run.closedByScript);
    EXPECT_EQ(run.result, ModalForm::kAccepted);
    // The run returned kAccepted, yet Tag reads kCancelled once the showing is over.
    EXPECT_EQ(dialog.Tag, ModalForm::kCancelled);
}

TEST_F(OptionDialogTest, FieldsOfBlanksAndControlCharactersCountAsEmpty)
{
    // Codes 0 to 32 are trimmed; a no-break space (160) is not.
    const QString blanks = QStringLiteral(" \t\x01\x1f\r\n ");
    struct Case {
        QLineEdit *field;
        QString text;
        QString message;  // none: the save passes
    };
    // Each of the six fields filled with blanks is refused with its own message. The two names
    // that pass show the edge of the trimmed range: the no-break space (160) is kept, and "!" (33)
    // lies just past it.
    const std::vector<Case> cases = {
        {dialog.Edit7, blanks, kEnterName},
        {dialog.Edit1, blanks, QStringLiteral("Введите название сервера POP3!")},
        {dialog.Edit2, blanks, QStringLiteral("Введите номер порта!")},
        {dialog.Edit3, blanks, QStringLiteral("Введите пользователя!")},
        {dialog.Edit4, blanks, QStringLiteral("Введите пароль!")},
        {dialog.Edit5, blanks, QStringLiteral("Введите интервал опроса!")},
        {dialog.Edit7, QStringLiteral(" \u00a0 "), QString()},
        {dialog.Edit7, QStringLiteral("!"), QString()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " / " + c.text.toStdString());
        // Every field is refilled on each pass, so only c.field differs from a form that would
        // pass.
        Fill(QStringLiteral("Box"));
        c.field->setText(c.text);
        const ModalRun run = RunModal(dialog, [&] {
            const QStringList shown = Save();
            // A passing save has closed the dialog, so there is nothing more to check inside it.
            if (c.message.isEmpty())
                return;
            EXPECT_EQ(shown, QStringList{c.message});
            EXPECT_EQ(dialog.focusWidget(), c.field);
        });
        // For example, the "!" case closes the dialog itself and returns kAccepted. A blanks case
        // leaves the dialog open; RunModal then hides it, and the result is kCancelled.
        EXPECT_EQ(run.closedByScript, c.message.isEmpty());
        EXPECT_EQ(run.result, c.message.isEmpty() ? ModalForm::kAccepted : ModalForm::kCancelled);
    }
}

TEST_F(OptionDialogTest, NewMailboxMayNotTakeTheNameOfOneInTheTable)
{
    // The names are bytes in Windows-1251, with empty rows at both ends. The Cyrillic name is
    // converted so that it matches what the dialog makes of the typed text.
    tableNames = {"", "Box", codepage::Cp1251("Почта"), ""};
    struct Case {
        QString name;
        bool taken;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Box"), true},
        {QStringLiteral("  Box\t"), true},  // checked trimmed
        {QStringLiteral("Почта"), true},
        {QStringLiteral("box"), false},  // letter case counts
        {QStringLiteral("ПОЧТА"), false},
        {QStringLiteral("Boxes"), false},
        {QStringLiteral("Box \u2713"), false},  // no Windows-1251 form: no table name
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        // The name held when the dialog is shown decides which name skips the duplicate check (see
        // the next test); an empty one means every typed name is checked.
        Fill(QString());  // the create command shows an empty name
        const ModalRun run = RunModal(dialog, [&] {
            dialog.Edit7->setText(c.name);
            EXPECT_EQ(Save(), c.taken ? QStringList{kNameTaken} : QStringList());
            if (c.taken) {
                EXPECT_EQ(dialog.focusWidget(), dialog.Edit7);
            }
        });
        // A taken name leaves the dialog open, so RunModal hides it and the result is kCancelled.
        // A free name closes it as accepted.
        EXPECT_EQ(run.result, c.taken ? ModalForm::kCancelled : ModalForm::kAccepted);
        // The caller gets the name as typed, blanks included.
        EXPECT_EQ(dialog.Edit7->text(), c.name);
    }
}

TEST_F(OptionDialogTest, EditedMailboxKeepingItsNameSkipsTheDuplicateCheck)
{
    tableNames = {"Box", "Other"};
    struct Case {
        QString saved;
        bool tableAsked;
        QString message;
    };
    // "  Box " still counts as the shown name once trimmed, so the table is not read. "Other" and
    // "New" differ from it and are checked against every row.
    const std::vector<Case> cases = {
        {QStringLiteral("Box"), false, QString()},
        {QStringLiteral("  Box "), false, QString()},
        {QStringLiteral("Other"), true, kNameTaken},
        {QStringLiteral("New"), true, QString()},  // the own row is passed over
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.saved.toStdString());
        Fill(QStringLiteral("Box"));  // the edit command shows the mailbox's name
        // Reset for each case, so the count covers this save alone.
        tableReads = 0;
        const ModalRun run = RunModal(dialog, [&] {
            dialog.Edit7->setText(c.saved);
            EXPECT_EQ(Save(), c.message.isEmpty() ? QStringList() : QStringList{c.message});
        });
        EXPECT_EQ(tableReads > 0, c.tableAsked);
        EXPECT_EQ(run.result, c.message.isEmpty() ? ModalForm::kAccepted : ModalForm::kCancelled);
    }
}

// The names are read at each press, not when the dialog opens. The same typed name is refused,
// then accepted, as tableNames changes between the two presses.
TEST_F(OptionDialogTest, TableIsReadAtTheMomentOfTheSave)
{
    Fill(QString());
    tableNames = {"Box"};
    const ModalRun run = RunModal(dialog, [&] {
        dialog.Edit7->setText(QStringLiteral("Late"));
        // A check thread's hand-over renames a row while the dialog is open.
        tableNames = {"Box", "Late"};
        EXPECT_EQ(Save(), QStringList{kNameTaken});
        tableNames = {"Box"};
        EXPECT_EQ(Save(), QStringList());
    });
    EXPECT_EQ(run.result, ModalForm::kAccepted);
}

TEST_F(OptionDialogTest, IntervalFieldTakesOnlyDigitsAndBackspaceFromTheKeyboard)
{
    QLineEdit *interval = dialog.Edit5;
    // Only "1" and "2" of these six keys get through.
    QTest::keyClicks(interval, QStringLiteral("1a-2 +"));
    // A key event that types a Cyrillic letter directly is refused as well.
    QKeyEvent cyrillic(QEvent::KeyPress, Qt::Key(0x042F), Qt::ShiftModifier, QStringLiteral("Я"));
    QApplication::sendEvent(interval, &cyrillic);
    QTest::keyClick(interval, Qt::Key_3);
    EXPECT_EQ(interval->text(), QStringLiteral("123"));
    QTest::keyClick(interval, Qt::Key_Backspace);
    EXPECT_EQ(interval->text(), QStringLiteral("12"));

    // Control characters are typed characters too: Ctrl+A would select all
    // and Ctrl+V paste, both are dropped.
    QApplication::clipboard()->setText(QStringLiteral("x-9"));
    // Ctrl+A selects nothing here, so the "4" below is appended rather than replacing the text.
    // Ctrl+V pastes nothing, so no "x-9" appears.
    QTest::keyClick(interval, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(interval, Qt::Key_V, Qt::ControlModifier);
    QTest::keyClick(interval, Qt::Key_4);
    EXPECT_EQ(interval->text(), QStringLiteral("124"));
    // The 127 this key types is dropped, so the text stays "124".
    QTest::keyClick(interval, Qt::Key_Backspace, Qt::ControlModifier);  // types 127
    EXPECT_EQ(interval->text(), QStringLiteral("124"));

    // Keys that type nothing still edit.
    QTest::keyClick(interval, Qt::Key_Home);
    // Home and Delete type no character, so the filter lets them edit. Delete removes the leading
    // "1", which leaves "24".
    QTest::keyClick(interval, Qt::Key_Delete);
    EXPECT_EQ(interval->text(), QStringLiteral("24"));

    // A paste through the field's context menu is not filtered.
    const std::unique_ptr<QMenu> menu(interval->createStandardContextMenu());
    // The menu's entry is known by the shortcut it names, whatever its language.
    const QString pasteKeys = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
    const QList<QAction *> actions = menu->actions();
    // The Paste entry is the action whose text ends with the native shortcut text, for example
    // "Ctrl+V".
    const auto paste = std::find_if(actions.begin(), actions.end(),
                                    [&](QAction *action) { return action->text().endsWith(pasteKeys); });
    ASSERT_NE(paste, actions.end());
    (*paste)->trigger();
    // The paste goes in at the cursor, which Home left at the start, giving "x-924". The filter
    // sees only typed keys.
    EXPECT_EQ(interval->text(), QStringLiteral("x-924"));

    // The port field has no filter.
    QTest::keyClicks(dialog.Edit2, QStringLiteral("a-1"));
    // The same keys typed into the port field all arrive.
    EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("a-1"));
}

TEST_F(OptionDialogTest, IntervalFieldTakesEveryDigitAndNeitherNeighbourOfTheDigits)
{
    // "/" and ":" stand right before "0" and right after "9" in the code table.
    QTest::keyClicks(dialog.Edit5, QStringLiteral("/0123456789:"));
    // All ten digits arrive, and both neighbours are dropped.
    EXPECT_EQ(dialog.Edit5->text(), QStringLiteral("0123456789"));
}

// The table's names come from the main window at the moment of the save. A
// failure there is shown in the error box and goes no further: the dialog
// stays open, its result unchanged.
TEST_F(OptionDialogTest, AnErrorInTheSaveButtonsHandlerIsShownAndGoesNoFurther)
{
    // The table source throws, so the failure comes from inside the save handler, after the name
    // check has passed.
    dialog.SetTableNames([]() -> std::vector<std::string> { throw std::runtime_error("no table"); });
    Fill(QString());
    const ModalRun run = RunModal(dialog, [&] {
        dialog.Edit7->setText(QStringLiteral("Box"));
        // The exception's text is shown in a box with the Critical icon.
        EXPECT_EQ(Save(), QStringList{QStringLiteral("no table")});
        EXPECT_EQ(boxes.TakeIcons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.Tag, ModalForm::kCancelled);
        // The next press runs the handler again.
        EXPECT_EQ(Save(), QStringList{QStringLiteral("no table")});
    });
    // The dialog stays open through both presses, so RunModal hides it and the result stays
    // kCancelled.
    EXPECT_FALSE(run.closedByScript);
    EXPECT_EQ(run.result, ModalForm::kCancelled);
}

TEST_F(OptionDialogTest, EscapeDoesNothingAndEnterSaves)
{
    Fill(QStringLiteral("Box"));
    const ModalRun run = RunModal(dialog, [&] {
        // Escape leaves the dialog open.
        QTest::keyClick(dialog.Edit7, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible());
        // Button1 is the default button, so Return in any field runs the save. The filled form
        // passes, and no message is shown.
        QTest::keyClick(dialog.Edit5, Qt::Key_Return);
        EXPECT_EQ(boxes.TakeTexts(), QStringList());
    });
    EXPECT_TRUE(run.closedByScript);
    EXPECT_EQ(run.result, ModalForm::kAccepted);

    // Enter runs the same checks as the button.
    dialog.Edit1->clear();
    const ModalRun refused = RunModal(dialog, [&] {
        // The keypad's Enter acts as Return does.
        QTest::keyClick(dialog.Edit5, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_EQ(boxes.TakeTexts(), QStringList{QStringLiteral("Введите название сервера POP3!")});
        EXPECT_TRUE(dialog.isVisible());
        dialog.Button2->click();
    });
    EXPECT_TRUE(refused.closedByScript);
    EXPECT_EQ(refused.result, ModalForm::kCancelled);
}

TEST_F(OptionDialogTest, EveryOtherWayOutReturnsCancelledAndEachShowingStartsCancelled)
{
    // Each of these three ways out is run twice: once after a refused save, and once on a fresh
    // showing after an accepted one.
    const std::vector<std::pair<const char *, std::function<void()>>> closes = {
        {"cancel button", [&] { dialog.Button2->click(); }},
        {"close box", [&] { RequestClose(dialog); }},
        {"close()", [&] { dialog.close(); }},
    };
    for (const auto &way : closes) {
        SCOPED_TRACE(way.first);
        const std::function<void()> &close = way.second;  // clang 14's lambdas capture no structured binding
        // A save that fails, then the way out.
        Fill(QString());
        const ModalRun failed = RunModal(dialog, [&] {
            EXPECT_EQ(Save(), QStringList{kEnterName});
            close();
        });
        EXPECT_TRUE(failed.closedByScript);
        EXPECT_EQ(failed.result, ModalForm::kCancelled);

        // A save that passes, then a showing left the same way.
        Fill(QStringLiteral("Box"));
        // A passing save returns kAccepted, yet Tag is back to kCancelled. So the next showing,
        // left without a save, returns kCancelled and not the last accepted result.
        EXPECT_EQ(RunModal(dialog, [&] { Save(); }).result, ModalForm::kAccepted);
        EXPECT_EQ(dialog.Tag, ModalForm::kCancelled);
        const ModalRun next = RunModal(dialog, close);
        EXPECT_TRUE(next.closedByScript);
        EXPECT_EQ(next.result, ModalForm::kCancelled);
    }
}

TEST_F(OptionDialogTest, FormHasItsGroupsFieldsAndButtons)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Настройки нового ящика"));
    // Equal minimum and maximum sizes fix the dialog at 256 by 352.
    EXPECT_EQ(dialog.minimumSize(), QSize(256, 352));
    EXPECT_EQ(dialog.maximumSize(), QSize(256, 352));

    struct Group {
        QGroupBox *box;
        QString caption;
        QRect geometry;
    };
    for (const Group &g : std::vector<Group>{
             {dialog.GroupBox3, QStringLiteral("Название ящика"), QRect(4, 1, 241, 56)},
             {dialog.GroupBox1, QStringLiteral("Учетная запись"), QRect(4, 65, 241, 172)},
             {dialog.GroupBox2, QStringLiteral("Интервал опроса, мин"), QRect(4, 245, 241, 64)},
         }) {
        EXPECT_EQ(g.box->title(), g.caption);
        EXPECT_EQ(g.box->geometry(), g.geometry);
    }

    struct Row {
        QLabel *label;
        QString caption;
        QWidget *field;
        QGroupBox *group;
        int line;
        int width;
    };
    for (const Row &r : std::vector<Row>{
             {dialog.Label8, QStringLiteral("Название ящика:"), dialog.Edit7, dialog.GroupBox3, 0, 121},
             {dialog.Label3, QStringLiteral("Сервер POP3:"), dialog.Edit1, dialog.GroupBox1, 0, 121},
             {dialog.Label4, QStringLiteral("Порт:"), dialog.Edit2, dialog.GroupBox1, 1, 56},
             {dialog.Label6, QStringLiteral("Защита соединения:"), dialog.ComboBox1, dialog.GroupBox1, 2, 121},
             {dialog.Label1, QStringLiteral("Пользователь:"), dialog.Edit3, dialog.GroupBox1, 3, 121},
             {dialog.Label2, QStringLiteral("Пароль:"), dialog.Edit4, dialog.GroupBox1, 4, 121},
             {dialog.Label5, QStringLiteral("Время:"), dialog.Edit5, dialog.GroupBox2, 0, 56},
         }) {
        SCOPED_TRACE(r.caption.toStdString());
        EXPECT_EQ(r.label->text(), r.caption);
        EXPECT_TRUE(r.label->font().bold());
        EXPECT_EQ(r.label->parentWidget(), r.group);
        EXPECT_EQ(r.field->parentWidget(), r.group);
        EXPECT_EQ(r.field->x(), 104);
        EXPECT_EQ(r.field->width(), r.width);
        EXPECT_EQ(r.field->y(), dialog.Edit7->y() + 28 * r.line);
        // The field's bottom edge stays within the height of its group.
        EXPECT_LE(r.field->geometry().bottom(), r.group->height());
        // The label, whole, stands left of its field and level with it.
        EXPECT_GE(r.label->width(), r.label->sizeHint().width());
        EXPECT_LT(r.label->geometry().right(), r.field->x());
        // The label and its field share the same vertical centre.
        EXPECT_EQ(r.label->geometry().center().y(), r.field->geometry().center().y());
    }

    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(dialog.Button1->geometry(), QRect(88, 319, 75, 23));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("Отмена"));
    EXPECT_EQ(dialog.Button2->geometry(), QRect(170, 319, 75, 23));
    // Only the save button is the default, which is why Return in a field saves.
    EXPECT_TRUE(dialog.Button1->isDefault());
    EXPECT_FALSE(dialog.Button2->isDefault());

    // The connection security: three choices, the automatic one first and chosen.
    ASSERT_EQ(dialog.ComboBox1->count(), 3);
    EXPECT_EQ(dialog.ComboBox1->itemText(0), QStringLiteral("Автоматически (995 — TLS)"));
    EXPECT_EQ(dialog.ComboBox1->itemText(1), QStringLiteral("TLS"));
    EXPECT_EQ(dialog.ComboBox1->itemText(2), QStringLiteral("STARTTLS"));
    EXPECT_EQ(dialog.ComboBox1->currentIndex(), 0);
    EXPECT_FALSE(dialog.ComboBox1->isEditable());

    dialog.Edit4->setText(QStringLiteral("pässword"));
    // The password field shows one asterisk for each of the eight characters, the non-ASCII one
    // included, while text() keeps what was typed.
    EXPECT_EQ(dialog.Edit4->displayText(), QStringLiteral("********"));
    EXPECT_EQ(dialog.Edit4->text(), QStringLiteral("pässword"));
}

TEST_F(OptionDialogTest, TabGoesDownTheRowsThenToTheButtons)
{
    const std::vector<QWidget *> order = {dialog.Edit7, dialog.Edit1, dialog.Edit2,   dialog.ComboBox1, dialog.Edit3,
                                          dialog.Edit4, dialog.Edit5, dialog.Button1, dialog.Button2};
    const ModalRun run = RunModal(dialog, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        EXPECT_EQ(QApplication::focusWidget(), dialog.Edit7);  // the first field has the focus at first
        for (std::size_t i = 1; i <= order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            // The index wraps modulo the list size, so the ninth Tab brings the focus back to
            // Edit7.
            EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "after Tab " << i;
        }
    });
    // The script leaves the dialog open, and RunModal hides it.
    EXPECT_FALSE(run.closedByScript);
}

// The caller's check runs only once the dialog's own checks pass; its refusal
// is shown like theirs, with the focus in its field and every text kept, and
// a later save that it lets by closes the dialog as accepted.
TEST_F(OptionDialogTest, TheCallersCheckRefusesLikeTheDialogsOwnAndKeepsWhatWasTyped)
{
    const QString refusal = QStringLiteral("Порт не годится");
    int checks = 0;
    // The check returns a field together with a refusal text, or nullopt to let the save through.
    // Counting its calls shows when the dialog runs it.
    dialog.SetSaveCheck([&]() -> std::optional<TFrmOption::FieldRefusal> {
        ++checks;
        if (dialog.Edit2->text() == QStringLiteral("70000"))
            return TFrmOption::FieldRefusal{dialog.Edit2, refusal};
        return std::nullopt;
    });
    Fill(QStringLiteral("box"));
    dialog.Edit1->clear();
    dialog.Edit2->setText(QStringLiteral("70000"));
    dialog.Edit7->setFocus();

    const ModalRun run = RunModal(dialog, [&] {
        // The server field is empty, so the dialog's own check refuses first and the caller's
        // check is not run at all.
        EXPECT_EQ(Save(), QStringList{QStringLiteral("Введите название сервера POP3!")});
        EXPECT_EQ(checks, 0);
        dialog.Edit1->setText(QStringLiteral("h"));

        // With the dialog's own checks passed, the caller's check refuses "70000". The refusal is
        // shown as the dialog's own are, with the focus put on the field it names.
        EXPECT_EQ(Save(), QStringList{refusal});
        EXPECT_EQ(checks, 1);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.focusWidget(), dialog.Edit2);
        EXPECT_EQ(dialog.Tag, ModalForm::kCancelled);
        const QStringList typed = {dialog.Edit7->text(), dialog.Edit1->text(), dialog.Edit2->text(),
                                   dialog.Edit3->text(), dialog.Edit4->text(), dialog.Edit5->text()};
        // All six texts are kept as typed, the refused port included.
        EXPECT_EQ(typed, (QStringList{"box", "h", "70000", "user", "secret", "10"}));

        dialog.Edit2->setText(QStringLiteral("995"));
        // On its second call the check lets the save through, and the dialog closes as accepted.
        EXPECT_EQ(Save(), QStringList());
        EXPECT_EQ(checks, 2);
    });
    EXPECT_TRUE(run.closedByScript);
    EXPECT_EQ(run.result, ModalForm::kAccepted);
    EXPECT_EQ(dialog.Edit2->text(), QStringLiteral("995"));
}

}  // namespace
