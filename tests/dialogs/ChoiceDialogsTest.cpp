// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UnitConfirm.h"
#include "dialogs/UnitGlobOpt.h"

#include "resources/DialogPictures.h"
#include "tests/dialogs/ModalRun.h"
#include "tests/dialogs/QtPrint.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// The two dialogs that answer yes or no: what they have in common.
struct ChoiceDialog {
    // Named in each trace, so a failure says which dialog it came from.
    std::string name;
    // Makes a fresh dialog; each test makes one per entry and reuses it.
    std::function<std::unique_ptr<ModalForm>()> make;
    // yes and no take the form as a ModalForm, so the tests call them without knowing the dialog's
    // own type.
    std::function<QPushButton *(ModalForm &)> yes;
    std::function<QPushButton *(ModalForm &)> no;
    // The controls in the order Tab must visit them; the first is where focus starts.
    std::function<std::vector<QWidget *>(ModalForm &)> tabOrder;
};

std::vector<ChoiceDialog> ChoiceDialogs()
{
    // The casts hold because each entry's accessors are only given the form that its own make
    // built.
    const auto globOpt = [](ModalForm &form) -> TFrmGlobOpt & { return static_cast<TFrmGlobOpt &>(form); };
    const auto confirm = [](ModalForm &form) -> TFrmConfirm & { return static_cast<TFrmConfirm &>(form); };
    return {
        {"TFrmGlobOpt", [] { return std::make_unique<TFrmGlobOpt>(); },
         [=](ModalForm &f) { return globOpt(f).Button1; }, [=](ModalForm &f) { return globOpt(f).Button2; },
         [=](ModalForm &f) {
             TFrmGlobOpt &g = globOpt(f);
             return std::vector<QWidget *>{g.CheckBox1, g.CheckBox2, g.CheckBox3, g.CheckBox4, g.Button1, g.Button2};
         }},
        {"TFrmConfirm", [] { return std::make_unique<TFrmConfirm>(); },
         [=](ModalForm &f) { return confirm(f).Button1; }, [=](ModalForm &f) { return confirm(f).Button2; },
         [=](ModalForm &f) { return std::vector<QWidget *>{confirm(f).Button1, confirm(f).Button2}; }},
    };
}

TEST(ChoiceDialogs, OnlyTheFirstButtonAnswersYes)
{
    // One dialog per entry is shown again for every way and round, so whatever a showing leaves
    // behind reaches the next.
    for (const ChoiceDialog &d : ChoiceDialogs()) {
        const std::unique_ptr<ModalForm> dialog = d.make();
        ModalForm &form = *dialog;
        struct Way {
            const char *name;
            std::function<void()> act;
            int result;
        };
        // Each way must end the showing by itself, with the result listed next to it.
        const std::vector<Way> ways = {
            {"Button1", [&] { d.yes(form)->click(); }, ModalForm::kAccepted},
            {"Button2", [&] { d.no(form)->click(); }, ModalForm::kCancelled},
            {"close box", [&] { RequestClose(form); }, ModalForm::kCancelled},
            {"close()", [&] { form.close(); }, ModalForm::kCancelled},
            // A focused button takes Enter, as it takes Space.
            {"Enter on Button1", [&] {
                 // The button takes focus first, as a user's would have it before pressing a key.
                 d.yes(form)->setFocus();
                 QTest::keyClick(d.yes(form), Qt::Key_Return);
             }, ModalForm::kAccepted},
            {"Space on Button2", [&] {
                 d.no(form)->setFocus();
                 QTest::keyClick(d.no(form), Qt::Key_Space);
             }, ModalForm::kCancelled},
            {"Button1 after Escape", [&] {
                 // Escape goes to the first control in tab order and must leave the dialog open;
                 // Button1 then ends the showing.
                 QTest::keyClick(d.tabOrder(form).front(), Qt::Key_Escape);
                 EXPECT_TRUE(form.isVisible()) << "Escape closed the dialog";
                 d.yes(form)->click();
             }, ModalForm::kAccepted},
        };
        // Twice over: after a showing that answered yes, the next starts as "no".
        for (int round = 0; round < 2; ++round) {
            for (const Way &way : ways) {
                SCOPED_TRACE(d.name + ", " + way.name);
                // Shows the same form again and runs the way while it is up.
                const ModalRun run = RunModal(form, way.act);
                EXPECT_TRUE(run.closedByScript);
                EXPECT_EQ(run.result, way.result);
                // Whatever the way answered, Tag reads kCancelled once the showing is over, which
                // is why the second round starts as no.
                EXPECT_EQ(form.Tag, ModalForm::kCancelled);
            }
        }
    }
}

