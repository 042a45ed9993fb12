// The device list's model. Rows never hold record pointers: every text and every sort looks the
// records up by address under the device list's lock.
#include "windows/main/DeviceListModel.h"

#include "windows/DisplayText.h"
#include "windows/main/DeviceCell.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>

namespace orvelle {

namespace {

constexpr std::array<const char*, dcColumnCount> ColumnTitles{"Name", "First Seen/LastSeen", "Type/Flags",
                                                              "Location"};

bool IsTextColumn(int column) {
    return column == dcName || column == dcLocation;
}

std::string_view TextKey(const TBTDevice& device, int column) {
    return column == dcName ? std::string_view(device.Name) : std::string_view(device.Location);
}

std::int64_t NumberKey(const TBTDevice& device, int column) {
    return column == dcSeen ? device.LastSeen
                            : static_cast<std::int64_t>(device.MajorClass()) * 65536 + device.MinorClass();
}

// The rank of each of TEXTS (UTF-8) in the order of the user's locale, case sensitive:
// equal ranks for texts that collate equal. Each distinct text is transformed once (strxfrm, the C
// library's locale-aware collation, which the program sets from the environment at start), so the
// sort itself compares numbers.
std::vector<std::int64_t> CollationRanks(const std::vector<std::string_view>& texts) {
    std::unordered_map<std::string_view, std::size_t> distinct;
    distinct.reserve(texts.size());
    std::vector<std::size_t> textIndex;
    textIndex.reserve(texts.size());
    for (std::string_view text : texts)
        textIndex.push_back(distinct.try_emplace(text, distinct.size()).first->second);

    // The transformed keys, each NUL-terminated, one after the other in one buffer.
    std::string keys;
    std::vector<std::size_t> keyStart(distinct.size());
    // The C library wants a NUL-terminated text.
    std::string terminated;
    for (const auto& [text, index] : distinct) {
        terminated.assign(text);
        keyStart[index] = keys.size();
        std::size_t room = terminated.size() + 16;
        for (;;) {
            keys.resize(keyStart[index] + room);
            const std::size_t length = std::strxfrm(keys.data() + keyStart[index], terminated.c_str(), room);
            if (length < room) {
                keys.resize(keyStart[index] + length + 1);
                break;
            }
            room = length + 1;
        }
    }
    const auto key = [&keys, &keyStart](std::size_t index) { return keys.c_str() + keyStart[index]; };
    std::vector<std::size_t> order(distinct.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&key](std::size_t a, std::size_t b) { return std::strcmp(key(a), key(b)) < 0; });
    std::vector<std::int64_t> rankOfText(distinct.size());
    std::int64_t rank = 0;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if (i > 0 && std::strcmp(key(order[i - 1]), key(order[i])) != 0)
            ++rank;
        rankOfText[order[i]] = rank;
    }
    std::vector<std::int64_t> ranks;
    ranks.reserve(texts.size());
    for (std::size_t index : textIndex)
        ranks.push_back(rankOfText[index]);
    return ranks;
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
    const std::string& address = Address(index.row());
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
        keys = CollationRanks(texts);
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
    {
        TDeviceListLock lock(FList);
        std::vector<const TBTDevice*> devices;
        for (int i = 0; i < FList.Count(); ++i) {
            TBTDevice& device = FList.GetDevice(i);
            if (filter.Admits(device)) {
                devices.push_back(&device);
                rows.push_back({device.Address, i});
            }
        }
        if (FSortColumn >= 0) {
            const std::vector<std::size_t> order = SortedOrder(rows, devices);
            // The addresses are put in order by moving them, which never touches the records again.
            std::vector<TRow> sorted;
            sorted.reserve(rows.size());
            for (std::size_t index : order)
                sorted.push_back(std::move(rows[index]));
            rows = std::move(sorted);
        }
    }
    beginResetModel();
    FRows = std::move(rows);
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
        for (const TRow& row : FRows)
            devices.push_back(FList.FindDevice(row.Address));
        sortedOrder = SortedOrder(FRows, devices);
    }
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    std::vector<int> newRow(FRows.size());
    std::vector<TRow> sorted;
    sorted.reserve(FRows.size());
    for (std::size_t index : sortedOrder) {
        newRow[index] = static_cast<int>(sorted.size());
        sorted.push_back(std::move(FRows[index]));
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
