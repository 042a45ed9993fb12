// The choose-location dialog: the list and starting text, completion while typing, the answer taken
// as typed, the refusal of an empty text, and Cancel and Esc leaving the answer alone.
#include "windows/ChooseLocationForm.h"

#include "ModalHelpers.h"
#include "inventory/SessionState.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>

#include <gtest/gtest.h>

namespace orvelle {
namespace {

using test::PressKey;
using test::WhenModal;

// Each test gets a session whose current location is "Office" and whose list holds three
// locations. The answer is preset to "Before" so that a test can tell whether the form wrote one.
class ChooseLocationTest : public testing::Test {
protected:
    ChooseLocationTest() {
        Session.SetLocation("Office");
        Session.LocationList = {"Garage", "Lab", "Office"};
        Form.ChosenLocation = "Before";
    }

    // Finds the combo by its object name on each call.
    QComboBox* Combo() { return Form.findChild<QComboBox*>(QStringLiteral("LocationCombo")); }
    QStringList Items() {
        QStringList items;
        for (int i = 0; i < Combo()->count(); ++i)
            items << Combo()->itemText(i);
        return items;
    }

    // Shows the dialog, lets ACTION act on it, and returns the dialog's result.
    int Run(std::function<void(TChooseLocationForm&)> action) {
        // The handler is registered before exec, so the action runs once the dialog's modal loop
        // is running. exec returns the result that action leads to.
        WhenModal([this, action](QWidget*) { action(Form); });
        return Form.exec();
    }

