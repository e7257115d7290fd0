// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QProxyStyle>

// The desktop's own style with one change: the arrow of a menu bar's overflow
// button is the style's built-in picture. Its standard icon is read from image
// files whose format Qt finds by loading every image plugin it has, which
// every menu bar does as it is made, before its window can show. The window's
// menus always fit its width, so the button never shows.
class ProgramStyle : public QProxyStyle {
public:
    QIcon standardIcon(StandardPixmap picture, const QStyleOption *option, const QWidget *widget) const override;
};
