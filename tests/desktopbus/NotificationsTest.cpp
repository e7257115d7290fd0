// SPDX-License-Identifier: GPL-3.0-or-later
// Desktop notifications of new letters, seen by the test's notification
// service: when they come, their texts and icon, one per mailbox replaced in
// place, many mailboxes at once in one, a body with markup's characters, the
// default action, the program setting, no service at all, their closing when
// the program ends, and the window's request for attention on a desktop
// without a tray. The window gathers the rises until the test ends the
// gathering (EndNoticeGathering).

#include "app/NewMailNotices.h"
#include "app/StatusBar.h"
#include "platform/CodePage.h"
#include "platform/notify/DesktopNotifications.h"
#include "tests/desktopbus/BusFixture.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/TestMailbox.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>

#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace {

using NotificationsTest = DesktopBusTest;

const QString kSummary = QStringLiteral("Новые письма");

// A maildrop of `count` letters, all new, for one check.
ScriptedPop3Server::Script Maildrop(int count)
{
    std::vector<std::string> lines = {"+OK ready", "+OK", "+OK",
                                      "+OK " + std::to_string(count) + " " + std::to_string(100 * count)};
    for (int i = count; i >= 1; --i)
        lines.push_back("+OK " + std::to_string(i) + " id" + std::to_string(i));
    lines.push_back("+OK bye");
    ScriptedPop3Server::Script script;
    for (const std::string &line : lines)
        script.push_back(ScriptedPop3Server::Reply(line + "\r\n"));
    return script;
}

class NotifyingWindow : public NotificationsTest {
protected:
    void SetNotify(bool on)
    {
        MakeFolder("velmo");
        FDir.Write("velmo/globaloptions.velmo", std::string("[interface]\r\nnotify=") + (on ? "1" : "0") + "\r\n");
    }
    // Checks the mailbox again (its wait ends at the next step, its
    // `taken`th), waits for the check's end and ends the gathering of the
    // notifications. A notification it shows has reached the service once
    // the program has asked the service what it can do (the first time).
    void CheckAgain(TForm1 &form, const std::string &namemail, uint64_t taken)
    {
        form.mailList.at(static_cast<size_t>(IndexOfName(form, namemail)))->thread->CheckNow();
        Steps(namemail).Grant(1);
        ASSERT_TRUE(WaitUntilWaiting(namemail, taken));
        EndNoticeGathering();
        ProgramRoundTrip();
    }
    static int IndexOfName(const TForm1 &form, const std::string &namemail)
    {
        for (size_t i = 0; i < form.mailList.size(); ++i)
            if (form.mailList[i]->info.namemail == namemail)
                return static_cast<int>(i);
        return -1;
    }
    bool WaitForCalls(size_t count)
    {
        return WaitUntil([&] { return FNotifications.Calls().size() >= count; });
    }
    // The window over mailbox "a" on FServer and "b" on `other`, once both
    // have been checked and the gathering of their notifications has ended.
    std::unique_ptr<TForm1> OpenOnTwoMailboxes(const ScriptedPop3Server &other)
    {
        MakeServerMailbox("a", FServer.Port());
        MakeServerMailbox("b", other.Port());
        auto form = OpenWindow();
        EXPECT_TRUE(WaitUntilWaiting("a"));
        EXPECT_TRUE(WaitUntilWaiting("b"));
        EndNoticeGathering();
        return form;
    }

    ScriptedPop3Server FServer{Maildrop(2)};
};

TEST_F(NotifyingWindow, ARiseInNewLettersNotifiesAndTheNextRiseReplacesIt)
{
    SetNotify(true);
    WriteMailboxFolder(FDir, "Работа", FServer.Port());
    const std::string name = codepage::Cp1251("Работа");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntilWaiting(name));
    EXPECT_EQ(FNotifications.Calls().size(), 0u);  // gathered, not yet shown
    EndNoticeGathering();
    ASSERT_TRUE(WaitForCalls(1));
    const NotifyCall first = FNotifications.Calls().at(0);
    EXPECT_EQ(first.summary, kSummary);
    EXPECT_EQ(first.body, QStringLiteral("Работа: 2"));
    EXPECT_EQ(first.appName, QStringLiteral("Velmo"));
    EXPECT_EQ(first.appIcon, QStringLiteral("velmo"));
    EXPECT_EQ(first.replacesId, 0u);
    EXPECT_TRUE(first.actions.contains(QStringLiteral("default")));
    EXPECT_EQ(first.imageHeight, 64);
    EXPECT_GT(first.imageWidth, 0);

    // The same letters again: no rise, nothing new.
    CheckAgain(*form, name, 1);
    EXPECT_EQ(FNotifications.Calls().size(), 1u);

    // One more letter: the notification is replaced in place.
    FServer.SetScript(Maildrop(3));
    CheckAgain(*form, name, 2);
    ASSERT_EQ(FNotifications.Calls().size(), 2u);
    EXPECT_EQ(FNotifications.Calls().at(1).body, QStringLiteral("Работа: 3"));
    EXPECT_EQ(FNotifications.Calls().at(1).replacesId, first.id);

    // After marking as read, the next letter is a rise again.
    form->ItemReadLetterAllClick();
    FServer.SetScript(Maildrop(4));
    CheckAgain(*form, name, 3);
    ASSERT_EQ(FNotifications.Calls().size(), 3u);
    EXPECT_EQ(FNotifications.Calls().at(2).body, QStringLiteral("Работа: 1"));
}

