// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QPushButton;
class QShowEvent;

// What the program's dialogs have in common: the dialog frame, centred on the
// desktop at every showing, the keyboard of a form (Escape closes nothing,
// since no dialog has a cancel button; Enter presses the focused button, else
// the default button if the dialog has one), and the result carried in Tag.
//
// A dialog made with a parent belongs to the parent's window: the window
// manager keeps it over that window, and the window gets the keyboard focus
// back when the dialog closes.
//
// Tag is the result the dialog reports when it closes: kAccepted only when a
// handler set it just before closing, kCancelled otherwise. Every close, by a
// button, the title bar's close box or Alt+F4, reports Tag and puts it back
// to kCancelled, so each showing starts as cancelled.
class ModalForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int kAccepted = 1;
    static constexpr int kCancelled = 2;

    ModalForm(const QString &caption, int clientWidth, int clientHeight, QWidget *parent);

    // Shows the dialog and waits until it closes: kAccepted or kCancelled.
    int ShowModal();

    int Tag = kCancelled;

protected:
    // Sets Tag and closes the dialog, as the buttons' handlers do.
    void CloseWith(int tag);

    // The button Enter presses when the focus is on no button.
    void SetDefaultButton(QPushButton *button);

    // Every close passes here: the result is Tag, whatever Qt asked for.
    void done(int qtResult) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    QPushButton *FDefaultButton = nullptr;
};
