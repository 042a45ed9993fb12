// The radio information window: reads every local radio through the platform layer at each showing
// and shows the selected one's name, class with its type picture, address, version and modes.
#include "windows/RadioInfoForm.h"

#include "base/Errors.h"
#include "base/Utils.h"
#include "bluetooth/Platform.h"
#include "inventory/Descriptions.h"
#include "resources/Images.h"
#include "windows/DisplayText.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>

namespace orvelle {

// The 24 by 24 picture of the selected radio's device type; empty while no radio is selected.
class TTypeIcon : public QWidget {
public:
    // The icon asks SELECTED for the radio at each paint instead of holding a record, so it always
    // draws the combo's current choice and never keeps a pointer into Radios across a re-read.
    TTypeIcon(std::function<const TRadioInfo*()> selected, QWidget* parent)
        : QWidget(parent), FSelected(std::move(selected)) {
        setObjectName(QStringLiteral("TypeIcon"));
        setFixedSize(ImageSize, ImageSize);
    }

protected:
    // RadioComboSelect's update() leads here; with no radio selected nothing is painted and the
    // widget stays blank.
    void paintEvent(QPaintEvent*) override {
        const TRadioInfo* radio = FSelected();
        if (radio == nullptr)
            return;
        QPainter painter(this);
        // The picture is indexed by the radio's device type and drawn at the widget's full fixed
        // size from its top left corner.
        DeviceImages()
            .at(radio->Type)
            .paint(&painter, QRect(0, 0, ImageSize, ImageSize), Qt::AlignLeft | Qt::AlignTop, QIcon::Normal);
    }

private:
    std::function<const TRadioInfo*()> FSelected;
};

namespace {

// Closes a platform handle on every path, also when reading a radio fails.
template<typename Handle>
class THandleCloser {
public:
    // CLOSE is the platform member function that releases this kind of handle; the destructor
    // calls it once on HANDLE, and copying is forbidden so that no second copy could close the
    // same handle again.
    THandleCloser(TBluetoothPlatform& platform, Handle handle, void (TBluetoothPlatform::*close)(Handle))
        : FPlatform(platform), FHandle(handle), FClose(close) {}
    ~THandleCloser() { (FPlatform.*FClose)(FHandle); }
    THandleCloser(const THandleCloser&) = delete;
    THandleCloser& operator=(const THandleCloser&) = delete;

private:
    TBluetoothPlatform& FPlatform;
    Handle FHandle;
    void (TBluetoothPlatform::*FClose)(Handle);
};

// The six bytes are written from the last to the first, so an address stored least significant
// byte first, {0x56, 0x34, 0x12, 0x3A, 0x0A, 0x00}, becomes "00:0A:3A:12:34:56"; its 17 characters
// and the terminating NUL fill the 18-byte buffer.
std::string AddressText(const std::array<std::uint8_t, 6>& address) {
    char text[18];
    std::snprintf(text, sizeof(text), "%2.2X:%2.2X:%2.2X:%2.2X:%2.2X:%2.2X", address[5], address[4],
                  address[3], address[2], address[1], address[0]);
    return text;
}

// Copies one radio's platform information into a window record; RADIO must still be open, since
// the discoverable and connectable states are asked of the platform through it.
std::unique_ptr<TRadioInfo> RadioInfoOf(TBluetoothPlatform& platform, TRadioHandle radio,
                                        const TRadioInformation& information) {
    auto info = std::make_unique<TRadioInfo>();
    info->Name = QStringToText(
        QString::fromUtf16(information.Name.data(), static_cast<qsizetype>(information.Name.size())));
    info->Address = AddressText(information.Address);
    // Major and minor class come from the Bluetooth class-of-device field, bits 8 to 12 and bits 2
    // to 7: for 0x000104, (0x104 >> 8) & 0x1F is 1, and (0x104 >> 2) & 0x3F is 0x41 & 0x3F, also
    // 1.
    info->MajorClass = static_cast<std::int32_t>((information.ClassOfDevice >> 8) & 0x1F);
    info->MinorClass = static_cast<std::int32_t>((information.ClassOfDevice >> 2) & 0x3F);
    info->Type = DeviceTypeOf(info->MajorClass, info->MinorClass);
    info->Manufacturer = ManufacturerName(information.Manufacturer);
    info->ClassText = ClassOfDeviceText(static_cast<std::uint32_t>(info->MajorClass),
                                        static_cast<std::uint32_t>(info->MinorClass));
    info->Version = std::to_string(information.LmpSubversion);
    info->Discoverable = platform.IsDiscoverable(radio);
    info->Connectable = platform.IsConnectable(radio);
    return info;
}

QString YesNo(bool value) {
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

TRadioInfoForm::TRadioInfoForm(TBluetoothPlatform& platform, QWidget* parent)
    : TModalForm(parent), FPlatform(platform), FRadioCombo(new QComboBox(this)) {
    setObjectName(QStringLiteral("RadioInfoForm"));
    setWindowTitle(QStringLiteral("Bluetooth Radio Information"));

    FRadioCombo->setObjectName(QStringLiteral("RadioCombo"));
    // activated is emitted only when the user picks an entry, not for setCurrentIndex, so FormShow
    // calls RadioComboSelect itself after refilling.
    connect(FRadioCombo, &QComboBox::activated, this, &TRadioInfoForm::RadioComboSelect);

    auto* group = new QGroupBox(QStringLiteral("Radio"), this);
    group->setObjectName(QStringLiteral("GroupBox1"));
    FName = NewValueLabel("Name", group);
    // The icon gets a callback rather than a record, because Radios is replaced at every showing.
    FTypeIcon = new TTypeIcon([this] { return SelectedRadio(); }, group);
    FClassText = NewValueLabel("COD", group);
    FAddress = NewValueLabel("Address", group);
    FVersion = NewValueLabel("Version", group);
    FManufacturer = NewValueLabel("Manufacturer", group);
    FDiscoverable = NewValueLabel("Discoverable", group);
    FConnectable = NewValueLabel("Connectable", group);

    auto* typeRow = new QHBoxLayout;
    typeRow->addWidget(FTypeIcon);
    typeRow->addWidget(FClassText, 1);

    // Field pairs by row and column; the version stands beside the address, connectable beside
    // discoverable, and the others take the whole width.
    struct TField {
        const char* Caption;
        QWidget* Value;
        QLayout* ValueLayout;
        int Row;
        int Column;
        int Span;
    };
    // Each caption goes in the given column and its value one column to the right; a span of 3
    // covers columns 1 to 3, so Name, Type and Manufacturer use the full width while paired rows
    // share it. Type's value is a layout (icon, then class text), so it is added with addLayout.
    const TField fieldPairs[] = {
        {"Name", FName, nullptr, 0, 0, 3},
        {"Type", nullptr, typeRow, 1, 0, 3},
        {"Address", FAddress, nullptr, 2, 0, 1},
        {"Version", FVersion, nullptr, 2, 2, 1},
        {"Manufacturer", FManufacturer, nullptr, 3, 0, 3},
        {"Discoverable", FDiscoverable, nullptr, 4, 0, 1},
        {"Connectable", FConnectable, nullptr, 4, 2, 1},
    };
    auto* fields = new QGridLayout(group);
    // Only the two value columns take spare width; the caption columns stay as wide as their
    // longest caption.
    fields->setColumnStretch(1, 1);
    fields->setColumnStretch(3, 1);
    for (const TField& field : fieldPairs) {
        fields->addWidget(NewFieldLabel(QString::fromLatin1(field.Caption), group), field.Row, field.Column);
        if (field.Value)
            fields->addWidget(field.Value, field.Row, field.Column + 1, 1, field.Span);
        else
            fields->addLayout(field.ValueLayout, field.Row, field.Column + 1, 1, field.Span);
    }

    QPushButton* closeButton = NewCloseButton("CloseButton");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->addWidget(FRadioCombo);
    layout->addWidget(group);
    layout->addWidget(closeButton, 0, Qt::AlignRight);
    setTabOrder(FRadioCombo, closeButton);
}

TRadioInfoForm::~TRadioInfoForm() = default;

void TRadioInfoForm::FormShow() {
    // The combo refers to records by position: empty it before the records of the last showing go.
    FRadioCombo->clear();
    // If ReadRadios throws, Radios keeps the radios read before the failure, but the combo stays
    // empty, so no selection can reach them.
    Radios.clear();
    ReadRadios();
    // Each entry reads "name (manufacturer)" and carries its index in Radios as item data, which
    // SelectedRadio uses to find the record.
    for (std::size_t i = 0; i < Radios.size(); ++i)
        FRadioCombo->addItem(TextToQString(Radios[i]->Name + " (" + Radios[i]->Manufacturer + ")"),
                             static_cast<qulonglong>(i));
    // With no radio the index is -1, so RadioComboSelect finds no selection and empties every
    // label.
    FRadioCombo->setCurrentIndex(Radios.empty() ? -1 : 0);
    RadioComboSelect();
}

void TRadioInfoForm::ReadRadios() {
    TRadioFindHandle find = 0;
    TRadioHandle radio = 0;
    // When no radio is found there is no handle to close, and Radios stays empty.
    if (!FPlatform.FindFirstRadio(find, radio))
        return;
    THandleCloser<TRadioFindHandle> findCloser(FPlatform, find, &TBluetoothPlatform::FindRadioClose);
    do {
        // Each radio handle is closed at the end of its own pass, after RadioInfoOf has used it
        // and before FindNextRadio stores the next one; a throw closes the current radio first and
        // then the find handle.
        THandleCloser<TRadioHandle> radioCloser(FPlatform, radio, &TBluetoothPlatform::CloseRadio);
        TRadioInformation information;
        if (!FPlatform.GetRadioInfo(radio, information))
            throw EOrvelleError("Unable to read radio information: " + GetLastErrorText());
        Radios.push_back(RadioInfoOf(FPlatform, radio, information));
    } while (FPlatform.FindNextRadio(find, radio));
}

const TRadioInfo* TRadioInfoForm::SelectedRadio() const {
    int index = FRadioCombo->currentIndex();
    if (index < 0)
        return nullptr;
    // The item data, not the combo position, picks the record, and at() checks that index against
    // the records read.
    return Radios.at(FRadioCombo->itemData(index).toULongLong()).get();
}

void TRadioInfoForm::RadioComboSelect() {
    const TRadioInfo* radio = SelectedRadio();
    FName->setText(radio ? TextToQString(radio->Name) : QString());
    FAddress->setText(radio ? TextToQString(radio->Address) : QString());
    FManufacturer->setText(radio ? TextToQString(radio->Manufacturer) : QString());
    FVersion->setText(radio ? TextToQString(radio->Version) : QString());
    FClassText->setText(radio ? TextToQString(radio->ClassText) : QString());
    FDiscoverable->setText(radio ? YesNo(radio->Discoverable) : QString());
    FConnectable->setText(radio ? YesNo(radio->Connectable) : QString());
    // The icon reads the selection itself at its next paint, so asking for a repaint is all it
    // needs.
    FTypeIcon->update();
}

} // namespace orvelle
