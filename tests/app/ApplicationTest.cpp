// SPDX-License-Identifier: GPL-3.0-or-later
// The application object's error boxes and style, the message box helper and the text
// crossing between Windows-1251 and Qt.

#include "platform/CodePage.h"
#include "platform/qt/MessageBox.h"
#include "platform/qt/ModalRecall.h"
#include "platform/qt/Text.h"
#include "platform/qt/VelmoApplication.h"
#include "resources/Version.h"
#include "tests/app/ModalBoxWatcher.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolButton>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <xcb/xcb.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr QSize kStandardPictureSize{16, 16};
const QEvent::Type kThrowStd = static_cast<QEvent::Type>(QEvent::registerEventType());
const QEvent::Type kThrowOther = static_cast<QEvent::Type>(QEvent::registerEventType());

// An object whose event handler throws, as a command handler does when a
// settings write is refused.
class Thrower : public QObject {
public:
    QString message = QStringLiteral("Unable to write to /x/velmo/Ящик/options.velmo");
    int handled = 0;

    bool event(QEvent *event) override
    {
        if (event->type() == kThrowStd) {
            ++handled;
            throw std::runtime_error(message.toStdString());
        }
        if (event->type() == kThrowOther) {
            ++handled;
            throw 42;
        }
        return QObject::event(event);
    }
};

void Raise(Thrower &thrower, QEvent::Type type)
{
    QEvent event(type);
    QCoreApplication::sendEvent(&thrower, &event);
}

}  // namespace

TEST(VelmoApplicationTest, ExceptionFromHandlerIsShownInAnErrorBoxAndTheProgramGoesOn)
{
    Thrower thrower;
    ModalBoxWatcher watcher;

    Raise(thrower, kThrowStd);
    Raise(thrower, kThrowOther);

    EXPECT_EQ(thrower.handled, 2);
    ASSERT_EQ(watcher.Boxes().size(), 2u);
    EXPECT_EQ(watcher.Boxes()[0].text, thrower.message);
    EXPECT_EQ(watcher.Boxes()[0].icon, QMessageBox::Critical);
    EXPECT_EQ(watcher.Boxes()[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(watcher.Boxes()[0].title, QStringLiteral("Велмо (Velmo) v") + QLatin1String(kVelmoVersion));
    // Anything that is not a std::exception is shown with an empty message.
    EXPECT_EQ(watcher.Boxes()[1].text, QString());
}

TEST(VelmoApplicationTest, ErrorsWhileAnErrorBoxIsOpenOpenNoFurtherBox)
{
    Thrower thrower;
    std::vector<ModalBoxWatcher::Box> nested;
    ModalBoxWatcher watcher([&](QMessageBox &) {
        // A stacked box would be answered by this inner watcher and show up here.
        ModalBoxWatcher inner;
        Raise(thrower, kThrowStd);
        Raise(thrower, kThrowOther);
        nested = inner.Boxes();
    });

    Raise(thrower, kThrowStd);

    EXPECT_EQ(thrower.handled, 3);
    EXPECT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_TRUE(nested.empty());

    // Once the box is closed, the next error is shown again.
    Raise(thrower, kThrowStd);
    EXPECT_EQ(watcher.Boxes().size(), 2u);
}

// Counts the requests to quit that reach the application while it lives.
class QuitRequests : public QObject {
public:
    QuitRequests() { QCoreApplication::instance()->installEventFilter(this); }
    int count = 0;

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Quit)
            ++count;
        return false;
    }
};

// Runs the event loop with a step, then with a follow-up queued behind
// everything the step posted; the loop ends after the follow-up (or after a
// bound, so that a loop that never gets there fails instead of hanging).
int RunLoop(const std::function<void()> &step, bool &followUpRan)
{
    QTimer::singleShot(0, [&] {
        step();
        QTimer::singleShot(0, [&] {
            followUpRan = true;
            QCoreApplication::exit(7);
        });
    });
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(30000);
    return QCoreApplication::exec();
}

