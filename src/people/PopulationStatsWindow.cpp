/*
 * Shows the population counts for a chosen scope as tabs, each with a chart above a grid, and
 * writes them out as a PNG or a workbook. The constructor builds one page per kPages entry;
 * cmbScopeChange then computes m_stats and hands each table to showTable, which fills the chart
 * and grid at the same index. Pages, charts, grids and m_stats.tables() are matched by position
 * alone, so their order has to agree. Saving and exporting work from what the last count left
 * behind and query nothing.
 */
#include "people/PopulationStatsWindow.h"

#include "core/AppState.h"
#include "core/CheckedSaveFile.h"
#include "core/Errors.h"
#include "core/PrivateFiles.h"
#include "io/XlsxWriter.h"
#include "people/GridExporter.h"
#include "people/PopulationChart.h"
#include "ui/Dialogs.h"
#include "ui/Named.h"
#include "ui/SharedRoutines.h"

#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace tessaly {

namespace {

// The pages, in the order of PopulationStats::tables(): control name and chart name.
struct Page {
    // Suffix of the object names: "Ages" gives pageAges, chartAges and gridAges. It is decoded as
    // Latin-1, so keep it ASCII.
    const char* name;
    // Accessible name of the chart, decoded as UTF-8. The visible tab text comes from the table's
    // title instead.
    const char* chartName;
};
// A table added to PopulationStats::tables() needs an entry at the same place here, or showTable
// would index past the end of charts and grids.
constexpr Page kPages[] = {
    {"Ages", "年龄性别金字塔图"},    {"Nations", "民族统计图"},
    {"Education", "文化程度统计图"}, {"Marriage", "婚姻状况统计图"},
    {"Temporary", "是否暂住统计图"}, {"Households", "户规模统计图"},
};

// The columns of a table that a chart draws: the living, and each status someone has.
QList<int> barSeries(const CountTable& t) {
    // Column 0 is in the list whatever its total, so the result is never empty.
    QList<int> series{0};
    // The last row holds the totals: with 8 row labels it is row 7. Without rows this is -1, and
    // the test in the loop keeps counts from being indexed.
    const int totals = int(t.rowLabels.size()) - 1;
    for (int c = 1; c < t.columns.size(); ++c) {
        if (totals >= 0 && t.counts[totals][c] > 0) {
            series << c;
        }
    }
    return series;
}

}  // namespace

