// SPDX-License-Identifier: GPL-3.0-or-later
// The string grid that stands in the main window's table.

#include "app/StringGrid.h"

#include <QHeaderView>
#include <QPaintEvent>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

TEST(StringGridTest, StartsWithTheHeaderRowAndOneEmptyDataRow)
{
    TStringGrid grid;
    // RowCount counts the header as a row: 2 means the header plus one data row.
    EXPECT_EQ(grid.RowCount(), 2);
    EXPECT_EQ(grid.columnCount(), 5);
    EXPECT_EQ(grid.Row(), 1);
    for (int col = 0; col < 5; ++col) {
        EXPECT_EQ(grid.Cells(col, 0), "");
        EXPECT_EQ(grid.Cells(col, 1), "");
    }
}

TEST(StringGridTest, CellsKeepTheirBytesAndShowTheirText)
{
    TStringGrid grid;
    // This gives the header plus data rows 1 and 2.
    grid.SetRowCount(3);
    // 0x98 has no character in Windows-1251; the cell still gives its bytes back.
    const std::string name = "\xdf\xf9\xe8\xea \x98";  // "Ящик " and an undefined byte
    // Grid row 2 is model row 1, which is why the text is read back through item(1, 0).
    grid.SetCells(0, 2, name);
    // Row 0 is the header, so this cell appears as the horizontal header item's text.
    grid.SetCells(4, 0, "\xc2\xf0\xe5\xec\xff");  // "Время"

    EXPECT_EQ(grid.Cells(0, 2), name);
    // The byte with no Windows-1251 character appears as U+FFFD, while Cells still returns the
    // original bytes.
    EXPECT_EQ(grid.item(1, 0)->text(), QStringLiteral("Ящик \uFFFD"));
    EXPECT_EQ(grid.Cells(4, 0), "\xc2\xf0\xe5\xec\xff");
    EXPECT_EQ(grid.horizontalHeaderItem(4)->text(), QStringLiteral("Время"));
    EXPECT_EQ(grid.Cells(1, 2), "");

    grid.SetCells(0, 2, "");
    EXPECT_EQ(grid.Cells(0, 2), "");
}

namespace {

// Collects what the grid's viewport repaints.
class PaintRecorder final : public QObject {
public:
    // The union of every region the viewport has been asked to paint since the filter was
    // installed.
    QRegion painted;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // Returning false lets the paint event reach the viewport as usual; the filter only
        // records it.
        return false;
    }
};

}  // namespace

// The row's colour follows its mailbox's state, so rewriting a cell with the
// text it already holds must still repaint it.
TEST(StringGridTest, RewritingACellWithTheSameTextRepaintsIt)
{
    TStringGrid grid;
    grid.SetRowCount(3);
    grid.SetCells(0, 2, "box");
    grid.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid));
    // Earlier paints are flushed so that the recorder sees only what the rewrite causes.
    QCoreApplication::processEvents();

    PaintRecorder recorder;
    grid.viewport()->installEventFilter(&recorder);
    grid.SetCells(0, 2, "box");
    QCoreApplication::processEvents();

    const QRect cell = grid.visualItemRect(grid.item(1, 0));
    EXPECT_TRUE(recorder.painted.contains(cell)) << "painted: " << recorder.painted.boundingRect().x()
                                                 << "," << recorder.painted.boundingRect().y() << " "
                                                 << recorder.painted.boundingRect().width() << "x"
                                                 << recorder.painted.boundingRect().height();
}

TEST(StringGridTest, CellsOutsideTheGridReadEmptyAndIgnoreWrites)
{
    TStringGrid grid;
    grid.SetRowCount(3);
    // Column 5 is past the last column (columns run 0 to 4). Rows 3 and 100 are past RowCount, and
    // -1 is before the start.
    const std::vector<std::pair<int, int>> outside = {{-1, 1}, {5, 1}, {0, -1}, {0, 3}, {0, 100}};
    for (const auto &[col, row] : outside) {
        SCOPED_TRACE(testing::Message() << "cell " << col << "," << row);
        grid.SetCells(col, row, "x");
        EXPECT_EQ(grid.Cells(col, row), "");
    }
    EXPECT_EQ(grid.RowCount(), 3);
    // Qt's rowCount() leaves out the header row, so it is always one less than RowCount().
    EXPECT_EQ(grid.rowCount(), 2);
}

TEST(StringGridTest, RowCountCountsTheHeaderRowAndNeverDropsBelowTwo)
{
    TStringGrid grid;
    grid.SetRowCount(4);
    grid.SetCells(0, 3, "c");
    grid.SetCells(0, 2, "b");
    EXPECT_EQ(grid.RowCount(), 4);
    EXPECT_EQ(grid.rowCount(), 3);

    // Rows cut off go with their cells; rows added again are empty.
    grid.SetRowCount(3);
    EXPECT_EQ(grid.Cells(0, 2), "b");
    grid.SetRowCount(4);
    EXPECT_EQ(grid.Cells(0, 3), "");

    // Counts below 2 throw std::out_of_range, and the row count stays at 4.
    EXPECT_THROW(grid.SetRowCount(1), std::out_of_range);
    EXPECT_THROW(grid.SetRowCount(0), std::out_of_range);
    EXPECT_EQ(grid.RowCount(), 4);
}

TEST(StringGridTest, CurrentRowCountsFromOneAndSurvivesShrinking)
{
    TStringGrid grid;
    grid.SetRowCount(5);
    EXPECT_EQ(grid.Row(), 1);
    grid.SetRow(4);
    EXPECT_EQ(grid.Row(), 4);
    // Row() counts from 1 with the header as row 0, while Qt's currentRow() counts data rows from
    // 0.
    EXPECT_EQ(grid.currentRow(), 3);
    // Whole rows are selected.
    EXPECT_EQ(grid.selectionModel()->selectedRows().size(), 1);
    grid.SetRowCount(2);
    // Shrinking to a single data row moves the current row back to 1.
    EXPECT_EQ(grid.Row(), 1);
}

TEST(StringGridTest, RowHeightsOfHeaderAndDataRows)
{
    TStringGrid grid;
    grid.SetRowCount(3);
    EXPECT_EQ(grid.RowHeight(0), 24);
    EXPECT_EQ(grid.RowHeight(1), 24);
    EXPECT_EQ(grid.RowHeight(2), 24);

    grid.SetRowHeight(0, 18);
    grid.SetRowHeight(2, 30);
    EXPECT_EQ(grid.RowHeight(0), 18);
    EXPECT_EQ(grid.RowHeight(1), 24);
    EXPECT_EQ(grid.RowHeight(2), 30);

    grid.resize(509, 189);
    grid.show();
    // Row 0's height sets the header view's height.
    EXPECT_EQ(grid.horizontalHeader()->height(), 18);
    // The header lies outside the viewport, so data row 1 starts at the viewport's top.
    EXPECT_EQ(grid.visualRect(grid.model()->index(0, 0)).top(), 0);
}
