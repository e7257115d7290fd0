// SPDX-License-Identifier: GPL-3.0-or-later
// The process the crash tests kill. It runs the main window over the settings
// folder of its current directory and gives it, without end, by turns the
// values of the two sets through every command that writes settings: edit
// (all fields but the name) and mark as read on each mailbox, then the
// program settings. With the second argument "rename" it renames its one
// mailbox instead, between kRenameNames by turns. Each finished command adds
// one to the counter mapped from the file named by the first argument. A
// failure, a message box included, ends the process with a message and status
// 2; it never goes on quietly.

#include "app/StringGrid.h"
#include "app/UnitVelmo.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"
#include "tests/app/DialogScript.h"
#include "tests/app/ModalBoxWatcher.h"
#include "tests/crash/DriverWindow.h"
#include "tests/crash/SettingsSets.h"
#include "tests/crash/SharedCounter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace {

constexpr int kFailed = 2;

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "settings driver: %s\n", what);
    std::fflush(stderr);
    std::_Exit(kFailed);
}

void Edit(DriverWindow &window, int row, const crashsets::MailboxValues &values)
{
    const bool opened = window.Edit(row, [&](TFrmOption &dialog) {
        dialog.Edit1->setText(QString::fromUtf8(values.host));
        dialog.Edit2->setText(QString::number(values.port));
        dialog.Edit3->setText(QString::fromUtf8(values.user));
        dialog.Edit4->setText(QString::fromUtf8(values.password));
        dialog.Edit5->setText(QString::number(values.minutes));
    });
    if (!opened)
        Fail("the settings dialog did not open");
}

void Rename(DriverWindow &window, const std::string &name)
{
    const ModalBoxWatcher boxes;
    if (!window.Edit(1, [&](TFrmOption &dialog) { dialog.Edit7->setText(QString::fromUtf8(name)); }))
        Fail("the settings dialog did not open");
    if (!boxes.Boxes().empty())
        Fail(boxes.Boxes().front().text.toUtf8().constData());
}

void MarkRead(TForm1 &form, int row)
{
    form.StringGrid1->SetRow(row);
    form.ItemReadLetterClick();
}

void ProgramSettings(TForm1 &form, TFrmGlobOpt &dialog, const crashsets::ProgramValues &values)
{
    DialogScript script;
    script.Then(dialog, [&] {
        dialog.CheckBox1->setChecked(values.hideTaskbar);
        dialog.CheckBox2->setChecked(values.blinkOnError);
        dialog.CheckBox3->setChecked(values.notify);
        dialog.Button1->click();
    });
    form.ItemGlobOptionsClick();
    if (!script.Done())
        Fail("the program settings dialog did not open");
}

}  // namespace

int main(int argc, char **argv)
{
    const bool renames = argc == 3 && std::string_view(argv[2]) == "rename";
    if (argc != 2 && !renames)
        Fail("usage: velmo_crash_driver <counter file> [rename]");
    SharedCounter progress(argv[1]);
    QApplication app(argc, argv);

    DriverWindow window;
    TForm1 &form = window.form;
    TFrmGlobOpt &frmGlobOpt = window.frmGlobOpt;

    try {
        if (renames) {
            if (form.mailCount != 1)
                Fail("not one mailbox to rename");
            for (;;) {
                const std::string &name = form.mailList[0]->info.namemail;
                Rename(window, name == crashsets::kRenameNames[0] ? crashsets::kRenameNames[1]
                                                                  : crashsets::kRenameNames[0]);
                progress.Add();
            }
        }
        if (form.mailCount != crashsets::kMailboxCount)
            Fail("not every mailbox loaded");
        // The files start with set A, so the first turn writes set B.
        for (int turn = 1;; ++turn) {
            const crashsets::ValueSet &set = crashsets::kSets[turn % 2];
            for (int row = 1; row <= form.mailCount; ++row) {
                Edit(window, row, set.mailbox);
                progress.Add();
                MarkRead(form, row);
                progress.Add();
            }
            ProgramSettings(form, frmGlobOpt, set.program);
            progress.Add();
        }
    } catch (const std::exception &error) {
        Fail(error.what());
    }
}
