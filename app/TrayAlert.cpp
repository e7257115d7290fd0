// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "platform/notify/DesktopNotifications.h"
#include "platform/qt/Guarded.h"
#include "platform/qt/Text.h"
#include "platform/tray/TaskbarHint.h"
#include "resources/DialogPictures.h"
#include "resources/TrayPictures.h"
#include "resources/Version.h"

#include <QApplication>
#include <QTimer>

#include <functional>
#include <utility>

namespace {

// Each tick swaps the tray picture with the blank one, so a full blink cycle lasts 800 ms.
constexpr int kBlinkIntervalMs = 400;
// The program's icon in a notification: its letter box, this high.
constexpr int kNotificationIconSize = 64;

DesktopNotifications::Sender NotificationSender()
{
    // The icon is scaled to fit a 64-by-64 box with its aspect ratio kept, so a non-square picture
    // comes out smaller on one side.
    return {QStringLiteral("Velmo"), QStringLiteral("velmo"),
            dialogpictures::LetterBoxPicture()
                .scaled(kNotificationIconSize, kNotificationIconSize, Qt::KeepAspectRatio,
                        Qt::SmoothTransformation)
                .toImage()};
}

}  // namespace

void TForm1::BuildAlert()
{
    Timer1 = new QTimer(this);
    Timer1->setInterval(kBlinkIntervalMs);
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TForm1::Timer1Timer));

    FTaskbar = new TaskbarHint(this);

    // The tray host's PresenceChanged signal drives TrayHostChanged, which docks the icon and
    // switches the taskbar alert when a tray appears or goes.
    FTrayHost = FOptions.trayHost(this);
    connect(FTrayHost, &TrayHost::PresenceChanged, this, Guarded(this, &TForm1::TrayHostChanged));
}

void TForm1::BuildTray()
{
    TrayIcon1 = new TrayIcon(this, traypictures::ImageList(), this);
    TrayIcon1->SetHint(QStringLiteral("Velmo v") + QLatin1String(kVelmoVersion));
    TrayIcon1->SetPopupMenu(PopupMenu2);
    connect(TrayIcon1, &TrayIcon::OnClick, this, Guarded(this, &TForm1::TrayIcon1Click));
    connect(TrayIcon1, &TrayIcon::OnMinimize, this, Guarded(this, &TForm1::TrayIcon1Minimize));
    connect(TrayIcon1, &TrayIcon::OnRestore, this, Guarded(this, &TForm1::TrayIcon1Restore));
    // The icon is docked only if a tray is present now; a tray that appears later is handled in
    // TrayHostChanged.
    if (FTrayHost->Present())
        TrayIcon1->Dock();

    FNotifications = new DesktopNotifications(NotificationSender(), this);
    connect(FNotifications, &DesktopNotifications::DefaultAction, this,
            Guarded(this, &TForm1::ShowOnRequest));
    NewMailNotices::Schedule schedule = FOptions.noticeSchedule;
    // Without a schedule in the options, each due callback runs after kGatherTime on a single-shot
    // timer tied to the window, so Qt drops it if the window is destroyed first.
    if (!schedule) {
        schedule = [this](std::function<void()> due) {
            QTimer::singleShot(NewMailNotices::kGatherTime, this, [due = std::move(due)] { RunGuarded(due); });
        };
    }
    FNotices = std::make_unique<NewMailNotices>(
        [notifications = FNotifications](uint64_t key, const QString &summary, const QString &body) {
            notifications->Show(key, summary, body);
        },
        std::move(schedule));
}

// New mail wins over errors; errors blink only when the user asked for it.
void TForm1::DecideAlert(int32_t newCount, int32_t errors)
{
    if (newCount > 0) {
        // Without a tray the window's taskbar button carries the alert.
        FTaskbar->SetDemandsAttention(!FTrayHost->Present());
        // The timer is started only when it is idle, so a recount during an alert does not restart
        // the blink phase.
        if (!Timer1->isActive())
            Timer1->start();
        newMailAlert = true;
        return;
    }
    newMailAlert = false;
    FTaskbar->SetDemandsAttention(false);
    // Without errors, or with blinking on errors turned off, the timer stops and the icon returns
    // to the normal picture, so it cannot stay on the blank phase.
    if (errors > 0 && blinkOnError) {
        if (!Timer1->isActive())
            Timer1->start();
        errorAlert = true;
    } else {
        Timer1->stop();
        errorAlert = false;
        TrayIcon1->SetIconIndex(traypictures::kNormal);
    }
}

// One phase of the blinking: the alert's picture and the blank one by turns.
void TForm1::Timer1Timer()
{
    int picture;
    if (newMailAlert)
        picture = traypictures::kNormal;
    else if (errorAlert && blinkOnError)
        picture = traypictures::kError;
    else
        return;
    // Blank goes to the alert's picture and any other picture goes to blank. For new mail that
    // picture is kNormal, so the icon alternates between normal and blank.
    TrayIcon1->SetIconIndex(TrayIcon1->IconIndex() == traypictures::kBlank ? picture
                                                                          : traypictures::kBlank);
}

void TForm1::NoteNewLetters(threadList &entry, int32_t newCount, const std::string &namemail)
{
    // The new count is compared with the stored count before that is overwritten. 2 to 3 alerts; 3
    // to 3, or 3 to 1, does not, but the stored 1 lets a later 2 alert.
    const bool rose = newCount > entry.newLetters;
    entry.newLetters = newCount;
    if (!rose)
        return;
    const bool tray = FTrayHost->Present();
    if (!tray && !QApplication::activeWindow())
        FTaskbar->AskForAttentionAgain();
    // With no tray, notices are sent whether or not notifyNewMail is set; with a tray, only when
    // it is.
    const bool wanted = notifyNewMail || !tray;
    if (!wanted)
        return;
    FNotices->Rise(entry.threadId, FromCp1251(namemail), newCount);
}

void TForm1::TrayHostChanged(bool present)
{
    // TrayIcon1 is created only in BuildTray, which runs when watching starts, so a tray that
    // appears before then docks nothing here.
    if (present && TrayIcon1)
        TrayIcon1->Dock();
    ApplyTaskbarSetting();
    if (newMailAlert)
        FTaskbar->SetDemandsAttention(!present);
}
