// SPDX-License-Identifier: GPL-3.0-or-later
#include "resources/ProgramTitle.h"

#include "resources/Version.h"

QString ProgramTitle()
{
    // The version text is read as Latin-1 and follows " v".
    return QStringLiteral("Велмо (Velmo) v") + QLatin1String(kVelmoVersion);
}
