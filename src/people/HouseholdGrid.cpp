/*
 * Shows the rooms of the current building as a grid with residents' names, opens a household when
 * a name is pressed, and prints the grid. A click on the building's picture reads the size, then
 * the names, and passes both to HouseholdLayout, whose elements the view displays. The building,
 * room and grid size are shared with the rest of the program through m_main. The size and building
 * last built are also kept here, together with the names, so that printing follows the grid on the
 * page.
 */
#include "people/HouseholdGrid.h"

#include "app/TFMain.h"
#include "core/AppState.h"
#include "core/ConfigIni.h"
#include "core/Text.h"
#include "data/DataModule.h"
#include "data/Statements.h"
#include "people/GridPrinter.h"
#include "people/HouseholdGridView.h"
#include "people/HouseholdLayout.h"
#include "people/RegisterPage.h"
#include "ui/Icons.h"
#include "ui/Named.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"
#include "ui/SharedRoutines.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tessaly {

// m_main must already have created sheet_bmp5 and Image4, which serve here as parent and signal
// source.
HouseholdGrid::HouseholdGrid(TFMain& main) : QObject(&main), m_main(main) {
    ScrollBox3 = new QScrollArea(m_main.sheet_bmp5);
    ScrollBox3->setObjectName(QStringLiteral("ScrollBox3"));
    // The view keeps its own size instead of being fitted to the area, so a large building can be
    // scrolled.
    ScrollBox3->setWidgetResizable(false);
    QPalette pal = ScrollBox3->palette();
    pal.setColor(QPalette::Window, Qt::white);
    ScrollBox3->setPalette(pal);
    ScrollBox3->viewport()->setAutoFillBackground(true);
    m_view = new HouseholdGridView;
    // The scroll area takes ownership of the view, which was created without a parent.
    ScrollBox3->setWidget(m_view);

    PanelGridTools = named(new QWidget(m_main.sheet_bmp5), QStringLiteral("PanelGridTools"));
    PanelGridTools->setFixedHeight(33);
    PanelGridTools->setAutoFillBackground(true);
    QPalette grey = PanelGridTools->palette();
    grey.setColor(QPalette::Window, QColor(236, 237, 239));
    PanelGridTools->setPalette(grey);
    auto* tools = new QHBoxLayout(PanelGridTools);
    tools->setContentsMargins(6, 1, 2, 1);
    tools->addStretch(1);
    BtnGridPrint = named(new QPushButton(QStringLiteral("打印"), PanelGridTools),
                         QStringLiteral("BtnGridPrint"));
    BtnGridPrint->setFixedSize(70, 31);
    BtnGridPrint->setIcon(Icons::tool("print"));
    BtnGridPrint->setAutoDefault(false);
    tools->addWidget(BtnGridPrint);

    auto* layout = new QVBoxLayout(m_main.sheet_bmp5);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(PanelGridTools);
    layout->addWidget(ScrollBox3);

    connect(m_main.Image4, &PictureBox::clicked, this, &HouseholdGrid::Image4Click);
    connect(m_view, &HouseholdGridView::labelPressed, this, &HouseholdGrid::onLabelPressed);
    connect(BtnGridPrint, &QPushButton::clicked, this,
            [this] { reportErrors([this] { BtnGridPrintClick(); }); });
}

void HouseholdGrid::Image4Click() {
    if (TrimBlanks(m_main.CurBuilding).isEmpty()) {
        return;
    }
    // Built before the page is turned: if a read throws, the page in front stays.
    BuildHouseholdGrid();
    m_main.pc1->setActivePageIndex(5);
}

void HouseholdGrid::BuildHouseholdGrid() {
    // Nothing of the previous grid survives; should a lookup fail, the page stays blank.
    ScrollBox3->hide();
    m_view->setElements({});
    m_residents.clear();
    // Zero until the reads are done. Should one throw, BtnGridPrintClick() finds no grid, instead
    // of combining the old size with the emptied names.
    m_builtRows = 0;
    m_builtCols = 0;
    m_main.GridMargin = 10;
    m_main.CellWidth = 100;
    ReadGridSize();
    // A grid without rooms needs no names, so it cannot fail on them either.
    if (m_main.GridRows > 1 && m_main.GridCols > 1) {
        ReadResidents();
    }
    // Printing uses this copy, as the current building in m_main may change while the grid stays
    // built.
    m_builtBuilding = m_main.CurBuilding;
    m_builtRows = m_main.GridRows;
    m_builtCols = m_main.GridCols;
    m_view->setElements(HouseholdLayout::compute(
        m_main.CurBuilding, m_main.GridRows, m_main.GridCols, m_main.CellWidth, m_main.GridMargin,
        [this](const QString& key) { return ResidentOfRoom(key); }));
    ScrollBox3->horizontalScrollBar()->setValue(0);
    ScrollBox3->verticalScrollBar()->setValue(0);
    ScrollBox3->show();
}

