// SPDX-License-Identifier: GPL-3.0-or-later
// The yardsticks of the program's start-up time and memory: a Qt Widgets
// program that shows one empty top-level window and does nothing else; given
// "text", one window showing a line of text (which needs the fonts set up
// before the window is mapped, as every window with text does); given
// "floor ROWS", the floor of the program's main window (FloorWindow.h) with
// that many table rows.
//
//   bench_bare_window [text | floor ROWS] [WIDTHxHEIGHT]
//
// With a size, the window is made that size (the program's own, so the
// windows cost the X server the same to map and clear); otherwise Qt's
// default. The arguments are read without regular expressions, whose
// library the windows measured do not load.
#include "FloorWindow.h"

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QWidget>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    std::unique_ptr<QWidget> window;
    if (const qsizetype floor = arguments.indexOf(QStringLiteral("floor")); floor >= 0)
        window = MakeFloorWindow(arguments.value(floor + 1).toInt());
    else if (arguments.contains(QStringLiteral("text")))
        window = std::make_unique<QLabel>(QStringLiteral("Всего: 0  Новых: 0  Ошибок: 0"));
    else
        window = std::make_unique<QWidget>();
    for (const QString &argument : arguments) {
        const qsizetype cross = argument.indexOf(u'x');
        bool widthRead = false;
        bool heightRead = false;
        const int width = argument.left(cross).toInt(&widthRead);
        const int height = argument.mid(cross + 1).toInt(&heightRead);
        if (cross > 0 && widthRead && heightRead)
            window->resize(width, height);
    }
    window->setWindowTitle(QStringLiteral("bare"));
    window->show();
    return app.exec();
}
