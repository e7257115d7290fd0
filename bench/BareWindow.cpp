// SPDX-License-Identifier: GPL-3.0-or-later
// The yardsticks of the program's start-up time: a Qt Widgets program that
// shows one empty top-level window and does nothing else, or, given "text",
// one window showing a line of text (which needs the fonts set up before the
// window is mapped, as every window with text does).
#include <QApplication>
#include <QLabel>
#include <QWidget>

#include <cstring>
#include <memory>

int main(int argc, char *argv[])
{
    const bool withText = argc > 1 && std::strcmp(argv[1], "text") == 0;
    QApplication app(argc, argv);
    std::unique_ptr<QWidget> window;
    if (withText)
        window = std::make_unique<QLabel>(QStringLiteral("Всего: 0  Новых: 0  Ошибок: 0"));
    else
        window = std::make_unique<QWidget>();
    window->setWindowTitle(QStringLiteral("bare"));
    window->show();
    return app.exec();
}
