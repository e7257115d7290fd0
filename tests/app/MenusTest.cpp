// SPDX-License-Identifier: GPL-3.0-or-later
// The three menus: their items, pictures and shortcuts, and the commands they
// reach with and without mailboxes.

#include "app/StringGrid.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"
#include "resources/MenuPictures.h"
#include "tests/app/DialogScript.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/app/WindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

using namespace menupictures;

// One expected menu item. Separators are given with a null action, and their other fields are
// filled only to build the struct.
struct Item {
    QAction *action;
    QString caption;
    QString shortcut;  // as the menu shows it
    Command picture;
};

// The items of a menu in their order; null stands for a separator.
std::vector<QAction *> ItemsOf(const QMenu &menu)
{
    // Keeps separators as nulls so positions line up with the expected list.
    std::vector<QAction *> items;
    for (QAction *action : menu.actions())
        items.push_back(action->isSeparator() ? nullptr : action);
    return items;
}

// The action sequence is asserted first, so the per-item checks run only when the layout and order
// match. Separators are then skipped.
void ExpectItems(const QMenu &menu, const std::vector<Item> &expected)
{
    std::vector<QAction *> actions;
    for (const Item &item : expected)
        actions.push_back(item.action);
    ASSERT_EQ(ItemsOf(menu), actions);
    for (const Item &item : expected) {
        if (!item.action)
            continue;
        SCOPED_TRACE(item.caption.toStdString());
        EXPECT_EQ(item.action->text(), item.caption);
        // NativeText gives the form the menu shows, such as "Ctrl+X".
        EXPECT_EQ(item.action->shortcut().toString(QKeySequence::NativeText), item.shortcut);
        // The icon is rendered at kSize and compared pixel by pixel with the picture for that
        // command.
        EXPECT_EQ(item.action->icon().pixmap(kSize).toImage(), Picture(item.picture).toImage());
    }
}

class MenusTest : public WindowTest {
protected:
    // Presses a key in the main window, active and with the keyboard focus
    // in the table. The offscreen platform does not give the activation back
    // when a dialog closes, as a window manager does, so it is made here.
    static void Press(TForm1 &form, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        form.show();
        QApplication::setActiveWindow(&form);
        form.StringGrid1->setFocus();
        ASSERT_TRUE(WaitUntil([&] { return form.isActiveWindow(); }));
        QTest::keyClick(form.windowHandle(), key, modifiers);
    }
};

}  // namespace

TEST_F(MenusTest, TheMainMenuHasItsEntriesItemsShortcutsAndPictures)
{
    auto form = OpenWindow();
    const QList<QAction *> entries = form->MainMenu1->actions();
    // Four entries: three sub-menus and the About item, which is an action without a menu of its
    // own.
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0], form->N1->menuAction());
    // The & marks the mnemonic letter and is part of the title text.
    EXPECT_EQ(form->N1->title(), QStringLiteral("Ф&айл"));
    EXPECT_EQ(entries[1], form->ItemCheck->menuAction());
    EXPECT_EQ(form->ItemCheck->title(), QStringLiteral("&Ящик"));
    EXPECT_EQ(entries[2], form->ItenConfig->menuAction());
    EXPECT_EQ(form->ItenConfig->title(), QStringLiteral("Программа"));
    EXPECT_EQ(entries[3], form->ItemAbout);
    EXPECT_EQ(form->ItemAbout->text(), QStringLiteral("&О программе"));
    EXPECT_EQ(form->ItemAbout->menu(), nullptr);

    ExpectItems(*form->N1, {{form->ItexExits, QStringLiteral("Выход"), "Ctrl+X", kExit}});
    // Ins, Del and the Ctrl letters are the only shortcuts here; every other item shows an empty
    // one.
    ExpectItems(*form->ItemCheck,
                {{form->ItemCreateNewMail, QStringLiteral("&Создать новый..."), "Ins", kCreateMail},
                 {form->ItemDeleteMail, QStringLiteral("У&далить текущий"), "Del", kDeleteMail},
                 {nullptr, {}, {}, kExit},
                 {form->ItemCheckNow, QStringLiteral("&Проверить..."), "Ctrl+G", kCheckNow},
                 {form->ItemCheckAll, QStringLiteral("Проверить &все"), "Ctrl+A", kCheckAll},
                 {nullptr, {}, {}, kExit},
                 {form->ItemReadLetter, QStringLiteral("Пометить как прочитанные"), "", kReadLetter},
                 {form->ItemReadLetterAll, QStringLiteral("Пометить как прочитанные все"), "",
                  kReadLetterAll},
                 {nullptr, {}, {}, kExit},
                 {form->ItemOptionMail, QStringLiteral("Настройки"), "", kOptionMail}});
    ExpectItems(*form->ItenConfig,
                {{form->ItemGlobOptions, QStringLiteral("Настройки"), "", kGlobOptions}});
}

