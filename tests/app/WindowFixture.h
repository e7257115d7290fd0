// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/UnitVelmo.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"
#include "check/StatusText.h"
#include "platform/Autostart.h"
#include "platform/CodePage.h"
#include "tests/app/AppFixture.h"
#include "tests/app/StandInTrayHost.h"
#include "tests/support/ManualStepWaiter.h"
#include "tests/support/ScriptedPop3Server.h"

#include <QTime>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A main window over a temp settings folder whose mailboxes are checked
// against scripted POP3 peers on 127.0.0.1. Each mailbox's check thread waits
// between checks in steps the test grants by hand, so after its first check a
// thread stays put until the test says otherwise; the rows' clock stands
// still at FNow.
class WindowTest : public InTempDir {
protected:
    // A mailbox folder whose options file points at `port` on 127.0.0.1 (user
    // "user", password "secret", 10 minutes), with its stored letter.
    void MakeServerMailbox(const std::string &name, uint16_t port, const std::string &letter = "0");
    // A mailbox whose server greets and then says nothing: its first check
    // never ends, so its thread never hands anything over.
    void MakeQuietMailbox(const std::string &name) { MakeServerMailbox(name, FQuiet.Port()); }

    TForm1Options Options();
    // A window with the command dialogs below.
    std::unique_ptr<TForm1> OpenWindow();
    // The wait steps of the mailbox with this name.
    ManualStepWaiter &Steps(const std::string &namemail);

    // Processes events until the mailbox's thread waits after `taken` steps:
    // its check and hand-overs are over, so it takes a mark as read.
    bool WaitUntilWaiting(const std::string &namemail, uint64_t taken = 0);
    // Processes events until row `row` shows the status; false after kLimit.
    static bool WaitForStatus(TForm1 &form, int row, const std::string &status);
    // Ends the gathering of new-letter notifications under way, if one is:
    // the window's gathering time ends only so.
    void EndNoticeGathering();

    QTime FNow{9, 5, 7};
    // Whether the window's tray (a StandInTrayHost) is there when the window is made.
    bool FTrayAvailable = true;
    // The login start goes to FDir's "config/autostart", for this program
    // (no launcher beside it) in this working folder.
    autostart::Program FLoginProgram{FDir.File("bin/velmo"), FDir.Path()};
    ScriptedPop3Server FQuiet{{ScriptedPop3Server::Reply("+OK ready\r\n"), ScriptedPop3Server::Silence()}};

    // The dialogs the window's commands show, made after the window as the
    // program makes them.
    TFrmOption FrmOption;
    TFrmAbout FrmAbout;
    TFrmGlobOpt FrmGlobOpt;
    TFrmConfirm FrmConfirm;

private:
    std::map<std::string, std::shared_ptr<ManualStepWaiter>> FSteps;
    std::vector<std::function<void()>> FNoticesDue;
};

