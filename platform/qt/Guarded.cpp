#include "platform/qt/Guarded.h"

#include "platform/qt/MessageBox.h"
#include "platform/qt/VelmoApplication.h"

#include <QCoreApplication>

void ShowEscapedException(std::exception_ptr error)
{
    QString message;
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception &escaped) {
        message = QString::fromUtf8(escaped.what());
    } catch (...) {
        // Anything else is shown with an empty message.
    }
    if (auto *app = qobject_cast<VelmoApplication *>(QCoreApplication::instance()))
        app->ShowException(message);
    else
        ShowErrorMessage(message);
}