// Sizes include the header row and column: 6 floors of 4 rooms give 7 rows and 5 columns. On a
// failed lookup, a missing building or an unset size both stay 1, which means a grid without
// rooms.
void HouseholdGrid::ReadGridSize() {
    m_main.GridRows = 1;
    m_main.GridCols = 1;
    // By its row where known: an older database may hold two buildings of one name.
    const int id = m_main.CurBuildingId;
    SqlText = id > 0 ? sql::selectBuildingSizeById : sql::selectBuildingSize;
    const Params key = id > 0 ? Params{id} : Params{m_main.CurBuilding};
    Dataset& size = *m_main.dm().tmpdb;
    if (!OpenDataSet(size, SqlText, true, key) || size.isEmpty()) {
        return;
    }
    const QVariant height = size.value(QStringLiteral("aheight"));
    const QVariant width = size.value(QStringLiteral("awidth"));
    bool heightOk = false;
    bool widthOk = false;
    const int floors = height.toInt(&heightOk);
    const int rooms = width.toInt(&widthOk);
    // Null is tested separately, because a null number can convert to 0 and still report success.
    if (height.isNull() || width.isNull() || !heightOk || !widthOk) {
        PlainMessage(QStringLiteral("楼栋“%1”没有设置楼层数或每层户数，无法列出住户。\n"
                                    "请在“修改楼栋”中填写楼层数和每层户数。")
                         .arg(m_main.CurBuilding));
        return;
    }
    m_main.GridRows = floors + 1;
    m_main.GridCols = rooms + 1;
}

void HouseholdGrid::ReadResidents() {
    m_residents.clear();
    Dataset& people = *m_main.dm().ADOQSpare1;
    people.close();
    people.setSql(sql::selectBuildingResidentsLivingHere, {m_main.CurBuilding});
    people.open();
    const int room = people.fieldIndex(QStringLiteral("fh1"));
    const int name = people.fieldIndex(QStringLiteral("xm1"));
    m_residents.reserve(people.recordCount());
    for (int row = 0; row < people.recordCount(); ++row) {
        const QString key = people.valueAt(row, room).toString();
        // The first record of a room wins, so the order of the query decides which resident stands
        // for it; later ones are ignored.
        if (!m_residents.contains(key)) {
            m_residents.insert(key, people.valueAt(row, name).toString());
        }
    }
}

// A room without a record gives an empty string, which the printout shows as "空".
QString HouseholdGrid::ResidentOfRoom(const QString& roomKey) const {
    return m_residents.value(roomKey);
}

void HouseholdGrid::Label3MouseDown(const HouseholdElement& label, Qt::MouseButton button,
                                    Qt::KeyboardModifiers shift, int x, int y) {
    Q_UNUSED(button);
    Q_UNUSED(shift);
    Q_UNUSED(x);
    Q_UNUSED(y);
    // Room and resident are handed over through m_main, so they are set before ShowHousehold(),
    // which takes no arguments.
    m_main.CurRoom = label.roomKey;
    m_main.CurResident = label.text;
    m_main.people->ShowHousehold();
    m_main.pc1->setActivePageIndex(6);
}

void HouseholdGrid::BtnGridPrintClick() {
    // A size of 1 is the header alone; 0 means that nothing was built or that the last build broke
    // off.
    if (m_builtRows <= 1 || m_builtCols <= 1) {
        ShowInfo(QStringLiteral("没有可打印的住户，请先点击楼栋实景图列出住户。"));
        return;
    }
    const int floors = m_builtRows - 1;
    const int rooms = m_builtCols - 1;
    ExportTable table;
    table.headers << QStringLiteral("楼层");
    for (int room = 1; room <= rooms; ++room) {
        table.headers << QStringLiteral("%1房间").arg(room);
    }
    table.rowCount = floors;
    // Table rows count from 0 and have no header row, while floors count from 1; column 0 holds
    // the floor, so column numbers are room numbers. Row 2, column 3 is room 3 on the third floor.
    // The names are read from m_residents whenever a cell is asked for, so they must stay
    // unchanged until printing ends.
    table.cell = [this](int row, int col) {
        if (col == 0) {
            return QStringLiteral("%1楼").arg(row + 1);
        }
        // The lookup is by exact text, so this key must be written just as the room numbers read
        // in ReadResidents().
        const QString key = HouseholdLayout::roomKey(row + 1, col);
        const QString name = ResidentOfRoom(key);
        return key + u'\n' + (TrimBlanks(name).isEmpty() ? QStringLiteral("空") : name);
    };
    GridPrinter::print(
        &m_main, QStringLiteral("住户列表"),
        m_main.ConfigIni->readString(QStringLiteral("area"), QStringLiteral("c4")),
        QStringLiteral("楼栋：%1（%2层，每层%3户）").arg(m_builtBuilding).arg(floors).arg(rooms),
        table, 1);
}

void HouseholdGrid::onLabelPressed(int elementIndex, Qt::MouseButton button,
                                   Qt::KeyboardModifiers shift, const QPoint& pos) {
    // A copy: the handler may lead to a rebuild of the elements it came from.
    const HouseholdElement label = m_view->elements().at(elementIndex);
    Label3MouseDown(label, button, shift, pos.x(), pos.y());
}

}  // namespace tessaly
