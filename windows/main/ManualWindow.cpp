// The manual's window: a text browser over the installed HTML manual.
#include "windows/main/ManualWindow.h"

#include <QFileInfo>
#include <QScreen>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

namespace orvelle {

// FBrowser is parented to the dialog, so the dialog owns it.
TManualWindow::TManualWindow(const QString& path, QWidget* parent)
    : QDialog(parent), FBrowser(new QTextBrowser(this)) {
    setObjectName(QStringLiteral("ManualWindow"));
    setWindowTitle(QStringLiteral("Orvelle Help"));
    FBrowser->setObjectName(QStringLiteral("ManualBrowser"));
    // Links to other places are handed to the desktop's opener instead of being loaded in the
    // browser.
    FBrowser->setOpenExternalLinks(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FBrowser);
    if (QFileInfo(path).isReadable()) {
        // Loading the page as a local file URL lets relative links and images resolve against the
        // manual's directory.
        FBrowser->setSource(QUrl::fromLocalFile(path));
    } else {
        FBrowser->setPlainText(
            QStringLiteral("The manual could not be read. It was looked for at\n") + path +
            QStringLiteral("\nInstall Orvelle again, or read resources/manual.html of its sources."));
    }
    QSize size(640, 560);
    // The 640 by 560 size is cut to the screen's available area. For example, an available 1024 by
    // 500 gives 640 by 500. A null screen keeps the designed size.
    if (const QScreen* desktop = screen())
        size = size.boundedTo(desktop->availableGeometry().size());
    resize(size);
}

} // namespace orvelle
