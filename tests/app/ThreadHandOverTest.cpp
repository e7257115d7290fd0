// SPDX-License-Identifier: GPL-3.0-or-later
// The row hand-over: five cells in a fixed order, the time in the system's
// long time format without the time zone.

#include "app/StringGrid.h"
#include "app/TimeText.h"
#include "platform/qt/Text.h"
#include "tests/app/WindowFixture.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

using ThreadHandOverTest = WindowTest;

TEST_F(ThreadHandOverTest, SyncRowWritesTheTimeFirstAndTheNameLast)
{
    // Two mailboxes fill grid rows 1 ("a") and 2; the sync below writes only row 2.
    MakeQuietMailbox("a");
    MakeQuietMailbox("b");
    auto form = OpenWindow();
    TStringGrid &grid = *form->StringGrid1;
    std::vector<int> columns;
    // Columns in the order their cells change (a cell may report a change twice).
    QObject::connect(&grid, &QTableWidget::itemChanged, [&](QTableWidgetItem *item) {
        // Consecutive repeats from one column are collapsed, so a cell reporting twice counts
        // once; a column changing again after another would still be added.
        if (columns.empty() || columns.back() != item->column())
            columns.push_back(item->column());
    });

    // The expected time text below is built from this same 21:04:09.
    FNow = QTime(21, 4, 9);
    // The arguments land in reverse column order: the status in column 3, 3 in column 2, 17 in
    // column 1 and the name in column 0.
    form->SyncRow(2, statustext::Failed(1012), 3, 17, "Box");

    EXPECT_EQ(columns, (std::vector<int>{4, 3, 2, 1, 0}));
    EXPECT_EQ(grid.Cells(0, 2), "Box");
    EXPECT_EQ(grid.Cells(1, 2), "17");
    EXPECT_EQ(grid.Cells(2, 2), "3");
    EXPECT_EQ(grid.Cells(3, 2), statustext::Failed(1012));
    EXPECT_EQ(grid.Cells(4, 2), LongTimeText(QTime(21, 4, 9)));
    // The seconds must be in the text, so the cell and LongTimeText cannot agree on an empty or
    // shorter text.
    EXPECT_NE(grid.Cells(4, 2).find("04:09"), std::string::npos) << grid.Cells(4, 2);
    // Row 1 is untouched.
    EXPECT_EQ(grid.Cells(0, 1), "a");
    // Only row 2 was synced, so row 1's status cell stays empty.
    EXPECT_EQ(grid.Cells(3, 1), "");
}

TEST_F(ThreadHandOverTest, TheTimeTextHasNoTimeZone)
{
    const QTime time(9, 5, 7);
    const std::string text = LongTimeText(time);
    EXPECT_NE(text.find("05:07"), std::string::npos) << text;
    // Dropping the zone field leaves no space at either end.
    EXPECT_EQ(FromCp1251(text), FromCp1251(text).trimmed());
    const QString zone = QLocale::system().toString(time, QStringLiteral("t"));
    // An empty zone name would make the contains check below pass for any text.
    ASSERT_FALSE(zone.isEmpty());
    EXPECT_FALSE(FromCp1251(text).contains(zone)) << text;
}

TEST(TimeFormatTest, ZoneFieldsAreDroppedOutsideQuotes)
{
    const std::vector<std::pair<QString, QString>> cases = {
        {"HH:mm:ss t", "HH:mm:ss"},
        {"h:mm:ss AP t", "h:mm:ss AP"},
        {"HH:mm:ss tttt", "HH:mm:ss"},
        {"t HH:mm:ss", "HH:mm:ss"},
        {"H 'h' mm 'min' ss 's' t", "H 'h' mm 'min' ss 's'"},
        {"'at' HH:mm:ss", "'at' HH:mm:ss"},
        {"HH:mm:ss", "HH:mm:ss"},
        {"", ""},
    };
    // Zone fields go with their separating space, wherever they stand; quoted literals and formats
    // without a zone stay as they are.
    for (const auto &[format, expected] : cases)
        EXPECT_EQ(WithoutTimeZone(format), expected) << format.toStdString();
}

}  // namespace
