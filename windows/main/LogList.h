// The event log's list (TLogList): one row per log line, newest first, each shown whole on one row
// with the full text as its tool tip, and the selected lines copied as text.
#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace orvelle {

// LINE as one row shows it: carriage returns dropped, the lines it holds joined by " — ", empty ones
// left out.
QString LogRowText(const QString& line);

class TLogList : public QListWidget {
public:
    explicit TLogList(QWidget* parent);

    // Puts LINE (UTF-8) on top.
    void InsertLine(const std::string& line);
    // Replaces all rows with LINES, in their order.
    void SetLines(const std::vector<std::string>& lines);
    // The selected lines, whole and in the list's order, one a line, to the clipboard.
    void CopySelection();

private:
    QListWidgetItem* NewItem(const std::string& line) const;
};

} // namespace orvelle
