// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/NewMailNotices.h"
#include "app/SettingsPaths.h"
#include "check/HandOver.h"
#include "check/MailThreadSink.h"
#include "check/UnitMailThread.h"
#include "mail/MailInfo.h"
#include "platform/Autostart.h"
#include "platform/IniFile.h"
#include "platform/qt/Guarded.h"
#include "platform/tray/TrayHostWatch.h"
#include "platform/tray/TrayIcon.h"
#include "resources/MenuPictures.h"

#include <QMainWindow>
#include <QTime>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QKeySequence;
class QMenu;
class QMenuBar;
class QPainter;
class QTimer;
class DesktopNotifications;
class TaskbarHint;
class TFrmAbout;
class TFrmConfirm;
class TFrmGlobOpt;
class TFrmOption;
class TStatusBar;
class TStringGrid;

// What the main window takes from its surroundings; the defaults are the
// program's own.
struct TForm1Options {
    // The options of a mailbox's check thread, asked once per thread as it is
    // made; null: MailThread's defaults (real one-second steps). Options that
    // name no connection limit get the window's.
    std::function<MailThreadOptions(const mailInfo &info)> threadOptions;
    // The time of day the rows' time column shows.
    std::function<QTime()> clock = &QTime::currentTime;
    // The desktop's tray, which the tray icon docks into and the window
    // hides in, made once with the window as its parent: by default the
    // watch of the session bus and the X11 display. Without one the window
    // keeps to its ways without a tray until one comes.
    std::function<TrayHost *(QObject *parent)> trayHost = &TrayHostWatch::OnSessionBus;
    // The desktop entry that starts the program at login, asked anew each
    // time the program settings open.
    std::function<autostart::Entry()> autostartEntry = &autostart::ThisEntry;
    // After the machine wakes: the wait before the mailboxes whose interval
    // ran out during the sleep check (time for the network to come back),
    // and the time between one such mailbox's check and the next.
    std::chrono::milliseconds wakeSettle = std::chrono::seconds(10);
    std::chrono::milliseconds wakeStagger = std::chrono::milliseconds(500);
    // How the gathering of the new-letter notifications ends
    // (NewMailNotices::Schedule); null: a single-shot timer of
    // NewMailNotices::kGatherTime.
    NewMailNotices::Schedule noticeSchedule;
    // Whether the tray icon, the desktop notifications and the check threads
    // wait until the window is on the screen, so that it maps sooner (the
    // program); otherwise they start as the window is made. See StartWatching.
    bool watchOnceShown = false;
    // Whether the window follows the machine's sleep and wake and the
    // network's return (the program): see WatchSleepAndNetwork.
    bool watchSleepAndNetwork = false;
};

// The dialogs the commands show; made after the main window, as the program
// makes its windows in a fixed order, and handed to it with SetDialogs (or
// made by it at the first command that needs one, with SetDialogMaker).
struct TForm1Dialogs {
    TFrmOption *FrmOption = nullptr;
    TFrmAbout *FrmAbout = nullptr;
    TFrmGlobOpt *FrmGlobOpt = nullptr;
    TFrmConfirm *FrmConfirm = nullptr;
};

// The main window: the main menu over the mailbox table over the status bar,
// the list of mailboxes behind the table's rows with their check threads, the
// tray icon with its alert, the table's and the tray's menus, and the
// commands the menus run.
//
// Construction builds the window, finds or creates the settings folder, reads
// the program settings, loads every mailbox of the settings folder (one list
// entry, one table row and one running check thread each, in the folder's
// order) and finally writes the table's header row. With
// TForm1Options::watchOnceShown the tray icon and the check threads
// come a moment later (StartWatching); until then the entries have no thread.
//
// The check threads report through the MailThreadSink hand-overs, which run
// on the GUI thread whenever it processes events. The window never waits for
// a thread; destroying it stops every thread it started.
class TForm1 : public QMainWindow, public MailThreadSink {
    Q_OBJECT
public:
    // One mailbox: its settings, its check thread and where it is shown.
    struct threadList {
        // Not owned: the thread frees itself when it ends. Null until the
        // window starts watching (StartWatching).
        MailThread *thread = nullptr;
        mailInfo info;                 // the window's own copy of the settings
        int32_t row = 0;               // table row, from 1
        uint32_t threadId = 0;         // the id of thread
        CheckState state = CheckState::kChecked;  // the outcome of the last check
        // The on-disk name of the folder the mailbox lives in: where it was
        // loaded from, created in or renamed to. Every write, move and delete
        // of the mailbox's files goes there, whatever namemail says (a
        // hand-edited namemail, or one a rename cut short left old).
        std::string folder;
        int32_t newLetters = 0;  // the new letters its row shows
    };

