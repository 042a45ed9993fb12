// The main window's filter tree and the rebuild of its device list: the categories with their counted
// groups (an optional category only while it has groups), re-selection by text after every rebuild
// (which keeps the collapsed categories and the scroll position), and the active filter.
#include "inventory/SessionState.h"
#include "windows/DisplayText.h"
#include "windows/main/DeviceTreeView.h"
#include "windows/main/MainForm.h"

#include <QAction>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTreeView>

#include <algorithm>
#include <string_view>

namespace orvelle {

namespace {

// Where a filter node keeps its record's fields.
enum TFilterNodeRole : int {
    fnIsCategory = Qt::UserRole + 1,
    fnText,
    fnKind,
    fnValue,
    fnGroupCount,
};

QByteArray Bytes(const std::string& text) {
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

// FilterTreeGetText: a group shows its count after its text.
QString DisplayText(const TFilterNodeData& node) {
    QString text = TextToQString(node.Text);
    if (!node.IsCategory)
        text += QStringLiteral(" (%1)").arg(node.GroupCount);
    return text;
}

void SetFilterNode(QStandardItem* item, const TFilterNodeData& node) {
    item->setText(DisplayText(node));
    item->setData(node.IsCategory, fnIsCategory);
    item->setData(Bytes(node.Text), fnText);
    item->setData(node.Kind, fnKind);
    item->setData(Bytes(node.Value), fnValue);
    item->setData(node.GroupCount, fnGroupCount);
}

// FilterTreePaintText: a category is bold.
QStandardItem* NewFilterNode(const TFilterNodeData& node) {
    auto* item = new QStandardItem;
    item->setEditable(false);
    SetFilterNode(item, node);
    if (node.IsCategory) {
        QFont bold;
        bold.setBold(true);
        item->setFont(bold);
    }
    return item;
}

// Brings the group items of CATEGORY from SHOWN to GROUPS: only the items whose group differs are
// changed, and rows are added or removed at the end.
void UpdateGroupNodes(QStandardItem* category, const std::vector<TFilterNodeData>& shown,
                      const std::vector<TFilterNodeData>& groups) {
    const std::size_t common = std::min(shown.size(), groups.size());
    for (std::size_t row = 0; row < common; ++row)
        if (!(shown[row] == groups[row]))
            SetFilterNode(category->child(static_cast<int>(row)), groups[row]);
    if (shown.size() > groups.size()) {
        category->removeRows(static_cast<int>(common), static_cast<int>(shown.size() - common));
    } else if (groups.size() > shown.size()) {
        QList<QStandardItem*> added;
        added.reserve(static_cast<qsizetype>(groups.size() - common));
        for (std::size_t row = common; row < groups.size(); ++row)
            added.append(NewFilterNode(groups[row]));
        category->appendRows(added);
    }
}

} // namespace

void TMainForm::BuildDeviceList() {
    FDeviceTree->BuildDeviceList(TDeviceFilter(FFilterKind, FFilterValue, Session->HideInactive));
}

void TMainForm::RebuildDeviceList() {
    // Without a filter of a category's groups, every device is tested.
    if (std::none_of(FilterCategories.begin(), FilterCategories.end(),
                     [this](const TFilterCategory& category) { return category.Kind == FFilterKind; })) {
        BuildDeviceList();
        return;
    }
    // The groups and the rows describe one state of the list, at one moment of the clock.
    TDeviceList& list = Session->DeviceList();
    const TDeviceListLock lock(list);
    FFilterGroups.Update(list, Session->HideInactive, FUnreportedChanges.exchange(false));
    const std::vector<std::uint64_t> members = FFilterGroups.Members(FFilterKind, FFilterValue);
    FDeviceTree->BuildDeviceList(
        TDeviceFilter(FFilterKind, FFilterValue, Session->HideInactive, FFilterGroups.Moment()), &members);
}

void TMainForm::BuildFilterTree() {
    UpdateFilterTree(true);
}

void TMainForm::UpdateFilterTree(bool everything) {
    const QModelIndexList selected = FFilterTree->selectionModel()->selectedIndexes();
    const QByteArray remembered =
        selected.isEmpty() ? QByteArray() : selected.first().data(fnText).toByteArray();
    // A rebuild comes about once a second while devices are in range; the operator's scrolling and
    // collapsed categories must outlive it. Items change in place, so the categories keep their state.
    const int scrolled = FFilterTree->verticalScrollBar()->value();

    const auto& groups = FFilterGroups.Update(Session->DeviceList(), Session->HideInactive, everything);
    // Changing the items is no selection change: the active filter stays as it is until the
    // re-selection below.
    FRebuildingFilterTree = true;
    const auto addCategory = [this](const TFilterCategory& category) {
        FFilterModel->appendRow(NewFilterNode({true, category.Text, fkNone, std::string(), 0}));
    };
    if (FFilterModel->rowCount() == 0) {
        for (const TFilterCategory& category : FilterCategories)
            if (!category.Optional)
                addCategory(category);
        FFilterTree->expandAll();
    }
    bool rowsChanged = false;
    // Optional categories come last, so a category's row is its index whenever it is shown.
    for (std::size_t category = 0; category < FilterCategories.size(); ++category) {
        if (FShownGroups[category] == groups[category])
            continue;
        const int row = static_cast<int>(category);
        rowsChanged = rowsChanged || FShownGroups[category].size() != groups[category].size();
        if (FilterCategories[category].Optional && groups[category].empty()) {
            FFilterModel->removeRow(row);
            FShownGroups[category].clear();
            continue;
        }
        const bool added = row == FFilterModel->rowCount();
        if (added)
            addCategory(FilterCategories[category]);
        UpdateGroupNodes(FFilterModel->item(row), FShownGroups[category], groups[category]);
        FShownGroups[category] = groups[category];
        if (added)
            FFilterTree->expand(FFilterModel->index(row, 0));
    }
    FRebuildingFilterTree = false;
    // The scroll range follows the rows at once, so that the scroll position is kept within it. Items
    // changed in place keep the layout and repaint alone.
    if (rowsChanged)
        FFilterTree->doItemsLayout();
    if (!selected.isEmpty())
        SelectFilterNode(remembered);
    FFilterTree->verticalScrollBar()->setValue(scrolled);
}

void TMainForm::SelectFilterNode(const QByteArray& text) {
    // Categories are searched before their groups, whichever category the text came from.
    const std::string_view wanted(text.constData(), static_cast<std::size_t>(text.size()));
    QModelIndex match;
    for (std::size_t category = 0; !match.isValid() && static_cast<int>(category) < FFilterModel->rowCount();
         ++category) {
        const QModelIndex node = FFilterModel->index(static_cast<int>(category), 0);
        if (FilterCategories[category].Text == wanted) {
            match = node;
            break;
        }
        const std::vector<TFilterNodeData>& shown = FShownGroups[category];
        for (std::size_t row = 0; row < shown.size(); ++row)
            if (shown[row].Text == wanted) {
                match = FFilterModel->index(static_cast<int>(row), 0, node);
                break;
            }
    }
    QItemSelectionModel& selection = *FFilterTree->selectionModel();
    if (!match.isValid()) {
        // Nothing is selected afterwards, and the active filter stays as it was.
        FRebuildingFilterTree = true;
        selection.clear();
        FRebuildingFilterTree = false;
    } else if (selection.selectedIndexes() == QModelIndexList{match}) {
        // Selecting the node that is selected already raises no change; its filter applies all the same.
        selection.setCurrentIndex(match, QItemSelectionModel::NoUpdate);
        Guarded([this] { FilterTreeChange(); });
    } else {
        selection.setCurrentIndex(match, QItemSelectionModel::ClearAndSelect);
    }
}

void TMainForm::FilterTreeChange() {
    if (FRebuildingFilterTree)
        return;
    const QModelIndexList selected = FFilterTree->selectionModel()->selectedIndexes();
    if (FApplyFilter->isChecked() && !selected.isEmpty()) {
        FFilterKind = selected.first().data(fnKind).toInt();
        FFilterValue = selected.first().data(fnValue).toByteArray().toStdString();
    } else {
        FFilterKind = fkNone;
    }
    BuildDeviceList();
}

} // namespace orvelle
