// The process the crash test kills. It runs the main window over the settings
// folder of its current directory and gives it, without end, by turns the
// values of the two sets through every command that writes settings: edit
// (all fields but the name) and mark as read on each mailbox, then the
// program settings. Each finished command adds one to the counter mapped
// from the file named by the only argument. A failure ends the process with
// a message and status 2; it never goes on quietly.

#include "app/StringGrid.h"
#include "app/UnitVelmo.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"
#include "tests/app/DialogScript.h"
#include "tests/crash/SettingsSets.h"
#include "tests/crash/SharedCounter.h"
#include "tests/support/ManualStepWaiter.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <exception>
#include <memory>

namespace {

constexpr int kFailed = 2;

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "settings driver: %s\n", what);
    std::fflush(stderr);
    std::_Exit(kFailed);
}

void Edit(TForm1 &form, TFrmOption &dialog, int row, const crashsets::MailboxValues &values)
{
    DialogScript script;
    script.Then(dialog, [&] {
        dialog.Edit1->setText(QString::fromUtf8(values.host));
        dialog.Edit2->setText(QString::number(values.port));
        dialog.Edit3->setText(QString::fromUtf8(values.user));
        dialog.Edit4->setText(QString::fromUtf8(values.password));
        dialog.Edit5->setText(QString::number(values.minutes));
        dialog.Button1->click();
    });
    form.StringGrid1->SetRow(row);
    form.ItemOptionMailClick();
    if (!script.Done())
        Fail("the settings dialog did not open");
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
        dialog.Button1->click();
    });
    form.ItemGlobOptionsClick();
    if (!script.Done())
        Fail("the program settings dialog did not open");
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2)
        Fail("usage: velmo_crash_driver <counter file>");
    SharedCounter progress(argv[1]);
    QApplication app(argc, argv);

    // Each thread checks once at start (its port refuses at once) and then
    // waits for steps that never come: after that first check every mark as
    // read is taken, and no check follows an edit.
    TForm1Options options;
    options.threadOptions = [](const mailInfo &) {
        return MailThreadOptions{std::make_shared<ManualStepWaiter>()};
    };
    TForm1 form(options);
    TFrmOption frmOption;
    TFrmAbout frmAbout;
    TFrmGlobOpt frmGlobOpt;
    TFrmConfirm frmConfirm;
    form.SetDialogs({&frmOption, &frmAbout, &frmGlobOpt, &frmConfirm});
    if (form.mailCount != crashsets::kMailboxCount)
        Fail("not every mailbox loaded");

    try {
        // The files start with set A, so the first turn writes set B.
        for (int turn = 1;; ++turn) {
            const crashsets::ValueSet &set = crashsets::kSets[turn % 2];
            for (int row = 1; row <= form.mailCount; ++row) {
                Edit(form, frmOption, row, set.mailbox);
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
