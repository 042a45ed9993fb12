// What the four windows share: the caption, modal showing centred on the main window at every
// showing (also after the operator moved it), and Enter and Esc on the default and cancel buttons.
#include "FakePlatform.h"
#include "ModalHelpers.h"
#include "inventory/SessionState.h"
#include "windows/AboutForm.h"
#include "windows/ChooseLocationForm.h"
#include "windows/DeviceDetailsForm.h"
#include "windows/RadioInfoForm.h"

#include <QDialog>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>

namespace orvelle {
namespace {

using test::PressKey;
using test::WhenModal;

// One window under test: its expected caption and the dialog result Enter must give.
struct TFormCase {
    const char* Title;
    QString Caption;
    // The result of Enter: the choose-location dialog accepts its text, the others close as Cancel.
    int EnterResult;
};

// Lets gtest print a case by its title alone.
void PrintTo(const TFormCase& form, std::ostream* out) {
    *out << form.Title;
}

class FormsTest : public testing::TestWithParam<TFormCase> {
protected:
    // The main window is placed and shown first, so each form has a shown parent to be centred on.
    FormsTest() {
        MainWindow.setGeometry(30, 20, 740, 560);
        MainWindow.show();
        Session.SetLocation("Office");
        {
            TDeviceListLock lock(Session.DeviceList());
            Session.DeviceList().AddDevice("(00:0A:3A:54:12:34)").Name = "Organizer";
        }
        // One radio is scripted so the radio window has something to read when shown.
        Platform.Radios.push_back(
            {TRadioInformation{{1, 2, 3, 4, 5, 6}, u"Lab radio", 0x104, 1, 10}, true, true});
        // The case's title picks which form to build; each is parented to the main window.
        const std::string title = GetParam().Title;
        if (title == "RadioInfo") {
            Form = std::make_unique<TRadioInfoForm>(Platform, &MainWindow);
        } else if (title == "DeviceDetails") {
            auto details = std::make_unique<TDeviceDetailsForm>(Session, ChooseLocation, &MainWindow);
            details->SelectedAddress = "(00:0A:3A:54:12:34)";
            Form = std::move(details);
        } else if (title == "ChooseLocation") {
            Form = std::make_unique<TChooseLocationForm>(Session, &MainWindow);
        } else {
            Form = std::make_unique<TAboutForm>(&MainWindow);
        }
    }

    // Shows the form, records what the operator sees, and closes it with KEY.
    int ShowAndPress(Qt::Key key) {
        WhenModal([this, key](QWidget* window) {
            Caption = window->windowTitle();
            Modal = window->isModal();
            // The distance between the two frames' centres; zero when the form is exactly centred.
            Offset = window->frameGeometry().center() - MainWindow.frameGeometry().center();
            // The form is moved before it closes, so the next showing checks that it is placed
            // again rather than reopened where it was left.
            window->move(window->pos() + QPoint(20, 15));
            PressKey(window, key);
        });
        return Form->exec();
    }

    // Declared before every form parented to it, so those are destroyed first and remove
    // themselves from it; otherwise it would delete them itself and the unique pointer would
    // delete Form again.
    QWidget MainWindow;
    TSessionState Session;
    test::TFakePlatform Platform;
    TChooseLocationForm ChooseLocation{Session, &MainWindow};
    std::unique_ptr<QDialog> Form;
    QString Caption;
    bool Modal = false;
    // Starts far off, so a showing whose callback never ran fails the centring check.
    QPoint Offset{-1000, -1000};
};

TEST_P(FormsTest, ShownModallyCentredWithItsCaption) {
    // The second showing follows the move made during the first.
    for (int showing = 0; showing < 2; ++showing) {
        ShowAndPress(Qt::Key_Escape);
        EXPECT_EQ(Caption, GetParam().Caption);
        EXPECT_TRUE(Modal);
        // Allows 2 pixels in total across both axes.
        EXPECT_LE(Offset.manhattanLength(), 2)
            << "showing " << showing << " is off centre by " << Offset.x() << ", " << Offset.y();
    }
}

TEST_P(FormsTest, EscapeClosesAsCancel) {
    EXPECT_EQ(ShowAndPress(Qt::Key_Escape), QDialog::Rejected);
}

TEST_P(FormsTest, EnterPressesTheDefaultButton) {
    EXPECT_EQ(ShowAndPress(Qt::Key_Return), GetParam().EnterResult);
    EXPECT_FALSE(Form->isVisible());
}

INSTANTIATE_TEST_SUITE_P(
    Windows, FormsTest,
    testing::Values(TFormCase{"RadioInfo", QStringLiteral("Bluetooth Radio Information"), QDialog::Rejected},
                    TFormCase{"DeviceDetails", QStringLiteral("Bluetooth Device Information"),
                              QDialog::Rejected},
                    TFormCase{"ChooseLocation", QStringLiteral("Choose Location"), QDialog::Accepted},
                    TFormCase{"About", QStringLiteral("About"), QDialog::Rejected}),
    [](const testing::TestParamInfo<TFormCase>& test) { return std::string(test.param.Title); });

} // namespace
} // namespace orvelle
