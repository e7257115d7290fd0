// SPDX-License-Identifier: GPL-3.0-or-later
// The yardsticks of the program's start-up time: a Qt Widgets program that
// shows one empty top-level window and does nothing else, or, given "text",
// one window showing a line of text (which needs the fonts set up before the
// window is mapped, as every window with text does).
//
//   bench_bare_window [text] [WIDTHxHEIGHT]
//
// With a size, the window is made that size (the program's own, so both
// windows cost the X server the same to map and clear); otherwise Qt's
// default.
#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QWidget>

#include <memory>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QApplication::arguments().mid(1);
    const bool withText = arguments.contains(QStringLiteral("text"));
    std::unique_ptr<QWidget> window;
    if (withText)
        window = std::make_unique<QLabel>(QStringLiteral("Всего: 0  Новых: 0  Ошибок: 0"));
    else
        window = std::make_unique<QWidget>();
    const QRegularExpression sizePattern(QStringLiteral("^(\\d+)x(\\d+)$"));
    for (const QString &argument : arguments) {
        const QRegularExpressionMatch size = sizePattern.match(argument);
        if (size.hasMatch())
            window->resize(size.captured(1).toInt(), size.captured(2).toInt());
    }
    window->setWindowTitle(QStringLiteral("bare"));
    window->show();
    return app.exec();
}
