#include "app/UnitVelmo.h"

#include "app/SettingsPaths.h"
#include "dialogs/UnitAbout.h"
#include "dialogs/UnitGlobOpt.h"
#include "platform/IniFile.h"

#include <QCheckBox>

// The program settings: applied at once, then written, taskbar first, both
// in one replacement of the file.
void TForm1::ItemGlobOptionsClick()
{
    TFrmGlobOpt *dialog = FDialogs.FrmGlobOpt;
    if (!dialog)
        return;
    dialog->CheckBox1->setChecked(hideTaskbarButton);
    dialog->CheckBox2->setChecked(blinkOnError);
    if (dialog->ShowModal() != ModalForm::kAccepted)
        return;

    const std::optional<std::string> file = FSettings.GlobalOptionsFile();
    hideTaskbarButton = dialog->CheckBox1->isChecked();
    ApplyTaskbarSetting();
    blinkOnError = dialog->CheckBox2->isChecked();
    UpdateTotals();

    if (!file)
        throw IniFile::WriteRefused(FSettings.Spelled(settings::kGlobalOptionsFileName));
    namespace s = settings;
    IniFile(*file).Write(IniFile::Batch()
                             .WriteBool(s::kInterfaceSection, s::kTaskbarKey, hideTaskbarButton)
                             .WriteBool(s::kInterfaceSection, s::kIconErrorKey, blinkOnError));
}

void TForm1::ItemAboutClick()
{
    if (FDialogs.FrmAbout)
        FDialogs.FrmAbout->ShowModal();
}