// Items go into cmbScope and m_choices in pairs, so an index into one is valid for the other. With
// no building but an area given, index 0 is the area and index 1 the community. The first item
// added becomes the current one, so the window opens on the narrowest scope offered.
PopulationStatsWindow::PopulationStatsWindow(Connection& cn, const QString& building,
                                             const QString& area, const QDate& today,
                                             QWidget* parent)
    : QDialog(parent), m_cn(cn), m_today(today) {
    setObjectName(QStringLiteral("PopulationStatsWindow"));
    setWindowTitle(QStringLiteral("人口统计"));
    resize(900, 780);
    auto* column = new QVBoxLayout(this);

    auto* top = new QHBoxLayout;
    auto* scopeLabel = new QLabel(QStringLiteral("统计范围"), this);
    top->addWidget(scopeLabel);
    cmbScope = named(new QComboBox(this), QStringLiteral("cmbScope"));
    cmbScope->setAccessibleName(QStringLiteral("统计范围"));
    scopeLabel->setBuddy(cmbScope);
    if (!building.isEmpty()) {
        m_choices.append({PopulationStats::Scope::Building, building});
        cmbScope->addItem(QStringLiteral("本楼：%1").arg(building));
    }
    if (!area.isEmpty()) {
        m_choices.append({PopulationStats::Scope::Area, area});
        cmbScope->addItem(QStringLiteral("本小区：%1").arg(area));
    }
    // The community is added unconditionally, so m_choices is never empty; cmbScopeChange relies
    // on that when it calls constLast().
    m_choices.append({PopulationStats::Scope::Community, {}});
    cmbScope->addItem(QStringLiteral("全社区"));
    top->addWidget(cmbScope);
    labSummary = named(new QLabel(this), QStringLiteral("labSummary"));
    top->addWidget(labSummary, 1);
    column->addLayout(top);

    tabsStats = named(new QTabWidget(this), QStringLiteral("tabsStats"));
    column->addWidget(tabsStats, 1);
    for (const Page& page : kPages) {
        addPage(QString::fromLatin1(page.name), QString::fromUtf8(page.chartName));
    }

    auto* buttons = new QDialogButtonBox(this);
    btnSaveChart =
        named(buttons->addButton(QStringLiteral("保存图表"), QDialogButtonBox::ActionRole),
              QStringLiteral("btnSaveChart"));
    btnExport = named(buttons->addButton(QStringLiteral("导出Excel"), QDialogButtonBox::ActionRole),
                      QStringLiteral("btnExport"));
    btnClose = named(buttons->addButton(QStringLiteral("关闭"), QDialogButtonBox::RejectRole),
                     QStringLiteral("btnClose"));
    column->addWidget(buttons);

    // Handlers run inside Qt's signal delivery: their errors are shown here, not thrown on.
    connect(btnSaveChart, &QPushButton::clicked, this,
            [this] { reportErrors([this] { btnSaveChartClick(); }); });
    connect(btnExport, &QPushButton::clicked, this,
            [this] { reportErrors([this] { btnExportClick(); }); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // The first count is the opener's: a failure stops it before the window shows.
    cmbScopeChange();
    // Connected after the first count: adding the first item already changes the current index,
    // and a handler attached before that would run while charts and grids are still empty.
    connect(cmbScope, &QComboBox::currentIndexChanged, this,
            [this] { reportErrors([this] { cmbScopeChange(); }); });
}

// Adds the chart, the grid and the tab together, so all three get the same index. The tab has no
// text until showTable sets it.
void PopulationStatsWindow::addPage(const QString& name, const QString& title) {
    auto* page = named(new QWidget(tabsStats), QStringLiteral("page") + name);
    auto* layout = new QVBoxLayout(page);
    auto* chart = named(new PopulationChart(page), QStringLiteral("chart") + name);
    chart->setAccessibleName(title);
    chart->setAccessibleDescription(QStringLiteral("图中的数字见下方表格"));
    layout->addWidget(chart, 2);
    auto* grid = named(new QTableWidget(page), QStringLiteral("grid") + name);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->verticalHeader()->hide();
    // Row height follows the font: a font 16 pixels high gives rows of 22.
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    layout->addWidget(grid, 1);
    charts << chart;
    grids << grid;
    tabsStats->addTab(page, QString());
}

// An index of -1, with nothing selected, falls back to the last choice, the community.
void PopulationStatsWindow::cmbScopeChange() {
    const Choice& choice = m_choices.value(cmbScope->currentIndex(), m_choices.constLast());
    m_stats = PopulationStats::compute(m_cn, choice.scope, choice.name, m_today);
    // These pointers lead into m_stats, and showTable recognises the households table by its
    // address, so pass the members themselves and not copies.
    const QList<const CountTable*> tables = m_stats.tables();
    for (int i = 0; i < tables.size(); ++i) {
        showTable(*tables[i], i);
    }
    const CountTable& ages = m_stats.ages;
    const QString total = QStringLiteral("合计");
    // The counts are looked up by their label text; a label reworded where the tables are built
    // must be changed here too.
    labSummary->setText(QStringLiteral("在住%1人，%2户；迁出%3人，死亡%4人")
                            .arg(ages.value(QStringLiteral("在住合计"), total))
                            .arg(m_stats.households.value(total, QStringLiteral("户数")))
                            .arg(ages.value(QStringLiteral("迁出"), total))
                            .arg(ages.value(QStringLiteral("死亡"), total)));
}

// page must be the table's position in m_stats.tables().
void PopulationStatsWindow::showTable(const CountTable& table, int page) {
    tabsStats->setTabText(page, table.title);
    // The arg() overload with several strings fills all places in one pass, so a building name
    // containing %3 stays plain text.
    charts[page]->setCaption(QStringLiteral("%1（%2，%3）")
                                 .arg(table.title, cmbScope->currentText(),
                                      m_today.toString(QStringLiteral("yyyy-MM-dd"))));
    const bool pyramid = page == 0;
    if (pyramid) {
        // Limited to the age bands, because the ages table also carries entries such as 在住合计 and
        // 迁出 that are no band of the pyramid.
        charts[page]->setTable(
            table, PopulationChart::Kind::Pyramid, PopulationStats::bandCount(),
            {table.column(QStringLiteral("男")), table.column(QStringLiteral("女"))});
    } else {
        // Households: the number of households; the people are in the table.
        const bool households = &table == &m_stats.households;
        // One row fewer than there are labels: the totals row is left out, as its bar would dwarf
        // the others.
        charts[page]->setTable(table, PopulationChart::Kind::Bars, int(table.rowLabels.size()) - 1,
                               households ? QList<int>{0} : barSeries(table));
    }

    QTableWidget* grid = grids[page];
    const ExportTable rows = exportTable(table);
    grid->setAccessibleName(table.title + QStringLiteral("统计表"));
    // clear() removes the header items along with the cells. The column count has to be set before
    // the labels, which are applied to existing columns.
    grid->clear();
    grid->setColumnCount(rows.columnCount());
    grid->setRowCount(rows.rowCount);
    grid->setHorizontalHeaderLabels(rows.headers);
    for (int r = 0; r < rows.rowCount; ++r) {
        for (int c = 0; c < rows.columnCount(); ++c) {
            auto* item = new QTableWidgetItem(rows.cell(r, c));
            if (c > 0) {
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            }
            // The grid takes ownership of the item.
            grid->setItem(r, c, item);
        }
    }
    grid->resizeColumnsToContents();
}

// Puts the row labels in front as column 0, which shifts the counts by one: cell(2, 3) reads
// counts[2][2]. The grid and the workbook both use it, so they show the same cells.
ExportTable PopulationStatsWindow::exportTable(const CountTable& table) {
    ExportTable out;
    out.headers = QStringList{table.rowHeader} + table.columns;
    out.rowCount = int(table.rowLabels.size());
    // Captures a copy of the table, so the result stays valid after m_stats is replaced by another
    // count. Row and column are not checked; callers keep within rowCount and columnCount().
    out.cell = [table](int row, int col) {
        return col == 0 ? table.rowLabels[row] : QString::number(table.counts[row][col - 1]);
    };
    return out;
}

// Saves the chart of the current tab. The PNG is encoded in memory first, so a failed encoding
// throws before the chosen file is touched.
void PopulationStatsWindow::btnSaveChartClick() {
    const int page = tabsStats->currentIndex();
    const QString folder = AppPath + QStringLiteral("导出");
    privatefiles::makeFolder(folder);  // if it cannot be made, the dialog opens where it likes
    int filterIndex = 1;
    QString fileName =
        Dialogs::saveFileName(this, folder, tabsStats->tabText(page) + QStringLiteral(".png"),
                              QStringLiteral("PNG图片*.png|*.png"), &filterIndex);
    if (fileName.isEmpty()) {
        return;
    }
    fileName = GridExporter::fixExtension(fileName, QStringLiteral("png"));
    PopulationChart* chart = charts[page];
    // A chart on screen is saved at its current size; one that is not visible uses the size hint,
    // 640 by 380.
    const QSize size = chart->isVisible() ? chart->size() : chart->sizeHint();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!chart->image(size).save(&buffer, "PNG")) {
        throw AppError(QStringLiteral("生成图片失败。"));
    }
    CheckedSaveFile::replace(fileName, QStringLiteral("图片文件"), bytes,
                             CheckedSaveFile::Access::OwnerOnly);
    Dialogs::info(QStringLiteral("保存图表成功"));
}

// Writes one sheet per table, whichever tab is open, in the order of the tabs.
void PopulationStatsWindow::btnExportClick() {
    const QString folder = AppPath + QStringLiteral("导出");
    privatefiles::makeFolder(folder);
    int filterIndex = 1;
    QString fileName =
        Dialogs::saveFileName(this, folder, QStringLiteral("人口统计.xlsx"),
                              QStringLiteral("Excel工作簿*.xlsx|*.xlsx"), &filterIndex);
    if (fileName.isEmpty()) {
        return;
    }
    fileName = GridExporter::fixExtension(fileName, QStringLiteral("xlsx"));
    QList<XlsxWriter::NamedTable> sheets;
    for (const CountTable* table : m_stats.tables()) {
        sheets.append({table->title, exportTable(*table), true});
    }
    XlsxWriter::writeSheets(sheets, fileName);
    Dialogs::info(QStringLiteral("导出数据成功"));
}

}  // namespace tessaly
