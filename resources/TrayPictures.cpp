// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/TrayPictures.h"

#include <QColor>
#include <QImage>

#include <array>

namespace traypictures {
namespace {

// One character per pixel: '.' transparent, 'D' outline and base, 'L' the lit
// lid, 'B' the body, 'S' the letter slot, 'W' the lettering and the envelope.
constexpr std::array<const char *, kSize> kLetterBoxMap = {
    "................................",
    "................................",
    "......DDDDDDDDDDDDDDDDDDDD......",
    "....DDLLLLLLLLLLLLLLLLLLLLDD....",
    "...DLLLLLLLLLLLLLLLLLLLLLLLLD...",
    "..DLLLLLLLLLLLLLLLLLLLLLLLLLLD..",
    ".DDDDDDDDDDDDDDDDDDDDDDDDDDDDDD.",
    ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.",
    ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.",
    ".DBBBBBBSSSSSSSSSSSSSSSSBBBBBBD.",
    ".DBBBBBBSSSSSSSSSSSSSSSSBBBBBBD.",
    ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.",
    ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.",
    ".DBWWWWBBWWBBWBBWBWWWWWBBBWBBBD.",
    ".DBWBBWBWBBWBWBBWBBBWBBBBWBWBBD.",
    ".DBWBBWBWBBWBWBBWBBBWBBBWBBBWBD.",
    ".DBWBBWBWBBWBBWWWBBBWBBBWBBBWBD.",
    ".DBWBBWBWBBWBBBBWBBBWBBBWWWWWBD.",
    ".DBWBBWBWBBWBBBBWBBBWBBBWBBBWBD.",
    ".DBWBBWBBWWBBBBBWBBBWBBBWBBBWBD.",
    ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.",
    ".DBBBBBBBBBBBBBBBBBBBBBBBBBBBBD.",
    ".DBBBBBBBBBWWWWWWWWWWBBBBBBBBBD.",
    ".DBBBBBBBBBWBWWWWWWBWBBBBBBBBBD.",
    ".DBBBBBBBBBWWBWWWWBWWBBBBBBBBBD.",
    ".DBBBBBBBBBWWWBWWBWWWBBBBBBBBBD.",
    ".DBBBBBBBBBWWWWBBWWWWBBBBBBBBBD.",
    ".DBBBBBBBBBWWWWWWWWWWBBBBBBBBBD.",
    ".DDDDDDDDDDDDDDDDDDDDDDDDDDDDDD.",
    ".DDDDDDDDDDDDDDDDDDDDDDDDDDDDDD.",
    "................................",
    "................................",
};

// One colour for each letter of kLetterBoxMap, so the one map drawn with different palettes gives
// pictures that differ only in colour.
struct Palette {
    QColor outline, lid, body, slot, white;
};

// Each map character becomes one pixel of a kSize × kSize image, so each row string must hold
// kSize characters.
QPixmap DrawLetterBox(const Palette &palette)
{
    QImage image(kSize, kSize, QImage::Format_ARGB32);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Any character outside the five cases, '.' included, leaves its pixel transparent.
            QColor colour(Qt::transparent);
            switch (kLetterBoxMap[y][x]) {
            case 'D': colour = palette.outline; break;
            case 'L': colour = palette.lid; break;
            case 'B': colour = palette.body; break;
            case 'S': colour = palette.slot; break;
            case 'W': colour = palette.white; break;
            }
            image.setPixelColor(x, y, colour);
        }
    }
    return QPixmap::fromImage(image);
}

}  // namespace

// The list order is the index order that callers choose pictures by, such as traypictures::kNormal
// for the dialog's letter box. Both pictures are drawn again at each call.
QList<QPixmap> ImageList()
{
    // Both palettes share this white, so the lettering and envelope look alike in either picture.
    const QColor white(255, 255, 255);
    const Palette blue{QColor(10, 40, 110), QColor(90, 150, 235), QColor(30, 90, 200),
                       QColor(5, 10, 30), white};
    // Red keeps blue's pattern: dark outline, lighter lid, a mid-tone body and a near-black slot.
    const Palette red{QColor(110, 15, 15), QColor(240, 110, 100), QColor(205, 35, 35),
                      QColor(30, 5, 5), white};
    return {DrawLetterBox(blue), DrawLetterBox(red)};
}

}  // namespace traypictures
