/*
 * Builds the main window's controls in code, creates the subsystem objects that work on them, and
 * handles the window's own events. Construction runs in a fixed order: controls, subsystems,
 * signal connections, then FormCreate, which loads ConfigIni and upgrades the schema. The first
 * show event triggers FormShow, which fills the search columns and the region tree and shows the
 * community map; a restored backup runs it again. The subsystems get a reference to this window
 * and reach its controls and navigation state through it, so they are created after the controls
 * and deleted before them.
 */
#include "app/TFMain.h"

#include "admin/DataBackup.h"
#include "admin/Tfsz_sys.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/ConfigIni.h"
#include "data/DataModule.h"
#include "data/PeopleColumns.h"
#include "data/Statements.h"
#include "map/FrontPage.h"
#include "map/LinkEditor.h"
#include "map/MapNavigator.h"
#include "map/MapZoom.h"
#include "map/RegionPanel.h"
#include "people/BuildingStats.h"
#include "people/HouseholdGrid.h"
#include "people/RegisterPage.h"
#include "people/SpreadsheetImport.h"
#include "people/Tfpeople_cx.h"
#include "ui/Dialogs.h"
#include "ui/Icons.h"
#include "ui/Named.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"
#include "ui/SharedRoutines.h"
#include "ui/StatusClock.h"
#include "ui/ZoomBar.h"

#include <QApplication>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSplitter>
#include <QStatusBar>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace tessaly {

// The build functions fill the control members, and the code after them uses those pointers:
// buildToolBar needs ToolBar1, and the splitter needs Panel3 and pc1. FormCreate comes last
// because it can show message boxes, by which time the window is fully wired.
TFMain::TFMain(TFdm& dm, QWidget* parent) : QMainWindow(parent), m_dm(dm) {
    setObjectName(QStringLiteral("FMain"));
    setWindowTitle(QStringLiteral("Orvelo《社区Tessaly》V2.0     支持从全员人口系统中导入的数据"));

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    setCentralWidget(central);

    auto* top = named(new QWidget(central), QStringLiteral("Panel1"));
    top->setFixedHeight(43);
    auto* topLayout = new QHBoxLayout(top);
    topLayout->setContentsMargins(2, 0, 2, 0);
    ToolBar1 = named(new QToolBar(top), QStringLiteral("ToolBar1"));
    topLayout->addWidget(ToolBar1);
    topLayout->addStretch(1);
    // The last two arguments are output references: the call stores the new label and zoom bar in
    // labrate2 and Trk2. Panel6 serves the plan and Panel2 the community map.
    Panel6 = buildZoomPanel(QStringLiteral("Panel6"), QStringLiteral("小区图比例"), labrate2, Trk2);
    Panel2 = buildZoomPanel(QStringLiteral("Panel2"), QStringLiteral("社区图比例"), labrate1, Trk1);
    topLayout->addWidget(Panel6);
    topLayout->addWidget(Panel2);
    layout->addWidget(top);
    buildToolBar();

    RzSplitter1 = named(new QSplitter(Qt::Horizontal, central), QStringLiteral("RzSplitter1"));
    RzSplitter1->setHandleWidth(7);
    RzSplitter1->setChildrenCollapsible(false);
    layout->addWidget(RzSplitter1, 1);
    buildLeftPanel();
    buildPages();
    RzSplitter1->addWidget(Panel3);
    RzSplitter1->addWidget(pc1);
    // Index 1 is pc1: it takes the extra width when the window grows, while the left panel keeps
    // its size. The start widths are 208 and 832.
    RzSplitter1->setStretchFactor(1, 1);
    RzSplitter1->setSizes({208, 832});
    buildStatusBar();

    // Each subsystem gets the window itself, so the controls must exist by now. They are plain
    // pointers without a Qt parent passed here; the destructor deletes them.
    map = new MapNavigator(*this);
    region = new RegionPanel(*this);
    links = new LinkEditor(*this);
    front = new FrontPage(*this);
    people = new RegisterPage(*this);
    households = new HouseholdGrid(*this);
    stats = new BuildingStats(*this);

    // Connected only after map exists, because pc1Change reads map->zoom. The page switch at the
    // end of buildPages happens earlier and so does not reach the handler.
    connect(pc1, &PageControl::changed, this, &TFMain::pc1Change);
    connect(BtnClose, &QToolButton::clicked, this, &TFMain::BtnCloseClick);
    connect(btn_clear, &QToolButton::clicked, this, &TFMain::btn_clearClick);
    connect(btn_backup, &QToolButton::clicked, this, &TFMain::btn_backupClick);
    connect(btn_inport, &QToolButton::clicked, this, &TFMain::btn_inportClick);
    connect(btn_query, &QToolButton::clicked, this, &TFMain::N5Click);

    FormCreate();
}

