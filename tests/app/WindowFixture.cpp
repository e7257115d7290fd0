// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/app/WindowFixture.h"

#include "app/StringGrid.h"
#include "tests/support/TestMailbox.h"

#include <utility>

void WindowTest::MakeServerMailbox(const std::string &name, uint16_t port, const std::string &letter)
{
    // Starts from the shared test mailbox on this port, then sets its name and stored letter
    // before writing its options file.
    mailInfo info = TestMailbox(port);
    info.namemail = name;
    info.letter = letter;
    MakeMailbox(name, OptionsFileText(info));
}

std::unique_ptr<TForm1> WindowTest::OpenWindow()
{
    auto form = std::make_unique<TForm1>(Options());
    // The dialogs are fixture members, so the returned window must be destroyed before the fixture
    // is.
    form->SetDialogs({&FrmOption, &FrmAbout, &FrmGlobOpt, &FrmConfirm});
    return form;
}

TForm1Options WindowTest::Options()
{
    TForm1Options options;
    options.threadOptions = [this](const mailInfo &info) {
        // Each thread made for a mailbox name replaces the waiter kept under that name, so
        // Steps(name) reaches the waiter of the latest thread made for it.
        auto &steps = FSteps[info.namemail];
        steps = std::make_shared<ManualStepWaiter>();
        return MailThreadOptions{steps};
    };
    // Reads FNow at each call, so a test that changes FNow moves the window's clock.
    options.clock = [this] { return FNow; };
    options.trayHost = [this](QObject *parent) { return new StandInTrayHost(FTrayAvailable, parent); };
    // Nothing runs here: each due action waits in FNoticesDue until EndNoticeGathering.
    options.noticeSchedule = [this](std::function<void()> due) { FNoticesDue.push_back(std::move(due)); };
    options.autostartEntry = [this] {
        return autostart::Entry({FDir.File("config"), FDir.File("home")}, FLoginProgram);
    };
    return options;
}

ManualStepWaiter &WindowTest::Steps(const std::string &namemail)
{
    // at throws std::out_of_range when no thread has been made for this name yet.
    return *FSteps.at(namemail);
}

bool WindowTest::WaitUntilWaiting(const std::string &namemail, uint64_t taken)
{
    return WaitUntil([&] { return Steps(namemail).IsParkedAt(taken); });
}

bool WindowTest::WaitForStatus(TForm1 &form, int row, const std::string &status)
{
    return WaitUntil([&] { return form.StringGrid1->Cells(3, row) == status; });
}

void WindowTest::EndNoticeGathering()
{
    // The list is swapped out before the actions run, so an action that schedules again lands in
    // the new list and waits for the next call.
    for (const std::function<void()> &due : std::exchange(FNoticesDue, {}))
        due();
}
