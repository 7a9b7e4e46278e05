/*
 * Runs the people list of the main window: a search bar, a grid and a context menu, all working on
 * one dataset, ADOQPeople. ShowHousehold lists one room and Edit4Change runs a search; both set
 * the SQL, open the dataset and record m_view and m_subject, which decide what the check box lists
 * again and what a printout is headed with. Editing, deleting, status changes and history act on
 * the dataset's current row. Printing and the identity check run the same SQL and parameters again
 * on their own, so they also cover rows the grid has not fetched.
 */
#include "people/RegisterPage.h"

#include "app/TFMain.h"
#include "core/AppState.h"
#include "core/ConfigIni.h"
#include "core/ImagePath.h"
#include "core/Text.h"
#include "data/DataModule.h"
#include "data/Dataset.h"
#include "data/IdentityCheck.h"
#include "data/PeopleColumns.h"
#include "data/PeopleSearch.h"
#include "data/Statements.h"
#include "people/DataGrid.h"
#include "people/GridExporter.h"
#include "people/GridPrinter.h"
#include "people/IdentityCheckWindow.h"
#include "people/PeopleGridColumns.h"
#include "people/PersonHistoryDialog.h"
#include "people/TFPeople.h"
#include "ui/Dialogs.h"
#include "ui/Icons.h"
#include "ui/Named.h"
#include "ui/PictureBox.h"
#include "ui/SharedRoutines.h"
#include "ui/StepProgress.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace tessaly {

// The main window must already have its data module and the sheet_rymx page. The dataset is
// created first because buildControls attaches the grid to it.
RegisterPage::RegisterPage(TFMain& main) : QObject(&main), m_main(main) {
    ADOQPeople = new Dataset(main.dm().cn, this);
    ADOQPeople->setObjectName(QStringLiteral("ADOQPeople"));
    // The whole register may be listed: the grid reads the rows it shows.
    ADOQPeople->setFetchOnDemand(true);
    ADOQPeople->setFetchBudget(Dataset::kViewBudgetMs);
    // Set but not opened here, so nothing is listed yet; several handlers therefore test
    // isActive() before they touch a row.
    ADOQPeople->setSql(sql::selectAllPeople);
    buildControls();
}

