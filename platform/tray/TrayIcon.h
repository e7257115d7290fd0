// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QIcon>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QSystemTrayIcon>

class QMenu;
class QWidget;

// The program's icon in the system tray: a picture chosen by index from an
// image list, a tip, a pop-up menu on the right button, and hiding the main
// window to the tray and bringing it back. The icon goes into the tray when it
// is docked, and stays shown from then until the object is destroyed; until
// then it keeps its picture, tip and menu to itself.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // window: the main window that Minimize hides and Restore shows.
    // pictures: the image list; picture 0 is the first shown.
    TrayIcon(QWidget *window, const QList<QPixmap> &pictures, QObject *parent = nullptr);

    // Puts the icon into the desktop's tray, with the picture, tip and menu
    // set so far; later calls do nothing. Qt decides at the first icon it
    // shows how its icons reach the tray, for the rest of the process: dock
    // once the desktop has a tray (see TrayHost).
    void Dock();
    bool Docked() const;

    // Shows picture `index` at once (once docked). An index outside the image list shows a
    // fully transparent picture, so the icon's place in the tray is blank.
    void SetIconIndex(int index);
    int IconIndex() const;  // the index last written

    // The tip shown while the mouse rests on the icon; line feeds start new lines.
    void SetHint(const QString &hint);
    QString Hint() const;

    // The menu opened by the right button at the mouse position; not owned.
    void SetPopupMenu(QMenu *menu);

    // Hides the window, so that only the tray icon is left; then OnMinimize.
    void Minimize();
    // Shows the window again, no longer minimised, raised and active; then OnRestore.
    void Restore();

signals:
    void OnClick();  // the left button on the icon; a double click is two clicks
    void OnMinimize();
    void OnRestore();

private:
    void Activated(QSystemTrayIcon::ActivationReason reason);

    const QIcon &Picture() const;  // the picture of FIconIndex

    QWidget *FWindow;
    QList<QIcon> FPictures;
    QIcon FBlank;
    QSystemTrayIcon *FIcon = nullptr;  // a child of this object, once docked
    int FIconIndex = 0;
    QString FHint;
    QMenu *FMenu = nullptr;
};