TFMain::~TFMain() {
    // The pages go with the window; their change must not reach the subsystems freed below.
    disconnect(pc1, nullptr, this, nullptr);
    // The subsystems filter and read the window's controls: they go while the window is whole.
    delete stats;
    // The order is the reverse of creation. This body runs before the members and the child
    // widgets are destroyed, so ConfigIni and the controls outlive every subsystem.
    delete households;
    delete people;
    delete front;
    delete links;
    delete region;
    delete map;
}

void TFMain::buildToolBar() {
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(16, 16));
    // Makes one tool button in the house style and appends it to the bar, so the order of the
    // calls is the order on screen. The object name repeats the member's name, which lets the
    // button be found by name.
    auto add = [this](const QString& name, const QString& caption, const char* icon) {
        auto* b = named(new QToolButton(ToolBar1), name);
        b->setText(caption);
        b->setIcon(Icons::tool(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        b->setAutoRaise(true);
        b->setFixedSize(55, 37);
        ToolBar1->addWidget(b);
        return b;
    };
    btn_backup = add(QStringLiteral("btn_backup"), QStringLiteral("数据备份"), "backup");
    btn_clear = add(QStringLiteral("btn_clear"), QStringLiteral("系统设置"), "settings");
    ToolBar1->addSeparator();
    btn_inport = add(QStringLiteral("btn_inport"), QStringLiteral("数据导入"), "import");
    ToolBar1->addSeparator();
    btn_play = add(QStringLiteral("btn_play"), QStringLiteral("影片播放"), "play");
    btn_stop = add(QStringLiteral("btn_stop"), QStringLiteral("市区总图"), "city");
    ToolButton1 = add(QStringLiteral("ToolButton1"), QStringLiteral("网络地图"), "webmap");
    btn_query = add(QStringLiteral("btn_query"), QStringLiteral("人口查询"), "query");
    ToolBar1->addSeparator();
    BtnClose = add(QStringLiteral("BtnClose"), QStringLiteral("关闭"), "close");
}

// Builds a caption, a percentage label and a zoom bar in one row and hands the last two back
// through rate and bar. The object names hang on the panel's name: Panel2 gives labrate1 and Trk1,
// any other name gives labrate2 and Trk2. A caller must therefore pass the matching members. The
// 30% is only a starting text; the bar's value is not set here.
QWidget* TFMain::buildZoomPanel(const QString& name, const QString& caption, QLabel*& rate,
                                ZoomBar*& bar) {
    auto* panel = named(new QWidget(this), name);
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(4, 0, 4, 0);
    auto* label = new QLabel(caption, panel);
    rate = named(new QLabel(QStringLiteral("30%"), panel), name == QLatin1String("Panel2")
                                                               ? QStringLiteral("labrate1")
                                                               : QStringLiteral("labrate2"));
    rate->setMinimumWidth(34);
    bar = named(new ZoomBar(panel),
                name == QLatin1String("Panel2") ? QStringLiteral("Trk1") : QStringLiteral("Trk2"));
    bar->setFixedWidth(150);
    bar->setAccessibleName(caption);
    row->addWidget(label);
    row->addWidget(rate);
    row->addWidget(bar);
    return panel;
}

// Stacks three page controls of one tab each: the region tree, the building list and the
// statistics. The first two share a vertical splitter, and the third has a fixed height beneath
// it.
void TFMain::buildLeftPanel() {
    Panel3 = named(new QWidget(this), QStringLiteral("Panel3"));
    auto* column = new QVBoxLayout(Panel3);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const QString lime = QStringLiteral("QTabBar::tab { background: lime; height: 20px; }");

    pageLeft1 = named(new PageControl(Panel3), QStringLiteral("pageLeft1"));
    pageLeft1->setStyleSheet(lime);
    Tree = named(new QTreeWidget(pageLeft1), QStringLiteral("Tree"));
    Tree->setHeaderHidden(true);
    Tree->setIndentation(19);
    Tree->setRootIsDecorated(false);
    Tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    Tree->setAccessibleName(QStringLiteral("社区分布图"));
    pageLeft1->addTab(Tree, QStringLiteral("社区分布图"));

    pageLeft2 = named(new PageControl(Panel3), QStringLiteral("pageLeft2"));
    pageLeft2->setStyleSheet(lime);
    lst_ld = named(new QListWidget(pageLeft2), QStringLiteral("lst_ld"));
    // Top-to-bottom flow with wrapping fills one column and then starts the next. Adjust lays the
    // items out again when the list is resized, so the number of columns follows the width.
    lst_ld->setFlow(QListView::TopToBottom);
    lst_ld->setWrapping(true);
    lst_ld->setResizeMode(QListView::Adjust);
    lst_ld->setUniformItemSizes(true);
    lst_ld->setAccessibleName(QStringLiteral("小区楼栋图"));
    pageLeft2->addTab(lst_ld, QStringLiteral("小区楼栋图"));

    pageLeft3 = named(new PageControl(Panel3), QStringLiteral("pageLeft3"));
    pageLeft3->setStyleSheet(lime);
    // The fixed 118 pixels and the place outside the splitter keep the statistics the same height
    // whatever the user drags.
    pageLeft3->setFixedHeight(118);
    statsPage = named(new QWidget(pageLeft3), QStringLiteral("statsPage"));
    auto* statsLayout = new QVBoxLayout(statsPage);
    statsLayout->setContentsMargins(0, 0, 0, 0);
    pageLeft3->addTab(statsPage, QStringLiteral("人口统计"));

    // The tree and the list trade height over a bevelled 8-pixel splitter.
    auto* split = named(new QSplitter(Qt::Vertical, Panel3), QStringLiteral("Splitter1"));
    split->setHandleWidth(8);
    split->setChildrenCollapsible(false);
    split->addWidget(pageLeft1);
    split->addWidget(pageLeft2);
    split->setSizes({301, 300});
    // Index 1 is pageLeft2, so the building list gets the extra height when the window grows.
    split->setStretchFactor(1, 1);
    column->addWidget(split, 1);
    column->addWidget(pageLeft3);
}

// Fills page with a scroll area around an empty canvas and returns the area; pictures are then
// parented to its widget(). The canvas is named after the box, so ScrollBox1 holds
// ScrollBox1Canvas.
QScrollArea* TFMain::makeScrollBox(const QString& name, QWidget* page) {
    auto* box = named(new QScrollArea(page), name);
    // The canvas keeps its own size instead of following the viewport, and the scroll range comes
    // from that size. It starts at 1 by 1, so it has to be enlarged before a picture on it can be
    // seen whole.
    box->setWidgetResizable(false);
    auto* canvas = named(new QWidget(box), name + QStringLiteral("Canvas"));
    canvas->resize(1, 1);
    box->setWidget(canvas);
    auto* lay = new QVBoxLayout(page);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->addWidget(box);
    return box;
}

void TFMain::buildPages() {
    pc1 = named(new PageControl(this), QStringLiteral("pc1"));
    pc1->setStyleSheet(QStringLiteral("QTabBar::tab { height: 20px; }"));
    // Adds a tab to pc1, so the order of the calls below fixes the page indexes: sheet_bmp0 is 0
    // and sheet_rymx is 6. pc1Change and FormShow use 1 and 2 as literals; moving or inserting a
    // page means changing them too.
    auto page = [this](const QString& name, const QString& caption) {
        auto* w = named(new QWidget(pc1), name);
        pc1->addTab(w, caption);
        return w;
    };
    sheet_bmp0 = page(QStringLiteral("sheet_bmp0"), QStringLiteral("市区总图"));
    sheet_bmp1 = page(QStringLiteral("sheet_bmp1"), QStringLiteral("社区总图"));
    sheet_bmp2 = page(QStringLiteral("sheet_bmp2"), QStringLiteral("小区平面图"));
    sheet_bmp3 = page(QStringLiteral("sheet_bmp3"), QStringLiteral("小区实景图"));
    sheet_bmp4 = page(QStringLiteral("sheet_bmp4"), QStringLiteral("楼栋实景图"));
    sheet_bmp5 = page(QStringLiteral("sheet_bmp5"), QStringLiteral("住户列表"));
    sheet_rymx = page(QStringLiteral("sheet_rymx"), QStringLiteral("人口信息"));

    ScrollBox0 = makeScrollBox(QStringLiteral("ScrollBox0"), sheet_bmp0);
    // Unlike the other two boxes, this canvas follows the size of the viewport.
    ScrollBox0->setWidgetResizable(true);
    Image0 = named(new PictureBox(ScrollBox0->widget()), QStringLiteral("Image0"));
    Image0->setGeometry(0, 40, 57, 49);
    Image0->setAccessibleName(QStringLiteral("市区总图"));

    ScrollBox1 = makeScrollBox(QStringLiteral("ScrollBox1"), sheet_bmp1);
    Image1 = named(new PictureBox(ScrollBox1->widget()), QStringLiteral("Image1"));
    Image1->move(0, -8);
    Image1->setAccessibleName(QStringLiteral("社区总图"));
    // Lies on the same canvas as Image1 and therefore scrolls with the map.
    bmp1_sample = named(new PictureBox(ScrollBox1->widget()), QStringLiteral("bmp1_sample"));

    ScrollBox2 = makeScrollBox(QStringLiteral("ScrollBox2"), sheet_bmp2);
    Image2 = named(new PictureBox(ScrollBox2->widget()), QStringLiteral("Image2"));
    Image2->move(0, 0);
    Image2->setAccessibleName(QStringLiteral("小区平面图"));

    // The picture is the only item of a layout without margins, so it fills the page and is scaled
    // to it; no scroll area is needed.
    auto stretched = [](QWidget* page, const QString& name, const QString& accessible) {
        auto* pic = named(new PictureBox(page), name);
        pic->setStretch(true);
        pic->setAccessibleName(accessible);
        auto* lay = new QVBoxLayout(page);
        lay->setContentsMargins(0, 0, 0, 0);
        lay->addWidget(pic);
        return pic;
    };
    Image3 = stretched(sheet_bmp3, QStringLiteral("Image3"), QStringLiteral("小区实景图"));
    Image4 = stretched(sheet_bmp4, QStringLiteral("Image4"), QStringLiteral("楼栋实景图"));
    Image4->setCursor(Qt::PointingHandCursor);

    pmbmp1_add = named(new QMenu(this), QStringLiteral("pmbmp1_add"));
    pmbmp2_add = named(new QMenu(this), QStringLiteral("pmbmp2_add"));
    pmbmp1_modi = named(new QMenu(this), QStringLiteral("pmbmp1_modi"));
    // Opens on the community map, the same page that FormShow selects.
    pc1->setActivePageIndex(1);
}

void TFMain::buildStatusBar() {
    auto* bar = named(new QStatusBar(this), QStringLiteral("mainStatus"));
    bar->setFixedHeight(25);
    bar->setSizeGripEnabled(false);
    setStatusBar(bar);
    // Adds one framed label at the left part of the bar. A width of 0 or less leaves the label at
    // its natural size.
    auto pane = [bar](const QString& name, const QString& text, int width, bool centred) {
        auto* l = named(new QLabel(text, bar), name);
        if (width > 0) {
            l->setFixedWidth(width);
        }
        if (centred) {
            l->setAlignment(Qt::AlignCenter);
        }
        l->setFrameShape(QFrame::StyledPanel);
        bar->addWidget(l);
        return l;
    };
    // Shows the maker's name and the address without its lower-case scheme prefix. The cut is made
    // on a copy for display; sta_www0Click opens the full address.
    sta_www0 = pane(QStringLiteral("sta_www0"),
                    AppSettings::makerName() + QStringLiteral("  ") +
                        QString(AppSettings::makerAddress())
                            .remove(QRegularExpression(QStringLiteral("^[a-z]+://"))),
                    257, false);
    // The maker's pane stands out in light orange (BGR colour value 10930928).
    sta_www0->setStyleSheet(QStringLiteral("background-color: rgb(240, 201, 166);"));
    sta_www0->setCursor(Qt::PointingHandCursor);
    // A QLabel has no clicked signal, so eventFilter watches it for a mouse release.
    sta_www0->installEventFilter(this);
    RzStatusPane3 = pane(QStringLiteral("RzStatusPane3"), AppSettings::makerContacts(), 376, false);
    sta_pos_xy = pane(QStringLiteral("sta_pos_xy"), QString(), 128, true);
    sta_pos_xy->setAccessibleName(QStringLiteral("鼠标位置"));
    sta_update = pane(QStringLiteral("sta_update"), QStringLiteral("网页升级"), 97, true);
    rzp_bar = named(new QProgressBar(bar), QStringLiteral("rzp_bar"));
    rzp_bar->setTextVisible(false);
    rzp_bar->setValue(0);
    rzp_bar->setAccessibleName(QStringLiteral("进度"));
    // Stretch 1 gives the progress bar the width the fixed panes leave over. The clock is a
    // permanent widget, which keeps it at the right end and clear of temporary messages.
    bar->addWidget(rzp_bar, 1);
    RzClockStatus1 = named(new StatusClock(bar), QStringLiteral("RzClockStatus1"));
    RzClockStatus1->setFixedWidth(126);
    bar->addPermanentWidget(RzClockStatus1);
}

void TFMain::FormCreate() {
    // The name is appended without a separator, so AppPath must end with one.
    const QString path = AppPath + QStringLiteral("inittree.ini");
    if (!QFileInfo::exists(path)) {
        PlainMessage(QStringLiteral("关键性文件丢失inittree.ini"));
        // Creation and the first showing go on; start-up ends instead of running the loop. A
        // posted quit would be lost in the nested loop of any box shown before the loop runs.
        m_endRequested = true;
    }
    // Made even when the file is missing, because the settings dialog dereferences it. The
    // qualified name is needed: inside the class the member ConfigIni hides the type.
    ConfigIni = std::make_unique<tessaly::ConfigIni>(path);
    reportErrors([this] {
        if (m_dm.UpgradeSchema()) {
            ShowInfo(QStringLiteral("升级数据库完成"));
        }
    });
}

void TFMain::ShowBuildingStats() {
    stats->ShowBuildingStats();
}

void TFMain::ShowAreaPlan() {
    map->ShowAreaPlan();
}

// Qt sends a show event each time the window is shown again, so m_shown limits FormShow to the
// first. The flag is set before the call; a show event arriving while FormShow runs cannot start
// it a second time.
void TFMain::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        reportErrors([this] { FormShow(); });
    }
}