TEST(VelmoApplicationTest, ClosingTheErrorBoxOrTheLastWindowDoesNotQuit)
{
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());

    Thrower thrower;
    ModalBoxWatcher watcher;
    QuitRequests quits;
    bool followUpRan = false;
    EXPECT_EQ(RunLoop([&] { Raise(thrower, kThrowStd); }, followUpRan), 7);
    EXPECT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_TRUE(followUpRan);

    QWidget window;
    followUpRan = false;
    EXPECT_EQ(RunLoop([&] {
        window.show();
        window.close();
    }, followUpRan), 7);
    EXPECT_TRUE(followUpRan);
    EXPECT_EQ(quits.count, 0);
}

TEST(ShowMessageTest, ShowsTheTextWithOkOverTheActiveWindow)
{
    {
        ModalBoxWatcher watcher;
        ShowMessage(QStringLiteral("Не удалось создать каталог"));
        ASSERT_EQ(watcher.Boxes().size(), 1u);
        const ModalBoxWatcher::Box &box = watcher.Boxes()[0];
        EXPECT_EQ(box.text, QStringLiteral("Не удалось создать каталог"));
        EXPECT_EQ(box.title, QStringLiteral("Велмо (Velmo) v") + QLatin1String(kVelmoVersion));
        EXPECT_EQ(box.icon, QMessageBox::NoIcon);
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
        EXPECT_EQ(box.parent, nullptr);
    }

    QWidget window;
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ModalBoxWatcher watcher;
    ShowMessage(QStringLiteral("<b>not markup</b>"));
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].parent, &window);
    EXPECT_EQ(watcher.Boxes()[0].text, QStringLiteral("<b>not markup</b>"));
}

// Right after a dialog has closed no window may have the focus yet (openbox
// gives it to none when the main window skips the taskbar): a box shown then
// belongs to the main window, which has the focus once the box is answered.
TEST(ShowMessageTest, WithNoWindowActiveTheBoxBelongsToTheShownMainWindow)
{
    auto &app = *qobject_cast<VelmoApplication *>(QCoreApplication::instance());
    QWidget mainWindow;
    app.SetMainWindow(&mainWindow);
    mainWindow.show();
    {
        QWidget dialog;  // shown and closed: it leaves no window active
        dialog.show();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.hide();
        ASSERT_EQ(QApplication::activeWindow(), nullptr);
    }
    ModalBoxWatcher watcher;
    ShowMessage(QStringLiteral("Не удалось создать ящик!"));
    ASSERT_EQ(watcher.Boxes().size(), 1u);
    EXPECT_EQ(watcher.Boxes()[0].parent, &mainWindow);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&mainWindow));

    // Hidden in the tray, the main window owns no box and stays hidden.
    mainWindow.hide();
    ShowErrorMessage(QStringLiteral("Unable to write to velmo/globaloptions.velmo"));
    ASSERT_EQ(watcher.Boxes().size(), 2u);
    EXPECT_EQ(watcher.Boxes()[1].parent, nullptr);
    EXPECT_FALSE(mainWindow.isVisible());
    app.SetMainWindow(nullptr);
}

// Qt's own texts are Russian like the program's, whatever the locale: the
// line edits' context menu as Qt's Russian translation words it.
TEST(VelmoApplicationTest, QtsOwnTextsAreRussian)
{
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    std::vector<std::string> texts;
    for (const QAction *action : menu->actions()) {
        if (!action->isSeparator())
            texts.push_back(action->text().section(u'\t', 0, 0).toStdString());  // without the shortcut
    }
    const std::vector<std::string> russian = {"&Отменить действие", "&Повторить действие", "&Вырезать",
                                              "&Копировать", "В&ставить", "Удалить", "Выделить всё"};
    EXPECT_EQ(texts, russian);
}

