// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StringGrid.h"

#include "app/WindowColours.h"
#include "platform/qt/DesktopFont.h"
#include "platform/qt/Text.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <array>
#include <stdexcept>

namespace {

// Pixel widths of columns 0 to 4, applied as fixed sections in the constructor. They sum to 483,
// less than the 509-pixel grid, and the header paints the part to their right itself.
constexpr std::array<int, TStringGrid::kColCount> kColWidths = {164, 92, 66, 102, 59};
// Header texts stand this far right of and below their cell's top-left corner.
constexpr int kFixedTextOffset = 2;
// The raw bytes of a cell, next to the text shown.
constexpr int kBytesRole = Qt::UserRole;

}  // namespace

// Row 0 of the grid: the fixed row, flat on the fixed colour, its texts at the
// top left of each cell, as tall as set (not as the style would make it).
class FixedRowHeader : public QHeaderView {
public:
    explicit FixedRowHeader(QWidget *parent)
        : QHeaderView(Qt::Horizontal, parent)
    {
        // With a minimum of zero, SetHeight can make the header lower than the minimum the base
        // class would otherwise keep, for example the 18 pixels the window sets.
        setMinimumHeight(0);
    }

    int Height() const { return FHeight; }
    void SetHeight(int height)
    {
        FHeight = height;
        // updateGeometry together with geometriesChanged makes the table lay out its viewport
        // again below the header's new height; sizeHint then reports that height.
        updateGeometry();
        emit geometriesChanged();
    }

    // The width is the total length of the sections; the height is the stored one, not one
    // computed by the style.
    QSize sizeHint() const override { return {length(), FHeight}; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QHeaderView::paintEvent(event);
        // Beyond the last column the row shows the table's background.
        const int end = length() - offset();
        if (end < viewport()->width()) {
            QPainter painter(viewport());
            painter.fillRect(QRect(end, 0, viewport()->width() - end, height()),
                             palette().color(QPalette::Base));
        }
    }

    void paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const override
    {
        // Each section is drawn flat: a fill, the window text colour, the header's font, and one
        // line of text inset from the top-left corner, with no style frame or sort mark.
        painter->fillRect(rect, colours::kSkyBlue);
        painter->setPen(palette().color(QPalette::WindowText));
        painter->setFont(font());
        const QRect textRect = rect.adjusted(kFixedTextOffset, kFixedTextOffset, 0, 0);
        painter->drawText(textRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          model()->headerData(logicalIndex, Qt::Horizontal).toString());
    }

private:
    // Until SetHeight is called, the header is as tall as a data row by default.
    int FHeight = TStringGrid::kDefaultRowHeight;
};

TStringGrid::TStringGrid(QWidget *parent)
    : QTableWidget(kMinRowCount - 1, kColCount, parent)
    , FHeader(new FixedRowHeader(this))
{
    setHorizontalHeader(FHeader);
    // Each column gets a header item here, so ItemAt always finds an item for row 0 and SetCells
    // never has to create one for it.
    for (int col = 0; col < kColCount; ++col)
        setHorizontalHeaderItem(col, new QTableWidgetItem);
    // Fixed, immovable and unclickable sections keep the columns at kColWidths whatever the user
    // does.
    FHeader->setSectionResizeMode(QHeaderView::Fixed);
    FHeader->setSectionsMovable(false);
    FHeader->setSectionsClickable(false);
    FHeader->setHighlightSections(false);
    FHeader->setStretchLastSection(false);
    for (int col = 0; col < kColCount; ++col)
        FHeader->resizeSection(col, kColWidths[col]);

    verticalHeader()->hide();
    // A zero minimum and a fixed mode let SetRowHeight give any data row the exact height asked
    // for.
    verticalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kDefaultRowHeight);

    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setDragEnabled(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setFont(DesktopFont(8, true));
    QPalette gridPalette = palette();
    gridPalette.setColor(QPalette::Base, colours::kTableBackground);
    setPalette(gridPalette);
    // Presses on the header's viewport never reach mousePressEvent; the filter reports them as
    // OnMouseDown instead.
    FHeader->viewport()->installEventFilter(this);
    SetRow(1);
}

QTableWidgetItem *TStringGrid::ItemAt(int col, int row) const
{
    // Maps grid coordinates to the widget's: (3, 0) is the header item of column 3, and (3, 2) is
    // item(1, 3).
    return row == 0 ? horizontalHeaderItem(col) : item(row - 1, col);
}

std::string TStringGrid::Cells(int col, int row) const
{
    // RowCount includes the header row, so row 0 passes this check and row RowCount() is the first
    // one that fails it.
    if (col < 0 || col >= kColCount || row < 0 || row >= RowCount())
        return {};
    const QTableWidgetItem *cell = ItemAt(col, row);
    if (!cell)
        return {};
    // The stored bytes are returned, not the shown text, so bytes that FromCp1251 cannot map
    // exactly still read back as written.
    return cell->data(kBytesRole).toByteArray().toStdString();
}

