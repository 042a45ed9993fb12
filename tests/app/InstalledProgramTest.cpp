// The installed program: installed with cmake into a temporary prefix and started without
// --session, it keeps its session in the user's data directory, never beside the program.
#include "ProgramRun.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

namespace orvelle::test {
namespace {

using InstalledProgramTest = ProgramRunTest;

TEST_F(InstalledProgramTest, KeepsItsSessionInTheUsersDataDirectory) {
    const QString prefix = FDirectory.filePath(QStringLiteral("prefix"));
    QProcess install;
    install.start(QStringLiteral("cmake"), {QStringLiteral("--install"), QStringLiteral(ORVELLE_BINARY_DIR),
                                            QStringLiteral("--prefix"), prefix});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();

    const QString home = FDirectory.filePath(QStringLiteral("home"));
    ASSERT_TRUE(QDir().mkpath(home));
    const QString expected = home + QStringLiteral("/.local/share/orvelle/Orvelle.dat");
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("--simulate")}) {
        QProcess program;
        Start(program, {option},
              {{QStringLiteral("HOME"), home}, {QStringLiteral("XDG_DATA_HOME"), QString()}},
              prefix + QStringLiteral("/bin/orvelle"));
        if (option == QStringLiteral("--help")) {
            ASSERT_TRUE(program.waitForFinished(20000));
            EXPECT_TRUE(program.readAllStandardOutput().contains("without --session: " + expected.toUtf8()));
            continue;
        }
        // The start line is saved as soon as the window exists.
        EXPECT_TRUE(QTest::qWaitFor([&expected] { return QFile::exists(expected); }, 20000));
        Terminate(program);
    }
    EXPECT_FALSE(QFile::exists(prefix + QStringLiteral("/bin/Orvelle.dat")));
    EXPECT_EQ(QFile::permissions(home + QStringLiteral("/.local/share/orvelle")) & QFile::ReadOther,
              QFile::Permissions());
}

} // namespace
} // namespace orvelle::test
