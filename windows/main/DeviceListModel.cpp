// The device list's model. Rows never hold record pointers: every text and every sort looks the
// records up by address under the device list's lock.
#include "windows/main/DeviceListModel.h"

#include "base/Prefetch.h"
#include "views/DeviceTexts.h"
#include "windows/DisplayText.h"
#include "windows/main/DeviceCell.h"

#include <algorithm>
#include <array>
#include <limits>
#include <numeric>
#include <string_view>
#include <utility>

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
        // A device without a signal level counts as weaker than any. The key stays a 32-bit value, so
        // that its negation for a descending order cannot overflow.
        return device.RSSI == NoPowerLevel ? std::numeric_limits<std::int32_t>::min() : device.RSSI;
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

// Sorts VALUES by their upper 32 bits and keeps the order of values whose upper halves are equal: a
// least-significant-digit radix sort in two passes of 16 bits, a pass skipped where all digits agree.
void SortByUpperHalf(std::vector<std::uint64_t>& values) {
    std::vector<std::uint64_t> sorted(values.size());
    std::vector<std::size_t> starts(65536);
    for (const int shift : {32, 48}) {
        const auto digit = [shift](std::uint64_t value) {
            return static_cast<std::size_t>(value >> shift & 0xFFFF);
        };
        std::fill(starts.begin(), starts.end(), 0);
        for (const std::uint64_t value : values)
            ++starts[digit(value)];
        if (values.empty() || starts[digit(values.front())] == values.size())
            continue;
        std::size_t start = 0;
        for (std::size_t& count : starts)
            start += std::exchange(count, start);
        for (const std::uint64_t value : values)
            sorted[starts[digit(value)]++] = value;
        values.swap(sorted);
    }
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
            keys[i] = static_cast<std::int64_t>(rows[i].Position);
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
    // Ties keep the list's order in both directions: the rows in the list's order are sorted by key
    // with a stable sort. The keys are ranks or 32-bit values, whose negations cannot overflow: a
    // descending order is the ascending order of the negated keys.
    std::vector<std::size_t> listOrder(rows.size());
    std::iota(listOrder.begin(), listOrder.end(), std::size_t{0});
    const auto byPosition = [&rows](std::size_t a, std::size_t b) {
        return rows[a].Position < rows[b].Position;
    };
    if (!std::is_sorted(listOrder.begin(), listOrder.end(), byPosition))
        std::sort(listOrder.begin(), listOrder.end(), byPosition);
    const bool ascending = FSortColumn < 0 || FSortDirection == Qt::AscendingOrder;
    for (std::int64_t& key : keys)
        key = ascending ? key : -key;
    const auto [low, high] = std::minmax_element(keys.begin(), keys.end());
    std::vector<std::size_t> order(rows.size());
    if (keys.empty() ||
        static_cast<std::uint64_t>(*high - *low) > std::numeric_limits<std::uint32_t>::max()) {
        order = listOrder;
        std::stable_sort(order.begin(), order.end(),
                         [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
        return order;
    }
    // Each row as one number: its key above, its place in the list's order below.
    std::vector<std::uint64_t> numbers(rows.size());
    for (std::size_t place = 0; place < rows.size(); ++place)
        numbers[place] = static_cast<std::uint64_t>(keys[listOrder[place]] - *low) << 32 | place;
    SortByUpperHalf(numbers);
    for (std::size_t i = 0; i < numbers.size(); ++i)
        order[i] = listOrder[numbers[i] & std::numeric_limits<std::uint32_t>::max()];
    return order;
}

void TDeviceListModel::BuildRows(const TDeviceFilter& filter, const std::vector<std::uint64_t>* ordinals) {
    // The rows are built in the buffers of the rows before the last, whose memory is in use already.
    std::vector<TRow>& rows = FNextRows;
    std::string& addresses = FNextAddresses;
    rows.clear();
    addresses.clear();
    {
        TDeviceListLock lock(FList);
        // The records, for the sort alone.
        std::vector<const TBTDevice*> devices;
        const auto test = [&](TBTDevice& device) {
            if (filter.Admits(device)) {
                if (FSortColumn >= 0)
                    devices.push_back(&device);
                rows.push_back({static_cast<std::uint32_t>(addresses.size()),
                                static_cast<std::uint32_t>(device.Address.size()), device.Ordinal()});
                addresses += device.Address;
            }
        };
        if (ordinals != nullptr) {
            for (const std::uint64_t ordinal : *ordinals)
                if (TBTDevice* device = FList.DeviceByOrdinal(ordinal))
                    test(*device);
        } else {
            // The records and their addresses are asked for some records ahead (the address once its
            // record has come).
            for (int i = 0; i < FList.Count(); ++i) {
                if (i + 16 < FList.Count())
                    Prefetch(FList.GetDevice(i + 16));
                if (i + 8 < FList.Count())
                    Prefetch(*FList.GetDevice(i + 8).Address.data());
                test(FList.GetDevice(i));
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
    FRows.swap(rows);
    FAddresses.swap(addresses);
    endResetModel();
}

int TDeviceListModel::RowOf(std::string_view address) const {
    for (int row = 0; row < rowCount(); ++row)
        if (AddressView(row) == address)
            return row;
    return -1;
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
