// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UnitConfirm.h"

#include "dialogs/FormControls.h"
#include "platform/qt/DesktopFont.h"
#include "platform/qt/Guarded.h"
#include "resources/DialogPictures.h"

#include <QLabel>
#include <QPushButton>

namespace {

constexpr int kClientWidth = 294;
constexpr int kTextPointSize = 10;
constexpr int kTextLeft = 64;

}  // namespace

TFrmConfirm::TFrmConfirm(QWidget *parent)
    : ModalForm(QStringLiteral("Подтверждение"), kClientWidth, 113, parent)
{
    const QFont textFont = DesktopFont(kTextPointSize);
    // The labels' width runs from the text column to kEdgeMargin short of the right edge: 294 − 64
    // − kEdgeMargin pixels.
    const int room = kClientWidth - kEdgeMargin - kTextLeft;
    Label1 = AddLabel(this, QStringLiteral("Вы уверены, что хотите удалить"), QPoint(kTextLeft, 16), textFont, room);
    Label2 = AddLabel(this, QStringLiteral("почтовый ящик"), QPoint(kTextLeft, 35), textFont, room);
    // Created empty for the caller's text. It takes Label2's height below, so Label2 must already
    // be laid out.
    Label3 = AddLabel(this, QString(), QPoint(kTextLeft, 54), textFont, room);
    // The caller's text gets the room up to the dialog's right edge.
    Label3->resize(kClientWidth - kTextLeft, Label2->height());

    Image1 = new QLabel(this);
    Image1->setGeometry(8, 24, 49, 45);
    // The question picture is stretched or shrunk to the 49×45 box, whatever its own size.
    Image1->setScaledContents(true);
    Image1->setPixmap(dialogpictures::QuestionPicture());

    // Neither button is the default: Enter presses only a focused button.
    Button1 = AddButton(this, QStringLiteral("Да"), QPoint(64, 80));
    Button2 = AddButton(this, QStringLiteral("нет"), QPoint(144, 79));
    connect(Button1, &QPushButton::clicked, this, Guarded(this, &TFrmConfirm::Button1Click));
    connect(Button2, &QPushButton::clicked, this, Guarded(this, &TFrmConfirm::Button2Click));

    // Tab cycles through the two buttons only, "Да" first.
    SetTabOrder({Button1, Button2});
}

void TFrmConfirm::Button1Click()
{
    // Ends ShowModal with kAccepted, the only result that means yes.
    CloseWith(kAccepted);
}

void TFrmConfirm::Button2Click()
{
    // Gives kCancelled, the same result as closing the window any other way.
    CloseWith(kCancelled);
}
