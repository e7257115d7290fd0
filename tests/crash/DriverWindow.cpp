// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/crash/DriverWindow.h"

#include "app/StringGrid.h"
#include "tests/app/DialogScript.h"
#include "tests/app/StandInTrayHost.h"
#include "platform/Autostart.h"
#include "platform/FileSystem.h"
#include "tests/support/ManualStepWaiter.h"

#include <QPushButton>

#include <memory>

namespace {

TForm1Options WaitingThreads()
{
    TForm1Options options;
    options.threadOptions = [](const mailInfo &) {
        return MailThreadOptions{std::make_shared<ManualStepWaiter>()};
    };
    // A tray, so that the program settings dialog takes every box, and an
    // autostart folder of the test's own, beside the settings folder.
    options.trayHost = [](QObject *parent) { return new StandInTrayHost(true, parent); };
    options.autostartEntry = [] {
        return autostart::Entry({fs::GetCurrentDir() + "/config", {}}, autostart::ThisProgram());
    };
    return options;
}

}  // namespace

DriverWindow::DriverWindow()
    : form(WaitingThreads())
{
    form.SetDialogs({&frmOption, &frmAbout, &frmGlobOpt, &frmConfirm});
}

bool DriverWindow::Edit(int row, const std::function<void(TFrmOption &dialog)> &fill)
{
    DialogScript script;
    script.Then(frmOption, [&] {
        fill(frmOption);
        frmOption.Button1->click();
    });
    form.StringGrid1->SetRow(row);
    form.ItemOptionMailClick();
    return script.Done();
}
