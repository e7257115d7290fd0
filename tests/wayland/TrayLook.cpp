// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/wayland/TrayLook.h"

#include <QColor>

#include <cstdlib>

namespace traylook {
namespace {

// The letter box's colours as the program draws them: its body and its lit lid.
const QColor kBody(30, 90, 200);
const QColor kLid(90, 150, 235);
// Per channel: scaling the picture blends only the edges of each area.
constexpr int kTolerance = 12;
// Fewest pixels of each colour that make the picture: a fraction of what a
// picture of 22 x 22 pixels, the smallest a tray scales to, still shows.
constexpr int kLeastBodyPixels = 40;
constexpr int kLeastLidPixels = 16;

bool Near(QRgb pixel, const QColor &colour)
{
    return std::abs(qRed(pixel) - colour.red()) <= kTolerance
        && std::abs(qGreen(pixel) - colour.green()) <= kTolerance
        && std::abs(qBlue(pixel) - colour.blue()) <= kTolerance;
}

}  // namespace

std::optional<QRect> FindLetterBox(const QImage &screen, const QRect &area)
{
    const QRect inside = area.intersected(screen.rect());
    int body = 0;
    int lid = 0;
    QRect found;
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            const QRgb pixel = screen.pixel(x, y);
            const bool isBody = Near(pixel, kBody);
            const bool isLid = Near(pixel, kLid);
            body += isBody ? 1 : 0;
            lid += isLid ? 1 : 0;
            if (isBody || isLid)
                found |= QRect(x, y, 1, 1);
        }
    }
    if (body < kLeastBodyPixels || lid < kLeastLidPixels)
        return std::nullopt;
    return found;
}

}  // namespace traylook
