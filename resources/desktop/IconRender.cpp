// SPDX-License-Identifier: GPL-3.0-or-later
// Renders the program's icon for the desktop's icon theme: the About dialog's
// letter box on its post, centred on a transparent square at each size asked
// for, written as <folder>/<size>x<size>/apps/velmo.png.
//
//     velmo_icon_render FOLDER SIZE...

#include "resources/DialogPictures.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QString>

#include <cstdio>

namespace {

constexpr int kSmallestSize = 8;
constexpr int kLargestSize = 1024;

QImage IconAt(const QPixmap &picture, int size)
{
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    const QPixmap scaled =
        picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&icon);
    painter.drawPixmap((size - scaled.width()) / 2, (size - scaled.height()) / 2, scaled);
    return icon;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: velmo_icon_render FOLDER SIZE...\n");
        return 2;
    }
    // Drawing needs a GUI application but no screen.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const QPixmap picture = dialogpictures::LetterBoxPicture();
    for (int i = 2; i < argc; ++i) {
        bool isNumber = false;
        const int size = QString::fromLocal8Bit(argv[i]).toInt(&isNumber);
        if (!isNumber || size < kSmallestSize || size > kLargestSize) {
            std::fprintf(stderr, "velmo_icon_render: '%s' is not an icon size\n", argv[i]);
            return 2;
        }
        const QString apps = QStringLiteral("%1/%2x%2/apps").arg(folder).arg(size);
        const QString file = apps + QStringLiteral("/velmo.png");
        if (!QDir().mkpath(apps) || !IconAt(picture, size).save(file, "PNG")) {
            std::fprintf(stderr, "velmo_icon_render: cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
