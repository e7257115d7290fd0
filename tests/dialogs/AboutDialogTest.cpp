// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UnitAbout.h"

#include "dialogs/FormControls.h"

#include "resources/DialogPictures.h"
#include "resources/Version.h"
#include "tests/dialogs/ModalRun.h"
#include "tests/dialogs/QtPrint.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace {

// These are the exact colours of a link under the pointer and after it leaves; QColor compares
// them whole, so a near shade fails.
const QColor kBlue(0, 0, 255);
const QColor kBlack(0, 0, 0);

class AboutDialogTest : public ::testing::Test {
protected:
    AboutDialogTest()
    {
        // Each clicked address is recorded instead of reaching the desktop, so a test sees what
        // would have opened and nothing opens.
        dialog.SetUrlOpener([this](const QUrl &url) { opened.push_back(url.toString()); });
    }

    // The hover colour is read from the label's palette, so it can be checked without drawing the
    // label.
    static QColor TextColour(const QLabel *label) { return label->palette().color(QPalette::WindowText); }

    TFrmAbout dialog;
    QStringList opened;
};

TEST_F(AboutDialogTest, LinksOpenTheirFullAddresses)
{
    struct Link {
        QWidget *widget;
        QString address;
    };
    // Image2 has no caption, so only the label entries go through the caption check below.
    const std::vector<Link> links = {
        {dialog.Label2, QStringLiteral("http://velmo.example.org/")},
        {dialog.Label8, QStringLiteral("http://velmo.example.org/forum")},
        {dialog.Label5, QStringLiteral("http://icons.velmo.example.org/")},
        {dialog.Image2, QStringLiteral("http://icons.velmo.example.org/")},  // the artist's logo
    };
    for (const Link &link : links) {
        SCOPED_TRACE(link.address.toStdString());
        // Cleared on each pass, so the list holds only this one click's address.
        opened.clear();
        QTest::mouseClick(link.widget, Qt::LeftButton);
        EXPECT_EQ(opened, QStringList{link.address});
        EXPECT_EQ(link.widget->cursor().shape(), Qt::PointingHandCursor);
        // The address is the caption's, with the scheme in front.
        if (auto *label = qobject_cast<QLabel *>(link.widget)) {
            // A prefix match, because an address may end in a slash its caption lacks, as Label2's
            // does.
            EXPECT_TRUE(link.address.startsWith(QStringLiteral("http://") + label->text()));
        }
    }

    // Other buttons and the rest of the dialog open nothing.
    opened.clear();
    // A right click on a link records nothing: only the left button opens.
    QTest::mouseClick(dialog.Label2, Qt::RightButton);
    // Neither the plain labels nor the letter box may show the hand cursor or record a click.
    for (QWidget *plain : std::vector<QWidget *>{dialog.Label1, dialog.Label3, dialog.Label4, dialog.Label6,
                                                 dialog.Label7, dialog.Image1}) {
        QTest::mouseClick(plain, Qt::LeftButton);
        EXPECT_NE(plain->cursor().shape(), Qt::PointingHandCursor);
    }
    EXPECT_EQ(opened, QStringList());
}

// Opening a link hands the address to the desktop; a failure there is shown
// in the error box and goes no further.
TEST_F(AboutDialogTest, AnErrorOpeningALinkIsShownAndGoesNoFurther)
{
    // The thrown message carries the address, so the box text below shows which link failed.
    dialog.SetUrlOpener([](const QUrl &url) { throw std::runtime_error("cannot open " + url.toString().toStdString()); });
    MessageBoxAnswerer boxes;
    const ModalRun run = RunModal(dialog, [&] {
        QTest::mouseClick(dialog.Label8, Qt::LeftButton);
        EXPECT_EQ(boxes.TakeTexts(), QStringList{QStringLiteral("cannot open http://velmo.example.org/forum")});
        EXPECT_EQ(boxes.TakeIcons(), QList<QMessageBox::Icon>{QMessageBox::Critical});
        // Checked inside the run: the error box came and went while the dialog stayed open.
        EXPECT_TRUE(dialog.isVisible());
    });
    // The failed link closed nothing, and the script never closed the dialog either.
    EXPECT_FALSE(run.closedByScript);
}

TEST_F(AboutDialogTest, LinkTurnsBlueUnderThePointerAndBlackWhenItLeaves)
{
    const std::vector<QLabel *> links = {dialog.Label2, dialog.Label8, dialog.Label5};
    // Label1 has no link, so its colour is the one every link must show before any hover.
    const QColor textColour = TextColour(dialog.Label1);
    const ModalRun run = RunModal(dialog, [&] {
        // Mouse moves only reach a shown window, so hovering waits for the dialog to be exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
        for (QLabel *link : links)
            EXPECT_EQ(TextColour(link), textColour);
        for (QLabel *link : links) {
            SCOPED_TRACE(link->text().toStdString());
            QTest::mouseMove(link, link->rect().center());
            EXPECT_EQ(TextColour(link), kBlue);
            // Only the hovered link turns blue; a link left earlier stays off blue.
            for (QLabel *other : links) {
                if (other != link) {
                    EXPECT_NE(TextColour(other), kBlue);
                }
            }
            // Two pixels in from the bottom right corner lies past every label and picture, so the
            // pointer leaves every link. The link then turns black rather than back to the palette
            // colour it started with.
            QTest::mouseMove(&dialog, QPoint(dialog.width() - 2, dialog.height() - 2));
            EXPECT_EQ(TextColour(link), kBlack);
        }
        RequestClose(dialog);
    });
    // The close box ended the showing as cancelled, and hovering opened nothing.
    EXPECT_TRUE(run.closedByScript);
    EXPECT_EQ(run.result, ModalForm::kCancelled);
    EXPECT_EQ(opened, QStringList());
}

