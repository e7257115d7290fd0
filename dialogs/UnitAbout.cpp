#include "dialogs/UnitAbout.h"

#include "dialogs/DialogFrame.h"
#include "resources/Version.h"

TFrmAbout::TFrmAbout(QWidget *parent)
    : QDialog(parent)
{
    SetDialogFrame(*this, QStringLiteral("О программе Velmo v") + QLatin1String(kVelmoVersion), 418, 238);
}
