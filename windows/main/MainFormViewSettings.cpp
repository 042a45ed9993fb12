// The main window's view settings kept between runs: its frame geometry, the filter panel's width
// and the device list's column widths.
#include "windows/main/DeviceTreeView.h"
#include "windows/main/MainForm.h"

#include <QHeaderView>
#include <QSettings>
#include <QSplitter>

#include <algorithm>

namespace orvelle {

namespace {

// All three settings sit under the MainWindow group of the same QSettings.
const QString GeometryKey = QStringLiteral("MainWindow/geometry");
const QString FilterWidthKey = QStringLiteral("MainWindow/filterPanelWidth");
const QString ColumnWidthsKey = QStringLiteral("MainWindow/columnWidths");

} // namespace

// The geometry is not applied here. It is only stored in FStoredFrame, and only when valid, so a
// missing key gives an invalid rectangle and is ignored. The list keeps the rest of the splitter's
// current total: with sizes 200 and 800 and a saved width of 300, the result is 300 and 700, and
// the list never gets less than 1. Saved widths beyond the header's columns, and widths of zero or
// less, are skipped.
void TMainForm::RestoreViewSettings(const QSettings& settings) {
    const QRect frame = settings.value(GeometryKey).toRect();
    if (frame.isValid())
        FStoredFrame = frame;
    const int filterWidth = settings.value(FilterWidthKey, 0).toInt();
    if (filterWidth > 0) {
        const QList<int> sizes = FSplitter->sizes();
        FSplitter->setSizes({filterWidth, std::max(1, sizes.value(0) + sizes.value(1) - filterWidth)});
    }
    const QVariantList widths = settings.value(ColumnWidthsKey).toList();
    for (int column = 0; column < widths.size() && column < FDeviceTree->header()->count(); ++column)
        if (const int width = widths[column].toInt(); width > 0)
            FDeviceTree->header()->resizeSection(column, width);
}

void TMainForm::SaveViewSettings(QSettings& settings) const {
    // This saves the frame geometry, which includes the window frame, in the same form that
    // KeptOnScreen works with.
    settings.setValue(GeometryKey, frameGeometry());
    settings.setValue(FilterWidthKey, FSplitter->sizes().value(0));
    QVariantList widths;
    for (int column = 0; column < FDeviceTree->header()->count(); ++column)
        widths.append(FDeviceTree->header()->sectionSize(column));
    settings.setValue(ColumnWidthsKey, widths);
}

} // namespace orvelle