// Fills sheet_rymx from top to bottom: the bar, then the grid, which takes the remaining height.
// The grid's columns, set here, also supply the search box, the printed headers and the lookup
// from title to field.
void RegisterPage::buildControls() {
    QWidget* page = m_main.sheet_rymx;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    Panel16 = named(new QWidget(page), QStringLiteral("Panel16"));
    Panel16->setFixedHeight(33);
    Panel16->setAutoFillBackground(true);
    QPalette grey = Panel16->palette();
    grey.setColor(QPalette::Window, QColor(236, 237, 239));
    Panel16->setPalette(grey);
    auto* row = new QHBoxLayout(Panel16);
    row->setContentsMargins(6, 1, 2, 1);
    row->setSpacing(4);

    Label1 = named(new QLabel(QStringLiteral("搜索"), Panel16), QStringLiteral("Label1"));
    MainCombo = named(new QComboBox(Panel16), QStringLiteral("MainCombo"));
    MainCombo->setFixedWidth(100);
    MainCombo->setAccessibleName(QStringLiteral("搜索"));
    MainCombo->setMaxVisibleItems(20);
    // Sends the combo box's events through eventFilter, which blocks keyboard input to it.
    MainCombo->installEventFilter(this);
    Label1->setBuddy(MainCombo);
    Label2 = named(new QLabel(QStringLiteral("值"), Panel16), QStringLiteral("Label2"));
    Edit4 = named(new QLineEdit(Panel16), QStringLiteral("Edit4"));
    Edit4->setFixedWidth(48);
    Edit4->setAccessibleName(QStringLiteral("值"));
    Label2->setBuddy(Edit4);
    row->addWidget(Label1);
    row->addWidget(MainCombo);
    row->addSpacing(6);
    row->addWidget(Label2);
    row->addWidget(Edit4);
    row->addSpacing(6);
    CheckShowInactive = named(new QCheckBox(QStringLiteral("包括迁出/死亡"), Panel16),
                              QStringLiteral("CheckShowInactive"));
    row->addWidget(CheckShowInactive);
    row->addStretch(1);

    // Appends to the row after the stretch, so the buttons sit at the right in the order of the
    // calls below.
    auto button = [this, row](const QString& name, const QString& caption, const char* icon) {
        auto* b = named(new QPushButton(caption, Panel16), name);
        b->setFixedSize(70, 31);
        b->setIcon(Icons::tool(icon));
        b->setAutoDefault(false);
        row->addWidget(b, 0, Qt::AlignTop | Qt::AlignRight);
        return b;
    };
    BtnMainAdd = button(QStringLiteral("BtnMainAdd"), QStringLiteral("新增"), "add");
    BtnMainEdit = button(QStringLiteral("BtnMainEdit"), QStringLiteral("编辑"), "edit");
    BtnMainDelete = button(QStringLiteral("BtnMainDelete"), QStringLiteral("删除"), "delete");
    BtnMainExport = button(QStringLiteral("BtnMainExport"), QStringLiteral("导出"), "export");
    BtnMainPrint = button(QStringLiteral("BtnMainPrint"), QStringLiteral("打印"), "print");
    column->addWidget(Panel16);

    DBGridEh1 = named(new DataGrid(page), QStringLiteral("DBGridEh1"));
    DBGridEh1->setAccessibleName(QStringLiteral("人口信息"));
    DBGridEh1->setDataset(ADOQPeople);
    DBGridEh1->setColumns(peopleGridColumns(*DBGridEh1));
    column->addWidget(DBGridEh1, 1);

    PopupMenu3 = named(new QMenu(DBGridEh1), QStringLiteral("PopupMenu3"));
    MenuItem2 = PopupMenu3->addAction(QStringLiteral("反查住房"));
    MenuItem2->setObjectName(QStringLiteral("MenuItem2"));
    MenuItemHistory = PopupMenu3->addAction(QStringLiteral("历史记录"));
    MenuItemHistory->setObjectName(QStringLiteral("MenuItemHistory"));
    PopupMenu3->addSeparator();
    MenuItemMoveOut = PopupMenu3->addAction(QStringLiteral("迁出"));
    MenuItemMoveOut->setObjectName(QStringLiteral("MenuItemMoveOut"));
    MenuItemDeceased = PopupMenu3->addAction(QStringLiteral("死亡"));
    MenuItemDeceased->setObjectName(QStringLiteral("MenuItemDeceased"));
    MenuItemLiving = PopupMenu3->addAction(QStringLiteral("恢复为在住"));
    MenuItemLiving->setObjectName(QStringLiteral("MenuItemLiving"));
    MenuIdentityCheck = PopupMenu3->addAction(QStringLiteral("身份证号检查"));
    MenuIdentityCheck->setObjectName(QStringLiteral("MenuIdentityCheck"));
    DBGridEh1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGridEh1, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Scroll areas report this position relative to their viewport, so it is the viewport that
        // maps it to the screen; mapping from the grid itself would shift the menu by the headers.
        PopupMenu3->popup(DBGridEh1->viewport()->mapToGlobal(at));
    });

    // Handlers run inside Qt's signal delivery: their errors are shown here, not thrown on.
    auto handler = [this](void (RegisterPage::*fn)()) {
        // The returned slot takes no arguments, so the same wrapper fits clicked(bool),
        // triggered(bool) and textChanged(QString); Qt drops the surplus ones.
        return [this, fn] { reportErrors([this, fn] { (this->*fn)(); }); };
    };
    connect(BtnMainAdd, &QPushButton::clicked, this, handler(&RegisterPage::BtnMainAddClick));
    connect(BtnMainEdit, &QPushButton::clicked, this, handler(&RegisterPage::BtnMainEditClick));
    connect(BtnMainDelete, &QPushButton::clicked, this, handler(&RegisterPage::BtnMainDeleteClick));
    connect(BtnMainExport, &QPushButton::clicked, this, handler(&RegisterPage::BtnMainExportClick));
    connect(BtnMainPrint, &QPushButton::clicked, this, handler(&RegisterPage::BtnMainPrintClick));
    // The search runs on every change of the text, including one made by code through setText.
    connect(Edit4, &QLineEdit::textChanged, this, handler(&RegisterPage::Edit4Change));
    connect(MenuItem2, &QAction::triggered, this, handler(&RegisterPage::MenuItem2Click));
    connect(MenuItemHistory, &QAction::triggered, this,
            handler(&RegisterPage::MenuItemHistoryClick));
    connect(MenuItemMoveOut, &QAction::triggered, this,
            handler(&RegisterPage::MenuItemMoveOutClick));
    connect(MenuItemDeceased, &QAction::triggered, this,
            handler(&RegisterPage::MenuItemDeceasedClick));
    connect(MenuItemLiving, &QAction::triggered, this, handler(&RegisterPage::MenuItemLivingClick));
    // clicked rather than toggled: setting the box from code does not query again.
    connect(CheckShowInactive, &QCheckBox::clicked, this,
            handler(&RegisterPage::CheckShowInactiveClick));
    connect(MenuIdentityCheck, &QAction::triggered, this,
            handler(&RegisterPage::MenuIdentityCheckClick));
}

