#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSplitter;
class QStatusBar;
class QWidget;

namespace tessaly {

class Connection;
class DataGrid;
class Dataset;

// The people query window: up to four "contains" conditions (area, building, name, identity
// number) joined by AND, the result in an editable grid of the register's twenty columns.
class Tfpeople_cx : public QDialog {
    Q_OBJECT
public:
    explicit Tfpeople_cx(Connection& cn, QWidget* owner = nullptr);

    void FormShow();
    void RzButton1Click();  // exit
    void RzButton2Click();  // query
    void RzButton3Click();  // export

    // The statement and its bound values for the conditions ticked now.
    QString queryText(QVariantList* params) const;

    QLabel* Panel1 = nullptr;
    QPushButton* RzButton1 = nullptr;
    QWidget* Panel2 = nullptr;
    QCheckBox* chb_xq = nullptr;
    QLineEdit* rze_xq = nullptr;
    QCheckBox* chb_lh = nullptr;
    QLineEdit* rze_lh = nullptr;
    QCheckBox* chb_xm = nullptr;
    QLineEdit* rze_xm = nullptr;
    QCheckBox* chb_sfz = nullptr;
    QLineEdit* rze_sfz = nullptr;
    QCheckBox* chb_zt = nullptr;  // 包括迁出/死亡, as on the register
    QPushButton* RzButton2 = nullptr;
    QPushButton* RzButton3 = nullptr;
    QSplitter* RzSplitter1 = nullptr;
    DataGrid* DBGridEh1 = nullptr;
    QStatusBar* StatusBar1 = nullptr;
    Dataset* db = nullptr;

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildTitle();
    void buildConditions();
    void buildGrid();

    Connection& m_cn;
};

}  // namespace tessaly
