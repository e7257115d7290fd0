// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/FormControls.h"

#include <QCheckBox>
#include <QComboBox>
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

namespace {

// The bold label of a field line, centred on the field's height.
QLabel *AddFieldLabel(QGroupBox *group, const QString &caption, int top)
{
    QFont bold = group->font();
    bold.setBold(true);
    QLabel *label = AddLabel(group, caption, QPoint(kLabelLeft, top), bold, kFieldLeft - kLabelGap - kLabelLeft);
    label->move(kLabelLeft, top + (kEditHeight - label->height()) / 2);
    return label;
}

int FieldTop(int line)
{
    return kFirstFieldTop + line * kFieldPitch;
}

}  // namespace

std::pair<QLabel *, QLineEdit *> AddFieldRow(QGroupBox *group, const QString &caption, int line,
                                             int fieldWidth)
{
    QLabel *label = AddFieldLabel(group, caption, FieldTop(line));
    auto *field = new QLineEdit(group);
    field->setGeometry(kFieldLeft, FieldTop(line), fieldWidth, kEditHeight);
    return {label, field};
}

std::pair<QLabel *, QComboBox *> AddChoiceRow(QGroupBox *group, const QString &caption, int line,
                                              int fieldWidth, const QStringList &choices)
{
    QLabel *label = AddFieldLabel(group, caption, FieldTop(line));
    auto *field = new QComboBox(group);
    field->addItems(choices);
    field->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    FitFont(field, fieldWidth);
    field->setGeometry(kFieldLeft, FieldTop(line), fieldWidth, kEditHeight);
    return {label, field};
}

void SetTabOrder(std::initializer_list<QWidget *> widgets)
{
    const std::vector<QWidget *> chain(widgets);
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
}