TEST_F(MenusTest, ThePopupMenusHaveTheirItemsWithTheSamePicturesAsTheMainMenu)
{
    auto form = OpenWindow();
    ExpectItems(*form->PopupMenu1,
                {{form->PopCreateNewMail, QStringLiteral("Новый ящик"), "", kCreateMail},
                 {form->PopDeleteMail, QStringLiteral("Удалить ящик"), "", kDeleteMail},
                 {nullptr, {}, {}, kExit},
                 {form->PopReadLetter, QStringLiteral("Пометить как прочитанный"), "", kReadLetter},
                 {nullptr, {}, {}, kExit},
                 {form->PopCheckNow, QStringLiteral("Проверить сейчас..."), "", kCheckNow},
                 {nullptr, {}, {}, kExit},
                 {form->PopOptionMail, QStringLiteral("Настройки"), "", kOptionMail}});
    // The default action is shown in bold; the bold font is checked on it, and its absence on
    // another item.
    EXPECT_EQ(form->PopupMenu1->defaultAction(), form->PopCheckNow);
    EXPECT_TRUE(form->PopCheckNow->font().bold());
    EXPECT_FALSE(form->PopReadLetter->font().bold());

    // The backslash is doubled for C++; the caption shows one.
    ExpectItems(*form->PopupMenu2,
                {{form->N3, QStringLiteral("Открыть\\Закрыть"), "", kShowHide},
                 {nullptr, {}, {}, kExit},
                 {form->N12, QStringLiteral("Пометить как прочитанные все"), "", kReadLetterAll},
                 {nullptr, {}, {}, kExit},
                 {form->N10, QStringLiteral("Выход"), "", kExit}});
}

// Every shortcut works from the main window with the focus in the table.
TEST_F(MenusTest, EachShortcutRunsItsCommandFromTheWindow)
{
    // Both servers answer a check with zero messages.
    ScriptedPop3Server first(Replies({"+OK ready", "+OK", "+OK", "+OK 0 0", "+OK bye"}));
    ScriptedPop3Server second(Replies({"+OK ready", "+OK", "+OK", "+OK 0 0", "+OK bye"}));
    MakeServerMailbox("a", first.Port());
    MakeServerMailbox("b", second.Port());
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntilWaiting("a"));
    ASSERT_TRUE(WaitUntilWaiting("b"));
    // Row 2 holds b, which becomes the current mailbox for Ctrl+G.
    form->StringGrid1->SetRow(2);

    // Insert and Delete open their dialogs; cancelled here.
    DialogScript script;
    // Button2 cancels each dialog, so Insert creates nothing and Delete removes nothing.
    script.Then(FrmOption, [&] { FrmOption.Button2->click(); })
        .Then(FrmConfirm, [&] { FrmConfirm.Button2->click(); });
    Press(*form, Qt::Key_Insert);
    Press(*form, Qt::Key_Delete);
    // Sent without Press, so the window is not made active again after the confirm dialog closes.
    // mailCount staying 2 shows no mailbox went.
    QTest::keyClick(form->windowHandle(), Qt::Key_Delete);
    EXPECT_TRUE(script.Done());
    EXPECT_EQ(form->mailCount, 2);

    // Ctrl+G checks the current mailbox, Ctrl+A every one.
    Press(*form, Qt::Key_G, Qt::ControlModifier);
    Steps("a").Grant(1);
    Steps("b").Grant(1);
    // After the opening check each server has one connection. Ctrl+G on row 2 opens a second only
    // to b's server, as the count of 1 for a shows.
    ASSERT_TRUE(WaitUntil([&] { return second.ConnectionCount() == 2; }));
    ASSERT_TRUE(WaitUntilWaiting("b", 1));
    EXPECT_EQ(first.ConnectionCount(), 1u);
    Press(*form, Qt::Key_A, Qt::ControlModifier);
    Steps("a").Grant(1);
    Steps("b").Grant(1);
    // Ctrl+A adds one connection to each server: 1+1 for a and 2+1 for b.
    EXPECT_TRUE(WaitUntil([&] { return first.ConnectionCount() == 2 && second.ConnectionCount() == 3; }));

    // Ctrl+X closes the window, which ends the program's event loop.
    QTimer::singleShot(0, form.get(), [&] { Press(*form, Qt::Key_X, Qt::ControlModifier); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MenusTest, WithoutMailboxesOnlyCreateProgramSettingsAndAboutOpenAnything)
{
    auto form = OpenWindow();
    ModalBoxWatcher watcher;
    // With no mailboxes, each of these must open neither a dialog nor a message box.
    for (QAction *item : {form->ItemDeleteMail, form->ItemCheckNow, form->ItemCheckAll,
                          form->ItemReadLetter, form->ItemReadLetterAll, form->ItemOptionMail,
                          form->PopDeleteMail, form->PopCheckNow, form->PopReadLetter,
                          form->PopOptionMail, form->N12}) {
        SCOPED_TRACE(item->text().toStdString());
        item->trigger();
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    EXPECT_TRUE(watcher.Boxes().empty());

    DialogScript script;
    // Four dialogs in order: both create items open FrmOption, then program settings, then About.
    // Each is just closed, and mailCount 0 afterwards shows the create dialogs added nothing.
    script.Then(FrmOption, [&] { FrmOption.close(); })
        .Then(FrmOption, [&] { FrmOption.close(); })
        .Then(FrmGlobOpt, [&] { FrmGlobOpt.close(); })
        .Then(FrmAbout, [&] { FrmAbout.close(); });
    form->ItemCreateNewMail->trigger();
    form->PopCreateNewMail->trigger();
    form->ItemGlobOptions->trigger();
    form->ItemAbout->trigger();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(watcher.Boxes().empty());
    EXPECT_EQ(form->mailCount, 0);
}
