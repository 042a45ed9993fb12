// The about window: the program's title, a notice line, the version read from the program file and
// the session file in use.
#include "windows/AboutForm.h"

#include "inventory/SessionState.h"
#include "resources/Images.h"
#include "windows/DisplayText.h"
#include "windows/VersionInfo.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>

namespace orvelle {

std::string GetVersionText() {
    return GetVersionText("/proc/self/exe");
}

TAboutForm::TAboutForm(QWidget* parent)
    : TModalForm(parent), FVersion(new QLabel(this)), FSessionFile(new QLabel(this)) {
    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    // The Window colour only paints when the widget fills its own background, so
    // autoFillBackground is set along with the palette.
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    setAutoFillBackground(true);

    // The label is fixed at the 32 by 32 size the icon's pixmap is taken at, so the image is
    // neither stretched nor given a margin.
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("IconImage"));
    icon->setFixedSize(32, 32);
    icon->setPixmap(ProgramIcon().pixmap(32, 32));

    auto* title = new QLabel(QStringLiteral("Tamsholt Orvelle"), this);
    title->setObjectName(QStringLiteral("Title"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(16);
    title->setFont(titleFont);

    // With word wrap and a fixed width of 260, the notice breaks into lines instead of widening
    // the window; the session file label below uses the same width.
    auto* notice = new QLabel(
        QStringLiteral(
            "Discovers the Bluetooth devices in range and keeps an inventory of every device seen."),
        this);
    notice->setObjectName(QStringLiteral("Label2"));
    notice->setWordWrap(true);
    notice->setFixedWidth(260);

    FVersion->setObjectName(QStringLiteral("Version"));
    // Plain text keeps a version or file name containing "<" or "&" from being read as rich text.
    FVersion->setTextFormat(Qt::PlainText);

    FSessionFile->setObjectName(QStringLiteral("SessionFile"));
    FSessionFile->setTextFormat(Qt::PlainText);
    FSessionFile->setWordWrap(true);
    FSessionFile->setFixedWidth(260);
    FSessionFile->setTextInteractionFlags(Qt::TextSelectableByMouse);

    QPushButton* closeButton = NewCloseButton("Button1");

    // The icon takes column 0 over rows 0 to 2, the texts take column 1, and Close spans both
    // columns on row 4. SetFixedSize holds the window at the layout's size, so it grows to fit a
    // wrapped file name and cannot be resized by hand.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(5, 5, 5, 5);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    layout->addWidget(icon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(title, 0, 1);
    layout->addWidget(notice, 1, 1);
    layout->addWidget(FVersion, 2, 1);
    layout->addWidget(FSessionFile, 3, 1);
    layout->addWidget(closeButton, 4, 0, 1, 2, Qt::AlignRight);
}

// The version and the session file are read again at every showing, not once in the constructor.
void TAboutForm::FormShow() {
    FVersion->setText(QStringLiteral("Version: ") + TextToQString(GetVersionText()));
    // A file name breaks at its slashes, so that a long one wraps instead of widening the window.
    const QString file = QString::fromLocal8Bit(SessionFileName());
    // A zero-width space after each slash gives word wrap a place to break, so "/home/a/s.ses" can
    // wrap after any slash. The tooltip keeps the name without those invisible characters.
    FSessionFile->setText(QStringLiteral("Session file: ") +
                          QString(file).replace(QLatin1Char('/'), QStringLiteral("/\u200B")));
    FSessionFile->setToolTip(file);
}

} // namespace orvelle
