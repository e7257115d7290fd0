// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QPoint>
#include <QRgb>

#include <optional>
#include <string>

// The fixed colours of the mailbox table, as a user sees them on the screen.
namespace tablecolour {

inline constexpr QRgb kHeader = qRgb(166, 202, 240);
inline constexpr QRgb kSelectedFill = qRgb(0, 0, 255);
// Row text by the mailbox's last check, for a row that is not selected and
// for the selected one.
inline constexpr QRgb kNewLetters = qRgb(31, 131, 1);
inline constexpr QRgb kNewLettersSelected = qRgb(155, 255, 169);
inline constexpr QRgb kChecked = qRgb(0, 0, 0);
inline constexpr QRgb kCheckedSelected = qRgb(255, 255, 255);
inline constexpr QRgb kFailed = qRgb(255, 0, 0);
inline constexpr QRgb kFailedSelected = qRgb(255, 195, 177);

}  // namespace tablecolour

// How one data row of the table looks.
struct RowLook {
    bool selected = false;     // filled with the selection blue
    std::optional<QRgb> text;  // the row's text colour; none when the row shows no text

    bool operator==(const RowLook &) const = default;
};

std::string Describe(const RowLook &look);

// The mailbox table in a screenshot of the main window: found by its header
// row, the sky-blue band at the top of the table; data rows follow it, 24
// pixels each.
class TablePicture {
public:
    explicit TablePicture(const QImage &window);

    bool Found() const { return FLeft < FRight; }
    // The look of data row `row` (1 = the first below the header).
    RowLook Row(int row) const;
    // A point inside data row `row`, in the window's coordinates.
    QPoint RowPoint(int row) const;

private:
    QImage FImage;
    int FLeft = 0;  // the table's columns: [FLeft, FRight)
    int FRight = 0;
    int FDataTop = 0;  // the first line below the header
};