TEST_F(NotifyingWindow, EachMailboxHasANotificationOfItsOwn)
{
    SetNotify(true);
    ScriptedPop3Server other(Maildrop(1));
    auto form = OpenOnTwoMailboxes(other);
    ASSERT_TRUE(WaitForCalls(2));
    ProgramRoundTrip();
    ASSERT_EQ(FNotifications.Calls().size(), 2u);
    std::map<QString, uint> ids;
    for (const NotifyCall &call : FNotifications.Calls()) {
        EXPECT_EQ(call.replacesId, 0u);
        ids[call.body] = call.id;
    }
    ASSERT_TRUE(ids.count(QStringLiteral("a: 2")) && ids.count(QStringLiteral("b: 1")));
    EXPECT_NE(ids[QStringLiteral("a: 2")], ids[QStringLiteral("b: 1")]);

    other.SetScript(Maildrop(2));
    CheckAgain(*form, "b", 1);
    ASSERT_EQ(FNotifications.Calls().size(), 3u);
    EXPECT_EQ(FNotifications.Calls().at(2).replacesId, ids[QStringLiteral("b: 1")]);
}

// Whether a rise notifies: with a tray, as the setting says; without, always.
TEST_F(NotifyingWindow, TheSettingDecidesWhereATrayIsAndWithoutOneTheyAlwaysCome)
{
    struct Case {
        bool tray;
        bool notify;
        bool expected;
    };
    for (const Case c : {Case{true, false, false}, Case{true, true, true}, Case{false, false, true},
                         Case{false, true, true}}) {
        SCOPED_TRACE(testing::Message() << "tray " << c.tray << ", notify " << c.notify);
        const size_t before = FNotifications.Calls().size();
        FTrayAvailable = c.tray;
        SetNotify(c.notify);
        MakeServerMailbox("m", FServer.Port());
        auto form = OpenWindow();
        ASSERT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 2"); }));
        EndNoticeGathering();
        if (c.expected) {
            EXPECT_TRUE(WaitForCalls(before + 1));
        }
        ProgramRoundTrip();
        EXPECT_EQ(FNotifications.Calls().size(), before + (c.expected ? 1 : 0));
    }
}

TEST_F(NotifyingWindow, TheDefaultActionShowsTheWindow)
{
    SetNotify(true);
    MakeServerMailbox("m", FServer.Port());
    auto form = OpenWindow();
    form->show();
    ASSERT_TRUE(WaitUntilWaiting("m"));
    EndNoticeGathering();
    ASSERT_TRUE(WaitForCalls(1));
    form->TrayIcon1Click();
    ASSERT_FALSE(form->isVisible());

    // Another program's notification, or another action of ours, does nothing.
    const uint ours = FNotifications.Calls().at(0).id;
    FNotifications.InvokeAction(ours + 100, QStringLiteral("default"));
    FNotifications.InvokeAction(ours, QStringLiteral("other"));
    ProgramRoundTrip();
    EXPECT_FALSE(form->isVisible());

    FNotifications.InvokeAction(ours, QStringLiteral("default"));
    EXPECT_TRUE(WaitUntil([&] { return form->isVisible(); }));
    EXPECT_TRUE(form->windowShown);
}

// With no notification service nothing fails, and the first rise once it is
// back shows a notification of its own.
TEST_F(NotifyingWindow, WithoutAServiceNothingFails)
{
    SetNotify(true);
    SetNotificationServiceOnBus(false);
    MakeServerMailbox("m", FServer.Port());
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 2"); }));
    ASSERT_TRUE(WaitUntilWaiting("m"));
    EndNoticeGathering();
    // The program's call for the first rise has met the empty name by now,
    // and is not left on its way to the service that comes back below.
    ProgramRoundTrip();

    SetNotificationServiceOnBus(true);
    FServer.SetScript(Maildrop(3));
    CheckAgain(*form, "m", 1);
    ASSERT_TRUE(WaitForCalls(1));
    ProgramRoundTrip();
    ASSERT_EQ(FNotifications.Calls().size(), 1u);
    EXPECT_EQ(FNotifications.Calls().at(0).body, QStringLiteral("m: 3"));
    EXPECT_EQ(FNotifications.Calls().at(0).replacesId, 0u);
}