// Runs at the first showing and again after a restored backup, so each step must bear repeating.
// The map page is brought to the front before the map is drawn on it.
void TFMain::FormShow() {
    people->FillSearchColumns();
    Dragging = false;
    region->BuildRegionTree();
    pc1->setActivePageIndex(1);
    map->ShowCommunityMap();
    // Once per start, for half a minute; never the password itself.
    if (m_dm.cn->encryptedFile() && AppSettings::usesShippedPassword()) {
        statusBar()->showMessage(QStringLiteral("数据库仍使用出厂密码，请在系统设置中修改"), 30000);
    }
}

// Each zoom bar works only with its own page in front: Trk1 with page 1, Trk2 with page 2. On page
// 4, for instance, both are disabled. During a plan step Trk2 keeps the state it had.
void TFMain::pc1Change() {
    Trk1->setEnabled(pc1->activePageIndex() == 1);
    // A plan zoom step visits the community map and comes back; disabling its bar meanwhile
    // would throw the keyboard focus off it, onto the first tool button.
    if (!map->zoom->isSteppingPlan()) {
        Trk2->setEnabled(pc1->activePageIndex() == 2);
    }
}

void TFMain::BtnCloseClick() {
    close();
}

void TFMain::NExitClick() {
    close();
}

void TFMain::sta_www0Click() {
    Dialogs::openExternal(AppSettings::makerAddress());
}

