// The main window's layout and lifecycle: construction, first showing, closing, destruction, the
// refresh and rebuild requests, the event log and the scan indicator.
#include "windows/main/MainForm.h"

#include "base/Trace.h"
#include "base/Utils.h"
#include "inventory/SessionSaver.h"
#include "inventory/SessionState.h"
#include "resources/Images.h"
#include "windows/DisplayText.h"
#include "windows/ErrorDisplay.h"
#include "windows/main/DeviceTreeView.h"
#include "windows/main/FoundSound.h"
#include "windows/main/LogList.h"
#include "windows/main/WindowPlacement.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace orvelle {

namespace {

const QSize OuterSize(932, 585);

// A panel of fixed height whose one check box sits at a fixed place, as the filter panel's two
// bars are laid out.
QWidget* NewCheckBoxBar(QWidget* parent, const char* name, QCheckBox*& checkBox, const char* checkBoxName,
                        QRect place) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(QLatin1String(name));
    bar->setFixedHeight(20);
    checkBox = new QCheckBox(bar);
    checkBox->setObjectName(QLatin1String(checkBoxName));
    checkBox->setGeometry(place);
    return bar;
}

} // namespace

TMainForm::TMainForm(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Tamsholt Orvelle - Bluetooth Device Discovery"));
    QFont formFont = font();
    formFont.setPointSize(8);
    setFont(formFont);
    FErrorDisplay = [this](const QString& message) { ShowException(this, message); };

    FSession.reset(LoadSession());
    Session = FSession.get();
    FSaver = std::make_unique<TSessionSaver>([this](const std::string& message) {
        QMetaObject::invokeMethod(
            this, [this, message] { FErrorDisplay(TextToQString(message)); }, Qt::QueuedConnection);
    });
    CreateLayout();
    CreateActions();
    CreateMenus();

    FDiscoveryThread = std::make_unique<TDiscoveryThread>(true, FDispatcher, *this, *this);
    // The list's own writers report their changes to its journal: their refreshes catch up by difference.
    Session->DeviceList().SetChangeCallback([this] { PostListChanged(lcRefresh); });
    AddLogLine("Scan started in location " + Session->Location());
    // The start line is on disk before the window opens.
    FSaver->Wait();

    resize(OuterSize);
}

TMainForm::~TMainForm() {
    try {
        FDiscoveryThread->Terminate();
        FDiscoveryThread->WaitFor();
        AddLogLine("Scan finished");
        FSaver->SaveNow(*Session, SessionFileName());
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "orvelle: %s\n", failure.what());
    }
    FDiscoveryThread.reset();
    FSaver.reset();
    // The device list's view looks records up whenever it lays its rows out, which closing the window
    // in QWidget's destructor may still do after a rebuild: the view goes while the session is there.
    delete FDeviceTree;
    FDeviceTree = nullptr;
    Session->DeviceList().SetChangeCallback({});
    Session = nullptr;
}

