// The device list's model. Rows never hold record pointers: every text and every sort looks the
// records up by address under the device list's lock.
#include "windows/main/DeviceListModel.h"

#include "views/DeviceTexts.h"
#include "windows/DisplayText.h"
#include "windows/main/DeviceCell.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <string_view>

namespace orvelle {

namespace {

constexpr std::array<const char*, dcColumnCount> ColumnTitles{"Name", "First Seen/LastSeen", "Type/Flags",
                                                              "Location", "Signal/Maker"};

bool IsTextColumn(int column) {
    return column == dcName || column == dcLocation;
}

std::string_view TextKey(const TBTDevice& device, int column) {
    return column == dcName ? std::string_view(device.Name) : std::string_view(device.Location);
}

std::int64_t NumberKey(const TBTDevice& device, int column) {
    switch (column) {
    case dcSeen:
        return device.LastSeen;
    case dcSignalMaker:
        // A device without a signal level counts as weaker than any.
        return device.RSSI == NoPowerLevel ? std::numeric_limits<std::int64_t>::min() : device.RSSI;
    default:
        return DeviceTypeKey(device);
    }
}

// A cell's lines, the count after the first, joined by SEPARATOR; empty lines are left out.
QString CellText(const TDeviceCell& cell, const QString& separator) {
    QString first = cell.Line1;
    if (!cell.Count.isEmpty())
        first += (first.isEmpty() ? QString() : QStringLiteral(" ")) + cell.Count;
    QStringList lines;
    for (const QString& line : {first, cell.Line2})
        if (!line.isEmpty())
            lines.append(line);
    return lines.join(separator);
}

} // namespace

TDeviceListModel::TDeviceListModel(TDeviceList& list, QObject* parent)
    : QAbstractTableModel(parent), FList(list) {}

int TDeviceListModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(FRows.size());
}

int TDeviceListModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : dcColumnCount;
}

QVariant TDeviceListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= dcColumnCount)
        return {};
    const std::string_view address = AddressView(index.row());
    if (role == AddressRole)
        return QByteArray(address.data(), static_cast<qsizetype>(address.size()));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole && role != Qt::AccessibleTextRole &&
        role != SortKeyRole)
        return {};

    TDeviceCell cell;
    {
        TDeviceListLock lock(FList);
        const TBTDevice* device = FList.FindDevice(address);
        if (!device)
            return {};
        if (role == SortKeyRole) {
            if (IsTextColumn(index.column()))
                return TextToQString(TextKey(*device, index.column()));
            return QVariant::fromValue<qint64>(NumberKey(*device, index.column()));
        }
        cell = DeviceCellOf(*device, index.column());
    }
    if (role == Qt::AccessibleTextRole) {
        QString text = CellText(cell, QStringLiteral(", "));
        if (index.column() == dcName && !cell.Active)
            text += QStringLiteral(", inactive");
        return text;
    }
    return CellText(cell, QStringLiteral("\n"));
}

QVariant TDeviceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) ||
        section < 0 || section >= dcColumnCount)
        return {};
    return QString::fromLatin1(ColumnTitles[static_cast<std::size_t>(section)]);
}

std::vector<std::size_t> TDeviceListModel::SortedOrder(const std::vector<TRow>& rows,
                                                       const std::vector<const TBTDevice*>& devices) const {
    std::vector<std::int64_t> keys(rows.size());
    if (FSortColumn < 0) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            keys[i] = rows[i].Position;
    } else if (IsTextColumn(FSortColumn)) {
        std::vector<std::string_view> texts;
        texts.reserve(rows.size());
        for (const TBTDevice* device : devices)
            texts.push_back(device ? TextKey(*device, FSortColumn) : std::string_view());
        keys = FCollation.Ranks(texts);
    } else {
        for (std::size_t i = 0; i < rows.size(); ++i)
            keys[i] = devices[i] ? NumberKey(*devices[i], FSortColumn) : 0;
    }
    std::vector<std::size_t> order(rows.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Ties keep the list's order in both directions.
    const bool ascending = FSortColumn < 0 || FSortDirection == Qt::AscendingOrder;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (keys[a] != keys[b])
            return ascending ? keys[a] < keys[b] : keys[a] > keys[b];
        return rows[a].Position < rows[b].Position;
    });
    return order;
}

void TDeviceListModel::BuildRows(const TDeviceFilter& filter) {
    std::vector<TRow> rows;
    std::string addresses;
    {
        TDeviceListLock lock(FList);
        std::vector<const TBTDevice*> devices;
        for (int i = 0; i < FList.Count(); ++i) {
            TBTDevice& device = FList.GetDevice(i);
            if (filter.Admits(device)) {
                devices.push_back(&device);
                rows.push_back({static_cast<std::uint32_t>(addresses.size()),
                                static_cast<std::uint32_t>(device.Address.size()), i});
                addresses += device.Address;
            }
        }
        if (FSortColumn >= 0) {
            const std::vector<std::size_t> order = SortedOrder(rows, devices);
            std::vector<TRow> sorted;
            sorted.reserve(rows.size());
            for (std::size_t index : order)
                sorted.push_back(rows[index]);
            rows = std::move(sorted);
        }
    }
    beginResetModel();
    FRows = std::move(rows);
    FAddresses = std::move(addresses);
    endResetModel();
}

void TDeviceListModel::SetSortState(int column, Qt::SortOrder direction) {
    FSortColumn = column >= 0 && column < dcColumnCount ? column : -1;
    FSortDirection = direction;
}

void TDeviceListModel::sort(int column, Qt::SortOrder order) {
    SetSortState(column, order);
    std::vector<std::size_t> sortedOrder;
    {
        TDeviceListLock lock(FList);
        std::vector<const TBTDevice*> devices;
        devices.reserve(FRows.size());
        for (int row = 0; row < rowCount(); ++row)
            devices.push_back(FList.FindDevice(AddressView(row)));
        sortedOrder = SortedOrder(FRows, devices);
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(FRows.size());
    std::vector<TRow> sorted;
    sorted.reserve(FRows.size());
    for (std::size_t index : sortedOrder) {
        newRow[index] = static_cast<int>(sorted.size());
        sorted.push_back(FRows[index]);
    }
    FRows = std::move(sorted);
    const QModelIndexList before = persistentIndexList();
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& index : before)
        after.append(this->index(newRow[static_cast<std::size_t>(index.row())], index.column()));
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

} // namespace orvelle
