#pragma once

#include <QMainWindow>
#include <memory>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeWidget;

namespace tessaly {

class ConfigIni;
class TFdm;
class PageControl;
class PictureBox;
class ZoomBar;
class MapNavigator;
class RegionPanel;
class LinkEditor;
class FrontPage;
class RegisterPage;
class HouseholdGrid;
class BuildingStats;

// The main window: the page control, the navigation state and ConfigIni, wiring together the
// classes that hold each subsystem's behaviour.
class TFMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TFMain(TFdm& dm, QWidget* parent = nullptr);
    ~TFMain() override;

    TFdm& dm() const { return m_dm; }
    // Set while the window was created when a key file was missing: the program is to end.
    bool endRequested() const { return m_endRequested; }

    // --- handlers of the window itself ---
    void FormCreate();
    void FormShow();
    void pc1Change();
    void BtnCloseClick();
    void NExitClick();
    void sta_www0Click();
    void btn_clearClick();
    void btn_backupClick();
    void btn_inportClick();
    void N5Click();

    // --- one subsystem's steps that another takes; no feature includes another ---
    void ShowBuildingStats();
    void ShowAreaPlan();

    // --- subsystems ---
    MapNavigator* map = nullptr;
    RegionPanel* region = nullptr;
    LinkEditor* links = nullptr;
    FrontPage* front = nullptr;
    RegisterPage* people = nullptr;
    HouseholdGrid* households = nullptr;
    BuildingStats* stats = nullptr;

    // --- navigation state ---
    QString CurArea;
    QString CurBuilding;
    // The link row of CurBuilding where it was chosen by marker or list; 0 when unknown.
    int CurBuildingId = 0;
    QString CurRoom;
    QString CurResident;
    QString LookupBuilding;
    PictureBox* SelMarker = nullptr;
    bool Dragging = false;
    bool Moved = false;
    int DragStartX = 0;
    int DragStartY = 0;
    int LastMouseX = 0;
    int LastMouseY = 0;
    int MapBaseWidth = 0;
    int MapBaseHeight = 0;
    int PlanBaseWidth = 0;
    int PlanBaseHeight = 0;
    int GridRows = 0;
    int GridCols = 0;
    int GridMargin = 0;
    int CellWidth = 0;
    std::unique_ptr<tessaly::ConfigIni> ConfigIni;

    // --- controls, named as in the forms (HACKING.md: search a name to find its behaviour) ---
    QToolBar* ToolBar1 = nullptr;
    QToolButton* btn_backup = nullptr;
    QToolButton* btn_clear = nullptr;
    QToolButton* btn_inport = nullptr;
    QToolButton* btn_play = nullptr;
    QToolButton* btn_stop = nullptr;
    QToolButton* ToolButton1 = nullptr;
    QToolButton* btn_query = nullptr;
    QToolButton* BtnClose = nullptr;
    QWidget* Panel2 = nullptr;
    QWidget* Panel6 = nullptr;
    QLabel* labrate1 = nullptr;
    QLabel* labrate2 = nullptr;
    ZoomBar* Trk1 = nullptr;
    ZoomBar* Trk2 = nullptr;
    QSplitter* RzSplitter1 = nullptr;
    QWidget* Panel3 = nullptr;
    PageControl* pageLeft1 = nullptr;
    PageControl* pageLeft2 = nullptr;
    PageControl* pageLeft3 = nullptr;
    QTreeWidget* Tree = nullptr;
    QListWidget* lst_ld = nullptr;
    QWidget* statsPage = nullptr;  // holds DBGridEh2
    PageControl* pc1 = nullptr;
    QWidget* sheet_bmp0 = nullptr;
    QWidget* sheet_bmp1 = nullptr;
    QWidget* sheet_bmp2 = nullptr;
    QWidget* sheet_bmp3 = nullptr;
    QWidget* sheet_bmp4 = nullptr;
    QWidget* sheet_bmp5 = nullptr;
    QWidget* sheet_rymx = nullptr;
    QScrollArea* ScrollBox0 = nullptr;
    QScrollArea* ScrollBox1 = nullptr;
    QScrollArea* ScrollBox2 = nullptr;
    PictureBox* Image0 = nullptr;
    PictureBox* Image1 = nullptr;
    PictureBox* Image2 = nullptr;
    PictureBox* Image3 = nullptr;
    PictureBox* Image4 = nullptr;
    PictureBox* bmp1_sample = nullptr;
    QMenu* pmbmp1_add = nullptr;
    QMenu* pmbmp2_add = nullptr;
    QMenu* pmbmp1_modi = nullptr;
    QAction* pmbmp1_addxq = nullptr;
    QAction* pmbmp2_addld = nullptr;
    QAction* pmbmp1_delete = nullptr;
    QAction* pmbmp1_modiname = nullptr;
    QLabel* sta_www0 = nullptr;
    QLabel* RzStatusPane3 = nullptr;
    QLabel* sta_pos_xy = nullptr;
    QLabel* sta_update = nullptr;
    QProgressBar* rzp_bar = nullptr;
    QLabel* RzClockStatus1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolBar();
    QWidget* buildZoomPanel(const QString& name, const QString& caption, QLabel*& rate,
                            ZoomBar*& bar);
    void buildLeftPanel();
    void buildPages();
    void buildStatusBar();
    QScrollArea* makeScrollBox(const QString& name, QWidget* page);

    TFdm& m_dm;
    bool m_shown = false;
    bool m_endRequested = false;
};

}  // namespace tessaly
