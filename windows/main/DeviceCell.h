// The owner-drawn cells of the device list: what each cell shows (TDeviceCell) and the delegate that
// draws it (DeviceTreeDrawNode) and gives every row its height (DeviceTreeMeasureItem).
#pragma once

#include "inventory/DeviceList.h"

#include <QColor>
#include <QPalette>
#include <QString>
#include <QStyledItemDelegate>

namespace orvelle {

// Column indexes of the device list; a column keeps its index when it is dragged elsewhere.
enum TDeviceColumn { dcName, dcSeen, dcTypeFlags, dcLocation, dcSignalMaker, dcColumnCount };

struct TDeviceCell {
    // Active devices are drawn in the window-text colour, the others in the grey-text colour.
    bool Active = true;
    // The device-type picture (column 0 only), -1 for none.
    int Picture = -1;
    QString Line1;
    // Column 0 writes Line1 in bold.
    bool Line1Bold = false;
    // Column 1: the seen count "(n)", written 8 pixels after Line1.
    QString Count;
    QString Line2;
};

// The texts of COLUMN for DEVICE. The caller holds the device list's lock.
TDeviceCell DeviceCellOf(const TBTDevice& device, int column);

// Row height: the pictures' height plus 8.
inline constexpr int DeviceRowHeight = 32;

// The contrast ratio of two colours as the accessibility guidelines define it, from 1 to 21.
double ContrastRatio(const QColor& first, const QColor& second);

// The colour of inactive devices' texts: the palette's placeholder-text grey over the base colour,
// moved towards the text colour until it keeps a contrast of at least 4.5 to 1 with the base.
QColor InactiveTextColor(const QPalette& palette);

class TDeviceTreeDelegate : public QStyledItemDelegate {
public:
    // ADDRESSROLE is the model's data role that holds a row's address text.
    TDeviceTreeDelegate(TDeviceList& list, int addressRole, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // The row height, and the width the cell's texts need, so that a double click on a column
    // divider fits the column to its widest cell.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // A cell whose texts are cut shows them whole as a tool tip; other cells show none.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    // Draws the cell's content into CONTENT, looking the device up under the lock; a device that
    // has gone draws nothing.
    void DeviceTreeDrawNode(QPainter* painter, const QStyleOptionViewItem& option, const QRect& content,
                            const QModelIndex& index) const;
    // The texts of the cell at INDEX, looked up under the lock; false when the device has gone.
    bool CellAt(const QModelIndex& index, TDeviceCell& cell) const;

    TDeviceList& FList;
    int FAddressRole;
};

} // namespace orvelle