// Mailboxes that rise together beyond a few share one notification that
// sums them up; a later rise of one of them has its own again.
TEST_F(NotifyingWindow, ManyMailboxesRisingAtOnceShareOneNotification)
{
    SetNotify(true);
    const std::vector<std::string> names = {"m1", "m2", "m3", "m4", "m5"};
    for (const std::string &name : names)
        MakeServerMailbox(name, FServer.Port());
    auto form = OpenWindow();
    for (const std::string &name : names)
        ASSERT_TRUE(WaitUntilWaiting(name)) << name;
    EndNoticeGathering();
    ASSERT_TRUE(WaitForCalls(1));
    ProgramRoundTrip();
    ASSERT_EQ(FNotifications.Calls().size(), 1u);
    EXPECT_EQ(FNotifications.Calls().at(0).summary, kSummary);
    EXPECT_EQ(FNotifications.Calls().at(0).body, QStringLiteral("Ящиков: 5, новых писем: 10"));

    FServer.SetScript(Maildrop(3));
    CheckAgain(*form, "m2", 1);
    ASSERT_EQ(FNotifications.Calls().size(), 2u);
    EXPECT_EQ(FNotifications.Calls().at(1).body, QStringLiteral("m2: 3"));
    EXPECT_EQ(FNotifications.Calls().at(1).replacesId, 0u);
}

// The body of a notification shows as it is written: to a service that
// reads markup in it, '&', '<' and '>' go as entities; to one that does not,
// as they are. The summary is never markup.
TEST_F(NotificationsTest, ABodyGoesAsEntitiesWhereTheServiceReadsMarkup)
{
    const QString body = QStringLiteral("<a href=\"https://example.org/?a=1&b=2\">Почта & <b>Ко</b></a>: 2");
    const QString summary = QStringLiteral("<i>Новые</i> & письма");
    struct Case {
        QStringList capabilities;
        QString expected;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("actions"), QStringLiteral("body"), QStringLiteral("body-markup")},
         QStringLiteral("&lt;a href=\"https://example.org/?a=1&amp;b=2\"&gt;Почта &amp; &lt;b&gt;Ко&lt;/b&gt;&lt;/a&gt;: 2")},
        {{QStringLiteral("actions"), QStringLiteral("body")}, body},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.capabilities.join(QStringLiteral(",")).toStdString());
        FNotifications.SetCapabilities(c.capabilities);
        const size_t before = FNotifications.Calls().size();
        // A program of its own: it asks the service what it can do.
        DesktopNotifications notifications({QStringLiteral("Velmo"), QStringLiteral("velmo"), QImage()});
        notifications.Show(1, summary, body);
        ASSERT_TRUE(WaitUntil([&] { return FNotifications.Calls().size() == before + 1; }));
        EXPECT_EQ(FNotifications.Calls().back().body, c.expected);
        EXPECT_EQ(FNotifications.Calls().back().summary, summary);
    }
}

// When the program ends, it closes each of its notifications the service
// still shows; one the service has closed already is left alone.
TEST_F(NotifyingWindow, QuittingClosesTheNotificationsStillShown)
{
    SetNotify(true);
    ScriptedPop3Server other(Maildrop(1));
    auto form = OpenOnTwoMailboxes(other);
    ASSERT_TRUE(WaitForCalls(2));
    std::map<QString, uint> ids;
    for (const NotifyCall &call : FNotifications.Calls())
        ids[call.body] = call.id;
    const uint a = ids[QStringLiteral("a: 2")];
    const uint b = ids[QStringLiteral("b: 1")];
    ASSERT_TRUE(a != 0 && b != 0);

    // b's notification is closed by another client, over the program's
    // connection: the service says so before it answers.
    QDBusMessage close = QDBusMessage::createMethodCall(kNotificationsName, kNotificationsPath, kNotificationsName,
                                                        QStringLiteral("CloseNotification"));
    close << b;
    const QDBusPendingCall closing = QDBusConnection::sessionBus().asyncCall(close);
    ASSERT_TRUE(WaitUntil([&] { return closing.isFinished(); }));
    // The signal came in before the answer: it waits among the program's
    // events, if it has not been handled.
    QCoreApplication::processEvents();
    ASSERT_EQ(FNotifications.Closed(), std::vector<uint>{b});

    // Closing the window ends the program. (The service may take longer
    // than the program waits for it: what it was asked comes all the same.)
    form->close();
    EXPECT_TRUE(WaitUntil([&] { return FNotifications.Closed().size() >= 2; }));
    EXPECT_EQ(FNotifications.Closed(), (std::vector<uint>{b, a}));
}

