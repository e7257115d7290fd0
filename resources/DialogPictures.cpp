// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/DialogPictures.h"

#include "resources/TrayPictures.h"

#include <QColor>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace dialogpictures {
namespace {

// The tray's letter-box blues.
const QColor kOutline(10, 40, 110);
const QColor kBody(30, 90, 200);
const QColor kLid(90, 150, 235);
const QColor kWhite(255, 255, 255);

QPixmap TransparentCanvas(QSize size)
{
    QPixmap canvas(size);
    canvas.fill(Qt::transparent);
    return canvas;
}

}  // namespace

QPixmap LetterBoxPicture()
{
    // Every tray pixel becomes a kScale × kScale block; the tray picture keeps
    // two transparent rows above its box, which are cut off here.
    constexpr int kScale = 6;
    constexpr int kTrayRowsAboveBox = 2;
    constexpr int kTrayBoxBottomRow = 30;  // first transparent row below the box
    constexpr int kPostWidth = 36;
    constexpr int kFootWidth = 110;
    constexpr int kFootHeight = 14;

    const QPixmap tray = traypictures::ImageList().at(traypictures::kNormal);
    const QPixmap box = tray.scaled(tray.size() * kScale, Qt::IgnoreAspectRatio, Qt::FastTransformation);

    QPixmap canvas = TransparentCanvas(kLetterBoxSize);
    QPainter painter(&canvas);
    const int boxLeft = (kLetterBoxSize.width() - box.width()) / 2;
    const int boxTop = -kTrayRowsAboveBox * kScale;
    painter.drawPixmap(boxLeft, boxTop, box);

    // The post from under the box down to its foot, outlined like the box, and
    // the foot outlined all round, so that it ends in a line as the box does.
    const int centre = boxLeft + box.width() / 2;
    const int postTop = boxTop + kTrayBoxBottomRow * kScale;
    const int footTop = kLetterBoxSize.height() - kFootHeight;
    const QRect post(centre - kPostWidth / 2, postTop, kPostWidth, footTop - postTop);
    const QRect foot(centre - kFootWidth / 2, footTop, kFootWidth, kFootHeight);
    painter.fillRect(post, kOutline);
    painter.fillRect(post.adjusted(kScale, 0, -kScale, 0), kBody);
    painter.fillRect(foot, kOutline);
    painter.fillRect(foot.adjusted(kScale / 2, kScale / 2, -kScale / 2, -kScale / 2), kLid);
    return canvas;
}

QPixmap LogoPicture()
{
    QPixmap canvas = TransparentCanvas(kLogoSize);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);

    const QRectF badge(2, 2, kLogoSize.width() - 4, kLogoSize.height() - 4);
    QLinearGradient shade(badge.topLeft(), badge.bottomLeft());
    shade.setColorAt(0, kLid);
    shade.setColorAt(1, kBody);
    painter.setPen(QPen(kOutline, 2));
    painter.setBrush(shade);
    painter.drawRoundedRect(badge, 20, 20);

    // The envelope with its flap.
    const QRectF envelope(20, 30, 64, 44);
    painter.setPen(QPen(kOutline, 2));
    painter.setBrush(kWhite);
    painter.drawRect(envelope);
    painter.setPen(QPen(kBody, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    const QPointF flap[] = {envelope.topLeft() + QPointF(3, 3), QPointF(envelope.center().x(), 56),
                            envelope.topRight() + QPointF(-3, 3)};
    painter.drawPolyline(flap, 3);

    // The new letter's dot.
    painter.setPen(QPen(kWhite, 2));
    painter.setBrush(QColor(220, 40, 40));
    painter.drawEllipse(QPointF(82, 28), 11, 11);
    return canvas;
}

QPixmap QuestionPicture()
{
    QPixmap canvas = TransparentCanvas(kQuestionSize);
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);

    // The round button, lit from the upper left.
    const QRectF button(2, 2, kQuestionSize.width() - 4, kQuestionSize.height() - 4);
    QRadialGradient light(QPointF(18, 15), button.width() * 0.7);
    light.setColorAt(0, QColor(205, 232, 255));
    light.setColorAt(1, QColor(70, 150, 230));
    painter.setPen(QPen(QColor(25, 85, 165), 1.5));
    painter.setBrush(light);
    painter.drawEllipse(button);

    // The question mark: a hook from the left over the top down to the
    // middle, a short stem, and the dot.
    QPainterPath hook;
    hook.moveTo(17, 18);
    hook.arcTo(QRectF(17, 11, 14, 14), 180, -270);
    hook.lineTo(24, 29);
    painter.setPen(QPen(kWhite, 5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(hook);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kWhite);
    painter.drawEllipse(QPointF(24, 36), 3, 3);
    return canvas;
}

}  // namespace dialogpictures
