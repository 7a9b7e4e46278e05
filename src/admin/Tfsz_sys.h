#pragma once

#include <QDialog>

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace tessaly {

class ConfigIni;
class Connection;

// The system settings window: the four region names heading the tree, the clearing of the
// link and people tables, and the front-page media. Each section has its own OK button that
// acts on that section only and leaves the window open.
class Tfsz_sys : public QDialog {
    Q_OBJECT
public:
    // Shown for missing keys c1 to c4: a city, a district, a sub-district office, a community.
    static const QString kDefaultCity;
    static const QString kDefaultDistrict;
    static const QString kDefaultTown;
    static const QString kDefaultCommunity;
    // The captions of the four region levels, c1 first.
    static const QString kPlaceCaptions[4];

    Tfsz_sys(const ConfigIni& ini, Connection& cn, QWidget* parent = nullptr);

    void FormShow();
    void btn1Click();  // region names
    void btn2Click();  // clear data
    void btn3Click();  // front-page media
    // 修改数据库密码: the old password and the new one twice, then the checked re-key.
    void btn_passwordClick();
    void btn_restoreClick();     // 数据恢复
    void btn_copyserverClick();  // the file database's data to the server

    // Whether a restore replaced the database while the window was open.
    bool restored() const { return m_restored; }
    // Stored at once; a failed write is shown and the box goes back.
    void chk_maskClick();

    QGroupBox* GroupBox2 = nullptr;
    QLineEdit* edts = nullptr;
    QLineEdit* edtx = nullptr;
    QLineEdit* edtz = nullptr;
    QLineEdit* edtc = nullptr;
    QPushButton* btn1 = nullptr;
    QGroupBox* GroupBox1 = nullptr;
    QCheckBox* chk_clear1 = nullptr;
    QCheckBox* chk_clear2 = nullptr;
    QPushButton* btn2 = nullptr;
    QGroupBox* rgp_bmp = nullptr;
    QButtonGroup* rgp_bmpItems = nullptr;
    QLineEdit* edt_bmp = nullptr;
    QLineEdit* edt_avi = nullptr;
    QLineEdit* edt_map = nullptr;
    QPushButton* btn3 = nullptr;
    QCheckBox* chk_mask = nullptr;
    QLabel* lab_bmp = nullptr;
    QPushButton* btn_password = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPushButton* btn_restore = nullptr;
    QPushButton* btn_copyserver = nullptr;
    QProgressBar* pb_copy = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void buildNames();
    void buildClearing();
    void buildMedia();
    QHBoxLayout* buildDatabase();

    const ConfigIni& m_ini;
    Connection& m_cn;
    bool m_loaded = false;
    bool m_restored = false;
};

}  // namespace tessaly