// A service that does not answer does not hold up the end: the program
// waits for it no longer than its limit. (The held service gives up after
// kLimit, far beyond the program's limit, had the program waited so long.)
TEST_F(NotifyingWindow, QuittingDoesNotWaitForAServiceThatHangs)
{
    SetNotify(true);
    MakeServerMailbox("m", FServer.Port());
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntilWaiting("m"));
    EndNoticeGathering();
    ASSERT_TRUE(WaitForCalls(1));
    ProgramRoundTrip();
    const uint id = FNotifications.Calls().at(0).id;

    FNotifications.HoldCloses();
    form->close();
    FNotifications.ReleaseCloses();
    EXPECT_TRUE(WaitUntil([&] { return !FNotifications.Closed().empty(); }));
    EXPECT_EQ(FNotifications.Closed(), std::vector<uint>{id});
    EXPECT_EQ(FNotifications.ClosesGivenUp(), 0);
}

// The window's _NET_WM_STATE as the X server holds it.
std::string WindowState(const TForm1 &form)
{
    const CommandResult result =
        RunCommand({"xprop", "-id", std::to_string(form.winId()), "_NET_WM_STATE"}, Launch{}, kLimit);
    return result.output;
}

bool HasState(const TForm1 &form, const char *state)
{
    return WindowState(form).find(state) != std::string::npos;
}

// Whether the window manager holds the window as the active one.
bool ActiveOnTheDesktop(const TForm1 &form)
{
    const CommandResult result = RunCommand({"xprop", "-root", "_NET_ACTIVE_WINDOW"}, Launch{}, kLimit);
    std::ostringstream id;
    id << "# 0x" << std::hex << form.winId() << '\n';
    return result.output.find(id.str()) != std::string::npos;
}

// Minimises the window and waits until the window manager has done so and
// holds it active no more: it grants no attention to the active window.
bool MinimiseOnTheDesktop(TForm1 &form)
{
    form.showMinimized();
    return PollEvery(std::chrono::milliseconds(50), [&] {
        return HasState(form, "_NET_WM_STATE_HIDDEN") && !ActiveOnTheDesktop(form);
    });
}

bool AsksForAttention(const TForm1 &form)
{
    return HasState(form, "_NET_WM_STATE_DEMANDS_ATTENTION");
}

TEST_F(NotifyingWindow, WithoutATrayTheWindowAsksForAttentionWhileLettersAreNew)
{
    FTrayAvailable = false;
    FServer.SetScript(Maildrop(0));
    MakeServerMailbox("m", FServer.Port());
    auto form = OpenWindow();
    // A window in use asks for nothing: the window manager grants no
    // attention to the window that has the focus.
    ASSERT_TRUE(MinimiseOnTheDesktop(*form));
    ASSERT_TRUE(WaitUntilWaiting("m"));
    const auto asksForAttention = [&] { return AsksForAttention(*form); };
    EXPECT_FALSE(asksForAttention());

    FServer.SetScript(Maildrop(2));
    CheckAgain(*form, "m", 1);
    EXPECT_TRUE(PollEvery(std::chrono::milliseconds(50), asksForAttention));
    form->ItemReadLetterAllClick();
    EXPECT_TRUE(PollEvery(std::chrono::milliseconds(50), [&] { return !asksForAttention(); }));
}

// The window manager ends a request for attention once the window is used;
// every later rise of new letters while no window of the program is in use
// asks again.
TEST_F(NotifyingWindow, WithoutATrayEachRiseAsksForAttentionAgainWhileTheWindowIsNotInUse)
{
    FTrayAvailable = false;
    FServer.SetScript(Maildrop(0));
    MakeServerMailbox("m", FServer.Port());
    auto form = OpenWindow();
    const auto asksForAttention = [&] { return AsksForAttention(*form); };
    ASSERT_TRUE(MinimiseOnTheDesktop(*form));
    ASSERT_TRUE(WaitUntilWaiting("m"));

    FServer.SetScript(Maildrop(2));
    CheckAgain(*form, "m", 1);
    ASSERT_TRUE(PollEvery(std::chrono::milliseconds(50), asksForAttention));

    // The user takes the window up, and leaves it again.
    form->showNormal();
    form->activateWindow();
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == form.get(); }));
    ASSERT_TRUE(PollEvery(std::chrono::milliseconds(50), [&] { return !asksForAttention(); }));
    ASSERT_TRUE(MinimiseOnTheDesktop(*form));
    ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == nullptr; }));

    FServer.SetScript(Maildrop(3));
    CheckAgain(*form, "m", 2);
    EXPECT_TRUE(PollEvery(std::chrono::milliseconds(50), asksForAttention));
}

}  // namespace
