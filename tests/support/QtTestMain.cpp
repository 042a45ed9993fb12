// The entry of the Qt test binaries: one application object for the whole run, on the offscreen
// platform unless the caller chose another (so that listing the tests works without a display), with
// local time in UTC so that time texts are the same on every machine.
#include <QApplication>

#include <gmock/gmock.h>

#include <cstdlib>
#include <ctime>

int main(int argc, char** argv) {
    setenv("TZ", "UTC", 1);
    tzset();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
