// The device details window: what it shows of a device, a device that has gone, a record that cannot
// be rendered, and the move of the device to another location.
#include "windows/DeviceDetailsForm.h"

#include "ModalHelpers.h"
#include "base/Errors.h"
#include "inventory/SessionState.h"
#include "sdp/CompanyNames.h"
#include "sdp/SdpBuilder.h"
#include "windows/ChooseLocationForm.h"
#include "windows/DisplayText.h"

#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QToolButton>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace orvelle {
namespace {

using test::PressKey;
using test::WhenModal;

// Device keys are used verbatim, parentheses included; ShowsTheDevice expects the address label to
// show exactly this text.
const std::string Organizer = "(00:0A:3A:54:12:34)";
const std::string Headset = "(00:1B:2C:3D:4E:5F)";

// Builds the raw bytes of a record with a one-element sequence holding a 16-bit UUID and a text
// attribute; the service list shows that text, as ShowsTheDevice checks with "Serial Port" and
// "OBEX Object Push".
std::string ServiceRecord(std::uint16_t serviceClass, const char* name) {
    return TSdpRecord{{0x0001, TSdpData::Sequence({TSdpData::Uuid16(serviceClass)})},
                      {0x0100, TSdpData::Text(name)}}
        .Bytes();
}

class DeviceDetailsTest : public testing::Test {
protected:
    // The session's location, Office, differs from both devices' locations, and the location list
    // holds neither Garage nor Roof, so the move tests can tell which location a result came from.
    DeviceDetailsTest() {
        Session.SetLocation("Office");
        Session.LocationList = {"Lab", "Office"};
        // The lock is held across each AddDevice and the edits made through the returned
        // references.
        TDeviceListLock lock(Session.DeviceList());
        TBTDevice& organizer = Session.DeviceList().AddDevice(Organizer);
        organizer.Name = "Organizer";
        organizer.Location = "Lab";
        organizer.RawSDPRecords = {ServiceRecord(0x1101, "Serial Port"),
                                   ServiceRecord(0x1105, "OBEX Object Push")};
        TBTDevice& headset = Session.DeviceList().AddDevice(Headset);
        headset.Name = "Head<b>set</b> & co";
        headset.Location = "Garage";
        // Counts each change report from the window; the move cases expect 0 or 1.
        Form.SetDeviceDataChanged([this] { ++Refreshes; });
    }

    template<typename T>
    T* Child(const char* name) {
        return Form.findChild<T*>(QString::fromLatin1(name));
    }
    QString Label(const char* name) { return Child<QLabel>(name)->text(); }
    QStringList Services() {
        QStringList items;
        for (int i = 0; i < Child<QListWidget>("ServiceList")->count(); ++i)
            items << Child<QListWidget>("ServiceList")->item(i)->text();
        return items;
    }
    // A missing device reads as "<gone>", so a failed comparison shows that it vanished instead of
    // an empty text.
    std::string DeviceLocation(const std::string& address) {
        TDeviceListLock lock(Session.DeviceList());
        TBTDevice* device = Session.DeviceList().FindDevice(address);
        return device ? device->Location : "<gone>";
    }
    // Calls FormShow directly, without exec, so the widgets can be read with no modal loop
    // running.
    void Show(const std::string& address) {
        Form.SelectedAddress = address;
        Form.FormShow();
    }

    // Whether a thread other than the window's can take the device list's lock within two seconds.
    // A thread still waiting is joined at the end of the test, once the window has let go.
    bool LockIsFree() {
        // The flag is shared with the waiter, so it stays alive if the thread outlives this call.
        auto taken = std::make_shared<std::atomic<bool>>(false);
        Waiters.emplace_back([this, taken] {
            TDeviceListLock lock(Session.DeviceList());
            *taken = true;
        });
        // 200 waits of 10 ms make the two seconds; QTest::qWait keeps processing events meanwhile.
        for (int i = 0; i < 200 && !*taken; ++i)
            QTest::qWait(10);
        return *taken;
    }

