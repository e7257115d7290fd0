// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FormControls.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

constexpr int kLabelLeft = 8;
constexpr int kLabelGap = 4;  // between a field's label and the field
constexpr int kFirstFieldTop = 24;  // below the group box's caption
constexpr int kNarrowestStretch = 50;  // percent of the font's width

// Narrows the widget's font until the widget asks for no more than `room`
// pixels of width.
void FitFont(QWidget *widget, int room)
{
    const int natural = widget->sizeHint().width();
    if (natural <= room)
        return;
    QFont font = widget->font();
    // A first guess from the proportion, then step by step: widths do not
    // shrink exactly in proportion.
    for (int stretch = std::max(kNarrowestStretch, QFont::Unstretched * room / natural);; --stretch) {
        font.setStretch(stretch);
        widget->setFont(font);
        if (widget->sizeHint().width() <= room || stretch == kNarrowestStretch)
            return;
    }
}

}  // namespace

QLabel *AddLabel(QWidget *parent, const QString &caption, QPoint at, const QFont &font, int room)
{
    auto *label = new QLabel(caption, parent);
    // Captions are shown as they stand, even when set later to a text that looks like markup.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    FitFont(label, room);
    label->move(at);
    label->adjustSize();
    return label;
}

QGroupBox *AddGroupBox(QWidget *parent, const QString &caption, QRect geometry)
{
    auto *group = new QGroupBox(caption, parent);
    group->setGeometry(geometry);
    return group;
}

QCheckBox *AddCheckBox(QWidget *parent, const QString &caption, QRect geometry)
{
    auto *box = new QCheckBox(caption, parent);
    box->setGeometry(geometry);
    FitFont(box, geometry.width());
    return box;
}

QPushButton *AddButton(QWidget *parent, const QString &caption, QPoint at)
{
    auto *button = new QPushButton(caption, parent);
    button->setGeometry(QRect(at, QSize(kButtonWidth, kButtonHeight)));
    return button;
}

std::pair<QLabel *, QLineEdit *> AddFieldRow(QGroupBox *group, const QString &caption, int line,
                                             int fieldWidth)
{
    const int top = kFirstFieldTop + line * kFieldPitch;
    QFont bold = group->font();
    bold.setBold(true);
    QLabel *label = AddLabel(group, caption, QPoint(kLabelLeft, top), bold, kFieldLeft - kLabelGap - kLabelLeft);
    label->move(kLabelLeft, top + (kEditHeight - label->height()) / 2);
    auto *field = new QLineEdit(group);
    field->setGeometry(kFieldLeft, top, fieldWidth, kEditHeight);
    return {label, field};
}

void SetTabOrder(std::initializer_list<QWidget *> widgets)
{
    const std::vector<QWidget *> chain(widgets);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
