// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/StringGrid.h"
#include "app/WindowColours.h"
#include "platform/qt/Text.h"

#include <QPainter>
#include <QStyledItemDelegate>

namespace {

// The grid's own look of a data cell, to which the window's drawing is added.
constexpr int kDefaultTextOffset = 2;
// Mailbox rows' texts stand this far below the cell's top edge.
constexpr int kTextTop = 5;

// Paints every data cell the grid's default way, then hands it to the window.
class CellDrawing final : public QStyledItemDelegate {
public:
    explicit CellDrawing(TForm1 &form) : QStyledItemDelegate(form.StringGrid1), FForm(form) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        painter->save();
        painter->fillRect(option.rect, option.palette.color(selected ? QPalette::Highlight
                                                                     : QPalette::Base));
        painter->setPen(option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->setFont(option.font);
        painter->drawText(option.rect.adjusted(kDefaultTextOffset, kDefaultTextOffset, 0, 0),
                          Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                          index.data(Qt::DisplayRole).toString());
        FForm.StringGrid1DrawCell(*painter, index.column(), index.row() + 1, option.rect, selected);
        painter->restore();
    }

private:
    TForm1 &FForm;
};

}  // namespace

void TForm1::InstallCellDrawing()
{
    StringGrid1->setItemDelegate(new CellDrawing(*this));
}

void TForm1::StringGrid1DrawCell(QPainter &painter, int ACol, int ARow, const QRect &Rect,
                                 bool selected)
{
    if (mailList.empty()) {
        // The empty row of a table without mailboxes: a blue bar when current.
        if (selected && ARow >= 1)
            painter.fillRect(Rect, colours::kSelectedFill);
        return;
    }
    if (ARow < 1)
        return;
    const int index = IndexOfRow(ARow);
    const CheckState state = index >= 0 ? mailList[index]->state : CheckState::kChecked;
    painter.fillRect(Rect, selected ? colours::kSelectedFill : colours::kTableBackground);
    painter.setPen(colours::StateText(state, selected));
    // The grid's bold font; the text is not clipped to its cell.
    const QFont font = StringGrid1->font();
    painter.setFont(font);
    const int baseline = Rect.top() + kTextTop + QFontMetrics(font).ascent();
    painter.drawText(QPoint(Rect.left(), baseline), FromCp1251(StringGrid1->Cells(ACol, ARow)));
}

