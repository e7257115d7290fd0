// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/MenuPictures.h"

#include <QImage>

#include <string>

#include <gtest/gtest.h>

namespace {

using menupictures::Command;

QImage PictureImage(Command command)
{
    return menupictures::Picture(command).toImage().convertToFormat(QImage::Format_ARGB32);
}

// A light grey like that of a menu; the pictures must read against it.
constexpr int kMenuGrey = 240;

struct PixelCount {
    int opaque = 0;
    int partly = 0;  // neither opaque nor fully transparent
    int dark = 0;  // opaque and far darker than the menu
};

PixelCount CountPixels(const QImage &image)
{
    PixelCount count;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor colour = image.pixelColor(x, y);
            if (colour.alpha() == 0)
                continue;
            if (colour.alpha() < 255) {
                ++count.partly;
                continue;
            }
            ++count.opaque;
            count.dark += colour.lightness() < kMenuGrey / 2;
        }
    }
    return count;
}

class MenuPicture : public ::testing::TestWithParam<int> {};

TEST_P(MenuPicture, Is16By16WithClearCornersAndReadsOnALightMenu)
{
    const QImage image = PictureImage(Command(GetParam()));
    ASSERT_EQ(image.size(), QSize(16, 16));
    EXPECT_EQ(menupictures::kSize, 16);
    const int last = image.width() - 1;
    for (const QPoint corner : {QPoint(0, 0), QPoint(last, 0), QPoint(0, last), QPoint(last, last)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << "corner " << corner.x() << "," << corner.y();
    const PixelCount count = CountPixels(image);
    // Crisp pixels: every one is either drawn or clear.
    EXPECT_EQ(count.partly, 0);
    // The drawing fills a good part of the picture and leaves room around
    // it; enough of it is dark to stand out on a light menu.
    EXPECT_GE(count.opaque, 16 * 16 / 3);
    EXPECT_LT(count.opaque, 16 * 16 * 9 / 10);
    EXPECT_GE(count.dark, 16 * 16 / 8);
}

INSTANTIATE_TEST_SUITE_P(EveryCommand, MenuPicture,
                         ::testing::Range(0, int(menupictures::kCommandCount)),
                         [](const ::testing::TestParamInfo<int> &info) {
                             return "Command" + std::to_string(info.param);
                         });

TEST(MenuPictures, TenPicturesDifferPairwiseInManyPixels)
{
    ASSERT_EQ(menupictures::kCommandCount, 10);
    QImage images[menupictures::kCommandCount];
    for (int i = 0; i < menupictures::kCommandCount; ++i)
        images[i] = PictureImage(Command(i));
    for (int i = 0; i < menupictures::kCommandCount; ++i) {
        for (int j = i + 1; j < menupictures::kCommandCount; ++j) {
            ASSERT_EQ(images[i].size(), images[j].size());
            int differing = 0;
            for (int y = 0; y < images[i].height(); ++y) {
                for (int x = 0; x < images[i].width(); ++x)
                    differing += images[i].pixel(x, y) != images[j].pixel(x, y);
            }
            // More than a recoloured detail: a tenth of the picture at least.
            EXPECT_GE(differing, 16 * 16 / 10) << "pictures " << i << " and " << j;
        }
    }
}

TEST(MenuPictures, ValueBeyondTheCommandsHasNoPicture)
{
    EXPECT_TRUE(menupictures::Picture(menupictures::kCommandCount).isNull());
    EXPECT_FALSE(menupictures::Picture(menupictures::kShowHide).isNull());
}

}  // namespace
