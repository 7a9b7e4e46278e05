#pragma once

#include "data/PopulationStats.h"
#include "io/ExportTable.h"

#include <QDate>
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace tessaly {

class Connection;
class PopulationChart;

// 人口统计: the population of a building, its area or the whole community at a glance, one tab
// per table with its chart above it; each chart can be saved as a picture, all tables together
// as a workbook with one sheet per table.
class PopulationStatsWindow : public QDialog {
    Q_OBJECT
public:
    // building and area may be empty: that choice is then not offered.
    PopulationStatsWindow(Connection& cn, const QString& building, const QString& area,
                          const QDate& today, QWidget* parent = nullptr);

    const PopulationStats& stats() const { return m_stats; }
    // A table with its row labels as the first column, as it is saved.
    static ExportTable exportTable(const CountTable& table);

    // Counts the scope chosen in cmbScope and shows it.
    void cmbScopeChange();
    void btnSaveChartClick();
    void btnExportClick();

    QComboBox* cmbScope = nullptr;
    QLabel* labSummary = nullptr;
    QTabWidget* tabsStats = nullptr;
    QList<PopulationChart*> charts;
    QList<QTableWidget*> grids;
    QPushButton* btnSaveChart = nullptr;
    QPushButton* btnExport = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void addPage(const QString& name, const QString& title);
    void showTable(const CountTable& table, int page);

    struct Choice {
        PopulationStats::Scope scope;
        QString name;
    };

    Connection& m_cn;
    QDate m_today;
    QList<Choice> m_choices;
    PopulationStats m_stats;
};

}  // namespace tessaly