void TFMain::btn_clearClick() {
    // No owner; destroyed when closed, also when showing it failed.
    const auto settings = std::make_unique<Tfsz_sys>(*ConfigIni, *m_dm.cn);
    Dialogs::exec(settings.get());
    // The flag is read from the dialog object after it has closed, so the object must live past
    // exec.
    if (settings->restored()) {
        // Everything on view came from the database a backup has replaced.
        reportErrors([this] {
            // Comes before the refresh, since a backup can hold an older schema than the queries
            // in FormShow expect.
            if (m_dm.UpgradeSchema()) {
                ShowInfo(QStringLiteral("升级数据库完成"));
            }
            // Drops the rows still held from the replaced database before the window is filled
            // anew.
            people->ADOQPeople->close();
            FormShow();
        });
    }
}

void TFMain::btn_backupClick() {
    DataBackup(*m_dm.cn).btn_backupClick();
}

void TFMain::btn_inportClick() {
    // The import module reports to the clerk itself; whatever escapes it is dropped, and the
    // register shows the new rows at its next statement.
    ignoreErrors([this] {
        // The field names are Latin-1, while the captions hold Chinese text and must be decoded as
        // UTF-8.
        inport_from_xls(*m_dm.cn, sql::importTemplate, QString::fromLatin1(kImportFields),
                        QString::fromUtf8(kImportCaptions), QStringLiteral("rkdr"));
    });
}

void TFMain::N5Click() {
    // A fresh query window is made for each click. It has this window as parent, yet unique_ptr
    // deletes it first; Qt then takes it off the parent's list, so it is not deleted twice.
    const auto query = std::make_unique<Tfpeople_cx>(*m_dm.cn, this);
    Dialogs::exec(query.get());
}

// Turns a left-button release on the maker's pane into sta_www0Click and consumes the event. The
// type is tested before the cast, which is valid only for mouse events. Everything else goes on to
// the base class.
bool TFMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == sta_www0 && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        sta_www0Click();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

}  // namespace tessaly
