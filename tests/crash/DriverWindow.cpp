#include "tests/crash/DriverWindow.h"

#include "tests/support/ManualStepWaiter.h"

#include <memory>

namespace {

TForm1Options WaitingThreads()
{
    TForm1Options options;
    options.threadOptions = [](const mailInfo &) {
        return MailThreadOptions{std::make_shared<ManualStepWaiter>()};
    };
    return options;
}

}  // namespace

DriverWindow::DriverWindow()
    : form(WaitingThreads())
{
    form.SetDialogs({&frmOption, &frmAbout, &frmGlobOpt, &frmConfirm});
}
