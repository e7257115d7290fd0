#include "platform/qt/VelmoApplication.h"

#include "platform/qt/Guarded.h"

VelmoApplication::VelmoApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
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