void TMainForm::CreateLayout() {
    FMainTabs = new QTabWidget(this);
    FMainTabs->setObjectName(QStringLiteral("MainTabs"));
    FMainTabs->setDocumentMode(true);
    FMainTabs->setIconSize(QSize(ImageSize, ImageSize));
    setCentralWidget(FMainTabs);

    auto* networkSheet = new QWidget(FMainTabs);
    networkSheet->setObjectName(QStringLiteral("NetworkSheet"));
    auto* networkLayout = new QHBoxLayout(networkSheet);
    networkLayout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(Qt::Horizontal, networkSheet);
    FSplitter = splitter;
    splitter->setObjectName(QStringLiteral("Splitter1"));
    splitter->setHandleWidth(3);
    splitter->setChildrenCollapsible(false);
    networkLayout->addWidget(splitter);

    auto* filterPanel = new QWidget(splitter);
    filterPanel->setObjectName(QStringLiteral("FilterPanel"));
    auto* filterLayout = new QVBoxLayout(filterPanel);
    filterLayout->setContentsMargins(5, 5, 5, 5);
    filterLayout->setSpacing(0);
    filterLayout->addWidget(
        NewCheckBoxBar(filterPanel, "Panel1", FApplyFilterButton, "ApplyFilterButton", QRect(3, 0, 134, 17)));
    QFont bold = FApplyFilterButton->font();
    bold.setBold(true);
    FApplyFilterButton->setFont(bold);
    FFilterTree = new QTreeView(filterPanel);
    FFilterTree->setObjectName(QStringLiteral("FilterTree"));
    FFilterModel = new QStandardItemModel(FFilterTree);
    FFilterTree->setModel(FFilterModel);
    FFilterTree->setHeaderHidden(true);
    FFilterTree->setUniformRowHeights(true);
    FFilterTree->setAllColumnsShowFocus(true);
    FFilterTree->setSelectionMode(QAbstractItemView::SingleSelection);
    FFilterTree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(FFilterTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { Guarded([this] { FilterTreeChange(); }); });
    filterLayout->addWidget(FFilterTree);
    filterLayout->addWidget(
        NewCheckBoxBar(filterPanel, "Panel2", FCheckBox1, "CheckBox1", QRect(3, 2, 158, 17)));

    FDeviceTree = new TDeviceTreeView(FSession->DeviceList(), splitter);
    FDeviceTree->setObjectName(QStringLiteral("DeviceTree"));
    FDeviceTree->SetHeaderClick([this](int column) {
        Guarded([this, column] {
            FDeviceTree->DeviceTreeHeaderClick(column);
            BuildDeviceList();
        });
    });
    connect(FDeviceTree->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TMainForm::ActionList1Update);
    connect(&FDeviceTree->Model(), &QAbstractItemModel::modelReset, this, &TMainForm::ActionList1Update);
    FDeviceTree->SetInspect([this] { Guarded([this] { InspectDeviceExecute(); }); });
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({233, 932 - 233});

    FMainTabs->addTab(networkSheet, TabImages()[0], QStringLiteral("Network"));

    auto* logSheet = new QWidget(FMainTabs);
    logSheet->setObjectName(QStringLiteral("LogSheet"));
    auto* logLayout = new QVBoxLayout(logSheet);
    logLayout->setContentsMargins(0, 0, 0, 0);
    FLogList = new TLogList(logSheet);
    FLogList->setObjectName(QStringLiteral("LogList"));
    logLayout->addWidget(FLogList);
    FMainTabs->addTab(logSheet, TabImages()[1], QStringLiteral("Log"));

    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setFixedHeight(22);
    // The hint panel's width follows the window's; its minimum must not hold the window at its last
    // width, so the bar claims none of its own.
    bar->setMinimumWidth(1);
    FHintPanel = new QLabel(bar);
    FHintPanel->setObjectName(QStringLiteral("HintPanel"));
    FHintPanel->setFixedWidth(300);
    FScanPanel = new QLabel(bar);
    FScanPanel->setObjectName(QStringLiteral("ScanPanel"));
    for (QLabel* panel : {FHintPanel, FScanPanel}) {
        panel->setTextFormat(Qt::PlainText);
        panel->setFrameShape(QFrame::StyledPanel);
        panel->setFrameShadow(QFrame::Sunken);
        bar->addWidget(panel);
    }
    // 30 pixels as designed, or what "Scan" needs in the window's font, which may be more.
    FScanPanel->setText(QStringLiteral("Scan"));
    FScanPanel->setFixedWidth(std::max(30, FScanPanel->sizeHint().width()));
    FScanPanel->clear();

    FScanIndicatorFade = new QTimer(this);
    FScanIndicatorFade->setObjectName(QStringLiteral("ScanIndicatorFade"));
    FScanIndicatorFade->setInterval(200);
    connect(FScanIndicatorFade, &QTimer::timeout, this, &TMainForm::ScanIndicatorFadeTimer);
    FScanIndicatorFade->start();
}

void TMainForm::SetWindows(TRadioInfoForm* radioInfo, TDeviceDetailsForm* deviceDetails,
                           TChooseLocationForm* chooseLocation, TAboutForm* about) {
    FRadioInfoForm = radioInfo;
    FDeviceDetailsForm = deviceDetails;
    FChooseLocationForm = chooseLocation;
    FAboutForm = about;
}

QTreeView& TMainForm::FilterTree() {
    return *FFilterTree;
}

void TMainForm::Guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (const std::exception& failure) {
        FErrorDisplay(TextToQString(failure.what()));
    } catch (...) {
        FErrorDisplay(QString());
    }
}

bool TMainForm::event(QEvent* event) {
    if (event->type() == UM_LISTCHANGED) {
        const int wParam = static_cast<TListChangedEvent*>(event)->WParam;
        Guarded([this, wParam] { UMListChanged(wParam); });
        return true;
    }
    if (event->type() == QEvent::StatusTip) {
        // The hint of the menu item or control under the pointer goes to the first panel; the status
        // bar's own message line is not used, since it would hide both panels.
        FHintPanel->setText(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QMainWindow::event(event);
}

void TMainForm::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!event->spontaneous())
        Guarded([this] { FormShow(); });
}

