// The device list's view (TDeviceTreeView): the tree view over TDeviceListModel with its sort cycle
// on the header, the selection and scroll position kept across rebuilds, and the inspect gestures.
#pragma once

#include "windows/main/DeviceListModel.h"

#include <QTreeView>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace orvelle {

class TDeviceTreeView : public QTreeView {
public:
    TDeviceTreeView(TDeviceList& list, QWidget* parent);

    // Rebuilds all rows from the devices that FILTER admits (TDeviceListModel::BuildRows, which tests
    // only those ORDINALS names when given); keeps the selected device selected when it is still
    // shown, and the scroll position.
    void BuildDeviceList(const TDeviceFilter& filter, const std::vector<std::uint64_t>* ordinals = nullptr);

    // Repaints the shown rows of the devices whose ordinals ORDINALS (ascending) holds.
    void RepaintDevices(const std::vector<std::uint64_t>& ordinals);

    // Changes the sort state for a click on COLUMN: ascending, then descending, then unsorted. The
    // caller rebuilds the list afterwards.
    void DeviceTreeHeaderClick(int column);
    int SortColumn() const { return FModel.SortColumn(); }
    Qt::SortOrder SortDirection() const { return FModel.SortDirection(); }

    // The address of the selected row, or the empty text when no row is selected.
    std::string SelectedAddress() const;
    bool HasSelection() const;
    TDeviceListModel& Model() { return FModel; }

    // Run for a double click anywhere in the view and for the Enter key: the inspect command.
    void SetInspect(std::function<void()> inspect) { FInspect = std::move(inspect); }
    // Run with the column's index for a click on a column header with any mouse button.
    void SetHeaderClick(std::function<void(int)> headerClick) { FHeaderClick = std::move(headerClick); }

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDeviceListModel FModel;
    std::function<void()> FInspect;
    std::function<void(int)> FHeaderClick;
    // The column under the last press of a button other than the left one, -1 for none; the header
    // reports left clicks itself.
    int FHeaderPressed = -1;
};

} // namespace orvelle
