// The device list's model (TDeviceListModel): one row per shown device, keyed by its address. Each
// cell's texts (display, tool tip, accessibility) and sort key are made on demand from the record,
// looked up by address under the device list's lock, and the rows are sorted inside the model.
#pragma once

#include "inventory/DeviceList.h"
#include "views/CollationRanks.h"
#include "views/DeviceFilter.h"

#include <QAbstractTableModel>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace orvelle {

class TDeviceListModel : public QAbstractTableModel {
public:
    // The data role that gives a row's address text (UTF-8) as a QByteArray.
    static constexpr int AddressRole = Qt::UserRole + 1;
    // The data role that gives a cell's sort key: the text of the name and location columns, a number
    // (qint64) for the time, type and signal columns.
    static constexpr int SortKeyRole = Qt::UserRole + 2;

    TDeviceListModel(TDeviceList& list, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    // The display text holds a cell's lines joined by a line break (what keyboard search matches),
    // the tool tip the same, the accessibility text the lines joined by commas.
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    // Sorts the present rows by COLUMN (-1: the device list's order) and keeps that order for the
    // next BuildRows.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Replaces all rows, in one reset, with the devices that FILTER admits, in the device list's
    // order or sorted by the sort column (ties keep the list's order). Holds the device list's lock
    // for the whole build. With ORDINALS (ascending), only the devices they name are tested: the
    // caller knows that FILTER admits no other.
    void BuildRows(const TDeviceFilter& filter, const std::vector<std::uint64_t>* ordinals = nullptr);

    // Sets the order of the next BuildRows without reordering the present rows.
    void SetSortState(int column, Qt::SortOrder direction);
    int SortColumn() const { return FSortColumn; }
    Qt::SortOrder SortDirection() const { return FSortDirection; }

    std::string Address(int row) const { return std::string(AddressView(row)); }
    // The ordinal of the row's device when the rows were built.
    std::uint64_t Ordinal(int row) const { return FRows[static_cast<std::size_t>(row)].Position; }
    // The first row whose address is ADDRESS, or -1 for none.
    int RowOf(std::string_view address) const;

private:
    // A row's address lies in the rows' one text (FAddresses), so that building rows allocates
    // nothing per row.
    struct TRow {
        std::uint32_t AddressStart = 0;
        std::uint32_t AddressLength = 0;
        // The device's ordinal, its place in the device list's order: the unsorted order.
        std::uint64_t Position = 0;
    };

    std::string_view AddressView(int row) const {
        const TRow& entry = FRows[static_cast<std::size_t>(row)];
        return std::string_view(FAddresses).substr(entry.AddressStart, entry.AddressLength);
    }

    // The order of ROWS by the sort state, as indexes into ROWS; DEVICES holds each row's record
    // (null for one that has gone, which sorts as empty). The caller holds the device list's lock.
    std::vector<std::size_t> SortedOrder(const std::vector<TRow>& rows,
                                         const std::vector<const TBTDevice*>& devices) const;

    TDeviceList& FList;
    std::vector<TRow> FRows;
    std::string FAddresses;
    // The rows and addresses before the last, kept for their memory: the next build fills them.
    std::vector<TRow> FNextRows;
    std::string FNextAddresses;
    // The collation keys of the names and locations sorted so far.
    mutable TCollationRanks FCollation;
    int FSortColumn = -1;
    Qt::SortOrder FSortDirection = Qt::AscendingOrder;
};

} // namespace orvelle
