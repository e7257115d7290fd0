// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/SettingsPaths.h"
#include "platform/IniFile.h"

// Reads the global options file once and sets the three interface flags; a missing key leaves the
// taskbar button shown, error blinking on and new-mail notices off.
void TForm1::LoadGlobalOptions(const std::string &settingsFolder)
{
    const IniFile::Contents ini = IniFile(settings::GlobalOptionsFile(settingsFolder)).Read();
    hideTaskbarButton = ini.ReadBool(settings::kInterfaceSection, settings::kTaskbarKey, false);
    blinkOnError = ini.ReadBool(settings::kInterfaceSection, settings::kIconErrorKey, true);
    notifyNewMail = ini.ReadBool(settings::kInterfaceSection, settings::kNotifyKey, false);
}
