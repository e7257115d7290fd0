// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/e2e/TablePicture.h"

#include <array>
#include <cstdio>
#include <map>

namespace {

constexpr int kRowHeight = 24;
// A header line is at least this part header colour (1/4); its texts cover
// much of the rest on the lines through them.
constexpr int kHeaderShare = 4;
// Fewer pixels of a colour than this are edges of glyphs, not a row's text.
constexpr int kMinTextPixels = 8;
// Where a click into a row lands, from the row's left edge and top.
constexpr QPoint kRowPoint(40, kRowHeight / 2);

constexpr std::array<QRgb, 6> kTextColours = {
    tablecolour::kNewLetters, tablecolour::kNewLettersSelected, tablecolour::kChecked,
    tablecolour::kCheckedSelected, tablecolour::kFailed, tablecolour::kFailedSelected};

std::string Rgb(QRgb colour)
{
    char text[32];
    std::snprintf(text, sizeof text, "rgb(%d, %d, %d)", qRed(colour), qGreen(colour), qBlue(colour));
    return text;
}

}  // namespace

std::string Describe(const RowLook &look)
{
    return std::string(look.selected ? "selected" : "not selected") + ", text "
        + (look.text ? Rgb(*look.text) : std::string("none"));
}

TablePicture::TablePicture(const QImage &window) : FImage(window.convertToFormat(QImage::Format_RGB32))
{
    const auto headerLine = [this](int y) {
        int count = 0;
        for (int x = 0; x < FImage.width(); ++x)
            count += (FImage.pixel(x, y) & RGB_MASK) == (tablecolour::kHeader & RGB_MASK);
        return count * kHeaderShare >= FImage.width();
    };
    int top = 0;
    while (top < FImage.height() && !headerLine(top))
        ++top;
    int bottom = top;
    while (bottom < FImage.height() && headerLine(bottom))
        ++bottom;
    if (top == FImage.height())
        return;
    // The header's colour spans exactly the table's columns.
    const int middle = (top + bottom) / 2;
    int left = 0;
    while (left < FImage.width() && (FImage.pixel(left, middle) & RGB_MASK) != (tablecolour::kHeader & RGB_MASK))
        ++left;
    int right = FImage.width();
    while (right > left && (FImage.pixel(right - 1, middle) & RGB_MASK) != (tablecolour::kHeader & RGB_MASK))
        --right;
    FLeft = left;
    FRight = right;
    FDataTop = bottom;
}

RowLook TablePicture::Row(int row) const
{
    const int top = FDataTop + (row - 1) * kRowHeight;
    std::map<QRgb, int> counts;
    int pixels = 0;
    for (int y = top; y < top + kRowHeight && y < FImage.height(); ++y) {
        for (int x = FLeft; x < FRight; ++x) {
            ++counts[FImage.pixel(x, y) | ~RGB_MASK];
            ++pixels;
        }
    }
    RowLook look;
    look.selected = pixels > 0 && counts[tablecolour::kSelectedFill] * 2 > pixels;
    int best = kMinTextPixels - 1;
    for (QRgb colour : kTextColours) {
        if (counts[colour] > best) {
            best = counts[colour];
            look.text = colour;
        }
    }
    return look;
}

QPoint TablePicture::RowPoint(int row) const
{
    return QPoint(FLeft, FDataTop + (row - 1) * kRowHeight) + kRowPoint;
}
