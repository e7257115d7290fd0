// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's frame, its table and status bar as they stand after
// construction, and the dialogs created at start-up.

#include "app/StatusBar.h"
#include "app/StringGrid.h"
#include "app/UnitVelmo.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"
#include "dialogs/UnitOptMail.h"
#include "platform/CodePage.h"
#include "platform/qt/Text.h"
#include "resources/Version.h"
#include "tests/app/AppFixture.h"

#include <QCoreApplication>
#include <QFontInfo>
#include <QHeaderView>
#include <QImage>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

namespace {

// The colour of the header row and of the status bar's background, used to tell painted text and
// frames apart from empty space.
const QColor kSkyBlue(166, 202, 240);

class FormTest : public InTempDir {
protected:
    // Before each test, lays out one mailbox folder, velmo/box, whose options name it "box".
    void SetUp() override { MakeMailbox("box", "[user]\r\nnamemail=box\r\n"); }
};

}  // namespace

TEST_F(FormTest, WindowHasItsCaptionAndAFixedSizeWithoutMaximise)
{
    TForm1 form;
    form.show();

    EXPECT_EQ(form.windowTitle(), QStringLiteral("Велмо (Velmo) v") + QLatin1String(kVelmoVersion));
    // The client area is 509 × 204 below the menu bar.
    ASSERT_EQ(form.menuBar(), form.MainMenu1);
    const int menuHeight = form.MainMenu1->height();
    EXPECT_GT(menuHeight, 0);
    // 204 is the table's 189 pixels plus the status bar's 15.
    EXPECT_EQ(form.size(), QSize(509, menuHeight + 204));
    // Equal minimum and maximum sizes keep the window from being resized.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    const Qt::WindowFlags flags = form.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_TRUE(flags & Qt::WindowSystemMenuHint);

    // The table fills the area from the menu bar down for 189 pixels, and the status bar takes the
    // 15 pixels below it.
    EXPECT_EQ(form.StringGrid1->geometry(), QRect(0, menuHeight, 509, 189));
    EXPECT_EQ(form.StatusBar1->geometry(), QRect(0, menuHeight + 189, 509, 15));

    EXPECT_EQ(form.font().pointSize(), 8);
    EXPECT_FALSE(form.font().bold());
}

TEST_F(FormTest, WindowIsCentredOnTheDesktop)
{
    TForm1 form;
    form.show();
    const QRect desktop = form.screen()->geometry();
    const QRect window = form.geometry();
    // Equal room on either side, give or take the odd pixel.
    EXPECT_LE(std::abs((window.left() - desktop.left()) - (desktop.right() - window.right())), 1);
    EXPECT_LE(std::abs((window.top() - desktop.top()) - (desktop.bottom() - window.bottom())), 1);
}