    TSessionState Session;
    // Declared after Session, so the waiters are joined when the fixture is destroyed, before the
    // session and its device list go.
    std::vector<std::jthread> Waiters;
    TChooseLocationForm ChooseLocation{Session};
    // Declared after ChooseLocation, which it receives, so that dialog exists for the form's whole
    // life.
    TDeviceDetailsForm Form{Session, ChooseLocation};
    int Refreshes = 0;
};

TEST_F(DeviceDetailsTest, ALongNameIsCutWithAnEllipsisAndKeepsTheWindowsWidth) {
    // The width is taken with the short name first, as the reference once a 200-character name and
    // location are stored.
    Show(Organizer);
    Form.adjustSize();
    const int width = Form.width();
    const QString longName = QString(200, QLatin1Char('W'));
    {
        TDeviceListLock lock(Session.DeviceList());
        TBTDevice* organizer = Session.DeviceList().FindDevice(Organizer);
        organizer->Name = longName.toStdString();
        organizer->Location = std::string(200, 'L');
    }
    Show(Organizer);
    Form.adjustSize();
    EXPECT_EQ(Form.width(), width);
    // U+2026 is the ellipsis character; the full text is expected in the tool tip instead.
    EXPECT_TRUE(Label("Name").endsWith(QChar(0x2026))) << Label("Name").toStdString();
    EXPECT_EQ(Child<QLabel>("Name")->toolTip(), longName);
    EXPECT_EQ(Child<QLabel>("Location")->toolTip(), QString(200, QLatin1Char('L')));
    EXPECT_EQ(Child<QLabel>("DeviceAddress")->toolTip(), QString()) << "a text that fits has no tool tip";
}

TEST_F(DeviceDetailsTest, ShowsTheDevice) {
    Show(Organizer);
    EXPECT_EQ(Label("Name"), QStringLiteral("Organizer"));
    EXPECT_EQ(Label("DeviceAddress"), QStringLiteral("(00:0A:3A:54:12:34)"));
    EXPECT_EQ(Label("Location"), QStringLiteral("Lab"));
    EXPECT_EQ(Services(), (QStringList{QStringLiteral("Serial Port"), QStringLiteral("OBEX Object Push")}));
    // The expected text is copied under the lock and compared after the lock is released.
    std::string sdpText;
    {
        TDeviceListLock lock(Session.DeviceList());
        sdpText = Session.DeviceList().FindDevice(Organizer)->SDPText();
    }
    EXPECT_EQ(Child<QPlainTextEdit>("SDPMemo")->toPlainText(), TextToQString(sdpText));
    EXPECT_TRUE(Child<QToolButton>("LocationButton")->isEnabled());
}

TEST_F(DeviceDetailsTest, TheLowEnergyPageShowsOnlyForADeviceSeenOverLE) {
    auto* pages = Child<QTabWidget>("PageControl1");
    auto* sheet = Child<QWidget>("LowEnergySheet");
    auto* memo = Child<QPlainTextEdit>("LowEnergyMemo");
    // Looks up the sheet's index each time, since the tab's visibility is what changes between
    // showings.
    const auto shown = [pages, sheet] { return pages->isTabVisible(pages->indexOf(sheet)); };
    Show(Organizer);
    EXPECT_FALSE(shown()) << "nothing new for a classic device";
    {
        TDeviceListLock lock(Session.DeviceList());
        TBTDevice& organizer = *Session.DeviceList().FindDevice(Organizer);
        // The BR/EDR transport stays alongside LE, so the classic services must still be listed
        // after the page appears.
        organizer.Transports = {ltBREDR, ltLE};
        organizer.RSSI = -58;
        organizer.TxPower = 4;
        organizer.Appearance = 0x00C1;
        organizer.ManufacturerData = {ManufacturerDataEntry(76, "\x02\x15")};
        organizer.ServiceUUIDs = {"{0000180D-0000-1000-8000-00805F9B34FB}"};
    }
    Show(Organizer);
    EXPECT_TRUE(shown());
    // The manufacturer name comes from CompanyName, so the test holds whatever that table gives;
    // the code 76 is printed in hex as 0x004C.
    EXPECT_EQ(memo->toPlainText().toStdString(),
              "Address type: Public\n"
              "Transports: BR/EDR, LE\n"
              "RSSI: -58 dBm\n"
              "TX power: 4 dBm\n"
              "Appearance: Watch: Sports Watch (0x00C1)\n"
              "Manufacturer data: " +
                  CompanyName(76) +
                  " (0x004C): 02 15\n"
                  "Service UUID: Heart Rate {0000180D-0000-1000-8000-00805F9B34FB}");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_EQ(Services(), (QStringList{QStringLiteral("Serial Port"), QStringLiteral("OBEX Object Push")}));

    // The LE sheet is made current first, so showing the headset must hide its tab, move the
    // selection off it and clear the memo.
    pages->setCurrentWidget(sheet);
    Show(Headset);
    EXPECT_FALSE(shown());
    EXPECT_NE(pages->currentWidget(), sheet);
    EXPECT_TRUE(memo->toPlainText().isEmpty());
}

TEST_F(DeviceDetailsTest, RecordsTextIsReadOnlyFixedPitchWithBothScrollBars) {
    Show(Organizer);
    auto* memo = Child<QPlainTextEdit>("SDPMemo");
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(QFontInfo(memo->font()).fixedPitch());
    EXPECT_EQ(memo->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(memo->lineWrapMode(), QPlainTextEdit::NoWrap);
}

// The headset was given no raw records in the fixture.
TEST_F(DeviceDetailsTest, DeviceWithoutRecordsSaysSo) {
    Show(Headset);
    EXPECT_EQ(Child<QPlainTextEdit>("SDPMemo")->toPlainText(),
              QStringLiteral("No SDP information available."));
    EXPECT_TRUE(Services().isEmpty());
}

TEST_F(DeviceDetailsTest, DeviceDataIsPlainText) {
    Show(Headset);
    // The name carries markup and an ampersand; labels with plain text format show them literally.
    EXPECT_EQ(Label("Name"), QStringLiteral("Head<b>set</b> & co"));
    for (const char* name : {"Name", "DeviceAddress", "Location"})
        EXPECT_EQ(Child<QLabel>(name)->textFormat(), Qt::PlainText) << name;
}

TEST_F(DeviceDetailsTest, GoneDeviceLeavesTheWindowEmpty) {
    // Showing the organizer first fills every widget, so the second showing must clear stale
    // values rather than leave them.
    Show(Organizer);
    Show("(11:22:33:44:55:66)");
    for (const char* name : {"Name", "DeviceAddress", "Location"})
        EXPECT_EQ(Label(name), QString()) << name;
    EXPECT_TRUE(Services().isEmpty());
    EXPECT_EQ(Child<QPlainTextEdit>("SDPMemo")->toPlainText(), QString());
    EXPECT_FALSE(Child<QToolButton>("LocationButton")->isEnabled());
}

TEST_F(DeviceDetailsTest, UnrenderableRecordReachesTheCallerAfterTheLockIsReleased) {
    {
        TDeviceListLock lock(Session.DeviceList());
        // A record the renderer cannot enumerate; the form then goes through exec, so the error
        // must leave the modal call.
        Session.DeviceList().FindDevice(Headset)->RawSDPRecords = {std::string("\x35\x09\x09\x01", 4)};
    }
    Form.SelectedAddress = Headset;
    try {
        Form.exec();
        ADD_FAILURE() << "no error raised";
    } catch (const EOrvelleError& error) {
        // rfind at position 0 returns 0 only when the message starts with this text, so further
        // details may follow it.
        EXPECT_EQ(std::string(error.what()).rfind("Unable to enumerate SDP attributes.", 0), 0u)
            << error.what();
    }
    EXPECT_FALSE(Form.isVisible());
    // A waiter thread taking the lock shows the window released the device list lock before the
    // error escaped.
    EXPECT_TRUE(LockIsFree());
}

TEST_F(DeviceDetailsTest, LastSheetIsKeptBetweenShowings) {
    // Both showings use exec on the same form: the first opens on sheet 0, switches to sheet 1 and
    // leaves with Escape; the second must open on that sheet.
    Form.SelectedAddress = Organizer;
    int firstSheet = -1;
    WhenModal([&](QWidget* window) {
        auto* pages = window->findChild<QTabWidget*>(QStringLiteral("PageControl1"));
        firstSheet = pages->currentIndex();
        pages->setCurrentIndex(1);
        PressKey(window, Qt::Key_Escape);
    });
    Form.exec();
    QString secondSheet;
    WhenModal([&](QWidget* window) {
        secondSheet =
            window->findChild<QTabWidget*>(QStringLiteral("PageControl1"))->currentWidget()->objectName();
        PressKey(window, Qt::Key_Return);
    });
    Form.exec();
    EXPECT_EQ(firstSheet, 0);
    EXPECT_EQ(secondSheet, QStringLiteral("RawSDPSheet"));
}

struct TMoveCase {
    // Names the case in test output and test names.
    const char* Title;
    QString Chosen; // empty: the dialog is cancelled
    // The location the organizer must hold afterwards; Refreshes is the number of change reports
    // expected.
    std::string Stored;
    int Refreshes;
};

// gtest prints a parameter through this overload; only the title is printed.
void PrintTo(const TMoveCase& move, std::ostream* out) {
    *out << move.Title;
}

class DeviceDetailsMoveTest : public DeviceDetailsTest, public testing::WithParamInterface<TMoveCase> {};

TEST_P(DeviceDetailsMoveTest, ChangesTheDeviceOnlyForAnotherLocation) {
    Show(Organizer);
    QString startText;
    bool lockFree = false;
    WhenModal([&](QWidget* dialog) {
        auto* combo = dialog->findChild<QComboBox*>(QStringLiteral("LocationCombo"));
        startText = combo->currentText();
        // Checked while the dialog is open, so the details window must not hold the device list
        // lock across the modal choice.
        lockFree = LockIsFree();
        if (GetParam().Chosen.isEmpty()) {
            PressKey(dialog, Qt::Key_Escape);
        } else {
            combo->setEditText(GetParam().Chosen);
            PressKey(dialog, Qt::Key_Return);
        }
    });
    // Clicking the button opens the choose-location dialog, whose callback above picks a text or
    // cancels.
    Child<QToolButton>("LocationButton")->click();

    // The dialog starts at the session's location, not at the device's.
    EXPECT_EQ(startText, QStringLiteral("Office"));
    EXPECT_TRUE(lockFree);
    EXPECT_EQ(DeviceLocation(Organizer), GetParam().Stored);
    EXPECT_EQ(Label("Location"), TextToQString(GetParam().Stored));
    // Only a changed stored text is reported: choosing the current Lab counts 0, while lowercase
    // "lab" differs and counts 1.
    EXPECT_EQ(Refreshes, GetParam().Refreshes);
    // A device's location never enters the session's list, nor becomes the current one.
    EXPECT_EQ(Session.LocationList, (std::vector<std::string>{"Lab", "Office"}));
    EXPECT_EQ(Session.Location(), "Office");
    EXPECT_EQ(DeviceLocation(Headset), "Garage");
}

// The organizer starts at Lab; a cancelled dialog keeps it there with no report.
INSTANTIATE_TEST_SUITE_P(Moves, DeviceDetailsMoveTest,
                         testing::Values(TMoveCase{"SameLocation", QStringLiteral("Lab"), "Lab", 0},
                                         TMoveCase{"KnownLocation", QStringLiteral("Office"), "Office", 1},
                                         TMoveCase{"NewLocation", QStringLiteral("Roof"), "Roof", 1},
                                         TMoveCase{"OtherLetterCase", QStringLiteral("lab"), "lab", 1},
                                         TMoveCase{"Cancelled", QString(), "Lab", 0}),
                         [](const testing::TestParamInfo<TMoveCase>& test) {
                             return std::string(test.param.Title);
                         });

TEST_F(DeviceDetailsTest, DeviceGoneWhileChoosingIsLeftAlone) {
    Show(Organizer);
    // The device list changes while the dialog is open and Roof is then accepted; no device may
    // take Roof, nothing is reported and the label keeps its earlier value.
    WhenModal([&](QWidget* dialog) {
        {
            TDeviceListLock lock(Session.DeviceList());
            Session.DeviceList().Delete(0);
        }
        dialog->findChild<QComboBox*>(QStringLiteral("LocationCombo"))->setEditText(QStringLiteral("Roof"));
        PressKey(dialog, Qt::Key_Return);
    });
    // Called directly rather than through the button.
    Form.LocationButtonClick();
    EXPECT_EQ(Refreshes, 0);
    EXPECT_EQ(Label("Location"), QStringLiteral("Lab"));
    EXPECT_EQ(DeviceLocation(Headset), "Garage");
}

} // namespace
} // namespace orvelle