void TMainForm::closeEvent(QCloseEvent* event) {
    Guarded([this] { FormClose(); });
    event->accept();
}

void TMainForm::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TMainForm::FormShow() {
    if (!FShown) {
        // The outer size counts the frame, which is known once the window is shown. The designed size
        // and the stored one both give way to the screen's available area.
        FShown = true;
        if (const QScreen* desktop = screen()) {
            const QRect available = desktop->availableGeometry();
            const QRect frame = FStoredFrame.isValid() ? KeptOnScreen(FStoredFrame, available)
                                                       : FirstPlacement(OuterSize, available);
            resize(frame.size() - (frameGeometry().size() - size()));
            move(frame.topLeft());
        }
    }
    FMainTabs->setCurrentIndex(0);
    FHideInactive->setChecked(Session->HideInactive);
    FApplyFilter->setChecked(true);
    FFilterKind = fkLastSeen;
    FFilterValue = "Now";
    FDiscoveryThread->Resume();
    BuildFilterTree();
    FillLogList();
    BuildDeviceList();
}

void TMainForm::FormClose() {
    FSaver->SaveNow(*Session, SessionFileName());
}

void TMainForm::FormResize() {
    // A scan panel wider than designed takes its extra width from the hint panel.
    const int extra = FScanPanel->width() - 30;
    FHintPanel->setFixedWidth(std::max(0, frameGeometry().width() - 60 - extra));
}

void TMainForm::UMListChanged(int wParam) {
    ORVELLE_TRACE_ENTER("TMainForm::UMListChanged");
    if (wParam == lcRefresh) {
        RepaintDeviceList();
        UpdateFilterTree(FUnreportedChanges.exchange(false));
    } else if (wParam == lcRebuild) {
        FSaver->Save(*Session, SessionFileName());
        RebuildDeviceList();
        UpdateFilterTree(FUnreportedChanges.exchange(false));
    }
    ORVELLE_TRACE_EXIT("TMainForm::UMListChanged");
}

void TMainForm::RepaintDeviceList() {
    // A row looks different only when its record changed, or when its device turned inactive, which
    // comes with the clock's seconds: within one second, only the rows of the records that the list's
    // journal names are repainted.
    std::vector<std::uint64_t> changed;
    bool journal = false;
    {
        TDeviceList& list = Session->DeviceList();
        const TDeviceListLock lock(list);
        journal = list.ChangedSince(FRepaintStamp,
                                    [&changed](std::uint64_t ordinal) { changed.push_back(ordinal); });
        FRepaintStamp = list.Stamp();
    }
    const std::int32_t now = Now();
    if (!journal || FUnreportedChanges || now != FRepaintedAll) {
        FRepaintedAll = now;
        FDeviceTree->viewport()->update();
        return;
    }
    std::sort(changed.begin(), changed.end());
    FDeviceTree->RepaintDevices(changed);
}

void TMainForm::DeviceListChanged() {
    ORVELLE_TRACE_ENTER("TMainForm::DeviceListChanged");
    PostListChanged(lcRebuild);
    ORVELLE_TRACE_EXIT("TMainForm::DeviceListChanged");
}

void TMainForm::DeviceDataChanged() {
    FUnreportedChanges = true;
    FSaver->LookAtEverything();
    PostListChanged(lcRefresh);
}

void TMainForm::PostListChanged(int wParam) {
    QCoreApplication::postEvent(this, new TListChangedEvent(wParam));
}

void TMainForm::PlaySound(const std::string& fileName) {
    PlayFoundSound(fileName);
}

void TMainForm::AddLogLine(const std::string& text) {
    const std::string line = TimeText(Now()) + ": " + text;
    Session->Log.insert(Session->Log.begin(), line);
    FLogList->InsertLine(line);
    FSaver->Save(*Session, SessionFileName());
}

void TMainForm::FillLogList() {
    FLogList->SetLines(Session->Log);
}

void TMainForm::StartScanIndicator() {
    FScanIndicatorCount = 5;
    FScanPanel->setText(QStringLiteral("Scan"));
}

void TMainForm::ScanIndicatorFadeTimer() {
    if (FScanIndicatorCount > 0)
        statusBar()->update();
    else if (FScanIndicatorCount == 0)
        FScanPanel->setText(QString());
    // The count stops at -1 rather than running on towards an overflow; below 0 it has no effect.
    if (FScanIndicatorCount >= 0)
        --FScanIndicatorCount;
}

} // namespace orvelle
