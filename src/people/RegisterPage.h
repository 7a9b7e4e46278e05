#pragma once

#include "people/DatasetModel.h"

#include <QList>
#include <QObject>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QWidget;

namespace tessaly {

class TFMain;
class Dataset;
class DataGrid;

// The population register page sheet_rymx: the search row, the grid of ADOQPeople and the
// reverse lookup from a person to the plan of the person's area.
class RegisterPage : public QObject {
    Q_OBJECT
public:
    explicit RegisterPage(TFMain& main);

    void ShowHousehold();
    void FillSearchColumns();
    void BtnMainAddClick();
    void BtnMainEditClick();
    void BtnMainDeleteClick();
    void BtnMainExportClick();
    // Prints the current result, read afresh with the list's statement.
    void BtnMainPrintClick();
    void Edit4Change();
    void MenuItem2Click();
    // The current person's changes.
    void MenuItemHistoryClick();
    // 迁出 and 死亡 keep the record with its status and today's date; the other clears them.
    void MenuItemMoveOutClick();
    void MenuItemDeceasedClick();
    void MenuItemLivingClick();
    // Lists the current household or search again, with or without those people.
    void CheckShowInactiveClick();
    // 身份证号检查: the people of the current result whose numbers fail or contradict their sex.
    void MenuIdentityCheckClick();

    Dataset* ADOQPeople = nullptr;
    QWidget* Panel16 = nullptr;
    QLabel* Label1 = nullptr;
    QComboBox* MainCombo = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QPushButton* BtnMainAdd = nullptr;
    QPushButton* BtnMainEdit = nullptr;
    QPushButton* BtnMainDelete = nullptr;
    QPushButton* BtnMainExport = nullptr;
    QPushButton* BtnMainPrint = nullptr;
    DataGrid* DBGridEh1 = nullptr;
    QMenu* PopupMenu3 = nullptr;
    QAction* MenuItem2 = nullptr;
    QAction* MenuItemHistory = nullptr;
    QAction* MenuItemMoveOut = nullptr;
    QAction* MenuItemDeceased = nullptr;
    QAction* MenuItemLiving = nullptr;
    QCheckBox* CheckShowInactive = nullptr;
    QAction* MenuIdentityCheck = nullptr;

protected:
    // MainComboKeyDown and MainComboKeyPress: the search column is picked with the mouse only.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void openEntryWindow(int entryMode);
    void markStatus(const QString& status);
    // The filter a list gets while people moved out or deceased are hidden.
    QString statusFilter() const;

    enum class View { None, Household, Search };
    View m_view = View::None;
    // What the list shows, for the printed header.
    QString m_subject;

    TFMain& m_main;
};

}  // namespace tessaly