TEST(ChoiceDialogs, EnterAwayFromTheButtonsPressesNothing)
{
    TFrmGlobOpt dialog;
    const ModalRun run = RunModal(dialog, [&] {
        // Button1 gets focus and then loses it, so Enter below meets a button that no longer has
        // focus.
        dialog.Button1->setFocus();  // a button that once had the focus
        dialog.CheckBox2->setFocus();
        QTest::keyClick(dialog.CheckBox2, Qt::Key_Return);
        EXPECT_TRUE(dialog.isVisible());
    });
    // Enter pressed nothing, so the script never closed the dialog and the result stays cancelled.
    EXPECT_FALSE(run.closedByScript);
    EXPECT_EQ(run.result, ModalForm::kCancelled);
}

TEST(ChoiceDialogs, TabOrderStartsAtTheFirstControl)
{
    for (const ChoiceDialog &d : ChoiceDialogs()) {
        SCOPED_TRACE(d.name);
        const std::unique_ptr<ModalForm> dialog = d.make();
        const std::vector<QWidget *> order = d.tabOrder(*dialog);
        // The run's result is not needed here; all the checks are on focus.
        RunModal(*dialog, [&] {
            // Focus is only given once the window is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(dialog.get()));
            EXPECT_EQ(QApplication::focusWidget(), order.front());
            // i runs up to the size so that the last Tab wraps. With TFrmGlobOpt's six controls,
            // Tab 6 gives order[6 % 6], which is CheckBox1 again; with TFrmConfirm's two, Tab 1
            // reaches Button2 and Tab 2 reaches Button1.
            for (std::size_t i = 1; i <= order.size(); ++i) {
                // Tab goes to whichever widget has focus now, as a keyboard would.
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
                EXPECT_EQ(QApplication::focusWidget(), order[i % order.size()]) << "after Tab " << i;
            }
        });
    }
}

TEST(GlobOptDialog, FormHasItsGroupCheckBoxesAndButtons)
{
    TFrmGlobOpt dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Общие настройки программы"));
    EXPECT_EQ(dialog.minimumSize(), QSize(356, 181));
    // Minimum equal to maximum: the dialog cannot be resized.
    EXPECT_EQ(dialog.maximumSize(), QSize(356, 181));
    EXPECT_EQ(dialog.GroupBox1->title(), QStringLiteral("Интерфейс"));
    // The check boxes' geometries below are in this group box's coordinates.
    EXPECT_EQ(dialog.GroupBox1->geometry(), QRect(8, 16, 337, 129));

    struct Box {
        QCheckBox *box;
        QString caption;
        QRect geometry;
    };
    for (const Box &b : std::vector<Box>{
             {dialog.CheckBox1, QStringLiteral("В развернутом состоянии не отображать на панели задач"),
              QRect(8, 24, 321, 17)},
             {dialog.CheckBox2, QStringLiteral("Отображать иконку в трее, если обнаружены ошибки"),
              QRect(8, 48, 297, 17)},
             {dialog.CheckBox3, QStringLiteral("Показывать уведомления о новых письмах"), QRect(8, 72, 321, 17)},
             {dialog.CheckBox4, QStringLiteral("Запускать при входе в систему"), QRect(8, 96, 321, 17)},
         }) {
        SCOPED_TRACE(b.caption.toStdString());
        EXPECT_EQ(b.box->text(), b.caption);
        EXPECT_EQ(b.box->parentWidget(), dialog.GroupBox1);
        EXPECT_EQ(b.box->geometry(), b.geometry);
        // A size hint no wider than the box means its caption is not cut; CheckBox2 is the
        // narrowest at 297.
        EXPECT_LE(b.box->sizeHint().width(), b.geometry.width()) << "the caption does not fit";
        EXPECT_TRUE(b.box->isEnabled());
        // A new dialog starts with every box enabled and unchecked; callers set them.
        EXPECT_FALSE(b.box->isChecked());
    }

    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("Сохранить"));
    EXPECT_EQ(dialog.Button1->geometry(), QRect(189, 152, 75, 23));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("Отмена"));
    // Button1 ends at 263 and Button2 starts at 269, leaving five pixels between them; Button2
    // ends at 343, inside the 356 wide dialog.
    EXPECT_EQ(dialog.Button2->geometry(), QRect(269, 152, 75, 23));
}