void TStringGrid::SetCells(int col, int row, const std::string &text)
{
    if (col < 0 || col >= kColCount || row < 0 || row >= RowCount())
        return;
    QTableWidgetItem *cell = ItemAt(col, row);
    if (!cell) {
        cell = new QTableWidgetItem;
        setItem(row - 1, col, cell);
    }
    // Both forms are kept: the raw bytes for Cells and the decoded text for display.
    cell->setData(kBytesRole, QByteArray::fromStdString(text));
    cell->setText(FromCp1251(text));
    // A write redraws its cell even when the text stays the same: the row's
    // colour follows its mailbox's state, which may have changed meanwhile.
    // A hidden grid is drawn whole when it shows; asking for the cell's place
    // would lay out every row added since the last write, once per write.
    if (isVisible())
        viewport()->update(visualItemRect(cell));
}

int TStringGrid::RowCount() const
{
    return rowCount() + 1;
}

void TStringGrid::SetRowCount(int count)
{
    if (count < kMinRowCount)
        throw std::out_of_range("Grid row count must be at least 2");
    setRowCount(count - 1);
    // Shrinking the table can remove the current row and leave none current; row 1 is then made
    // current again.
    if (currentRow() < 0)
        SetRow(1);
}

int TStringGrid::Row() const
{
    return currentRow() + 1;
}

void TStringGrid::SetRow(int row)
{
    // Column 0 is enough: selectionCommand widens the selection to the whole row.
    setCurrentCell(row - 1, 0);
}

int TStringGrid::RowHeight(int row) const
{
    return row == 0 ? FHeader->Height() : rowHeight(row - 1);
}

void TStringGrid::SetRowHeight(int row, int height)
{
    if (row == 0)
        FHeader->SetHeight(height);
    else
        setRowHeight(row - 1, height);
}

int TStringGrid::ColWidth(int col) const
{
    return columnWidth(col);
}

void TStringGrid::DeleteRow(int row)
{
    if (row < 1 || row >= RowCount())
        return;
    // With RowCount 3, DeleteRow(1) removes widget row 0 and leaves RowCount 2. With RowCount 2,
    // the single data row stays, and its cells are taken out and freed so it reads empty.
    if (RowCount() > kMinRowCount) {
        removeRow(row - 1);
        if (currentRow() < 0)
            SetRow(1);
    } else {
        for (int col = 0; col < kColCount; ++col)
            delete takeItem(0, col);
    }
}

TStringGrid::Coord TStringGrid::MouseCoord(int x, int y) const
{
    const QPoint point(x, y);
    // The header's rectangle in the grid's own coordinates, so the point can be tested without
    // mapping it first.
    const QRect header(FHeader->mapTo(this, QPoint(0, 0)), FHeader->size());
    if (header.contains(point)) {
        const int col = FHeader->logicalIndexAt(point.x() - header.left());
        // logicalIndexAt gives -1 right of the last section, so a point there counts as outside
        // every cell.
        return col < 0 ? Coord{-1, -1} : Coord{col, 0};
    }
    const QPoint inView = viewport()->mapFrom(this, point);
    // A point over the frame or the scroll bar lies outside the viewport and yields no cell,
    // rather than the cell indexAt would report for it.
    const QModelIndex index = viewport()->rect().contains(inView) ? indexAt(inView) : QModelIndex();
    if (!index.isValid())
        return {-1, -1};
    return {index.column(), index.row() + 1};
}

void TStringGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Only left presses reach the base class, so the other buttons neither select nor move the
        // current cell. OnClick fires only when the press lands on a cell, including the row that
        // is already current.
        QTableWidget::mousePressEvent(event);
        if (indexAt(at).isValid())
            emit OnClick();
    } else {
        event->accept();
    }
    // The press position is in viewport coordinates; it is mapped to the grid's own coordinates,
    // the ones MouseCoord takes.
    const QPoint inGrid = viewport()->mapTo(this, at);
    emit OnMouseDown(event->button(), event->modifiers(), inGrid.x(), inGrid.y());
}

void TStringGrid::keyPressEvent(QKeyEvent *event)
{
    const int before = currentRow();
    QTableWidget::keyPressEvent(event);
    // Keys that do not change the current row, such as Left or Right in a row-selecting table,
    // raise no OnClick.
    if (currentRow() != before)
        emit OnClick();
}

void TStringGrid::contextMenuEvent(QContextMenuEvent *event)
{
    if (FPopupMenu)
        FPopupMenu->popup(event->globalPos());
    // The request is accepted even when no menu is set, so it does not pass on to the parent
    // widget.
    event->accept();
}

// Presses on the header row count as presses on the grid.
bool TStringGrid::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FHeader->viewport() && event->type() == QEvent::MouseButtonPress) {
        const auto *press = static_cast<QMouseEvent *>(event);
        const QPoint inGrid = FHeader->viewport()->mapTo(this, press->position().toPoint());
        emit OnMouseDown(press->button(), press->modifiers(), inGrid.x(), inGrid.y());
    }
    // The press is only reported and then handed on to the base class, so the header still handles
    // it.
    return QTableWidget::eventFilter(watched, event);
}

// The selection is the current row, whole: never empty, never two rows.
QItemSelectionModel::SelectionFlags TStringGrid::selectionCommand(const QModelIndex &index,
                                                                  const QEvent *event) const
{
    // A release, or a press off any cell, keeps the current selection; every other command
    // replaces the selection with the whole row of the index.
    if (!index.isValid() || (event && event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    return QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows;
}
