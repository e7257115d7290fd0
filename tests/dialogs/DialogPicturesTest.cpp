// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/DialogPictures.h"

#include <QImage>

#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

namespace {

struct Shades {
    int transparent = 0;
    int white = 0;
    int blue = 0;  // clearly coloured, blue the strongest channel
    int red = 0;   // clearly coloured, red the strongest channel
};

Shades CountShades(const QPixmap &picture)
{
    const QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    Shades shades;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() == 0) {
                ++shades.transparent;
                continue;
            }
            if (c.alpha() < 255)
                continue;
            const int high = std::max({c.red(), c.green(), c.blue()});
            const int low = std::min({c.red(), c.green(), c.blue()});
            if (low >= 240)
                ++shades.white;
            else if (high - low >= 60 && high == c.blue())
                ++shades.blue;
            else if (high - low >= 60 && high == c.red())
                ++shades.red;
        }
    }
    return shades;
}

bool CornersTransparent(const QPixmap &picture)
{
    const QImage image = picture.toImage();
    const int right = image.width() - 1;
    const int bottom = image.height() - 1;
    return qAlpha(image.pixel(0, 0)) == 0 && qAlpha(image.pixel(right, 0)) == 0
        && qAlpha(image.pixel(0, bottom)) == 0 && qAlpha(image.pixel(right, bottom)) == 0;
}

TEST(DialogPictures, EachHasItsSizeAndItsColours)
{
    struct Case {
        const char *name;
        QPixmap picture;
        QSize size;
        std::function<void(const Shades &, int area)> colours;
    };
    const std::vector<Case> cases = {
        {"letter box", dialogpictures::LetterBoxPicture(), {205, 246},
         [](const Shades &s, int area) {
             EXPECT_GT(s.blue, area / 3);  // a blue box
             EXPECT_GT(s.white, area / 50);  // its white lettering and envelope
             EXPECT_EQ(s.red, 0);
         }},
        {"logo", dialogpictures::LogoPicture(), {104, 100},
         [](const Shades &s, int area) {
             EXPECT_GT(s.blue, area / 3);
             EXPECT_GT(s.white, area / 10);  // the envelope
             EXPECT_GT(s.red, 100);  // the new letter's dot
         }},
        {"question", dialogpictures::QuestionPicture(), {48, 48},
         [](const Shades &s, int area) {
             EXPECT_GT(s.blue, area / 3);  // the round light-blue button
             EXPECT_GT(s.white, 60);  // the question mark
             EXPECT_EQ(s.red, 0);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.picture.size(), c.size);
        EXPECT_TRUE(CornersTransparent(c.picture));
        c.colours(CountShades(c.picture), c.size.width() * c.size.height());
    }
}

// The letter box stands on a foot closed at the bottom: its lowest row is the
// dark outline from end to end, as the box's top is, so the picture does not
// look cut off there.
TEST(DialogPictures, TheLetterBoxIsOutlinedAtItsTopAndItsFoot)
{
    const QImage image = dialogpictures::LetterBoxPicture().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor outline(10, 40, 110);
    for (const int row : {0, image.height() - 1}) {
        SCOPED_TRACE(row);
        int opaque = 0;
        int other = 0;  // opaque, not the outline
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, row);
            if (c.alpha() == 0)
                continue;
            ++opaque;
            if (c != outline)
                ++other;
        }
        EXPECT_GT(opaque, 0);
        EXPECT_EQ(other, 0);
    }
}

TEST(DialogPictures, QuestionMarkIsWhiteOnTheLightBlueButton)
{
    const QImage image = dialogpictures::QuestionPicture().toImage();
    // The dot of the question mark, under the hook; either side of it the button.
    EXPECT_EQ(image.pixelColor(24, 36), QColor(Qt::white));
    for (const QPoint beside : {QPoint(12, 36), QPoint(36, 36)}) {
        const QColor c = image.pixelColor(beside);
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_GT(c.blue(), c.red() + 60);
        EXPECT_GT(c.blue(), 150);  // light, not dark
    }
}

}  // namespace
