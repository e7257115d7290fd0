// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/StatusBar.h"
#include "app/StringGrid.h"
#include "app/WindowLayout.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/notify/DesktopNotifications.h"
#include "platform/qt/DesktopFont.h"
#include "platform/qt/Guarded.h"
#include "platform/qt/Text.h"
#include "resources/ProgramTitle.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLayout>
#include <QScreen>
#include <QStyle>
#include <QTimer>

#include <array>
#include <exception>
#include <utility>

namespace {

// The grid and the status bar are both 509 pixels wide; the grid is 189 pixels high and its header
// row 18.
constexpr int kClientWidth = 509;
constexpr int kGridHeight = 189;
constexpr int kHeaderRowHeight = 18;

}  // namespace

TForm1::TForm1(TForm1Options options, QWidget *parent)
    : QMainWindow(parent)
    , StringGrid1(new TStringGrid(this))
    , StatusBar1(new TStatusBar(this))
    , FOptions(std::move(options))
{
    BuildFrame();
    BuildMenus();
    BuildAlert();
    if (const std::optional<std::string> folder = OpenSettingsFolder())
        LoadGlobalOptions(*folder);
    ApplyTaskbarSetting();
    LoadMailboxes();
    SetHeaderRow();
    CenterOnDesktop();
    // Without watchOnceShown, watching starts here in the constructor. With it, the zero-delay
    // timer fires when the event loop first runs and starts watching only if the window has not
    // been shown by then.
    if (!FOptions.watchOnceShown) {
        StartWatching();
        return;
    }
    // A window that is not shown by the time events are taken gets no
    // exposure to wait for.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            RunGuarded([this] { StartWatching(); });
    });
}

// The threads' hand-overs could no longer reach the window: stop them all.
// Nothing waits for them; each frees itself.
TForm1::~TForm1()
{
    for (const std::unique_ptr<threadList> &entry : mailList) {
        // Entries whose thread never started hold none and are skipped.
        if (entry->thread)
            entry->thread->Stop();
    }
}

void TForm1::StartWatching()
{
    // FWatching makes every call after the first a no-op, so each Command can call this method
    // freely.
    if (FWatching)
        return;
    FWatching = true;
    RemoveLeftOverTempFiles();
    BuildTray();
    std::exception_ptr failure;
    // The index advances only when an entry already has a thread or its start succeeds. A failing
    // entry is removed, and the next one slides into its index. With three entries where the
    // second fails, the third is still started, and the first failure is rethrown only after the
    // sleep and network watch has been set up.
    for (size_t index = 0; index < mailList.size();) {
        if (mailList[index]->thread) {
            ++index;
            continue;
        }
        try {
            StartThread(*mailList[index]);
            ++index;
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
            RemoveMailbox(static_cast<int>(index));
        }
    }
    if (FOptions.watchSleepAndNetwork)
        WatchSleepAndNetwork();
    if (failure)
        std::rethrow_exception(failure);
}

// Running from here on; its hand-overs wait until the GUI thread takes
// events, by when the entry is in the list.
void TForm1::StartThread(threadList &entry)
{
    MailThreadOptions options = FOptions.threadOptions ? FOptions.threadOptions(entry.info)
                                                       : MailThreadOptions{};
    // A mailbox whose options name no connection source uses the window's shared FConnections.
    if (!options.connections)
        options.connections = FConnections;
    entry.thread = new MailThread(entry.row, entry.info, *this, FHandOvers, std::move(options));
    // The thread id is kept on the entry; NoteNewLetters uses it as the key of the mailbox's
    // notice.
    entry.threadId = entry.thread->ThreadID();
}

std::function<void()> TForm1::Command(void (TForm1::*handler)())
{
    // Every command goes through RunGuarded, and each one first starts watching if that has not
    // happened yet, then runs its handler.
    return [this, handler] {
        RunGuarded([this, handler] {
            StartWatching();
            (this->*handler)();
        });
    };
}

void TForm1::BuildFrame()
{
    setWindowTitle(ProgramTitle());
    // The flags give no maximize button; together with the fixed layout size, the window cannot be
    // resized.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setFont(DesktopFont());

    StringGrid1->setFixedSize(kClientWidth, kGridHeight);
    InstallCellDrawing();
    // A click on the grid goes through Command, so it can start watching before it shows the row's
    // result.
    connect(StringGrid1, &TStringGrid::OnClick, this, Command(&TForm1::StringGrid1Click));
    connect(StringGrid1, &TStringGrid::OnMouseDown, this, Guarded(this, &TForm1::StringGrid1MouseDown));
    setCentralWidget(StringGrid1);

    StatusBar1->setFixedWidth(kClientWidth);
    // Until the first recount, the totals panels show their captions with no numbers, and the
    // result panel is empty.
    SetTotalsPanels({}, {}, {});
    StatusBar1->SetPanelText(kResultPanel, std::string());
    setStatusBar(StatusBar1);

    // The window takes the size of its parts (and of a menu bar, when one is
    // set) and the user cannot change it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
}

void TForm1::SetDialogMaker(std::function<TForm1Dialogs()> make)
{
    FMakeDialogs = std::move(make);
}

const TForm1Dialogs &TForm1::Dialogs()
{
    // The dialogs are made once, on the first call; the maker is then cleared so later calls
    // return the same set.
    if (FMakeDialogs) {
        SetDialogs(FMakeDialogs());
        FMakeDialogs = nullptr;
    }
    return FDialogs;
}

void TForm1::SetDialogs(const TForm1Dialogs &dialogs)
{
    FDialogs = dialogs;
    if (!FDialogs.FrmOption)
        return;
    // The names as the table shows them, asked at the moment of a save.
    FDialogs.FrmOption->SetTableNames([this] {
        std::vector<std::string> names;
        for (int row = 1; row < StringGrid1->RowCount(); ++row)
            names.push_back(StringGrid1->Cells(kNameColumn, row));
        return names;
    });
}

void TForm1::SetHeaderRow()
{
    // The titles are in column order 0 to 4; the array's size ties their count to kColCount.
    static const std::array<const char *, TStringGrid::kColCount> titles = {
        "Название ящика", "Кол-во писем", "Новые", "Статус", "Время"};
    for (int col = 0; col < TStringGrid::kColCount; ++col)
        StringGrid1->SetCells(col, 0, codepage::Cp1251(titles[col]));
    // The header row is set to 18 pixels instead of the default 24.
    StringGrid1->SetRowHeight(0, kHeaderRowHeight);
}

void TForm1::CenterOnDesktop()
{
    // adjustSize runs first, so size() is the fixed layout size when the window is centred on the
    // whole screen's geometry.
    adjustSize();
    setGeometry(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(), screen()->geometry()));
}

void TForm1::ItexExitsClick()
{
    close();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    QMainWindow::closeEvent(event);
    // If the base class or anything else left the event ignored, the window stays open and nothing
    // below runs.
    if (!event->isAccepted())
        return;
    // Open notifications are closed with kCloseLimit before the event loop is told to exit with
    // code 0.
    if (FNotifications)
        FNotifications->CloseAll(DesktopNotifications::kCloseLimit);
    QCoreApplication::exit(0);
}
