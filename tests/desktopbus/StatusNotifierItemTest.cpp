// SPDX-License-Identifier: GPL-3.0-or-later
// The tray icon as a StatusNotifierItem, seen from the tray's side of the
// bus: what it registers, its picture, tip and status with their change
// signals while the alert blinks, its activation and its exported menu.

#include "app/StatusBar.h"
#include "platform/CodePage.h"
#include "resources/TrayPictures.h"
#include "resources/Version.h"
#include "tests/desktopbus/BusFixture.h"

#include <QDBusArgument>
#include <QTimer>

#include <gtest/gtest.h>


namespace {

using StatusNotifierItemTest = DesktopBusTest;

// The picture of the item at the tray pictures' own size.
QImage FullSizePicture(const std::vector<QImage> &pictures)
{
    for (const QImage &picture : pictures)
        if (picture.width() == traypictures::kSize && picture.height() == traypictures::kSize)
            return picture;
    ADD_FAILURE() << "no " << traypictures::kSize << " px picture among " << pictures.size();
    return {};
}

// The title of a ToolTip property (sa(iiay)ss: icon name, pictures, title, text).
QString TipTitle(const QVariant &property)
{
    const QDBusArgument tip = property.value<QDBusArgument>();
    QString iconName;
    QString title;
    tip.beginStructure();
    tip >> iconName;
    ReadPictures(tip);
    tip >> title;
    tip.endStructure();
    return title;
}

QImage TrayPicture(int index)
{
    return Argb(traypictures::ImageList().at(index).toImage());
}

class ItemWithMail : public StatusNotifierItemTest {
protected:
    // A window whose one mailbox has two new letters, its check over, its
    // item registered and its blinking timer stopped, so the test ticks.
    std::unique_ptr<TForm1> OpenWindowWithNewLetters()
    {
        MakeServerMailbox("fresh", FFresh.Port());
        auto form = OpenWindow();
        EXPECT_TRUE(WaitUntil([&] { return !ItemService().isEmpty(); }));
        EXPECT_TRUE(WaitUntil([&] { return form->StatusBar1->PanelText(1) == codepage::Cp1251("Новых: 2"); }));
        EXPECT_TRUE(WaitUntilWaiting("fresh"));
        form->Timer1->stop();
        return form;
    }

    ScriptedPop3Server FFresh{
        Replies({"+OK ready", "+OK", "+OK", "+OK 2 200", "+OK 2 b2", "+OK 1 b1", "+OK bye"})};
};

TEST_F(StatusNotifierItemTest, TheItemRegistersActiveWithTheStillPictureAndTheProgramsTip)
{
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntil([&] { return !ItemService().isEmpty(); }));
    EXPECT_EQ(ItemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    EXPECT_EQ(FullSizePicture(BusPictures(ItemProperty(QStringLiteral("IconPixmap")))),
              TrayPicture(traypictures::kNormal));
    // Before the first count the tip is the program's name and version.
    EXPECT_EQ(TipTitle(ItemProperty(QStringLiteral("ToolTip"))),
              QStringLiteral("Velmo v") + QLatin1String(kVelmoVersion));
}

// Each tick of the blinking is one NewIcon signal and the other picture.
TEST_F(ItemWithMail, ThePictureAndItsSignalFollowTheBlinkOfNewLetters)
{
    auto form = OpenWindowWithNewLetters();
    SignalCounter newIcon(FBus, ItemService(), kItemPath, kItemInterface, QStringLiteral("NewIcon"));
    form->TrayIcon1->SetIconIndex(traypictures::kNormal);
    ASSERT_TRUE(WaitUntil([&] { return newIcon.Count() == 1; }));
    for (int tick = 1; tick <= 4; ++tick) {
        SCOPED_TRACE(tick);
        form->Timer1Timer();
        ASSERT_TRUE(WaitUntil([&] { return newIcon.Count() == 1 + tick; }));
        const std::vector<QImage> pictures = BusPictures(ItemProperty(QStringLiteral("IconPixmap")));
        ASSERT_FALSE(pictures.empty());
        if (tick % 2 == 1) {
            for (const QImage &picture : pictures)
                EXPECT_TRUE(IsBlank(picture)) << picture.width();
        } else {
            EXPECT_EQ(FullSizePicture(pictures), TrayPicture(traypictures::kNormal));
        }
        EXPECT_EQ(ItemProperty(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    }
}

TEST_F(StatusNotifierItemTest, TheRedPictureBlinksWhileAMailboxFailsAndErrorsBlink)
{
    ScriptedPop3Server failing(Replies({"+OK ready", "-ERR down"}));
    MakeServerMailbox("failing", failing.Port());
    FDir.Write("velmo/globaloptions.velmo", "[interface]\r\niconerror=1\r\n");
    auto form = OpenWindow();
    ASSERT_TRUE(WaitUntil([&] { return !ItemService().isEmpty(); }));
    ASSERT_TRUE(WaitUntil([&] { return form->errorAlert; }));
    form->Timer1->stop();
    SignalCounter newIcon(FBus, ItemService(), kItemPath, kItemInterface, QStringLiteral("NewIcon"));
    form->TrayIcon1->SetIconIndex(traypictures::kBlank);
    form->Timer1Timer();
    ASSERT_TRUE(WaitUntil([&] { return newIcon.Count() == 2; }));
    EXPECT_EQ(FullSizePicture(BusPictures(ItemProperty(QStringLiteral("IconPixmap")))),
              TrayPicture(traypictures::kError));
}

TEST_F(ItemWithMail, TheTipShowsTheTotalsAndSignalsTheirChange)
{
    auto form = OpenWindowWithNewLetters();
    SignalCounter newTip(FBus, ItemService(), kItemPath, kItemInterface, QStringLiteral("NewToolTip"));
    EXPECT_EQ(TipTitle(ItemProperty(QStringLiteral("ToolTip"))),
              QStringLiteral("Всего писем: 2\nНовых писем: 2\nОшибок : 0"));

    form->ItemReadLetterAllClick();
    EXPECT_TRUE(WaitUntil([&] { return newTip.Count() >= 1; }));
    EXPECT_EQ(TipTitle(ItemProperty(QStringLiteral("ToolTip"))),
              QStringLiteral("Всего писем: 2\nНовых писем: 0\nОшибок : 0"));
}

}  // namespace
