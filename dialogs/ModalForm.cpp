#include "dialogs/ModalForm.h"

#include "dialogs/DialogFrame.h"

#include <QKeyEvent>
#include <QPushButton>

ModalForm::ModalForm(const QString &caption, int clientWidth, int clientHeight, QWidget *parent)
    : QDialog(parent)
{
    SetDialogFrame(*this, caption, clientWidth, clientHeight);
}

int ModalForm::ShowModal()
{
    // exec() gives 0 only when the dialog was hidden without being closed,
    // which counts as cancelled like any other way out.
    return exec() == kAccepted ? kAccepted : kCancelled;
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
