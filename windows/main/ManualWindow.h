// The manual's window (TManualWindow): the manual shown by the program itself, so that Help works
// without a browser; links to other places go to the desktop's opener.
#pragma once

#include <QDialog>

class QTextBrowser;

namespace orvelle {

class TManualWindow : public QDialog {
public:
    // Shows the manual at PATH; a manual that cannot be read gives a page that says where it was
    // looked for.
    TManualWindow(const QString& path, QWidget* parent);

    QTextBrowser& Browser() { return *FBrowser; }

private:
    QTextBrowser* FBrowser;
};

} // namespace orvelle
