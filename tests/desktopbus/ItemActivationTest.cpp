// SPDX-License-Identifier: GPL-3.0-or-later
// The tray item's left click (Activate) and its exported menu, run from the
// tray's side of the bus.

#include "app/StatusBar.h"
#include "platform/CodePage.h"
#include "tests/desktopbus/BusFixture.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QDBusVariant>

#include <gtest/gtest.h>

namespace {

using ItemActivationTest = DesktopBusTest;

// The interface of the menu object the tray item's Menu property points to.
const QString kMenuInterface = QStringLiteral("com.canonical.dbusmenu");

// One entry of an exported menu: its id, its properties and its entries.
struct MenuEntry {
    int id = 0;
    QVariantMap properties;
    std::vector<MenuEntry> entries;
};

// Each layout node is a structure of an id, a property map and an array of variants, each variant
// wrapping a child node of the same shape; the function recurses once per child.
MenuEntry ReadMenuEntry(const QDBusArgument &argument)
{
    MenuEntry entry;
    argument.beginStructure();
    argument >> entry.id >> entry.properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        argument >> child;
        entry.entries.push_back(ReadMenuEntry(child.variant().value<QDBusArgument>()));
    }
    argument.endArray();
    argument.endStructure();
    return entry;
}

TEST_F(ItemActivationTest, ActivateHidesAndShowsTheWindow)
{
    auto form = OpenWindow();
    form->show();
    // The item service shows up only once the program has registered its item with the test's
    // watcher.
    ASSERT_TRUE(WaitUntil([&] { return !ItemService().isEmpty(); }));
    ASSERT_TRUE(form->isVisible());

    // Activate takes x and y; 0, 0 suffices here. Each call toggles the window, and windowShown
    // follows.
    Call(ItemService(), kItemPath, kItemInterface, QStringLiteral("Activate"), {0, 0});
    EXPECT_TRUE(WaitUntil([&] { return !form->isVisible(); }));
    EXPECT_FALSE(form->windowShown);

    Call(ItemService(), kItemPath, kItemInterface, QStringLiteral("Activate"), {0, 0});
    EXPECT_TRUE(WaitUntil([&] { return form->isVisible(); }));
    EXPECT_TRUE(form->windowShown);
}

// The menu holds the tray menu's five entries in order, with their texts, and
// a click on one runs its command.
TEST_F(ItemActivationTest, TheExportedMenuHoldsTheTrayMenuAndRunsIt)
{
    // A maildrop of two new letters, so the mark-all entry has something to clear.
    ScriptedPop3Server fresh(Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 b2", "+OK 1 b1", "+OK bye"}));
    MakeServerMailbox("fresh", fresh.Port());
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntil([&] { return !ItemService().isEmpty(); }));
    // Panel 1 holds the count of new letters in CP1251; 2 means the check's letters have been
    // counted.
    ASSERT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 2"); }));
    ASSERT_TRUE(WaitUntilWaiting("fresh"));

    const QString menuPath = ItemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    ASSERT_FALSE(menuPath.isEmpty());
    // Arguments: parent id 0 (the root), depth -1 (all levels), and an empty list (all
    // properties). The answer holds a revision and the root node.
    const QDBusMessage layout = Call(ItemService(), menuPath, kMenuInterface, QStringLiteral("GetLayout"),
                                     {0, -1, QStringList()});
    ASSERT_EQ(layout.arguments().size(), 2);
    const MenuEntry root = ReadMenuEntry(layout.arguments().at(1).value<QDBusArgument>());

    struct Expected {
        QString label;
        bool separator;
    };
    const std::vector<Expected> expected = {
        {QStringLiteral("Открыть\\Закрыть"), false},
        {QString(), true},
        {QStringLiteral("Пометить как прочитанные все"), false},
        {QString(), true},
        {QStringLiteral("Выход"), false},
    };
    ASSERT_EQ(root.entries.size(), expected.size());
    int markAll = -1;
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QVariantMap &properties = root.entries[i].properties;
        // A separator is told apart only by type "separator"; its label is not compared.
        EXPECT_EQ(properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator"),
                  expected[i].separator);
        if (!expected[i].separator) {
            EXPECT_EQ(properties.value(QStringLiteral("label")).toString(), expected[i].label);
        }
        // The entry's id is taken from the label. It stays -1 if no entry has that label, and the
        // Event call below is then sent for id -1.
        if (expected[i].label == QStringLiteral("Пометить как прочитанные все"))
            markAll = root.entries[i].id;
    }

    // Event takes the id, the event name, a data variant and a timestamp. 0u makes the timestamp
    // unsigned, as the method's signature needs.
    Call(ItemService(), menuPath, kMenuInterface, QStringLiteral("Event"),
         {markAll, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    EXPECT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 0"); }));
    // The click clears the new-letter alert as well as the count.
    EXPECT_FALSE(form->newMailAlert);
}

}  // namespace