TEST_F(FormTest, TableHasFiveFixedColumnsAndTheHeaderRow)
{
    TForm1 form;
    form.show();
    TStringGrid &grid = *form.StringGrid1;

    // The widths add up to 164 + 92 + 66 + 102 + 59 = 483 pixels.
    const std::vector<std::pair<int, std::string>> columns = {
        {164, "Название ящика"}, {92, "Кол-во писем"}, {66, "Новые"}, {102, "Статус"}, {59, "Время"}};
    ASSERT_EQ(grid.columnCount(), 5);
    for (int col = 0; col < 5; ++col) {
        SCOPED_TRACE(col);
        EXPECT_EQ(grid.ColWidth(col), columns[col].first);
        // Cells holds Windows-1251 bytes, while the header item holds the same text as a QString.
        EXPECT_EQ(grid.Cells(col, 0), codepage::Cp1251(columns[col].second));
        EXPECT_EQ(grid.horizontalHeaderItem(col)->text(), QString::fromStdString(columns[col].second));
    }
    // A literal byte string, so that an encoding made the same wrong way on both sides cannot
    // pass.
    EXPECT_EQ(grid.Cells(2, 0), "\xcd\xee\xe2\xfb\xe5");  // "Новые" in Windows-1251

    // Row 0 is the header row at 18 pixels. The data rows are 24 pixels high.
    EXPECT_EQ(grid.RowHeight(0), 18);
    EXPECT_EQ(grid.horizontalHeader()->height(), 18);
    EXPECT_EQ(grid.RowHeight(1), 24);

    EXPECT_FALSE(grid.showGrid());
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(grid.selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(grid.editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(grid.horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_EQ(grid.verticalHeader()->sectionResizeMode(0), QHeaderView::Fixed);
    EXPECT_FALSE(grid.horizontalHeader()->sectionsMovable());
    EXPECT_FALSE(grid.verticalHeader()->isVisible());
    EXPECT_EQ(grid.horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    EXPECT_EQ(grid.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

    EXPECT_TRUE(grid.font().bold());
    EXPECT_EQ(grid.font().pointSize(), 8);

    // The header row is painted flat in sky blue; sample its empty lower right corner.
    const QImage header = grid.horizontalHeader()->grab().toImage();
    // x = 160 lies in column 0 (pixels 0–163) and x = 480 in column 4 (pixels 424–482), at y = 16,
    // below any header text.
    EXPECT_EQ(header.pixelColor(160, 16), kSkyBlue);
    EXPECT_EQ(header.pixelColor(480, 16), kSkyBlue);
    // Beyond the last column (483 pixels wide in all) the table's background shows.
    EXPECT_EQ(header.pixelColor(header.width() - 2, 9), grid.palette().color(QPalette::Base));
}

// The last panel reaches the bar's right edge, so a result text wider than
// its 100 pixels shows whole.
TEST_F(FormTest, TheLastPanelShowsALongResultTextWhole)
{
    TForm1 form;
    form.show();
    TStatusBar &bar = *form.StatusBar1;
    QFont wide = bar.font();
    // At 12 points the result text is wider than the last panel's 100 pixels, which the next
    // assertion makes sure of.
    wide.setPointSize(12);
    bar.setFont(wide);
    const QString text = QStringLiteral("Проверен успешно");
    bar.SetPanelText(3, codepage::Cp1251("Проверен успешно"));
    const int textWidth = QFontMetrics(wide).horizontalAdvance(text);
    ASSERT_GT(textWidth, 100);

    const QImage image = bar.grab().toImage();
    // The rightmost pixel that is not sky blue marks where the drawn text or a panel frame ends.
    int rightmost = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (image.pixelColor(x, y) != kSkyBlue)
                rightmost = std::max(rightmost, x);
    // The text starts at 240 plus the panel's small indent.
    EXPECT_GT(rightmost, 340);
    // Going past 340, where a 100-pixel panel would end, shows the text is not clipped. The slack
    // of 4 pixels lets the last glyph's ink stop short of its advance.
    EXPECT_GE(rightmost, 240 + textWidth - 4);
}

TEST_F(FormTest, StatusBarHasFourPanelsWithTheirFirstTexts)
{
    TForm1 form;
    form.show();
    TStatusBar &bar = *form.StatusBar1;

    EXPECT_FALSE(bar.isSizeGripEnabled());
    EXPECT_EQ(bar.height(), 15);
    const std::vector<std::pair<int, std::string>> panels = {
        {80, "Всего: "}, {80, "Новых: "}, {80, "Ошибок: "}, {100, ""}};
    int left = 0;
    for (int panel = 0; panel < 4; ++panel) {
        SCOPED_TRACE(panel);
        if (panel < 3)
            EXPECT_EQ(bar.PanelWidth(panel), panels[panel].first);
        else  // from 240 to the bar's right edge, within the bar's own frame
            EXPECT_GE(bar.PanelWidth(panel), 509 - 240 - 4);
        EXPECT_EQ(bar.PanelText(panel), codepage::Cp1251(panels[panel].second));
        left += panels[panel].first;
    }
    EXPECT_EQ(bar.PanelText(2), "\xce\xf8\xe8\xe1\xee\xea: ");  // "Ошибок: "
    // The nominal widths add up to 80 + 80 + 80 + 100 = 340.
    EXPECT_EQ(left, 340);

    bar.SetPanelText(3, "\xcf\xf0\xee\xe2\xe5\xf0\xe5\xed");
    EXPECT_EQ(bar.PanelText(3), "\xcf\xf0\xee\xe2\xe5\xf0\xe5\xed");

    const QImage image = bar.grab().toImage();
    // Sky blue at x = 500, well beyond 340, shows that the last panel's background reaches almost
    // to the right edge.
    EXPECT_EQ(image.pixelColor(500, 7), kSkyBlue);
}

TEST_F(FormTest, ClosingTheMainWindowEndsTheEventLoop)
{
    TForm1 form;
    form.show();
    // The close is queued, so it runs only once exec below has started the loop.
    QTimer::singleShot(0, &form, [&] { form.close(); });
    // A bound, so that a window that does not end the loop fails instead of hanging.
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, [] { QCoreApplication::exit(99); });
    bound.start(30000);

    // 0 means closing the form ended the loop. 99 would come from the bound.
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(form.isVisible());
}

TEST(DialogsTest, TheFourDialogsHaveTheirCaptionsAndSizes)
{
    TFrmOption option;
    TFrmAbout about;
    TFrmGlobOpt globOpt;
    TFrmConfirm confirm;
    const std::vector<std::tuple<QDialog *, QString, QSize>> dialogs = {
        {&option, QStringLiteral("Настройки нового ящика"), {256, 352}},
        {&about, QStringLiteral("О программе Velmo v") + QLatin1String(kVelmoVersion), {418, 262}},
        {&globOpt, QStringLiteral("Общие настройки программы"), {356, 181}},
        {&confirm, QStringLiteral("Подтверждение"), {294, 113}},
    };
    for (const auto &[dialog, caption, size] : dialogs) {
        SCOPED_TRACE(caption.toStdString());
        EXPECT_EQ(dialog->windowTitle(), caption);
        // Equal minimum and maximum sizes fix each dialog's size.
        EXPECT_EQ(dialog->minimumSize(), size);
        EXPECT_EQ(dialog->maximumSize(), size);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowContextHelpButtonHint);
        // Constructing a dialog does not show it.
        EXPECT_FALSE(dialog->isVisible());
    }
}