    explicit TForm1(TForm1Options options = {}, QWidget *parent = nullptr);
    ~TForm1() override;

    TStringGrid *StringGrid1;
    TStatusBar *StatusBar1;
    TrayIcon *TrayIcon1 = nullptr;
    QTimer *Timer1 = nullptr;  // the tray alert's blinking, 400 ms, off at start

    // The main menu (Menus.cpp).
    QMenuBar *MainMenu1 = nullptr;
    QMenu *N1 = nullptr;  // "Файл"
    QAction *ItexExits = nullptr;
    QMenu *ItemCheck = nullptr;  // "Ящик"
    QAction *ItemCreateNewMail = nullptr;
    QAction *ItemDeleteMail = nullptr;
    QAction *N4 = nullptr;
    QAction *ItemCheckNow = nullptr;
    QAction *ItemCheckAll = nullptr;
    QAction *N2 = nullptr;
    QAction *ItemReadLetter = nullptr;
    QAction *ItemReadLetterAll = nullptr;
    QAction *N8 = nullptr;
    QAction *ItemOptionMail = nullptr;
    QMenu *ItenConfig = nullptr;  // "Программа"
    QAction *ItemGlobOptions = nullptr;
    QAction *ItemAbout = nullptr;  // a menu-bar entry that is a command itself
    // The table's pop-up menu, attached per right click.
    QMenu *PopupMenu1 = nullptr;
    QAction *PopCreateNewMail = nullptr;
    QAction *PopDeleteMail = nullptr;
    QAction *N5 = nullptr;
    QAction *PopReadLetter = nullptr;
    QAction *N9 = nullptr;
    QAction *PopCheckNow = nullptr;  // the default item, in bold
    QAction *N6 = nullptr;
    QAction *PopOptionMail = nullptr;
    // The tray icon's menu.
    QMenu *PopupMenu2 = nullptr;
    QAction *N3 = nullptr;   // "Открыть\Закрыть": shows or hides the window
    QAction *N7 = nullptr;   // separator
    QAction *N12 = nullptr;  // "Пометить как прочитанные все"
    QAction *N11 = nullptr;  // separator
    QAction *N10 = nullptr;  // "Выход"

    // In load and creation order; position i shows in table row i + 1.
    std::vector<std::unique_ptr<threadList>> mailList;
    int32_t mailCount = 0;  // the number of entries in mailList

    bool hideTaskbarButton = false;  // program setting "taskbar"
    bool blinkOnError = true;        // program setting "iconerror"
    bool notifyNewMail = false;      // program setting "notify"
    bool windowShown = false;        // shown, as opposed to hidden in the tray
    bool newMailAlert = false;       // some mailbox has new letters
    bool errorAlert = false;         // none has, some failed, and blinkOnError is set

    // The dialogs of the commands; a command whose dialog is missing does nothing.
    void SetDialogs(const TForm1Dialogs &dialogs);
    // The dialogs, made by `make` when a command first needs one.
    void SetDialogMaker(std::function<TForm1Dialogs()> make);