// CurBuilding and CurRoom must be set in the main window first. The status filter is appended as
// text, so selectHousehold has to end where a further condition can follow. m_view and m_subject
// change after open() returns, so if it throws they still describe the previous list.
void RegisterPage::ShowHousehold() {
    ADOQPeople->setSql(sql::selectHousehold + statusFilter(), {m_main.CurBuilding, m_main.CurRoom});
    ADOQPeople->open();
    m_view = View::Household;
    m_subject = QStringLiteral("楼栋：%1　房号：%2").arg(m_main.CurBuilding, m_main.CurRoom);
    FillSearchColumns();
}

// Offers the grid's column titles in their order and selects the first, so listing a household
// resets the chosen search column.
void RegisterPage::FillSearchColumns() {
    QStringList titles;
    for (const GridColumn& c : DBGridEh1->columns()) {
        titles << c.title;
    }
    MainCombo->clear();
    MainCombo->addItems(titles);
    MainCombo->setCurrentIndex(0);
}

// Swallows key and input method events for MainCombo, so the column is picked with the mouse and
// typing over the box does not change it. Returning true ends the event here; false lets it
// through.
bool RegisterPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == MainCombo &&
        (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease ||
         event->type() == QEvent::InputMethod)) {
        // Tab still moves the focus on, so the keyboard is never trapped in the list.
        if (event->type() != QEvent::InputMethod) {
            // The cast holds because input method events, which are not QKeyEvent objects, were
            // excluded just above.
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
                return false;
            }
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Searches the column chosen in MainCombo for the text in Edit4 and replaces the list with the
// result. Typing 张 gives the pattern %张%; clearing the box gives %%, so it still runs a search and
// does not bring the household back.
void RegisterPage::Edit4Change() {
    const QString title = TrimBlanks(MainCombo->currentText());
    QString field;
    // The box holds titles, but the query needs the field name. If two columns share a title, the
    // first one wins.
    for (const GridColumn& c : DBGridEh1->columns()) {
        if (c.title == title) {
            field = c.field;
            break;
        }
    }
    // No column matches, for instance while the box is still empty: the current list stays as it
    // is.
    if (field.isEmpty()) {
        return;
    }
    // The value stays a pattern fragment: a typed % or _ is a wildcard, a quote just a character.
    const QString pattern = QLatin1Char('%') + TrimBlanks(Edit4->text()) + QLatin1Char('%');
    ADOQPeople->close();
    const PeopleSearch search = PeopleSearch::like(*ADOQPeople->connection(), field, pattern);
    // The status filter brings no parameters of its own, so those of the search condition are the
    // complete set for this statement.
    ADOQPeople->setSql(sql::searchPeople + search.condition + statusFilter(), search.params);
    ADOQPeople->open();
    m_view = View::Search;
    m_subject = QStringLiteral("搜索：%1含“%2”").arg(title, TrimBlanks(Edit4->text()));
}

// Gives SQL text to append to a statement: nothing when people who moved out or died are included,
// otherwise the condition for those living here.
QString RegisterPage::statusFilter() const {
    return CheckShowInactive->isChecked() ? QString() : sql::livingHereOnly;
}

// The filter is part of the SQL text, so the statement has to be built again. It uses the present
// CurBuilding and CurRoom, or the present search column and text. With View::None nothing is
// queried.
void RegisterPage::CheckShowInactiveClick() {
    if (m_view == View::Household) {
        ShowHousehold();
    } else if (m_view == View::Search) {
        Edit4Change();
    }
}

// Common part of the three status actions, applied to the current row. An empty status means the
// person lives here, and clears both the status and its date. Without an open list, a row or a
// status column in the result it returns silently.
void RegisterPage::markStatus(const QString& status) {
    if (!ADOQPeople->isActive() || ADOQPeople->isEmpty() ||
        ADOQPeople->fieldIndex(QLatin1String(kStatusField)) < 0) {
        return;
    }
    const QString name = ADOQPeople->text(QStringLiteral("xm1"));
    const QString question = status.isEmpty()
                                 ? QStringLiteral("确认“%1”仍在本社区居住吗？").arg(name)
                                 : QStringLiteral("确认把“%1”登记为%2吗？").arg(name, status);
    if (!AskConfirm(question, QStringLiteral("提醒"))) {
        return;
    }
    // Today as ISO text, such as 2024-05-01, or null for someone living here, so that no old date
    // stays behind.
    const QVariant date =
        status.isEmpty() ? QVariant() : QVariant(Dialogs::now().date().toString(Qt::ISODate));
    ADOQPeople->setValue(QLatin1String(kStatusField),
                         status.isEmpty() ? QVariant() : QVariant(status));
    ADOQPeople->setValue(QLatin1String(kStatusDateField), date);
    // Both fields are set before this one post, so the status and its date are stored together.
    ADOQPeople->post();
    if (!CheckShowInactive->isChecked()) {
        // The list shows only people living here: read it again without this one.
        ADOQPeople->close();
        // The SQL and parameters are unchanged, so the same household or search is listed again.
        ADOQPeople->open();
    }
}

void RegisterPage::MenuItemMoveOutClick() {
    markStatus(QStringLiteral("迁出"));
}

void RegisterPage::MenuItemDeceasedClick() {
    markStatus(QStringLiteral("死亡"));
}

void RegisterPage::MenuItemLivingClick() {
    // The empty string is the signal for living here, not a status that gets stored.
    markStatus(QString());
}

// The caller must first put ADOQPeople into append or edit state, because the window works
// directly on that dataset. entryMode is 1 for a new person and 0 for an existing one, and is set
// before the window runs. The window lives on the stack, so it is gone when this returns.
void RegisterPage::openEntryWindow(int entryMode) {
    TFPeople window(*ADOQPeople);
    window.EntryMode = entryMode;
    Dialogs::exec(&window);
}

void RegisterPage::BtnMainAddClick() {
    // Appending needs an open dataset. If nothing has been listed yet, an empty result is opened
    // for it; m_view stays None, so the check box has no list to repeat.
    if (!ADOQPeople->isActive()) {
        ADOQPeople->setSql(sql::selectNoPeople);
        ADOQPeople->open();
    }
    ADOQPeople->append();
    openEntryWindow(1);
}

void RegisterPage::BtnMainEditClick() {
    ADOQPeople->edit();
    openEntryWindow(0);
}

void RegisterPage::BtnMainDeleteClick() {
    if (AskConfirm(QStringLiteral("确认要删除此记录吗?"), QStringLiteral("提醒"))) {
        ADOQPeople->remove();
    }
}

void RegisterPage::BtnMainExportClick() {
    ExportGrid(&m_main, *DBGridEh1, QString());
}

// Prints the current list with the grid's columns. A second dataset reads the rows, so the grid's
// own dataset and its current row are left alone while everything is fetched.
void RegisterPage::BtnMainPrintClick() {
    if (!ADOQPeople->isActive()) {
        ShowInfo(QStringLiteral("没有可打印的人员，请先列出住户或搜索。"));
        return;
    }
    // The whole result as stored, also the rows the grid has not read yet, a step at a time.
    const auto people = std::make_shared<Dataset>(m_main.dm().cn);
    people->setFetchOnDemand(true);
    people->setFetchBudget(ADOQPeople->stepBudget());
    people->setSql(ADOQPeople->sql(), ADOQPeople->params());
    people->open();
    {
        // The inner block destroys the progress window before a message or the print step can
        // open.
        StepProgress progress(&m_main, QStringLiteral("dlgPrintProgress"), QStringLiteral("打印"));
        // The callback's false asks the fetch to stop. An incomplete fetch ends the method, so a
        // partial list is never printed.
        if (!people->fetchAllInSteps([&progress](int permille) {
                return progress.stepPermille(QStringLiteral("正在读取数据……"), permille);
            })) {
            return;
        }
    }
    if (people->isEmpty()) {
        ShowInfo(QStringLiteral("没有可打印的人员。"));
        return;
    }
    ExportTable table;
    QList<int> sources;
    // Headers, masks and sources each get one entry per grid column and so share the column index.
    // Looking the field positions up here avoids a search by name for each cell.
    for (const GridColumn& c : DBGridEh1->columns()) {
        table.headers << c.title;
        table.masks << peopleFieldMask(c.field);
        sources << people->fieldIndex(c.field);
    }
    // Taken after the fetch has finished, so it covers the whole result.
    table.rowCount = people->recordCount();
    // The cells are read when the printer asks for them. The lambda shares ownership of the
    // dataset, so the rows live as long as any copy of the table.
    table.cell = [people, sources](int row, int col) {
        // A grid column whose field is not in the result has a negative source and prints as a
        // blank cell; a column number out of range ends the same way.
        const int source = sources.value(col, -1);
        return source < 0 ? QString() : people->valueAt(row, source).toString();
    };
    // An open dataset does not imply a view: after adding a person with nothing listed there is no
    // subject to print.
    const QString subject = m_view == View::None ? QString() : m_subject;
    GridPrinter::print(&m_main, QStringLiteral("人口信息"),
                       m_main.ConfigIni->readString(QStringLiteral("area"), QStringLiteral("c4")),
                       subject, table);
}

// The history is found by the person's id, so the result must contain that column; without it, or
// without a current row, nothing happens.
void RegisterPage::MenuItemHistoryClick() {
    if (!ADOQPeople->isActive() || ADOQPeople->isEmpty() ||
        ADOQPeople->fieldIndex(QStringLiteral("id")) < 0) {
        return;
    }
    const QVariant id = ADOQPeople->value(QStringLiteral("id"));
    // A null id marks a row that has not been saved, so there is no key to look up a history with.
    if (id.isNull()) {
        ShowInfo(QStringLiteral("这条记录还没有保存，没有历史记录。"));
        return;
    }
    PersonHistoryDialog::showFor(*ADOQPeople->connection(), id.toLongLong(),
                                 ADOQPeople->text(QStringLiteral("xm1")), &m_main);
}

// Goes from the current person to the plan of the area their building belongs to: the building
// comes from dwhzlh1, the area from BmpFile. LookupBuilding and CurArea in the main window are
// changed even if no picture is found.
void RegisterPage::MenuItem2Click() {
    if (!ADOQPeople->isActive() || ADOQPeople->isEmpty()) {
        return;
    }
    m_main.LookupBuilding = ADOQPeople->text(QStringLiteral("dwhzlh1"));
    Dataset& lookup = *m_main.dm().tmpdb;
    // tmpdb belongs to the data module and may still hold an earlier result, so it is closed
    // before it gets a new statement.
    lookup.close();
    lookup.setSql(sql::selectAreaOfBuilding, {m_main.LookupBuilding});
    lookup.open();
    // A building without a row gives an empty area, which replaces the one set before.
    m_main.CurArea = lookup.isEmpty() ? QString() : lookup.text(QStringLiteral("BmpFile"));

    const QString path = imagePath(m_main.CurArea);
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        m_main.Image2->loadFile(path);
        m_main.Image2->setAutoSize(true);
        m_main.ShowAreaPlan();
    } else {
        // A name that would leave image/ has no picture; the message still shows what it named.
        PlainMessage(QStringLiteral("没有对应辖区的图片！\n") + AppPath + QStringLiteral("image/") +
                     m_main.CurArea + QStringLiteral(".jpg"));
    }
}

