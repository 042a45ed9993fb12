// The device list's view: header clicks, the kept selection and scroll position, the inspect
// gestures.
#include "windows/main/DeviceTreeView.h"

#include "windows/main/DeviceCell.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <algorithm>
#include <array>

namespace orvelle {

namespace {

// The starting width of each column, by logical index; the constructor applies them once, after
// which the user may resize and move the sections.
constexpr std::array<int, dcColumnCount> ColumnWidths{250, 170, 200, 250, 170};

// Turns repainting off for its lifetime, so that a rebuild paints once.
class TUpdatesSuspended {
public:
    explicit TUpdatesSuspended(QWidget* widget) : FWidget(widget) { FWidget->setUpdatesEnabled(false); }
    ~TUpdatesSuspended() { FWidget->setUpdatesEnabled(true); }
    TUpdatesSuspended(const TUpdatesSuspended&) = delete;
    TUpdatesSuspended& operator=(const TUpdatesSuspended&) = delete;

private:
    QWidget* FWidget;
};

} // namespace

// The model gets the device list so that it can look up records itself, and the delegate reads
// each row's address through AddressRole to paint it.
TDeviceTreeView::TDeviceTreeView(TDeviceList& list, QWidget* parent) : QTreeView(parent), FModel(list, this) {
    setModel(&FModel);
    setItemDelegate(new TDeviceTreeDelegate(list, TDeviceListModel::AddressRole, this));
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(24, 24));
    header()->setSectionsMovable(true);
    header()->setSectionsClickable(true);
    header()->setSortIndicatorShown(false);
    header()->setStretchLastSection(false);
    connect(header(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (FHeaderClick)
            FHeaderClick(column);
    });
    // Left clicks arrive through sectionClicked above; clicks with other buttons are caught by the
    // filter on the header's viewport (see eventFilter).
    header()->viewport()->installEventFilter(this);
    setAccessibleName(QStringLiteral("Devices"));
    header()->setAccessibleName(QStringLiteral("Device list columns"));
    for (int column = 0; column < dcColumnCount; ++column)
        header()->resizeSection(column, ColumnWidths[static_cast<std::size_t>(column)]);
}

void TDeviceTreeView::BuildDeviceList(const TDeviceFilter& filter,
                                      const std::vector<std::uint64_t>* ordinals) {
    // The selection and both scroll offsets are read first because the model reset inside
    // BuildRows clears the selection and can move the scroll bars.
    const std::string remembered = HasSelection() ? SelectedAddress() : std::string("00");
    const int verticalOffset = verticalScrollBar()->value();
    const int horizontalOffset = horizontalScrollBar()->value();

    {
        // Repainting is off only around the rebuild, so the reset paints once; restoring the
        // selection and scrolling happens after it is back on.
        TUpdatesSuspended updates(viewport());
        FModel.BuildRows(filter, ordinals);
    }

    // RowOf gives the first row with that address, or -1 when the device is no longer shown; in
    // that case nothing is selected.
    if (const int row = FModel.RowOf(remembered); row >= 0)
        selectionModel()->setCurrentIndex(FModel.index(row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The offsets are restored last, so the view shows the same place as before the rebuild even
    // if selecting moved it.
    verticalScrollBar()->setValue(verticalOffset);
    horizontalScrollBar()->setValue(horizontalOffset);
}

// ORDINALS must be sorted ascending for the binary search. Only visible rows are tested, and each
// match repaints its full-width strip. For example, with ordinals {3, 7} and visible rows holding
// ordinals 5, 7, 2, only the second row is repainted.
void TDeviceTreeView::RepaintDevices(const std::vector<std::uint64_t>& ordinals) {
    const QModelIndex top = indexAt(QPoint(0, 0));
    if (ordinals.empty() || !top.isValid())
        return;
    for (int row = top.row(); row < FModel.rowCount(); ++row) {
        const QRect cell = visualRect(FModel.index(row, 0));
        // Rows are in visual order, so the first row starting below the viewport ends the walk.
        if (cell.top() >= viewport()->height())
            break;
        if (std::binary_search(ordinals.begin(), ordinals.end(), FModel.Ordinal(row)))
            viewport()->update(QRect(0, cell.top(), viewport()->width(), cell.height()));
    }
}

// Three clicks on one column cycle it. The first click gives ascending, the second descending, and
// the third unsorted (-1). A click on another column starts that column at ascending. Only the
// sort state and indicator change here.
void TDeviceTreeView::DeviceTreeHeaderClick(int column) {
    int sortColumn = column;
    Qt::SortOrder direction = Qt::AscendingOrder;
    if (column == FModel.SortColumn()) {
        if (FModel.SortDirection() == Qt::AscendingOrder)
            direction = Qt::DescendingOrder;
        else
            sortColumn = -1;
    }
    FModel.SetSortState(sortColumn, direction);
    header()->setSortIndicatorShown(sortColumn >= 0);
    header()->setSortIndicator(sortColumn, direction);
}

std::string TDeviceTreeView::SelectedAddress() const {
    const QModelIndexList rows = selectionModel()->selectedRows();
    return rows.isEmpty() ? std::string() : FModel.Address(rows.first().row());
}

bool TDeviceTreeView::HasSelection() const {
    return selectionModel()->hasSelection();
}

void TDeviceTreeView::mouseDoubleClickEvent(QMouseEvent* event) {
    QTreeView::mouseDoubleClickEvent(event);
    if (FInspect)
        FInspect();
}

bool TDeviceTreeView::eventFilter(QObject* watched, QEvent* event) {
    // The header's own click signal comes for the left button only; a click with another button
    // changes the sort state as well.
    if (watched == header()->viewport() &&
        (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease)) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() != Qt::LeftButton) {
            const int column = header()->logicalIndexAt(mouse->position().toPoint());
            if (event->type() == QEvent::MouseButtonPress) {
                FHeaderPressed = column;
            } else {
                // A press sets FHeaderPressed, and a release counts as a click only over the same
                // column. A press outside every section stores -1, which never matches.
                const bool clicked = column >= 0 && column == FHeaderPressed;
                FHeaderPressed = -1;
                if (clicked && FHeaderClick)
                    FHeaderClick(column);
            }
            // Non-left presses and releases are consumed, so the header never acts on them itself.
            return true;
        }
    }
    return QTreeView::eventFilter(watched, event);
}

void TDeviceTreeView::keyPressEvent(QKeyEvent* event) {
    // Without an inspect command, Enter falls through to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && FInspect) {
        FInspect();
        return;
    }
    // Shift+F10 opens the context menu as the Menu key does, at the current row.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        const QRect row = visualRect(currentIndex());
        // With no current row, visualRect is empty and the menu is requested at the origin.
        Q_EMIT customContextMenuRequested(row.isValid() ? row.center() : QPoint(0, 0));
        return;
    }
    QTreeView::keyPressEvent(event);
}

} // namespace orvelle
