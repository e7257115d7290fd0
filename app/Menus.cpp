// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/StringGrid.h"
#include "resources/MenuPictures.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

// The three menus: the main menu, the table's pop-up menu and the tray menu.
// Items of different menus that run the same command show the same picture.

QAction *TForm1::AddItem(QWidget *menu, const QString &caption, menupictures::Command picture,
                         void (TForm1::*handler)(), const QKeySequence &shortcut)
{
    // The menu given as the action's parent owns it, so the item lives and is deleted with its
    // menu; the picture comes from the shared menupictures table by command.
    auto *item = new QAction(QIcon(menupictures::Picture(picture)), caption, menu);
    // Window-wide: the shortcut works whichever control of the window has the focus.
    item->setShortcut(shortcut);
    item->setShortcutContext(Qt::WindowShortcut);
    menu->addAction(item);
    // The triggered signal reaches the member handler through Command, the same way the About
    // entry below is connected by hand.
    connect(item, &QAction::triggered, this, Command(handler));
    return item;
}

// Each item pointer is kept in a member of the form; items appear in each menu in the order of
// these calls, and the separators are kept as members too.
void TForm1::BuildMenus()
{
    using namespace menupictures;

    MainMenu1 = new QMenuBar(this);
    N1 = MainMenu1->addMenu(QStringLiteral("Ф&айл"));
    ItexExits = AddItem(N1, QStringLiteral("Выход"), kExit, &TForm1::ItexExitsClick,
                        QKeySequence(Qt::CTRL | Qt::Key_X));

    ItemCheck = MainMenu1->addMenu(QStringLiteral("&Ящик"));
    // Insert and Delete act window-wide like every shortcut here, so they fire from the table as
    // well as from any other control of the window.
    ItemCreateNewMail = AddItem(ItemCheck, QStringLiteral("&Создать новый..."), kCreateMail,
                                &TForm1::ItemCreateNewMailClick, QKeySequence(Qt::Key_Insert));
    ItemDeleteMail = AddItem(ItemCheck, QStringLiteral("У&далить текущий"), kDeleteMail,
                             &TForm1::ItemDeleteMailClick, QKeySequence(Qt::Key_Delete));
    N4 = ItemCheck->addSeparator();
    ItemCheckNow = AddItem(ItemCheck, QStringLiteral("&Проверить..."), kCheckNow,
                           &TForm1::ItemCheckNowClick, QKeySequence(Qt::CTRL | Qt::Key_G));
    ItemCheckAll = AddItem(ItemCheck, QStringLiteral("Проверить &все"), kCheckAll,
                           &TForm1::ItemCheckAllClick, QKeySequence(Qt::CTRL | Qt::Key_A));
    N2 = ItemCheck->addSeparator();
    // Called without a shortcut, so AddItem's default key sequence applies and the item has only
    // its menu entry.
    ItemReadLetter = AddItem(ItemCheck, QStringLiteral("Пометить как прочитанные"), kReadLetter,
                             &TForm1::ItemReadLetterClick);
    ItemReadLetterAll = AddItem(ItemCheck, QStringLiteral("Пометить как прочитанные все"),
                                kReadLetterAll, &TForm1::ItemReadLetterAllClick);
    N8 = ItemCheck->addSeparator();
    ItemOptionMail = AddItem(ItemCheck, QStringLiteral("Настройки"), kOptionMail,
                             &TForm1::ItemOptionMailClick);

    ItenConfig = MainMenu1->addMenu(QStringLiteral("Программа"));
    ItemGlobOptions = AddItem(ItenConfig, QStringLiteral("Настройки"), kGlobOptions,
                              &TForm1::ItemGlobOptionsClick);

    // The menu bar's last entry is a command of its own.
    ItemAbout = MainMenu1->addAction(QStringLiteral("&О программе"));
    // Added with addAction rather than AddItem, so this entry has no picture and no shortcut; its
    // signal is connected here as AddItem would connect it.
    connect(ItemAbout, &QAction::triggered, this, Command(&TForm1::ItemAboutClick));
    // The window takes the bar as its menu bar; it was already created with the window as parent.
    setMenuBar(MainMenu1);

    PopupMenu1 = new QMenu(this);
    // The pop-up items get no shortcuts: the same keys on a second action of the window would make
    // Qt find them ambiguous with the main menu's and run neither.
    PopCreateNewMail = AddItem(PopupMenu1, QStringLiteral("Новый ящик"), kCreateMail,
                               &TForm1::ItemCreateNewMailClick);
    PopDeleteMail = AddItem(PopupMenu1, QStringLiteral("Удалить ящик"), kDeleteMail,
                            &TForm1::ItemDeleteMailClick);
    N5 = PopupMenu1->addSeparator();
    PopReadLetter = AddItem(PopupMenu1, QStringLiteral("Пометить как прочитанный"), kReadLetter,
                            &TForm1::ItemReadLetterClick);
    N9 = PopupMenu1->addSeparator();
    PopCheckNow = AddItem(PopupMenu1, QStringLiteral("Проверить сейчас..."), kCheckNow,
                          &TForm1::ItemCheckNowClick);
    // The bold font is set by hand as well, so the default item stands out whatever the style
    // draws for a default action.
    PopupMenu1->setDefaultAction(PopCheckNow);
    QFont bold = PopCheckNow->font();
    bold.setBold(true);
    PopCheckNow->setFont(bold);
    N6 = PopupMenu1->addSeparator();
    PopOptionMail = AddItem(PopupMenu1, QStringLiteral("Настройки"), kOptionMail,
                            &TForm1::ItemOptionMailClick);

    PopupMenu2 = new QMenu(this);
    // The escaped backslash puts one backslash into the caption.
    N3 = AddItem(PopupMenu2, QStringLiteral("Открыть\\Закрыть"), kShowHide, &TForm1::N3Click);
    N7 = PopupMenu2->addSeparator();
    N12 = AddItem(PopupMenu2, QStringLiteral("Пометить как прочитанные все"), kReadLetterAll,
                  &TForm1::ItemReadLetterAllClick);
    N11 = PopupMenu2->addSeparator();
    N10 = AddItem(PopupMenu2, QStringLiteral("Выход"), kExit, &TForm1::ItexExitsClick);
}

void TForm1::StringGrid1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers /*Shift*/, int X,
                                  int Y)
{
    const TStringGrid::Coord cell = StringGrid1->MouseCoord(X, Y);
    if (Button != Qt::RightButton)
        return;
    // Row 0 and any lower value get no pop-up; a row above it is selected before the menu opens,
    // so the menu opens over the selected row.
    if (cell.row > 0) {
        StringGrid1->SetRow(cell.row);
        StringGrid1->SetPopupMenu(PopupMenu1);
    } else {
        // Cleared rather than left as it was, so a right click outside the mailbox rows never
        // opens the menu that an earlier click on a row set.
        StringGrid1->SetPopupMenu(nullptr);
    }
}
