// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/tray/TrayIcon.h"

#include "platform/qt/Guarded.h"

#include <QMenu>
#include <QWidget>

namespace {

// A tray on the session bus (StatusNotifierItem) fetches the picture anew at
// every change, in the sizes the icon holds and at least one of this size or
// smaller, which Qt would otherwise scale from the picture at each fetch.
constexpr int kSmallSize = 22;

// Every size a tray asks for is made here, once.
QIcon TrayPicture(const QPixmap &picture)
{
    QIcon icon(picture);
    if (picture.width() > kSmallSize || picture.height() > kSmallSize)
        icon.addPixmap(picture.scaled(kSmallSize, kSmallSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    return icon;
}

// One transparent pixel: blank at any size (a picture is never enlarged), and
// the least a tray on the bus has to fetch while the icon blinks.
QIcon BlankPicture()
{
    QPixmap blank(1, 1);
    blank.fill(Qt::transparent);
    return QIcon(blank);
}

}  // namespace

TrayIcon::TrayIcon(QWidget *window, const QList<QPixmap> &pictures, QObject *parent)
    : QObject(parent), FWindow(window), FBlank(BlankPicture())
{
    for (const QPixmap &picture : pictures)
        FPictures.append(TrayPicture(picture));
}

void TrayIcon::Dock()
{
    if (FIcon)
        return;
    FIcon = new QSystemTrayIcon(Picture(), this);
    FIcon->setToolTip(FHint);
    FIcon->setContextMenu(FMenu);
    connect(FIcon, &QSystemTrayIcon::activated, this, Guarded(this, &TrayIcon::Activated));
    FIcon->show();
}

bool TrayIcon::Docked() const
{
    return FIcon != nullptr;
}

void TrayIcon::SetIconIndex(int index)
{
    FIconIndex = index;
    if (FIcon)
        FIcon->setIcon(Picture());
}

const QIcon &TrayIcon::Picture() const
{
    return FIconIndex >= 0 && FIconIndex < FPictures.size() ? FPictures[FIconIndex] : FBlank;
}

int TrayIcon::IconIndex() const
{
    return FIconIndex;
}

void TrayIcon::SetHint(const QString &hint)
{
    FHint = hint;
    if (FIcon)
        FIcon->setToolTip(FHint);
}

QString TrayIcon::Hint() const
{
    return FHint;
}

void TrayIcon::SetPopupMenu(QMenu *menu)
{
    FMenu = menu;
    if (FIcon)
        FIcon->setContextMenu(FMenu);
}

void TrayIcon::Minimize()
{
    FWindow->hide();
    emit OnMinimize();
}

void TrayIcon::Restore()
{
    Qt::WindowStates state = FWindow->windowState();
    state.setFlag(Qt::WindowMinimized, false);
    FWindow->setWindowState(state);
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    emit OnRestore();
}

void TrayIcon::Activated(QSystemTrayIcon::ActivationReason reason)
{
    // On X11 a double click arrives as Trigger for the first press and
    // DoubleClick for the second, so it counts as two clicks. The right
    // button's menu is opened by QSystemTrayIcon itself.
    if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
        emit OnClick();
}
