// SPDX-License-Identifier: GPL-3.0-or-later
#include "FloorWindow.h"

#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QTableWidget>

#include <array>

namespace {

// Five columns, one per header label in MakeTable; it also sizes each row's text array, so adding
// a column means adding both a header label and a cell text.
constexpr int kColumns = 5;
// What a mailbox's row shows once its first check has found nothing new.
constexpr int kLettersShown = 10;
// Every row shows this same status and this fixed time; nothing here takes them from a real check.
const QString kCheckedStatus = QStringLiteral("Проверен");
const QString kCheckTime = QStringLiteral("23:59:59");

// With the default empty QKeySequence, the item gets no shortcut.
void AddItem(QMenu *menu, const QString &caption, const QKeySequence &shortcut = {})
{
    menu->addAction(caption)->setShortcut(shortcut);
}

// The program's main menu, item for item.
QMenuBar *MakeMenuBar(QWidget *window)
{
    auto *bar = new QMenuBar(window);
    QMenu *file = bar->addMenu(QStringLiteral("Ф&айл"));
    AddItem(file, QStringLiteral("Выход"), QKeySequence(Qt::CTRL | Qt::Key_X));

    QMenu *mailbox = bar->addMenu(QStringLiteral("&Ящик"));
    AddItem(mailbox, QStringLiteral("&Создать новый..."), QKeySequence(Qt::Key_Insert));
    AddItem(mailbox, QStringLiteral("У&далить текущий"), QKeySequence(Qt::Key_Delete));
    mailbox->addSeparator();
    AddItem(mailbox, QStringLiteral("&Проверить..."), QKeySequence(Qt::CTRL | Qt::Key_G));
    AddItem(mailbox, QStringLiteral("Проверить &все"), QKeySequence(Qt::CTRL | Qt::Key_A));
    mailbox->addSeparator();
    AddItem(mailbox, QStringLiteral("Пометить как прочитанные"));
    AddItem(mailbox, QStringLiteral("Пометить как прочитанные все"));
    mailbox->addSeparator();
    AddItem(mailbox, QStringLiteral("Настройки"));

    QMenu *program = bar->addMenu(QStringLiteral("Программа"));
    AddItem(program, QStringLiteral("Настройки"));
    bar->addAction(QStringLiteral("&О программе"));
    return bar;
}

// Zero rows gives a table with headers only; each row is filled the same way except for its name.
QTableWidget *MakeTable(QWidget *window, int rows)
{
    auto *table = new QTableWidget(rows, kColumns, window);
    table->setHorizontalHeaderLabels({QStringLiteral("Название ящика"), QStringLiteral("Кол-во писем"),
                                      QStringLiteral("Новые"), QStringLiteral("Статус"), QStringLiteral("Время")});
    // Hiding the row numbers, selecting whole rows and blocking edits makes the table behave like
    // a read-only list.
    table->verticalHeader()->hide();
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < rows; ++row) {
        // The name pads row + 1 to three digits: row 0 gives "box001" and row 41 gives "box042";
        // from row 999 on the name is wider, e.g. "box1000".
        const std::array<QString, kColumns> texts = {
            QStringLiteral("box%1").arg(row + 1, 3, 10, QLatin1Char('0')), QString::number(kLettersShown),
            QString::number(0), kCheckedStatus, kCheckTime};
        for (int column = 0; column < kColumns; ++column)
            table->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    return table;
}

QStatusBar *MakeStatusBar(QWidget *window, int rows)
{
    auto *bar = new QStatusBar(window);
    bar->setSizeGripEnabled(false);
    // The total is rows × kLettersShown, so 20 rows give 200, which matches the sum of the table's
    // letter-count column.
    const std::array<QString, 4> texts = {QStringLiteral("Всего: %1").arg(rows * kLettersShown),
                                          QStringLiteral("Новых: 0"), QStringLiteral("Ошибок: 0"),
                                          QStringLiteral("Проверен успешно")};
    for (const QString &text : texts)
        bar->addWidget(new QLabel(text, bar));
    return bar;
}

}  // namespace

std::unique_ptr<QMainWindow> MakeFloorWindow(int rows)
{
    // The menu bar, table and status bar are all children of this window, so destroying the
    // returned pointer deletes them too.
    auto window = std::make_unique<QMainWindow>();
    window->setMenuBar(MakeMenuBar(window.get()));
    window->setCentralWidget(MakeTable(window.get(), rows));
    window->setStatusBar(MakeStatusBar(window.get(), rows));
    return window;
}