TEST_F(AboutDialogTest, FormHasItsPicturesAndLabels)
{
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("О программе Velmo v") + QLatin1String(kVelmoVersion));
    // Minimum and maximum are equal: a fixed size of 418 by 262.
    EXPECT_EQ(dialog.minimumSize(), QSize(418, 262));
    EXPECT_EQ(dialog.maximumSize(), QSize(418, 262));
    EXPECT_TRUE(dialog.findChildren<QPushButton *>().isEmpty());

    // Image1 covers x 8 to 212, and every label starts at x 224 or beyond, so the overlap check
    // below can hold.
    EXPECT_EQ(dialog.Image1->geometry(), QRect(8, 8, 205, 246));
    EXPECT_FALSE(dialog.Image1->hasScaledContents());
    // Unscaled, the pixmap shows at its own size, the one the shared pictures header gives.
    EXPECT_EQ(dialog.Image1->pixmap().size(), dialogpictures::kLetterBoxSize);
    EXPECT_EQ(dialog.Image2->geometry(), QRect(224, 128, 105, 105));
    EXPECT_FALSE(dialog.Image2->hasScaledContents());
    EXPECT_EQ(dialog.Image2->pixmap().size(), dialogpictures::kLogoSize);

    struct Label {
        QLabel *label;
        QPoint at;
        QString text;  // empty: the project's own text, any
    };
    const std::vector<Label> labels = {
        {dialog.Label1, {224, 16}, QStringLiteral("Разработка:")},
        {dialog.Label2, {288, 17}, QStringLiteral("velmo.example.org")},
        {dialog.Label3, {224, 32}, {}},
        {dialog.Label7, {224, 56}, QStringLiteral("Тех поддержка:")},
        {dialog.Label8, {304, 57}, QStringLiteral("velmo.example.org/forum")},
        {dialog.Label4, {224, 82}, {}},
        {dialog.Label5, {224, 96}, QStringLiteral("icons.velmo.example.org")},
        {dialog.Label6, {224, 112}, {}},
    };
    for (const Label &l : labels) {
        SCOPED_TRACE(l.label->text().toStdString());
        EXPECT_EQ(l.label->pos(), l.at);
        if (!l.text.isEmpty()) {
            EXPECT_EQ(l.label->text(), l.text);
        }
        // Every label has text, even those whose text is not compared.
        EXPECT_FALSE(l.label->text().isEmpty());
        EXPECT_FALSE(l.label->font().bold());
        // Whole, inside the dialog, clear of every other label and picture.
        EXPECT_LE(l.label->sizeHint().width(), l.label->width());
        // right() is x plus width minus one, so the dialog's last column is width minus one.
        EXPECT_LE(l.label->geometry().right(), dialog.width() - 1);
        for (const Label &other : labels) {
            if (other.label != l.label) {
                EXPECT_FALSE(l.label->geometry().intersects(other.label->geometry())) << other.label->text().toStdString();
            }
        }
        EXPECT_FALSE(l.label->geometry().intersects(dialog.Image1->geometry()));
        EXPECT_FALSE(l.label->geometry().intersects(dialog.Image2->geometry()));
    }
    EXPECT_TRUE(dialog.Label4->text().startsWith(QStringLiteral("Иконки рисовал: ")));
}

// The letter box is shown whole, at its own size, with a margin to every edge:
// each of its pixels is on the dialog as the dialog draws itself.
TEST_F(AboutDialogTest, TheLetterBoxIsWholeAndInsideTheDialog)
{
    const QLabel *picture = dialog.Image1;
    const QImage pixmap = picture->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_GE(picture->contentsRect().width(), pixmap.width());
    EXPECT_GE(picture->contentsRect().height(), pixmap.height());
    // Image1 ends at row 253 and column 212 in a 418 by 262 dialog, so this holds for a margin of
    // at most 8.
    const QRect inside = dialog.rect().adjusted(kEdgeMargin, kEdgeMargin, -kEdgeMargin, -kEdgeMargin);
    EXPECT_TRUE(inside.contains(picture->geometry()))
        << "bottom " << picture->geometry().bottom() << ", right " << picture->geometry().right() << " in "
        << inside.bottom() << ", " << inside.right();

    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    const QImage shown = dialog.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    // These are the dialog coordinates of the pixmap's first pixel, at the content corner inside
    // any frame.
    const QPoint origin = picture->mapTo(&dialog, picture->contentsRect().topLeft());
    int differing = 0;
    for (int y = 0; y < pixmap.height(); ++y) {
        for (int x = 0; x < pixmap.width(); ++x) {
            const QRgb pixel = pixmap.pixel(x, y);
            // Pixels that are not fully opaque blend with the background, so only opaque ones are
            // compared.
            if (qAlpha(pixel) != 255)
                continue;
            const QPoint at = origin + QPoint(x, y);
            // A pixel falling outside the grab counts as differing, so a cut picture fails too.
            if (!shown.rect().contains(at) || shown.pixel(at) != pixel)
                ++differing;
        }
    }
    EXPECT_EQ(differing, 0);
    dialog.hide();
}

}  // namespace
