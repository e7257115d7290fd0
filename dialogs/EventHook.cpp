// SPDX-License-Identifier: GPL-3.0-or-later
#include "dialogs/EventHook.h"

#include "platform/qt/Guarded.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QObject>
#include <QWidget>

#include <algorithm>

namespace {

// A child of its widget, so Qt deletes the filter and its handler along with the widget.
class EventHookFilter : public QObject {
public:
    EventHookFilter(QWidget *widget, QEvent::Type type, std::function<bool(QEvent &)> handler)
        : QObject(widget), FType(type), FHandler(std::move(handler))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Other event types pass untouched, and false lets the widget receive them.
        if (event->type() != FType)
            return false;
        // An exception of the handler is shown and the event goes on.
        bool drop = false;
        // A throwing handler leaves drop false, so the event still reaches the widget.
        RunGuarded([&] { drop = FHandler(*event); });
        return drop;
    }

private:
    QEvent::Type FType;
    std::function<bool(QEvent &)> FHandler;
};

// What a key press types: usually one character, nothing for keys that type
// nothing or that the dialog takes for itself.
QString TypedText(const QKeyEvent &event)
{
    switch (event.key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
        return {};
    default:
        break;
    }
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    // Alt or Meta combinations count as typing nothing.
    if (modifiers & (Qt::AltModifier | Qt::MetaModifier))
        return {};
    // Key_A to Key_Z are consecutive codes, so Ctrl+V gives Key_V - Key_A + 1 = 22 (0x16).
    if ((modifiers & Qt::ControlModifier) && event.key() >= Qt::Key_A && event.key() <= Qt::Key_Z)
        return QChar(event.key() - Qt::Key_A + 1);
    if (event.key() == Qt::Key_Backspace)
        return QChar(modifiers & Qt::ControlModifier ? u'\x7f' : u'\b');
    // Other keys give the event's own text, which is empty for arrows or Delete and may hold
    // several characters.
    return event.text();
}

}  // namespace

void HookEvent(QWidget *widget, QEvent::Type type, std::function<bool(QEvent &)> handler)
{
    new EventHookFilter(widget, type, std::move(handler));
}

void OnClick(QWidget *widget, std::function<void()> handler)
{
    HookEvent(widget, QEvent::MouseButtonRelease, [widget, handler = std::move(handler)](QEvent &event) {
        const auto &mouse = static_cast<const QMouseEvent &>(event);
        // The position is relative to the widget, so a button dragged off the widget before
        // release is no click.
        if (mouse.button() == Qt::LeftButton && widget->rect().contains(mouse.position().toPoint()))
            handler();
        // The release still reaches the widget, so its own click handling runs too.
        return false;
    });
}

void OnCharTyped(QWidget *widget, std::function<bool(QChar)> handler)
{
    HookEvent(widget, QEvent::KeyPress, [handler = std::move(handler)](QEvent &event) {
        const QString typed = TypedText(static_cast<const QKeyEvent &>(event));
        // The first refused character stops the scan and drops the whole press; empty text passes.
        return std::any_of(typed.begin(), typed.end(), [&](QChar c) { return !handler(c); });
    });
}
