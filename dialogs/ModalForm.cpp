// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/ModalForm.h"

#include "dialogs/DialogFrame.h"
#include "platform/qt/WindowFocus.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>

ModalForm::ModalForm(const QString &caption, int clientWidth, int clientHeight, QWidget *parent)
    : QDialog(parent)
{
    SetDialogFrame(*this, caption, clientWidth, clientHeight);
}

int ModalForm::ShowModal()
{
    // exec() gives 0 only when the dialog was hidden without being closed,
    // which counts as cancelled like any other way out.
    const int result = exec() == kAccepted ? kAccepted : kCancelled;
    ReturnFocusTo(parentWidget() ? parentWidget()->window() : nullptr);
    return result;
}

void ModalForm::CloseWith(int tag)
{
    Tag = tag;
    close();
}

void ModalForm::SetDefaultButton(QPushButton *button)
{
    FDefaultButton = button;
    button->setDefault(true);
}

void ModalForm::done(int)
{
    const int result = Tag;
    Tag = kCancelled;
    QDialog::done(result);
}

void ModalForm::keyPressEvent(QKeyEvent *event)
{
    // Only keys no child took arrive here. A focused button has already
    // taken Enter itself.
    if (event->matches(QKeySequence::Cancel))
        return;
    const bool enter = (event->key() == Qt::Key_Return && event->modifiers() == Qt::NoModifier)
        || (event->key() == Qt::Key_Enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier);
    if (enter) {
        if (FDefaultButton && FDefaultButton->isVisible() && FDefaultButton->isEnabled())
            FDefaultButton->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ModalForm::showEvent(QShowEvent *event)
{
    // Qt places a dialog over its parent; the program's dialogs stand in the
    // middle of the desktop. A window system's own show (a restore) keeps the
    // place the dialog has.
    QDialog::showEvent(event);
    if (!event->spontaneous())
        CentreOnDesktop(*this);
}
