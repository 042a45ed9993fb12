// The event log's list. The stored lines stay as they are; only their rows are flattened.
#include "windows/main/LogList.h"

#include "windows/DisplayText.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>

namespace orvelle {

QString LogRowText(const QString& line) {
    QString text = line;
    text.remove(QLatin1Char('\r'));
    // For example "a\r\n\nb" becomes "a", "", "b" once split, and shows as "a — b" because the
    // empty part is skipped.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QStringLiteral(" \u2014 "));
}

TLogList::TLogList(QWidget* parent) : QListWidget(parent) {
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setAccessibleName(QStringLiteral("Log"));
    auto* copy = new QAction(QStringLiteral("&Copy"), this);
    copy->setObjectName(QStringLiteral("CopyLogLines"));
    copy->setShortcut(QKeySequence::Copy);
    // Ctrl+C fires only while the list has focus; the actions context menu also offers the same
    // copy on right click.
    copy->setShortcutContext(Qt::WidgetShortcut);
    connect(copy, &QAction::triggered, this, &TLogList::CopySelection);
    addAction(copy);
    setContextMenuPolicy(Qt::ActionsContextMenu);
}

QListWidgetItem* TLogList::NewItem(const std::string& line) const {
    QString text = TextToQString(line);
    text.remove(QLatin1Char('\r'));
    auto* item = new QListWidgetItem(LogRowText(text));
    item->setToolTip(text);
    // The unflattened text is kept in UserRole so that CopySelection copies lines whole, not as
    // their rows show them.
    item->setData(Qt::UserRole, text);
    return item;
}

void TLogList::InsertLine(const std::string& line) {
    insertItem(0, NewItem(line));
}

void TLogList::SetLines(const std::vector<std::string>& lines) {
    // With updates off, adding many lines costs a single repaint instead of one for each row.
    setUpdatesEnabled(false);
    clear();
    for (const std::string& line : lines)
        addItem(NewItem(line));
    setUpdatesEnabled(true);
}

void TLogList::CopySelection() {
    QStringList lines;
    // Rows are walked by index so the copied lines keep the list's order, whatever order they were
    // selected in.
    for (int row = 0; row < count(); ++row)
        if (item(row)->isSelected())
            lines.append(item(row)->data(Qt::UserRole).toString());
    if (!lines.isEmpty())
        QApplication::clipboard()->setText(lines.join(QLatin1Char('\n')) + QLatin1Char('\n'));
}

} // namespace orvelle
