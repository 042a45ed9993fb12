// Prints what the radio information window shows for every local radio over the BlueZ backend, one
// "radio N" line, the maker's number, and then one "Label=text" line per label, so that a script can compare
// it with what hciconfig and btmgmt read from the same controllers. Runs on the offscreen platform.
#include "bluetooth/bluez/BlueZPlatform.h"
#include "windows/RadioInfoForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const auto platform = orvelle::CreateBlueZPlatform();
    orvelle::TRadioInfoForm form(*platform);
    form.FormShow();
    // The makers' numbers as the platform reads them, in the window's order: the window shows names.
    std::vector<unsigned> makers;
    orvelle::TRadioFindHandle find = 0;
    orvelle::TRadioHandle radio = 0;
    for (bool found = platform->FindFirstRadio(find, radio); found;
         found = platform->FindNextRadio(find, radio)) {
        orvelle::TRadioInformation information;
        if (platform->GetRadioInfo(radio, information))
            makers.push_back(information.Manufacturer);
        platform->CloseRadio(radio);
    }
    if (!makers.empty())
        platform->FindRadioClose(find);
    auto* combo = form.findChild<QComboBox*>(QStringLiteral("RadioCombo"));
    const char* labels[] = {"Name", "Address",      "Manufacturer", "Version",
                            "COD",  "Discoverable", "Connectable"};
    for (int index = 0; index < combo->count(); ++index) {
        combo->setCurrentIndex(index);
        form.RadioComboSelect();
        std::printf("radio %d\n", index);
        std::printf("ManufacturerId=%u\n", index < static_cast<int>(makers.size()) ? makers[index] : 0u);
        for (const char* name : labels) {
            const auto* label = form.findChild<QLabel*>(QString::fromLatin1(name));
            std::printf("%s=%s\n", name, label->text().toUtf8().constData());
        }
    }
    return combo->count() > 0 ? 0 : 1;
}