    // --- The mailbox list (MailboxList.cpp).
    // Appends a mailbox: a new last table row showing its name, its check
    // thread (running at once, once the window watches), a new entry at the
    // end of mailList. Shared by start-up and the create command; folderName
    // is the on-disk name of the folder the mailbox lives in (the entry's
    // folder).
    threadList &AppendMailbox(const mailInfo &info, const std::string &folderName);
    // Takes the mailbox at a list position out of the list and the table: its
    // thread (if started) is stopped first, the rows below move up and their
    // threads learn their new rows. Recounting is left to the caller.
    void RemoveMailbox(int index);
    // The list position of the entry shown in a table row; -1 for the header
    // row and for rows no entry has.
    int IndexOfRow(int32_t row) const;
    // The outcome of a check, handed over by the check thread with its id. An
    // id no entry has (its mailbox was deleted) changes nothing.
    void SetThreadState(uint32_t threadId, CheckState state) override;
    // A mark as read given during a check has been made: the entry takes the
    // letter and writes it to its options file; the row and the totals follow
    // with the check's result.
    void LetterMarked(uint32_t threadId, const std::string &letter) override;

    // --- The settings files (GlobalOptions.cpp, SettingsFolder.cpp).
    // Reads the program settings file of the settings folder.
    void LoadGlobalOptions(const std::string &settingsFolder);

    // --- The row hand-over of the check threads (ThreadHandOvers.cpp; the
    // threads hand over SetThreadState and UpdateTotals too).
    void SyncRow(int32_t row, const std::string &status, int32_t newCount, int32_t count,
                 const std::string &namemail) override;

    // --- The table (GridDrawing.cpp; the right click in Menus.cpp).
    // Paints data cell (ACol, ARow) over its default look, in the colours of
    // its mailbox's state.
    void StringGrid1DrawCell(QPainter &painter, int ACol, int ARow, const QRect &Rect,
                             bool selected);
    // A right click on a data row makes it current and attaches PopupMenu1;
    // anywhere else it detaches the menu.
    void StringGrid1MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y);

    // --- The status bar (StatusTotals.cpp, StatusResult.cpp; texts in Windows-1251).
    // Totals of letters, new letters and failed mailboxes into the status bar
    // and the tray tip; decides the tray alert; refreshes the result text.
    void UpdateTotals() override;
    // The text for a check's result code.
    static std::string ResultText(int32_t code);
    // The row's click text: ResultText, and when the server refused the login,
    // a colon and its words (refusal, as MailThread::LastRefusal gives them)
    // followed by what the response code at their start means, if the program
    // knows it.
    static std::string ClickText(int32_t code, const std::string &refusal);
    // The current row's result text into the last panel.
    void StringGrid1Click();

    // --- The tray alert and the desktop notifications (TrayAlert.cpp).
    void Timer1Timer();
    // A mailbox's row now shows `newCount` new letters: when they are more
    // than it showed before, a desktop notification tells the mailbox's name
    // and its new letters, in place of that mailbox's earlier one; the rises
    // of many mailboxes at once share one notification (NewMailNotices).
    // Shown with the program setting, and always on a desktop without a tray;
    // there the taskbar button asks for attention anew too, unless a window of
    // the program is in use.
    void NoteNewLetters(threadList &entry, int32_t newCount, const std::string &namemail);
    // The desktop's tray came or went: the icon docks once there is one (and
    // stays), and the window takes up the ways of a desktop with a tray, or
    // without one, as if it had started so.
    void TrayHostChanged(bool present);

    // --- Showing and hiding the window (WindowShowHide.cpp, UnitVelmo.cpp).
    void TrayIcon1Click();
    void N3Click();
    void TrayIcon1Minimize();
    void TrayIcon1Restore();
    void FormShow();
    void FormActivate();
    // A later start of the program, or a notification of new letters, asks for
    // the window: it comes back shown, raised and active, with an open dialog
    // over it.
    void ShowOnRequest();
    void ItexExitsClick();

    // --- Check requests and read marking (ReadCommands.cpp).
    void ItemCheckNowClick();
    void ItemCheckAllClick();
    void ItemReadLetterClick();
    void ItemReadLetterAllClick();

    // --- Mailbox management (CreateCommand.cpp, EditCommand.cpp, DeleteCommand.cpp).
    void ItemCreateNewMailClick();
    void ItemOptionMailClick();
    void ItemDeleteMailClick();

    // --- The program settings and About (ProgramCommands.cpp).
    void ItemGlobOptionsClick();
    void ItemAboutClick();

