#include "people/BuildingStats.h"

#include "app/TFMain.h"
#include "core/AppState.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/Statements.h"
#include "people/DataGrid.h"
#include "ui/SharedRoutines.h"

#include <QHeaderView>
#include <QLayout>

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
    if (QLayout* layout = main.statsPage->layout()) {
        layout->addWidget(DBGridEh2);
    }
}

void BuildingStats::ShowBuildingStats() {
    const QString building = m_main.CurBuilding;
    SqlText = sql::buildingStatistics + sql::buildingStatusRows;
    OpenDataSet(*dbcount, SqlText, true, {building, building, building, building});
}

}  // namespace tessaly
