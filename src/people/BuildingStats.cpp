/*
 * Fills a grid on the main window's statistics page with counts for the current building. The
 * constructor wires the dataset, the grid and its popup menu once. After that, ShowBuildingStats
 * notes which building and area it counts and reopens the dataset, which the grid displays. The
 * menu handler hands the noted values on to the population window.
 */
#include "people/BuildingStats.h"

#include "app/TFMain.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/Statements.h"
#include "people/DataGrid.h"
#include "people/PopulationStatsWindow.h"
#include "ui/Dialogs.h"
#include "ui/Named.h"
#include "ui/SharedRoutines.h"

#include <QHeaderView>
#include <QLayout>
#include <QMenu>

namespace tessaly {

BuildingStats::BuildingStats(TFMain& main) : QObject(&main), m_main(main) {
    dbcount = new Dataset(main.dm().cn, this);
    dbcount->setObjectName(QStringLiteral("dbcount"));

    DBGridEh2 = new DataGrid(main.statsPage);
    DBGridEh2->setObjectName(QStringLiteral("DBGridEh2"));
    DBGridEh2->setAccessibleName(QStringLiteral("人口统计"));
    DBGridEh2->setDataset(dbcount);
    DBGridEh2->setColumns({{QStringLiteral("xb1"), QStringLiteral("性别")},
                           {QStringLiteral("ncount"), QStringLiteral("人数")}});
    DBGridEh2->setReadOnly(true);
    DBGridEh2->setFittedWidths(true);
    DBGridEh2->setTitlesVisible(false);
    DBGridEh2->verticalHeader()->setDefaultSectionSize(16);
    // Without a layout the grid is still a child of the page, but nothing sizes or places it.
    if (QLayout* layout = main.statsPage->layout()) {
        layout->addWidget(DBGridEh2);
    }

    PopupMenuStats = named(new QMenu(DBGridEh2), QStringLiteral("PopupMenuStats"));
    MenuPopulationStats = PopupMenuStats->addAction(QStringLiteral("人口统计图表…"));
    MenuPopulationStats->setObjectName(QStringLiteral("MenuPopulationStats"));
    DBGridEh2->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh2, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // A scroll area reports this position relative to its viewport, so mapping it from the
        // grid itself would shift the menu by the headers.
        PopupMenuStats->popup(DBGridEh2->viewport()->mapToGlobal(at));
    });
    // Handlers run inside Qt's signal delivery: their errors are shown here, not thrown on.
    connect(MenuPopulationStats, &QAction::triggered, this,
            [this] { reportErrors([this] { MenuPopulationStatsClick(); }); });
}

void BuildingStats::ShowBuildingStats() {
    const QString building = m_main.CurBuilding;
    // Building and area are noted together, so the popup keeps to what the grid counts even after
    // the main window's selection has moved on.
    m_building = building;
    m_area = m_main.CurArea;
    SqlText = sql::buildingStatistics + sql::buildingStatusRows;
    // The building is passed four times to suit the two joined SQL pieces; a change to the
    // parameters of either piece needs this list changed too.
    OpenDataSet(*dbcount, SqlText, true, {building, building, building, building});
}

void BuildingStats::MenuPopulationStatsClick() {
    // Before the first pick there is no building counted yet; the area on view is offered.
    const QString area = m_building.isEmpty() ? m_main.CurArea : m_area;
    PopulationStatsWindow window(*m_main.dm().cn, m_building, area, Dialogs::now().date(), &m_main);
    Dialogs::exec(&window);
}

}  // namespace tessaly
