// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"
#include "platform/InstanceCall.h"
#include "platform/InstanceGuard.h"
#include "platform/qt/Guarded.h"
#include "platform/qt/InstanceListener.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/VelmoApplication.h"
#include "resources/ProgramTitle.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace {

// The exit status of a start that could not take the guard.
constexpr int kRefusedStatus = 1;

// The guard's folder or lock file cannot be used, so the start cannot tell
// whether another copy runs: the reason goes to standard error and into an
// error box, and the program ends.
int RefuseStart(char *program, const std::string &problem)
{
    const std::string text = "Программа не может запуститься: " + problem + ".";
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    int qtArgc = 1;
    char *qtArgv[] = {program, nullptr};
    VelmoApplication app(qtArgc, qtArgv);
    app.SetTitle(ProgramTitle());
    ShowErrorMessage(QString::fromStdString(text));
    return kRefusedStatus;
}

}  // namespace

int main(int /*argc*/, char *argv[])
{
    // One copy per user session: a second start asks the running copy to
    // show its window and leaves, before any window exists or any file is
    // touched, whether or not an answer comes. A guard that cannot be taken
    // at all (its folder or file is not the user's own) ends the start with
    // the reason. The guard is held until the process ends, however it ends.
    InstanceGuard guard("MYPROGRAM_CHECKEXIST");
    switch (guard.Acquire()) {
    case InstanceGuard::Outcome::kAcquired:
        break;
    case InstanceGuard::Outcome::kTaken:
        instancecall::AskToShowWindow(InstanceGuard::SocketPath(guard.Name()), instancecall::kAnswerLimit);
        return 0;
    case InstanceGuard::Outcome::kRefused:
        return RefuseStart(argv[0], guard.Problem());
    }

    // The program reads no command line: Qt gets the program name alone, so
    // options such as -platform or -stylesheet have no effect.
    int qtArgc = 1;
    char *qtArgv[] = {argv[0], nullptr};
    VelmoApplication app(qtArgc, qtArgv);
    app.SetTitle(ProgramTitle());

    // The windows live as long as the process: they are never destroyed, since
    // check threads may still hand results to the main window when it ends.
    // The dialogs are the main window's own (the window manager keeps them
    // over it and the focus goes back to it when one closes) and live as long
    // as it does; they are made when a command first needs one, so that the
    // main window shows without waiting for them. The tray icon and the checks
    // start once the main window is on the screen, for the same reason.
    std::unique_ptr<TForm1> Form1;
    try {
        TForm1Options options;
        options.watchOnceShown = true;
        options.watchSleepAndNetwork = true;
        Form1 = std::make_unique<TForm1>(std::move(options));
        Form1->SetDialogMaker([owner = Form1.get()] {
            auto *FrmOption = new TFrmOption(owner);
            auto *FrmAbout = new TFrmAbout(owner);
            auto *FrmGlobOpt = new TFrmGlobOpt(owner);
            auto *FrmConfirm = new TFrmConfirm(owner);
            return TForm1Dialogs{FrmOption, FrmAbout, FrmGlobOpt, FrmConfirm};
        });
        app.SetMainWindow(Form1.get());
        // Requests of later starts are taken once the event loop runs; a
        // start that finds no listener just ends.
        InstanceListener listener;
        QObject::connect(&listener, &InstanceListener::ShowRequested, Form1.get(),
                         Guarded(Form1.get(), &TForm1::ShowOnRequest));
        listener.Listen(guard);
        Form1->show();
        // A window that skips the taskbar gets the keyboard focus from the
        // window manager only when it asks for it.
        Form1->activateWindow();
        app.exec();
    } catch (const std::exception &error) {
        ShowErrorMessage(QString::fromUtf8(error.what()));
    } catch (...) {
        ShowErrorMessage(QString());
    }
    // End at once, without destructors: running check threads are neither
    // stopped nor waited for.
    std::quick_exit(0);
}