// A minimised modal dialog comes back at a mouse button pressed on any window
// of the program, as X11 reports it: a core event, or an event of the input
// extension through which Qt gets the mouse. Nothing else brings it back.
// The application's style draws the menu bar's overflow arrow from a picture
// of its own and leaves every other standard picture to the desktop's style.
TEST(VelmoApplicationTest, TheStyleStillHasEveryStandardPicture)
{
    QStyle *style = QApplication::style();
    for (const QStyle::StandardPixmap picture :
         {QStyle::SP_ToolBarHorizontalExtensionButton, QStyle::SP_ToolBarVerticalExtensionButton,
          QStyle::SP_MessageBoxCritical, QStyle::SP_MessageBoxQuestion}) {
        EXPECT_FALSE(style->standardIcon(picture).pixmap(kStandardPictureSize).isNull()) << picture;
    }
    QMenuBar bar;
    const auto *overflow = bar.findChild<QToolButton *>();
    ASSERT_NE(overflow, nullptr);
    EXPECT_FALSE(overflow->icon().pixmap(kStandardPictureSize).isNull());
}

TEST(ModalRecallTest, AButtonPressBringsBackAMinimisedModalDialog)
{
    constexpr uint8_t kInputExtension = 131;
    constexpr uint8_t kSentEvent = 0x80;  // the bit of an event another client sent
    constexpr uint16_t kInputButtonPress = 4, kInputButtonRelease = 5;
    const QByteArray xcb = QByteArrayLiteral("xcb_generic_event_t");
    struct Case {
        const char *name;
        QByteArray type;
        uint8_t responseType;
        uint8_t extension;
        uint16_t eventType;
        bool recalls;
    };
    const std::vector<Case> cases = {
        {"core press", xcb, XCB_BUTTON_PRESS, 0, 0, true},
        {"core press sent by a client", xcb, XCB_BUTTON_PRESS | kSentEvent, 0, 0, true},
        {"input extension press", xcb, XCB_GE_GENERIC, kInputExtension, kInputButtonPress, true},
        {"core release", xcb, XCB_BUTTON_RELEASE, 0, 0, false},
        {"core key press", xcb, XCB_KEY_PRESS, 0, 0, false},
        {"input extension release", xcb, XCB_GE_GENERIC, kInputExtension, kInputButtonRelease, false},
        {"another extension's event", xcb, XCB_GE_GENERIC, kInputExtension + 1, kInputButtonPress, false},
        {"another window system's event", QByteArrayLiteral("windows_generic_MSG"), XCB_BUTTON_PRESS, 0, 0, false},
    };
    ModalRecall recall(kInputExtension);
    QDialog dialog;
    QTimer::singleShot(0, &dialog, [&] {
        for (const Case &c : cases) {
            SCOPED_TRACE(c.name);
            dialog.showMinimized();
            ASSERT_TRUE(dialog.isMinimized());
            xcb_ge_generic_event_t event{};
            event.response_type = c.responseType;
            event.extension = c.extension;
            event.event_type = c.eventType;
            qintptr result = 0;
            EXPECT_FALSE(recall.nativeEventFilter(c.type, &event, &result)) << "the event is taken";
            // The dialog comes back once the event has been handled.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            EXPECT_EQ(!dialog.isMinimized(), c.recalls);
            if (c.recalls) {
                EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            }
            dialog.showNormal();
        }
        dialog.close();
    });
    dialog.exec();
}

TEST(TextTest, Cp1251CrossesToQtAndBack)
{
    const std::string bytes = "\xcf\xf0\xee\xe2\xe5\xf0\xe5\xed";  // "Проверен"
    EXPECT_EQ(FromCp1251(bytes), QStringLiteral("Проверен"));
    EXPECT_EQ(ToCp1251(QStringLiteral("Проверен")), bytes);
    EXPECT_EQ(codepage::Cp1251("Проверен"), bytes);
    EXPECT_EQ(FromCp1251("box 1"), QStringLiteral("box 1"));
    EXPECT_EQ(FromCp1251(""), QString());

    EXPECT_EQ(ToCp1251(QStringLiteral("漢字")), std::nullopt);
    EXPECT_THROW(codepage::Cp1251("漢字"), std::logic_error);
}
