// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "dialogs/ModalForm.h"

#include <QUrl>

#include <functional>

class QLabel;

// The About dialog: the program's picture, its developer and icon artist,
// with links to their sites and the support forum. It has no buttons; the
// close box closes it.
class TFrmAbout : public ModalForm {
    Q_OBJECT
public:
    // Opens a web address in the user's browser; the result is not looked at.
    using UrlOpener = std::function<void(const QUrl &)>;

    explicit TFrmAbout(QWidget *parent = nullptr);

    // Replaces the opener (by default QDesktopServices::openUrl).
    void SetUrlOpener(UrlOpener opener);

    QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8;
    QLabel *Image1, *Image2;

    void Label2Click();
    void Label8Click();
    void Label5Click();
    void Image2Click();

private:
    // Opens the full address of a link label's caption.
    void OpenLink(const QLabel *link, const QString &tail);

    UrlOpener FOpenUrl;
};