    TSessionState Session;
    // Declared after Session, so the session exists when the form is built on it.
    TChooseLocationForm Form{Session};
};

// FormShow fills the combo from the session's list and puts the current location in the edit. The
// combo must be editable so that a new location can be typed.
TEST_F(ChooseLocationTest, StartsAtTheCurrentLocationWithTheKnownOnes) {
    Form.FormShow();
    EXPECT_EQ(Items(),
              (QStringList{QStringLiteral("Garage"), QStringLiteral("Lab"), QStringLiteral("Office")}));
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("Office"));
    EXPECT_TRUE(Combo()->isEditable());
}

// A second FormShow with an empty list leaves the combo empty instead of keeping the earlier
// entries, and it still shows the new current location.
TEST_F(ChooseLocationTest, ListIsRebuiltAtEachShowing) {
    Form.FormShow();
    Session.SetLocation("Attic");
    Session.LocationList = {};
    Form.FormShow();
    EXPECT_EQ(Combo()->count(), 0);
    EXPECT_EQ(Combo()->currentText(), QStringLiteral("Attic"));
}

struct TTypedCase {
    const char* Title;
    QString Typed;
    std::string Expected;
};

// Gives gtest the case title when it prints the parameter.
void PrintTo(const TTypedCase& typed, std::ostream* out) {
    *out << typed.Title;
}

class ChooseLocationTypedTest : public ChooseLocationTest, public testing::WithParamInterface<TTypedCase> {};

// Return accepts the edit text exactly, with no trimming and no matching against the known
// locations. "lab" stays lowercase though "Lab" is listed, and blanks alone count as an answer
// that is not empty.
TEST_P(ChooseLocationTypedTest, EnterTakesTheTextAsTyped) {
    int result = Run([](TChooseLocationForm& form) {
        form.findChild<QComboBox*>(QStringLiteral("LocationCombo"))->setEditText(GetParam().Typed);
        PressKey(&form, Qt::Key_Return);
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Form.ChosenLocation, GetParam().Expected);
    // Only the caller decides what becomes of the answer.
    EXPECT_EQ(Items().size(), 3);
    EXPECT_EQ(Session.LocationList, (std::vector<std::string>{"Garage", "Lab", "Office"}));
    EXPECT_EQ(Session.Location(), "Office");
}

// Each title also serves as the test name through the last lambda. The last two cases expect the
// answer to be the UTF-8 form of the typed text, including a character outside the Basic
// Multilingual Plane.
INSTANTIATE_TEST_SUITE_P(
    Texts, ChooseLocationTypedTest,
    testing::Values(TTypedCase{"NewLocation", QStringLiteral("Loft"), "Loft"},
                    TTypedCase{"KnownLocationOtherCase", QStringLiteral("lab"), "lab"},
                    TTypedCase{"BlanksCount", QStringLiteral("  "), "  "},
                    TTypedCase{"NotTrimmed", QStringLiteral(" Hall 2 "), " Hall 2 "},
                    TTypedCase{"Latin", QStringLiteral("Caf\u00e9 \u20ac"), "Caf\xC3\xA9 \xE2\x82\xAC"},
                    TTypedCase{"OtherScripts",
                               QStringLiteral("\u041a\u0443\u0445\u043d\u044f \u5c0f \U0001F3A7"),
                               "\xD0\x9A\xD1\x83\xD1\x85\xD0\xBD\xD1\x8F \xE5\xB0\x8F \xF0\x9F\x8E\xA7"}),
    [](const testing::TestParamInfo<TTypedCase>& test) { return std::string(test.param.Title); });

TEST_F(ChooseLocationTest, PickedEntryIsReturnedExactly) {
    int result = Run([](TChooseLocationForm& form) {
        // Index 0 is the first listed location, "Garage", and the OK button accepts it.
        form.findChild<QComboBox*>(QStringLiteral("LocationCombo"))->setCurrentIndex(0);
        form.findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(Form.ChosenLocation, "Garage");
}

// The form is really shown because the completer's popup becomes visible only on a shown widget.
// Typing "ga" must leave one completion in popup mode, and Down then Return in the popup must put
// "Garage" into the edit.
TEST_F(ChooseLocationTest, TypingOffersMatchingLocations) {
    Form.FormShow();
    Form.show();
    QLineEdit* edit = Combo()->lineEdit();
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("ga"));
    auto* completer = Combo()->findChild<QCompleter*>();
    ASSERT_NE(completer, nullptr);
    EXPECT_EQ(completer->completionMode(), QCompleter::PopupCompletion);
    EXPECT_TRUE(completer->popup()->isVisible());
    EXPECT_EQ(completer->completionCount(), 1);
    EXPECT_EQ(completer->currentCompletion(), QStringLiteral("Garage"));
    QTest::keyClick(completer->popup(), Qt::Key_Down);
    QTest::keyClick(completer->popup(), Qt::Key_Return);
    EXPECT_EQ(edit->text(), QStringLiteral("Garage"));
    // Hidden again so the shown form does not outlast the test.
    Form.hide();
}

// Return on an empty text must raise a message box, and the form must stay visible once it closes.
// Escape then rejects the form, so the answer is still "Before".
TEST_F(ChooseLocationTest, EmptyTextIsRefusedAndTheDialogStaysOpen) {
    QString boxText;
    QMessageBox::Icon boxIcon = QMessageBox::NoIcon;
    int boxButtons = 0;
    bool openAfterBox = false;
    int result = Run([&](TChooseLocationForm& form) {
        form.findChild<QComboBox*>(QStringLiteral("LocationCombo"))->setEditText(QString());
        // Registered before the key press that raises the box, so it answers the box with Return
        // and records its text, icon and button count.
        WhenModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            if (box != nullptr) {
                boxText = box->text();
                boxIcon = box->icon();
                boxButtons = static_cast<int>(box->buttons().size());
            }
            PressKey(modal, Qt::Key_Return);
        });
        PressKey(&form, Qt::Key_Return);
        openAfterBox = form.isVisible();
        PressKey(&form, Qt::Key_Escape);
    });
    EXPECT_EQ(boxText,
              QStringLiteral("Please choose a location from the dropdown list, or enter a new location."));
    EXPECT_EQ(boxIcon, QMessageBox::Critical);
    EXPECT_EQ(boxButtons, 1);
    EXPECT_TRUE(openAfterBox);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(Form.ChosenLocation, "Before");
}

// With no current location and no list, the edit starts empty, so Return without typing raises the
// same refusal box.
TEST_F(ChooseLocationTest, EmptyCurrentLocationIsRefusedToo) {
    Session.SetLocation("");
    Session.LocationList = {};
    bool refused = false;
    Run([&](TChooseLocationForm& form) {
        WhenModal([&](QWidget* modal) {
            refused = qobject_cast<QMessageBox*>(modal) != nullptr;
            PressKey(modal, Qt::Key_Return);
        });
        PressKey(&form, Qt::Key_Return);
        // Closes the dialog directly once the box has been answered, so exec returns.
        form.reject();
    });
    EXPECT_TRUE(refused);
    EXPECT_EQ(Form.ChosenLocation, "Before");
}

struct TCancelCase {
    const char* Title;
    std::function<void(TChooseLocationForm&)> Cancel;
};

void PrintTo(const TCancelCase& cancel, std::ostream* out) {
    *out << cancel.Title;
}

class ChooseLocationCancelTest : public ChooseLocationTest,
                                 public testing::WithParamInterface<TCancelCase> {};

TEST_P(ChooseLocationCancelTest, LeavesTheAnswerAlone) {
    int result = Run([](TChooseLocationForm& form) {
        // Text is typed before cancelling, so a cancel that took the edit text would show as a
        // changed answer.
        form.findChild<QComboBox*>(QStringLiteral("LocationCombo"))->setEditText(QStringLiteral("Elsewhere"));
        GetParam().Cancel(form);
    });
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_EQ(Form.ChosenLocation, "Before");
}

INSTANTIATE_TEST_SUITE_P(
    Ways, ChooseLocationCancelTest,
    testing::Values(TCancelCase{"Escape", [](TChooseLocationForm& form) { PressKey(&form, Qt::Key_Escape); }},
                    TCancelCase{"CancelButton",
                                [](TChooseLocationForm& form) {
                                    form.findChild<QPushButton*>(QStringLiteral("CancelButton"))->click();
                                }}),
    [](const testing::TestParamInfo<TCancelCase>& test) { return std::string(test.param.Title); });

} // namespace
} // namespace orvelle
