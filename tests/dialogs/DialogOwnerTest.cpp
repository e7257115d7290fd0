// SPDX-License-Identifier: GPL-3.0-or-later
// What the four dialogs share as windows: their frame, their place on the
// desktop and their owner.

#include "dialogs/UnitAbout.h"
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"
#include "tests/dialogs/ModalRun.h"

#include <QApplication>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QWindow>

#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

constexpr qreal kHalfPixel = 0.5;

// The four dialogs, made with the given owner (none for nullptr).
std::vector<std::unique_ptr<ModalForm>> Dialogs(QWidget *owner)
{
    std::vector<std::unique_ptr<ModalForm>> dialogs;
    dialogs.push_back(std::make_unique<TFrmOption>(owner));
    dialogs.push_back(std::make_unique<TFrmAbout>(owner));
    dialogs.push_back(std::make_unique<TFrmGlobOpt>(owner));
    dialogs.push_back(std::make_unique<TFrmConfirm>(owner));
    return dialogs;
}

// A minimised modal dialog leaves the program's other windows ignoring input:
// the frame asks for a caption and a close box only.
TEST(DialogFrame, HasACaptionAndACloseBoxButNoMinimiseMaximiseOrHelpButton)
{
    for (const std::unique_ptr<ModalForm> &dialog : Dialogs(nullptr)) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        const Qt::WindowFlags flags = dialog->windowFlags();
        EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Dialog);
        EXPECT_TRUE(flags & Qt::WindowTitleHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowContextHelpButtonHint);
    }
}

// Qt would put a dialog over its owner; these stand in the middle of the
// desktop at every showing, wherever the owner is.
TEST(DialogPlace, CentredOnTheDesktopWithOrWithoutAnOwner)
{
    QWidget owner;
    owner.setGeometry(10, 10, 200, 100);
    owner.show();
    for (QWidget *parent : {static_cast<QWidget *>(nullptr), &owner}) {
        for (const std::unique_ptr<ModalForm> &dialog : Dialogs(parent)) {
            SCOPED_TRACE(dialog->windowTitle().toStdString() + (parent ? ", owned" : ", no owner"));
            for (int showing = 1; showing <= 2; ++showing) {
                RunModal(*dialog, [&] {
                    // To the nearest pixel: an odd size has no middle pixel.
                    const QPointF off = QRectF(dialog->geometry()).center()
                        - QRectF(dialog->screen()->availableGeometry()).center();
                    EXPECT_LE(std::abs(off.x()), kHalfPixel) << "showing " << showing;
                    EXPECT_LE(std::abs(off.y()), kHalfPixel) << "showing " << showing;
                    // Moved away by the user: the next showing is in the middle again.
                    dialog->move(0, 0);
                });
            }
        }
    }
}

// Takes the focus away from every window of the program, as a window manager
// may (openbox does, from a window that skips the taskbar).
void LeaveNoWindowActive()
{
    QWidget elsewhere;
    elsewhere.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&elsewhere));
    elsewhere.hide();
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
}

// A dialog made with an owner belongs to it: the window system keeps it over
// the owner, and the owner has the keyboard focus once the dialog has closed,
// however it closed, even when it had not had the focus before.
TEST(DialogOwner, TheOwnerHasTheFocusWhenTheDialogCloses)
{
    QWidget owner;
    owner.show();
    TFrmGlobOpt dialog(&owner);
    const std::vector<std::pair<const char *, std::function<void()>>> closes = {
        {"Сохранить", [&] { dialog.Button1->click(); }},
        {"Отмена", [&] { dialog.Button2->click(); }},
        {"close box", [&] { RequestClose(dialog); }},
    };
    for (const auto &[way, close] : closes) {
        SCOPED_TRACE(way);
        ASSERT_NO_FATAL_FAILURE(LeaveNoWindowActive());
        const ModalRun run = RunModal(dialog, [&, &close = close] {
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
            EXPECT_EQ(dialog.windowHandle()->transientParent(), owner.windowHandle());
            close();
        });
        EXPECT_TRUE(run.closedByScript);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&owner));
    }

    // An owner hidden meanwhile (in the tray) stays hidden.
    RunModal(dialog, [&] {
        owner.hide();
        dialog.Button2->click();
    });
    EXPECT_FALSE(owner.isVisible());
}

}  // namespace
