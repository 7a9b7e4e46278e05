/*
 * A search window that builds one SQL statement from the ticked conditions and lists the rows in a
 * grid whose cells can be changed. The constructor ties one Dataset to the grid; each search
 * closes it, gives it new text and parameters and opens it again, so grid and columns stay in
 * place. queryText reads the condition panel and adds text and parameters in step. Before a
 * search, an export or the closing of the window, a pending cell change is settled through
 * checkBrowseMode.
 */
#include "people/Tfpeople_cx.h"

#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "data/PeopleSearch.h"
#include "data/Statements.h"
#include "people/DataGrid.h"
#include "people/GridExporter.h"
#include "people/PeopleGridColumns.h"
#include "ui/Named.h"
#include "ui/SharedRoutines.h"

#include <QCheckBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QVBoxLayout>

namespace tessaly {

namespace {

constexpr int kConditionPanelWidth = 185;

// "张" gives "%张%". An empty box gives "%%", which in SQL LIKE matches any text but not NULL.
QString contains(const QLineEdit* edit) {
    // Exactly as typed: blanks count, and "%" or "_" act as wildcards.
    return QLatin1Char('%') + edit->text() + QLatin1Char('%');
}

}  // namespace

Tfpeople_cx::Tfpeople_cx(Connection& cn, QWidget* owner) : QDialog(owner), m_cn(cn) {
    setObjectName(QStringLiteral("fpeople_cx"));
    // The dataset keeps a pointer to the connection, so the connection must outlive this window.
    db = new Dataset(&m_cn, this);
    db->setFetchOnDemand(true);
    db->setFetchBudget(Dataset::kViewBudgetMs);
    db->setObjectName(QStringLiteral("db"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildTitle();
    column->addWidget(Panel1);

    RzSplitter1 = named(new QSplitter(Qt::Horizontal, this), QStringLiteral("RzSplitter1"));
    RzSplitter1->setChildrenCollapsible(false);
    // Hands db to the grid, so the dataset has to exist by now.
    buildGrid();
    buildConditions();
    RzSplitter1->addWidget(DBGridEh1);
    RzSplitter1->addWidget(Panel2);
    // Extra width goes to the grid; the condition panel keeps its fixed 185 pixels.
    RzSplitter1->setStretchFactor(0, 1);
    RzSplitter1->setStretchFactor(1, 0);
    column->addWidget(RzSplitter1, 1);

    StatusBar1 = named(new QStatusBar(this), QStringLiteral("StatusBar1"));
    StatusBar1->setSizeGripEnabled(true);
    column->addWidget(StatusBar1);

    resize(870, 500);
    // 685 for the grid and 185 for the panel; the splitter itself makes room for its handle.
    RzSplitter1->setSizes({870 - kConditionPanelWidth, kConditionPanelWidth});
    // Centred on the owner's screen, or on the primary one without an owner. availableGeometry
    // leaves out task bars and the like.
    if (const QScreen* s = owner ? owner->screen() : QGuiApplication::primaryScreen()) {
        QRect place(QPoint(), size());
        place.moveCenter(s->availableGeometry().center());
        move(place.topLeft());
    }

    connect(RzButton1, &QPushButton::clicked, this, &Tfpeople_cx::RzButton1Click);
    connect(RzButton2, &QPushButton::clicked, this, &Tfpeople_cx::RzButton2Click);
    connect(RzButton3, &QPushButton::clicked, this, &Tfpeople_cx::RzButton3Click);
}

void Tfpeople_cx::buildTitle() {
    // The regular-script face of the title; where no Kai face is installed the serif stands in.
    QFont::insertSubstitutions(
        QStringLiteral("楷体_GB2312"),
        {QStringLiteral("KaiTi_GB2312"), QStringLiteral("KaiTi"), QStringLiteral("楷体"),
         QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC")});
    Panel1 = named(new QLabel(QStringLiteral("  人口统计查询:"), this), QStringLiteral("Panel1"));
    QFont title(QStringLiteral("楷体_GB2312"));
    title.setPixelSize(21);
    title.setBold(true);
    Panel1->setFont(title);
    Panel1->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Panel1->setFrameShape(QFrame::StyledPanel);
    Panel1->setFixedHeight(41);

    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(4, 4, 8, 4);
    row->addStretch(1);
    RzButton1 =
        named(new QPushButton(QStringLiteral("退  出"), Panel1), QStringLiteral("RzButton1"));
    // The window's own face, not the title's.
    QFont plain = font();
    // Setting a font property to its own value is not idle: Qt marks it as explicitly set, and
    // properties left unmarked are inherited from the parent, here Panel1 with its large bold
    // title font.
    plain.setFamilies(font().families());
    plain.setBold(false);
    // pixelSize is -1 for a font sized in points, so the size is set in whichever unit the font
    // uses.
    if (plain.pixelSize() > 0) {
        plain.setPixelSize(plain.pixelSize());
    } else {
        plain.setPointSizeF(plain.pointSizeF());
    }
    RzButton1->setFont(plain);
    RzButton1->setFixedSize(75, 27);
    RzButton1->setAutoDefault(false);
    row->addWidget(RzButton1);
}

void Tfpeople_cx::buildConditions() {
    Panel2 = named(new QWidget(this), QStringLiteral("Panel2"));
    Panel2->setFixedWidth(kConditionPanelWidth);
    auto* column = new QVBoxLayout(Panel2);
    column->setContentsMargins(10, 12, 10, 12);
    column->setSpacing(4);

    // The last two columns hold the addresses of the window's own members, which the loop fills; a
    // further condition needs a row here and its own test in queryText.
    const struct {
        const char* caption;
        const char* box;
        const char* edit;
        QCheckBox** check;
        QLineEdit** line;
    } conditions[] = {
        {"选定小区", "chb_xq", "rze_xq", &chb_xq, &rze_xq},
        {"选定楼号", "chb_lh", "rze_lh", &chb_lh, &rze_lh},
        {"选定姓名", "chb_xm", "rze_xm", &chb_xm, &rze_xm},
        {"选定身份证", "chb_sfz", "rze_sfz", &chb_sfz, &rze_sfz},
    };
    for (const auto& c : conditions) {
        QCheckBox* check =
            named(new QCheckBox(QString::fromUtf8(c.caption), Panel2), QString::fromLatin1(c.box));
        QLineEdit* line = named(new QLineEdit(Panel2), QString::fromLatin1(c.edit));
        line->setAccessibleName(check->text());
        // Matches the box, which starts unticked; from then on the toggled signal keeps the two in
        // step.
        line->setEnabled(false);
        // Unticking keeps the typed text but drops the condition.
        connect(check, &QCheckBox::toggled, line, &QLineEdit::setEnabled);
        column->addWidget(check);
        column->addWidget(line);
        column->addSpacing(10);
        *c.check = check;
        *c.line = line;
    }
    // People moved out or deceased stay in the register but are not listed unless asked for.
    chb_zt =
        named(new QCheckBox(QStringLiteral("包括迁出/死亡"), Panel2), QStringLiteral("chb_zt"));
    column->addWidget(chb_zt);
    column->addStretch(1);

    RzButton2 =
        named(new QPushButton(QStringLiteral("查  询"), Panel2), QStringLiteral("RzButton2"));
    RzButton3 =
        named(new QPushButton(QStringLiteral("导  出"), Panel2), QStringLiteral("RzButton3"));
    for (QPushButton* b : {RzButton2, RzButton3}) {
        b->setFixedHeight(30);
        // Push buttons in a QDialog are auto-default, so Enter in a condition box would click one.
        // With this turned off for all three buttons, Enter starts nothing.
        b->setAutoDefault(false);
        column->addWidget(b);
    }
}

void Tfpeople_cx::buildGrid() {
    DBGridEh1 = named(new DataGrid(this), QStringLiteral("DBGridEh1"));
    DBGridEh1->setAccessibleName(QStringLiteral("查询结果"));
    DBGridEh1->setColumns(peopleGridColumns(*DBGridEh1));
    DBGridEh1->setDataset(db);
}

void Tfpeople_cx::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    FormShow();
}

void Tfpeople_cx::FormShow() {
    // The title label's text is taken as it stands, with its leading blanks and colon.
    setWindowTitle(Panel1->text());
}

// The parameters are matched to the placeholders by order, so each condition adds its text and its
// values together. params is cleared first and may be reused by the caller. With no box ticked the
// result is the base query plus livingHereOnly.
QString Tfpeople_cx::queryText(QVariantList* params) const {
    QString text = sql::peopleQueryBase;
    params->clear();
    if (chb_xq->isChecked()) {
        // Buildings of areas made in this program are rows of dwb; the older table labels1
        // is asked as well where a database still has it.
        const QString pattern = contains(rze_xq);
        // The two forms differ in the number of placeholders: for "东" typed, "%东%" is passed twice
        // where labels1 exists and once where it does not.
        if (m_cn.tableExists(QStringLiteral("labels1"))) {
            text += sql::peopleQueryAreaWithLabels(m_cn.dialect());
            *params << pattern << pattern;
        } else {
            text += sql::peopleQueryArea(m_cn.dialect());
            *params << pattern;
        }
    }
    // Condition and values come from the same PeopleSearch, so they cannot get out of step. column
    // goes in as a name and must be one of the fixed names used below.
    const auto condition = [&](const char* column, const QString& pattern) {
        const PeopleSearch search = PeopleSearch::like(m_cn, QString::fromLatin1(column), pattern);
        text += sql::peopleQueryAnd + search.condition;
        *params << search.params;
    };
    if (chb_lh->isChecked()) {
        condition("dwhzlh1", contains(rze_lh));
    }
    if (chb_xm->isChecked()) {
        condition("xm1", contains(rze_xm));
    }
    if (chb_sfz->isChecked()) {
        condition("sfzh1", contains(rze_sfz));
    }
    // Brings no parameters, so it leaves the order of the others alone. Unticked is the starting
    // state, so the restriction applies by default.
    if (!chb_zt->isChecked()) {
        text += sql::livingHereOnly;
    }
    return text;
}

void Tfpeople_cx::RzButton2Click() {
    // A change typed into the grid is kept before the result is replaced.
    if (db->isActive()) {
        db->checkBrowseMode();
    }
    QVariantList params;
    // Built while the old result is still open: the text may depend on a question to the database
    // about labels1, and if that fails the old rows stay on view.
    const QString text = queryText(&params);
    db->close();
    db->setSql(text, params);
    // Names main and its key id as the place where changed cells go; set again with each
    // statement, before open.
    db->setUpdateTable(QStringLiteral("main"), QStringLiteral("id"));
    db->open();
}

void Tfpeople_cx::RzButton3Click() {
    // Settles a cell still being edited, so that the exported rows include it.
    if (db->isActive()) {
        db->checkBrowseMode();
    }
    ExportGrid(this, *DBGridEh1, QString());
}

void Tfpeople_cx::RzButton1Click() {
    close();
}

// The common way out: the 退出 button and the title bar reach this through close and reject, Escape
// through reject.
void Tfpeople_cx::done(int result) {
    // Leaving the window leaves the row: a changed cell is written back, not dropped. A
    // failure is shown, and the window still closes.
    if (db->isActive()) {
        reportErrors([this] { db->checkBrowseMode(); });
    }
    QDialog::done(result);
}

}  // namespace tessaly
