// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/UnitVelmo.h"

#include "app/SettingsPaths.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitGlobOpt.h"
#include "platform/Autostart.h"
#include "platform/IniFile.h"

#include <QCheckBox>

// The program settings: applied at once, then written, taskbar, iconerror and
// notify in that order, in one replacement of the file. Without any tray the
// new-mail notifications are always on: their box shows so and cannot be
// changed, and the stored setting is written back as it was read, for a
// desktop that has a tray. The start at login is no key of the file: its box
// shows whether the desktop's autostart folder holds our entry, and saving
// writes or removes the entry. A refused write of either shows its message;
// the settings file's comes first.
void TForm1::ItemGlobOptionsClick()
{
    TFrmGlobOpt *dialog = Dialogs().FrmGlobOpt;
    if (!dialog)
        return;
    dialog->CheckBox1->setChecked(hideTaskbarButton);
    dialog->CheckBox2->setChecked(blinkOnError);
    const bool trayAvailable = FTrayHost->Present();
    dialog->CheckBox3->setEnabled(trayAvailable);
    dialog->CheckBox3->setChecked(notifyNewMail || !trayAvailable);
    const autostart::Entry loginStart = FOptions.autostartEntry();
    dialog->CheckBox4->setChecked(loginStart.IsOn());
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    const std::optional<std::string> file = FSettings.GlobalOptionsFile();
    hideTaskbarButton = dialog->CheckBox1->isChecked();
    ApplyTaskbarSetting();
    blinkOnError = dialog->CheckBox2->isChecked();
    UpdateTotals();
    if (trayAvailable)
        notifyNewMail = dialog->CheckBox3->isChecked();
    const bool loginStartSet = loginStart.Set(dialog->CheckBox4->isChecked());

    if (!file)
        throw IniFile::WriteRefused(FSettings.Spelled(settings::kGlobalOptionsFileName));
    namespace s = settings;
    IniFile(*file).Write(IniFile::Batch()
                             .WriteBool(s::kInterfaceSection, s::kTaskbarKey, hideTaskbarButton)
                             .WriteBool(s::kInterfaceSection, s::kIconErrorKey, blinkOnError)
                             .WriteBool(s::kInterfaceSection, s::kNotifyKey, notifyNewMail));
    if (!loginStartSet)
        throw IniFile::WriteRefused(loginStart.Path());
}

void TForm1::ItemAboutClick()
{
    if (TFrmAbout *dialog = Dialogs().FrmAbout)
        dialog->ShowModal();
}
