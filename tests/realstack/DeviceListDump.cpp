// Prints what the main window shows while it scans over the BlueZ backend: the program's own window,
// discovery thread, list model and filter tree, offscreen, on a session file of its own. Waits until
// each ROW is shown (or LIMIT seconds have passed): a ROW is one or more texts joined by ";", all of
// them in the cells of one row. Then prints one "row N" line per shown row and one
// "Column title=cell text" line per column (a cell's lines joined by " | "), one
// "filter Category=node text" line per node of the filter tree, closes the window as the program
// does, and exits 0 when every ROW was shown.
//
//   realstack_device_list SESSION LIMIT ROW...
#include "bluetooth/bluez/BlueZPlatform.h"
#include "inventory/SessionState.h"
#include "windows/main/DeviceTreeView.h"
#include "windows/main/MainForm.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using orvelle::TDeviceListModel;

// The display texts of ROW's cells, one text.
QString RowText(const TDeviceListModel& model, int row) {
    QStringList cells;
    for (int column = 0; column < model.columnCount(); ++column)
        cells.append(model.data(model.index(row, column), Qt::DisplayRole).toString());
    return cells.join(QLatin1Char('\n'));
}

// True when, for each entry of WANTED, some row of MODEL holds every one of its texts.
bool ShowsAll(const TDeviceListModel& model, const QStringList& wanted) {
    for (const QString& entry : wanted) {
        const QStringList texts = entry.split(QLatin1Char(';'));
        bool shown = false;
        for (int row = 0; row < model.rowCount() && !shown; ++row) {
            const QString text = RowText(model, row);
            shown = std::all_of(texts.begin(), texts.end(),
                                [&](const QString& part) { return text.contains(part); });
        }
        if (!shown)
            return false;
    }
    return true;
}

void PrintRows(const TDeviceListModel& model) {
    for (int row = 0; row < model.rowCount(); ++row) {
        std::printf("row %d\n", row);
        for (int column = 0; column < model.columnCount(); ++column) {
            const QString title = model.headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
            const QString text = model.data(model.index(row, column), Qt::DisplayRole).toString();
            std::printf("%s=%s\n", title.toUtf8().constData(),
                        QString(text).replace(QLatin1Char('\n'), QStringLiteral(" | ")).toUtf8().constData());
        }
    }
}

void PrintFilterTree(const QAbstractItemModel& model) {
    for (int category = 0; category < model.rowCount(); ++category) {
        const QModelIndex node = model.index(category, 0);
        const QString title = model.data(node).toString();
        for (int child = 0; child < model.rowCount(node); ++child)
            std::printf("filter %s=%s\n", title.toUtf8().constData(),
                        model.data(model.index(child, 0, node)).toString().toUtf8().constData());
    }
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 4) {
        std::fputs("usage: realstack_device_list SESSION LIMIT TEXT...\n", stderr);
        return 2;
    }
    orvelle::SetSessionFileName(arguments[1].toStdString());
    orvelle::SetPlatform(orvelle::CreateBlueZPlatform());
    const qint64 limitMs = arguments[2].toLongLong() * 1000;
    const QStringList wanted = arguments.mid(3);

    auto form = std::make_unique<orvelle::TMainForm>();
    form->show();
    TDeviceListModel& model = form->DeviceTree().Model();
    bool shown = false;
    QElapsedTimer elapsed;
    elapsed.start();
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        shown = ShowsAll(model, wanted);
        if (shown || elapsed.elapsed() > limitMs) {
            poll.stop();
            PrintRows(model);
            PrintFilterTree(*form->FilterTree().model());
            std::fflush(stdout);
            form->close();
            QApplication::quit();
        }
    });
    poll.start(500);
    QApplication::exec();
    // The window's end: the scan thread stops and the session is saved.
    form.reset();
    return shown ? 0 : 1;
}