protected:
    // Closing the main window ends the program, and the desktop
    // notifications it shows go with it.
    void closeEvent(QCloseEvent *event) override;
    // The minimise button hides the window in the tray, when there is one.
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool event(QEvent *event) override;
    // The first exposure of the window on the screen starts the watching.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildFrame();
    void BuildMenus();
    // A menu item with its picture and shortcut (window-wide), running handler.
    QAction *AddItem(QWidget *menu, const QString &caption, menupictures::Command picture,
                     void (TForm1::*handler)(), const QKeySequence &shortcut = {});
    // A command as the window's controls run it: the window watches first
    // (StartWatching), and an exception shows in the error box.
    std::function<void()> Command(void (TForm1::*handler)());
    // The parts of start-up that can wait until the window shows: the
    // clearing of left-over temp files, the tray icon, the desktop
    // notifications, a check thread for every mailbox without one, in list
    // order, and then (with watchSleepAndNetwork) the watch of sleep, wake and
    // the network (WatchSleepAndNetwork). Runs once; later calls do nothing. With
    // watchOnceShown it runs once the window's first exposure has been
    // painted, or as the event loop first runs when the window is not shown
    // then (a start hidden in the tray), and in any case before a command, a
    // request for the window or a minimise needs them. A mailbox whose
    // thread cannot be made leaves the list and the table; the first such
    // error is thrown after the others have started.
    void StartWatching();
    void StartThread(threadList &entry);
    // From here on no check starts while the machine sleeps, the mailboxes
    // whose interval ran out during a sleep check after the wake, and those
    // that failed for want of a network check as soon as the network is back
    // (SleepAndNetwork.cpp).
    void WatchSleepAndNetwork();
    // The tray alert's timer, the taskbar hint and the watch of the tray.
    void BuildAlert();
    void BuildTray();
    // The dialogs, made first if a maker was set.
    const TForm1Dialogs &Dialogs();
    void InstallCellDrawing();
    std::optional<std::string> OpenSettingsFolder();
    void RemoveLeftOverTempFiles() const;
    // The options file in a mailbox folder (its on-disk name), for writing.
    // A name that cannot be a folder inside the settings folder gets the
    // refusal of every refused write: "Не удалось записать файл <path>".
    IniFile OptionsFileIn(const std::string &folderName) const;
    // Whether a live mailbox lives in the folder at that path.
    bool FolderIsLive(const std::string &folderPath) const;
    void LoadMailboxes();
    void CountMailboxes();
    void SetHeaderRow();
    void CenterOnDesktop();
    void SetTotalsPanels(const std::string &total, const std::string &fresh, const std::string &errors);
    void DecideAlert(int32_t newCount, int32_t errors);
    void ApplyTaskbarSetting();
    void ShowMarkedRead(threadList &entry);
    // Writes the entry's letter to its options file.
    void WriteLetter(const threadList &entry) const;
    static void ShowRowSelectionError();
    // The entry of the table's current row, for the commands that act on it:
    // nullptr with no mailbox at all, and nullptr after the message
    // "Ошибка выбора строки" when the current row has no entry.
    threadList *SelectedEntry();

    const TForm1Options FOptions;
    const std::shared_ptr<HandOverQueue> FHandOvers = std::make_shared<HandOverQueue>();
    // The connections all the window's threads may have under way at once.
    const std::shared_ptr<ConnectionLimit> FConnections = std::make_shared<ConnectionLimit>();
    // An exception of a hand-over shows in the error box and goes no further.
    HandOverPump FPump{FHandOvers, &ShowEscapedException};
    TaskbarHint *FTaskbar = nullptr;
    TrayHost *FTrayHost = nullptr;  // a child, made with the window
    DesktopNotifications *FNotifications = nullptr;
    std::unique_ptr<NewMailNotices> FNotices;  // shown by FNotifications
    settings::Folder FSettings;  // the settings folder as start-up found it
    TForm1Dialogs FDialogs;
    std::function<TForm1Dialogs()> FMakeDialogs;  // cleared once it has made them
    bool FWatching = false;  // StartWatching has run
};
