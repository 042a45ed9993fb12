// The device details window: a snapshot of one device taken under the device list's lock, and the
// move of that device to another location through the choose-location dialog.
#include "windows/DeviceDetailsForm.h"

#include "inventory/LowEnergyTexts.h"
#include "inventory/SessionState.h"
#include "windows/ChooseLocationForm.h"
#include "windows/DisplayText.h"
#include "windows/Pictures.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace orvelle {

namespace {

// The widest a name, address or location is shown; the raw records' page is about as wide.
constexpr int ValueWidth = 380;

// A read-only text page without wrapping, in the fixed font, so that hexadecimal bytes line up.
QPlainTextEdit* NewMemo(const char* name, QWidget* parent) {
    // Both scrollbars stay on whatever the content, so the page keeps the same layout for short
    // and long records. Its minimum of 420 by 260 is about ValueWidth plus the scrollbar.
    auto* memo = new QPlainTextEdit(parent);
    memo->setObjectName(QString::fromLatin1(name));
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memo->setMinimumSize(420, 260);
    return memo;
}

// The Low Energy details of DEVICE, a "Label: value" line each.
QString LowEnergyText(const TBTDevice& device) {
    // The lines are joined by newlines with none after the last one; a device with no details
    // gives the empty text.
    QStringList lines;
    for (const auto& [label, value] : LowEnergyDetails(device))
        lines << TextToQString(label + ": " + value);
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TDeviceDetailsForm::TDeviceDetailsForm(TSessionState& session, TChooseLocationForm& chooseLocation,
                                       QWidget* parent)
    : TModalForm(parent), FSession(session), FChooseLocation(chooseLocation) {
    setObjectName(QStringLiteral("DeviceDetailsForm"));
    setWindowTitle(QStringLiteral("Bluetooth Device Information"));

    FName = NewValueLabel("Name", this);
    QFont bold = FName->font();
    bold.setBold(true);
    FName->setFont(bold);
    FDeviceAddress = NewValueLabel("DeviceAddress", this);

    FPageControl = new QTabWidget(this);
    FPageControl->setObjectName(QStringLiteral("PageControl1"));

    // The pages are made without a parent; addTab makes the tab widget their owner.
    auto* general = new QWidget;
    general->setObjectName(QStringLiteral("GeneralSheet"));
    FLocationButton = new QToolButton(general);
    FLocationButton->setObjectName(QStringLiteral("LocationButton"));
    FLocationButton->setIcon(QIcon(LocationPicture(16)));
    FLocationButton->setIconSize(QSize(16, 16));
    FLocationButton->setAutoRaise(true);
    FLocationButton->setToolTip(QStringLiteral("Choose a location for the station"));
    connect(FLocationButton, &QToolButton::clicked, this, &TDeviceDetailsForm::LocationButtonClick);
    FLocation = NewValueLabel("Location", general);
    FServiceList = new QListWidget(general);
    FServiceList->setObjectName(QStringLiteral("ServiceList"));
    FServiceList->setUniformItemSizes(true);

    auto* locationRow = new QHBoxLayout;
    locationRow->addWidget(FLocationButton);
    locationRow->addWidget(FLocation, 1);
    auto* generalLayout = new QVBoxLayout(general);
    generalLayout->addWidget(NewFieldLabel(QStringLiteral("Location"), general));
    generalLayout->addLayout(locationRow);
    generalLayout->addWidget(NewFieldLabel(QStringLiteral("Advertised Services"), general));
    generalLayout->addWidget(FServiceList, 1);
    FPageControl->addTab(general, QStringLiteral("General"));

    FSDPMemo = AddMemoPage("RawSDPSheet", "SDPMemo", QStringLiteral("Service Discovery Protocol Records"),
                           QStringLiteral("Raw SDP"));
    FLowEnergyMemo = AddMemoPage("LowEnergySheet", "LowEnergyMemo", QStringLiteral("Low Energy Advertising"),
                                 QStringLiteral("Low Energy"));
    // AddMemoPage gives each memo its page as parent, so this is the Low Energy page. It is kept
    // because showing or hiding its tab needs the page's index.
    FLowEnergySheet = FLowEnergyMemo->parentWidget();
    FPageControl->setTabVisible(FPageControl->indexOf(FLowEnergySheet), false);

    QPushButton* closeButton = NewCloseButton("CloseButton");

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    // Only column 1 stretches, so the values take the width left beside the field labels.
    layout->setColumnStretch(1, 1);
    layout->addWidget(NewFieldLabel(QStringLiteral("Name"), this), 0, 0);
    layout->addWidget(FName, 0, 1);
    layout->addWidget(NewFieldLabel(QStringLiteral("Address"), this), 1, 0);
    layout->addWidget(FDeviceAddress, 1, 1);
    layout->addWidget(FPageControl, 2, 0, 1, 2);
    layout->addWidget(closeButton, 3, 0, 1, 2, Qt::AlignRight);
}

QPlainTextEdit* TDeviceDetailsForm::AddMemoPage(const char* sheetName, const char* memoName,
                                                const QString& heading, const QString& title) {
    auto* sheet = new QWidget;
    sheet->setObjectName(QString::fromLatin1(sheetName));
    QPlainTextEdit* memo = NewMemo(memoName, sheet);
    auto* layout = new QVBoxLayout(sheet);
    layout->addWidget(NewFieldLabel(heading, sheet));
    layout->addWidget(memo, 1);
    FPageControl->addTab(sheet, title);
    return memo;
}

void TDeviceDetailsForm::SetDeviceDataChanged(std::function<void()> callback) {
    FDeviceDataChanged = std::move(callback);
}

// Clear hides the Low Energy tab again, so a device not seen over LE never shows the previous
// device's page. It also empties FLocationText, which LocationButtonClick compares against.
void TDeviceDetailsForm::Clear() {
    FName->clear();
    FDeviceAddress->clear();
    SetCutText(FLocation, QString(), ValueWidth);
    FLocationText.clear();
    FSDPMemo->clear();
    FServiceList->clear();
    FLowEnergyMemo->clear();
    FPageControl->setTabVisible(FPageControl->indexOf(FLowEnergySheet), false);
}

void TDeviceDetailsForm::FormShow() {
    // A failure below leaves the window empty rather than half filled with the previous device.
    Clear();
    // The lock lasts to the end of FormShow, so the device pointer stays valid while it is read
    // and every field describes one state of the list. The lookup is by address, and it gives null
    // once the device is gone.
    TDeviceListLock lock(FSession.DeviceList());
    TBTDevice* device = FSession.DeviceList().FindDevice(SelectedAddress);
    FLocationButton->setEnabled(device != nullptr);
    if (device == nullptr)
        return;
    SetCutText(FName, TextToQString(device->Name), ValueWidth);
    SetCutText(FDeviceAddress, TextToQString(device->Address), ValueWidth);
    FLocationText = TextToQString(device->Location);
    SetCutText(FLocation, FLocationText, ValueWidth);
    // If rendering the records throws, the exception passes to the caller and the window stays as
    // Clear left it.
    FSDPMemo->setPlainText(TextToQString(device->SDPText()));
    for (const std::string& service : device->AdvertisedServices())
        FServiceList->addItem(TextToQString(service));
    if (device->SeenOverLE()) {
        FLowEnergyMemo->setPlainText(LowEnergyText(*device));
        FPageControl->setTabVisible(FPageControl->indexOf(FLowEnergySheet), true);
    }
}

void TDeviceDetailsForm::LocationButtonClick() {
    // Cancel leaves the device and the window as they were.
    if (FChooseLocation.exec() != QDialog::Accepted)
        return;
    const std::string chosen = FChooseLocation.ChosenLocation;
    // Byte for byte against what the window shows: letter case counts.
    if (chosen == QStringToText(FLocationText))
        return;
    {
        // The device is looked up again under a fresh lock, since it may have left the list while
        // the dialog was open. The lock ends at the closing brace, so the callback below runs
        // without it.
        TDeviceListLock lock(FSession.DeviceList());
        TBTDevice* device = FSession.DeviceList().FindDevice(SelectedAddress);
        if (device == nullptr)
            return;
        device->Location = chosen;
        // The list is told about the change after Location has been written, while the lock is
        // still held.
        FSession.DeviceList().DeviceChanged(*device);
    }
    // An empty callback is never called; SetDeviceDataChanged may never have been given one.
    if (FDeviceDataChanged)
        FDeviceDataChanged();
    // The label changes only once the device holds the new location. If the device has gone, the
    // label keeps the old text.
    FLocationText = TextToQString(chosen);
    SetCutText(FLocation, FLocationText, ValueWidth);
}

} // namespace orvelle
