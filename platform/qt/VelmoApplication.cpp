// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/VelmoApplication.h"

#include "platform/qt/Guarded.h"
#include "platform/qt/ProgramStyle.h"

#include <QLibraryInfo>

namespace {

// Qt's own texts in Russian, from Qt's translations folder.
const QString kQtTranslation = QStringLiteral("qtbase_ru");

}  // namespace

VelmoApplication::VelmoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setStyle(new ProgramStyle);
    setQuitOnLastWindowClosed(false);
    if (FQtTexts.load(kQtTranslation, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(&FQtTexts);
    installNativeEventFilter(&FModalRecall);
}

bool VelmoApplication::notify(QObject *receiver, QEvent *event)
{
    // The last resort: handlers catch at their own boundary (Guarded.h).
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowEscapedException(std::current_exception());
    }
    return false;
}