// The boxes show what the caller set and give back what the user made of
// them; a box the caller disabled keeps its state, whatever the user does.
TEST(GlobOptDialog, BoxesTakeTheCallersStatesAndTheUsersClicks)
{
    TFrmGlobOpt dialog;
    const std::vector<QCheckBox *> boxes = {dialog.CheckBox1, dialog.CheckBox2, dialog.CheckBox3,
                                            dialog.CheckBox4};
    // These are the caller's states, which the dialog must show unchanged before any click.
    const std::vector<bool> set = {true, false, true, false};
    for (std::size_t i = 0; i < boxes.size(); ++i)
        boxes[i]->setChecked(set[i]);
    // A disabled box ignores clicks, so CheckBox3 keeps true whatever is done to it.
    dialog.CheckBox3->setEnabled(false);

    std::vector<bool> shown;
    const ModalRun run = RunModal(dialog, [&] {
        // Records what each box showed, then clicks it once.
        for (QCheckBox *box : boxes) {
            shown.push_back(box->isChecked());
            QTest::mouseClick(box, Qt::LeftButton);
        }
        dialog.CheckBox4->setFocus();
        QTest::keyClick(dialog.CheckBox4, Qt::Key_Space);  // Space too: off again
        dialog.Button1->click();
    });
    EXPECT_EQ(run.result, ModalForm::kAccepted);
    EXPECT_EQ(shown, set);
    std::vector<bool> taken;
    for (QCheckBox *box : boxes)
        taken.push_back(box->isChecked());
    // Traced: CheckBox1 goes from true to false and CheckBox2 from false to true. CheckBox3 is
    // disabled, so it stays true. CheckBox4 goes from false to true by its click and back to false
    // by Space.
    EXPECT_EQ(taken, (std::vector<bool>{false, true, true, false}));
}

TEST(ConfirmDialog, FormHasItsThreeLinesIconAndButtons)
{
    TFrmConfirm dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Подтверждение"));
    EXPECT_EQ(dialog.minimumSize(), QSize(294, 113));
    EXPECT_EQ(dialog.maximumSize(), QSize(294, 113));

    // What the delete command does before showing it.
    const QString name = QStringLiteral("Рабочий <b>ящик</b>");
    // The name carries markup tags, so the lines can show whether they are taken as text.
    dialog.Label3->setText(name + QStringLiteral("?"));

    struct Line {
        QLabel *label;
        QString text;
        QPoint at;
    };
    for (const Line &l : std::vector<Line>{
             {dialog.Label1, QStringLiteral("Вы уверены, что хотите удалить"), QPoint(64, 16)},
             {dialog.Label2, QStringLiteral("почтовый ящик"), QPoint(64, 35)},
             {dialog.Label3, name + QStringLiteral("?"), QPoint(64, 54)},
         }) {
        SCOPED_TRACE(l.text.toStdString());
        EXPECT_EQ(l.label->text(), l.text);
        EXPECT_EQ(l.label->textFormat(), Qt::PlainText);  // a name is never read as markup
        EXPECT_EQ(l.label->pos(), l.at);
        // All three lines share a 10 point font.
        EXPECT_EQ(l.label->font().pointSize(), 10);
        EXPECT_LE(l.label->sizeHint().width(), l.label->width()) << "the line does not fit";
        EXPECT_LE(l.label->geometry().right(), dialog.width());
    }

    EXPECT_EQ(dialog.Image1->geometry(), QRect(8, 24, 49, 45));
    // Scaled contents: the pixmap of kQuestionSize is stretched to fill the 49 by 45 box.
    EXPECT_TRUE(dialog.Image1->hasScaledContents());
    EXPECT_EQ(dialog.Image1->pixmap().size(), dialogpictures::kQuestionSize);

    EXPECT_EQ(dialog.Button1->text(), QStringLiteral("Да"));
    // Button1 starts at x 64, under the left edge of the three lines.
    EXPECT_EQ(dialog.Button1->geometry(), QRect(64, 80, 75, 23));
    EXPECT_EQ(dialog.Button2->text(), QStringLiteral("нет"));
    EXPECT_EQ(dialog.Button2->geometry(), QRect(144, 79, 75, 23));
}

}  // namespace