// Checks the id numbers of the whole current list in short steps, then shows the findings. Like
// printing it starts from the list's SQL and parameters, not from the rows in the grid.
void RegisterPage::MenuIdentityCheckClick() {
    if (!ADOQPeople->isActive()) {
        return;
    }
    // The whole result as stored, also the rows the grid has not read yet, a step at a time.
    IdentityCheck check(*m_main.dm().cn, ADOQPeople->sql(), ADOQPeople->params(),
                        ADOQPeople->updateTable(), QStringLiteral("id"), Dialogs::now().date());
    StepProgress progress(&m_main, QStringLiteral("dlgIdentityProgress"),
                          QStringLiteral("身份证号检查"));
    const int budget = ADOQPeople->stepBudget();
    // One step runs before the first test of atEnd(), so a list finished within a single step
    // never reports progress.
    for (check.step(budget); !check.atEnd(); check.step(budget)) {
        if (!progress.stepPermille(QStringLiteral("正在检查身份证号……"), check.permille())) {
            // When the progress window asks to stop, the findings so far are dropped and no result
            // window opens.
            return;
        }
    }
    // Closed by hand because progress lives until the end of the method and would otherwise still
    // be open beside the result window.
    progress.close();
    IdentityCheckWindow window(check.findings(), check.checked(), &m_main);
    Dialogs::exec(&window);
}

}  // namespace tessaly
