// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/UnitAbout.h"

#include "dialogs/EventHook.h"
#include "dialogs/FormControls.h"
#include "platform/qt/DesktopFont.h"
#include "resources/DialogPictures.h"
#include "resources/Version.h"

#include <QDesktopServices>
#include <QLabel>
#include <QPalette>

#include <utility>

namespace {

// The links' captions are their addresses without the scheme; a site's
// address ends in "/".
const QString kScheme = QStringLiteral("http://");
const QString kSiteTail = QStringLiteral("/");

constexpr int kClientWidth = 418;
// The letter box is shown at its own size, this far from the dialog's edges.
constexpr int kPictureMargin = 8;
constexpr int kClientHeight = dialogpictures::kLetterBoxSize.height() + 2 * kPictureMargin;
constexpr int kTextLeft = 224;  // the column right of the picture

const QColor kLinkHover(0, 0, 255);
const QColor kLinkIdle(0, 0, 0);

void SetTextColour(QLabel *label, const QColor &colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

// A link shows the hand cursor, turns blue under the pointer and black when
// the pointer leaves it.
void MakeLink(QLabel *label, std::function<void()> open)
{
    label->setCursor(Qt::PointingHandCursor);
    OnClick(label, std::move(open));
    HookEvent(label, QEvent::Enter, [label](QEvent &) {
        SetTextColour(label, kLinkHover);
        return false;
    });
    HookEvent(label, QEvent::Leave, [label](QEvent &) {
        SetTextColour(label, kLinkIdle);
        return false;
    });
}

// A picture at its own size, in the top left corner of `geometry`.
QLabel *AddPicture(QWidget *parent, const QPixmap &picture, QRect geometry)
{
    auto *image = new QLabel(parent);
    image->setGeometry(geometry);
    image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    image->setPixmap(picture);
    return image;
}

}  // namespace

TFrmAbout::TFrmAbout(QWidget *parent)
    : ModalForm(QStringLiteral("О программе Velmo v") + QLatin1String(kVelmoVersion), kClientWidth, kClientHeight,
                parent),
      FOpenUrl([](const QUrl &url) { QDesktopServices::openUrl(url); })
{
    // Each label keeps to the room up to the next label on its line or the right edge.
    const QFont font = DesktopFont();
    const auto room = [](int left, int right) { return right - kEdgeMargin - left; };
    Image1 = AddPicture(this, dialogpictures::LetterBoxPicture(),
                        QRect(QPoint(kPictureMargin, kPictureMargin), dialogpictures::kLetterBoxSize));
    Label1 = AddLabel(this, QStringLiteral("Разработка:"), QPoint(kTextLeft, 16), font, room(kTextLeft, 288));
    Label2 = AddLabel(this, QStringLiteral("velmo.example.org"), QPoint(288, 17), font, room(288, kClientWidth));
    Label3 = AddLabel(this, QStringLiteral("Разработчики проекта Velmo"), QPoint(kTextLeft, 32), font,
                      room(kTextLeft, kClientWidth));
    Label7 = AddLabel(this, QStringLiteral("Тех поддержка:"), QPoint(kTextLeft, 56), font, room(kTextLeft, 304));
    Label8 = AddLabel(this, QStringLiteral("velmo.example.org/forum"), QPoint(304, 57), font,
                      room(304, kClientWidth));
    Label4 = AddLabel(this, QStringLiteral("Иконки рисовал: проект Velmo"), QPoint(kTextLeft, 82), font,
                      room(kTextLeft, kClientWidth));
    Label5 = AddLabel(this, QStringLiteral("icons.velmo.example.org"), QPoint(kTextLeft, 96), font,
                      room(kTextLeft, kClientWidth));
    Label6 = AddLabel(this, QStringLiteral("Картинки нарисованы в коде"), QPoint(kTextLeft, 112), font,
                      room(kTextLeft, kClientWidth));
    Image2 = AddPicture(this, dialogpictures::LogoPicture(), QRect(kTextLeft, 128, 105, 105));

    MakeLink(Label2, [this] { Label2Click(); });
    MakeLink(Label8, [this] { Label8Click(); });
    MakeLink(Label5, [this] { Label5Click(); });
    Image2->setCursor(Qt::PointingHandCursor);
    OnClick(Image2, [this] { Image2Click(); });
}

void TFrmAbout::SetUrlOpener(UrlOpener opener)
{
    FOpenUrl = std::move(opener);
}

void TFrmAbout::Label2Click()
{
    OpenLink(Label2, kSiteTail);
}

void TFrmAbout::Label8Click()
{
    OpenLink(Label8, QString());
}

void TFrmAbout::Label5Click()
{
    OpenLink(Label5, kSiteTail);
}

void TFrmAbout::Image2Click()
{
    // The logo is the icon artist's: it leads where the artist's link does.
    Label5Click();
}

void TFrmAbout::OpenLink(const QLabel *link, const QString &tail)
{
    FOpenUrl(QUrl(kScheme + link->text() + tail));
}
