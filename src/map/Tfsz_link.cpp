/*
 * Builds a fixed-size dialog with one tab for areas and one for buildings, and shows only the tab
 * that LinkKind selects. The caller's fields are read at the first show, so they must be set
 * before it. The four buttons lead into finish, which checks the name, empties it on cancel and
 * sets the tag that permits closing. Until that tag is set, Esc and the window's close button have
 * no effect. The result stays in the edit boxes for the caller to read afterwards.
 */
#include "map/Tfsz_link.h"

#include "core/Text.h"
#include "data/DataModule.h"
#include "data/Statements.h"
#include "ui/Named.h"
#include "ui/SharedRoutines.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

namespace tessaly {

namespace {

// The tag value that lets the dialog close. The tag starts at 0, so a new dialog refuses to close
// until finish, or a caller through setTag, puts this value in.
constexpr int kClosable = 99;

QLabel* label(QWidget* tab, const QString& name, const QString& text, int x, int y) {
    auto* l = named(new QLabel(text, tab), name);
    l->move(x, y);
    // A label has no layout to size it, so it takes the size of its text in the font inherited at
    // this moment.
    l->adjustSize();
    return l;
}

QPushButton* button(QWidget* tab, const QString& name, const QString& text, int x, int y) {
    auto* b = named(new QPushButton(text, tab), name);
    b->setGeometry(x, y, 75, 25);
    // Enter and Esc must not reach either button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QSpinBox* spinEdit(QWidget* tab, const QString& name, int maximum, int x, int y) {
    auto* s = named(new QSpinBox(tab), name);
    s->setRange(1, maximum);
    // The start value for a new building; it lies within both ranges in use, 1 to 100 floors and 1
    // to 50 households.
    s->setValue(8);
    // A value typed outside the range becomes the nearest bound when the focus leaves,
    // not the previous value.
    s->setCorrectionMode(QAbstractSpinBox::CorrectToNearestValue);
    s->setGeometry(x, y, 65, 22);
    return s;
}

}  // namespace

Tfsz_link::Tfsz_link(TFdm& dm, QWidget* parent) : QDialog(parent), m_dm(dm) {
    setObjectName(QStringLiteral("fsz_link"));
    setWindowTitle(QStringLiteral("系统设置"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(13);
    // Set before the tabs are built, because their labels measure themselves with the inherited
    // font.
    setFont(f);
    setFixedSize(452, 206);

    PageControl1 = named(new QTabWidget(this), QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 0, 452, 206);
    TabSheet1 = named(new QWidget(PageControl1), QStringLiteral("TabSheet1"));
    TabSheet2 = named(new QWidget(PageControl1), QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("增加小区"));
    PageControl1->addTab(TabSheet2, QStringLiteral("增加楼栋"));
    buildAreaTab();
    buildBuildingTab();
    // Only a starting page: FormShow chooses again once LinkKind is known.
    PageControl1->setCurrentWidget(TabSheet2);
}

void Tfsz_link::buildAreaTab() {
    QWidget* t = TabSheet1;
    Label1 = label(t, QStringLiteral("Label1"), QStringLiteral("小区名称："), 16, 23);
    edt_xq = named(new QLineEdit(t), QStringLiteral("edt_xq"));
    edt_xq->setGeometry(90, 19, 325, 22);
    // The limit counts UTF-16 units, not bytes, and also cuts a longer name that a caller puts in
    // with setText.
    edt_xq->setMaxLength(kMaxNameLength);
    edt_xq->setAccessibleName(QStringLiteral("小区名称"));
    Label1->setBuddy(edt_xq);
    Label7 = label(t, QStringLiteral("Label7"),
                   QStringLiteral(". 小区内的楼栋号是与小区名称关联的，务必输入正确"), 16, 58);
    Label8 = label(t, QStringLiteral("Label8"),
                   QStringLiteral(". 小区平面图命名规则：小区名称.jpg"), 16, 80);
    Label9 = label(t, QStringLiteral("Label9"),
                   QStringLiteral(". 小区平实景图命名规则：小区名称sj.jpg"), 16, 102);
    btnok1 = button(t, QStringLiteral("btnok1"), QStringLiteral("确 定"), 268, 140);
    btncancel1 = button(t, QStringLiteral("btncancel1"), QStringLiteral("取 消"), 352, 140);
    setTabOrder(edt_xq, btnok1);
    setTabOrder(btnok1, btncancel1);
    connect(btnok1, &QPushButton::clicked, this, &Tfsz_link::btnok1Click);
    connect(btncancel1, &QPushButton::clicked, this, &Tfsz_link::btncancel1Click);
}

void Tfsz_link::buildBuildingTab() {
    QWidget* t = TabSheet2;
    Label2 = label(t, QStringLiteral("Label2"), QStringLiteral("楼栋编号："), 16, 17);
    edt_ld = named(new QLineEdit(t), QStringLiteral("edt_ld"));
    edt_ld->setGeometry(90, 13, 325, 22);
    edt_ld->setMaxLength(kMaxNameLength);
    edt_ld->setAccessibleName(QStringLiteral("楼栋编号"));
    Label2->setBuddy(edt_ld);
    Label3 = label(t, QStringLiteral("Label3"), QStringLiteral("楼 层 数："), 16, 49);
    SpinEdit1 = spinEdit(t, QStringLiteral("SpinEdit1"), 100, 90, 45);
    SpinEdit1->setAccessibleName(QStringLiteral("楼层数"));
    Label3->setBuddy(SpinEdit1);
    Label4 = label(t, QStringLiteral("Label4"), QStringLiteral("每层户数："), 16, 81);
    SpinEdit2 = spinEdit(t, QStringLiteral("SpinEdit2"), 50, 90, 77);
    SpinEdit2->setAccessibleName(QStringLiteral("每层户数"));
    Label4->setBuddy(SpinEdit2);
    Label5 = label(t, QStringLiteral("Label5"),
                   QStringLiteral("例如：每层3个单元，每单元左-右2户，共6户"), 164, 74);
    Label6 = label(t, QStringLiteral("Label6"),
                   QStringLiteral("每层4个单元，每单元左-中-右3户，共12户"), 164, 92);
    Label10 = label(t, QStringLiteral("Label10"),
                    QStringLiteral(". 楼栋实景图命名规则：楼栋名.jpg"), 16, 116);
    btnok2 = button(t, QStringLiteral("btnok2"), QStringLiteral("确 定"), 268, 140);
    btncancel2 = button(t, QStringLiteral("btncancel2"), QStringLiteral("取 消"), 352, 140);
    setTabOrder(edt_ld, SpinEdit1);
    setTabOrder(SpinEdit1, SpinEdit2);
    setTabOrder(SpinEdit2, btnok2);
    setTabOrder(btnok2, btncancel2);
    connect(btnok2, &QPushButton::clicked, this, &Tfsz_link::btnok2Click);
    connect(btncancel2, &QPushButton::clicked, this, &Tfsz_link::btncancel2Click);
}

// OK checks the name in this form but leaves the box as typed, so a caller has to trim with the
// same function to get the name that was checked.
QString Tfsz_link::trimmedName(const QString& text) {
    return TrimBlanks(text);
}

void Tfsz_link::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Only the first show prepares the form. Changing LinkKind or LinkAction afterwards has no
    // effect on a second show, and a hidden tab stays hidden.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void Tfsz_link::FormShow() {
    const bool modify = LinkAction == QLatin1String("modi");
    if (modify) {
        PageControl1->setTabText(0, QStringLiteral("修改小区"));
        PageControl1->setTabText(1, QStringLiteral("修改楼栋"));
    }
    if (LinkKind == QLatin1String("xq")) {
        PageControl1->setTabVisible(1, false);
        PageControl1->setCurrentWidget(TabSheet1);
        edt_xq->setFocus();
    }
    if (LinkKind == QLatin1String("ld")) {
        PageControl1->setTabVisible(0, false);
        PageControl1->setCurrentWidget(TabSheet2);
        edt_ld->setFocus();
        // Only a modified building has counts to read; a new one keeps the start value 8.
        if (modify) {
            loadBuildingCounts();
        }
    }
}

void Tfsz_link::loadBuildingCounts() {
    Dataset& ds = *m_dm.tmpdb3;
    // Row ids count from 1 here: the default LinkId of 0 means the row is unknown, and the name
    // the caller put in the box is used instead.
    const bool byRow = LinkId > 0;
    if (!OpenDataSet(ds, byRow ? sql::selectBuildingById : sql::selectBuildingByName, true,
                     {byRow ? QVariant(LinkId) : QVariant(edt_ld->text())})) {
        // If the query fails or finds no row, both boxes keep the value they had.
        return;
    }
    if (!ds.isEmpty()) {
        ds.first();
        // setValue brings a stored count outside the range to its bound.
        SpinEdit1->setValue(ds.value(QStringLiteral("aheight")).toInt());
        // With the range 1 to 50, a stored 60 shows as 50 and a stored 0 as 1; after OK the caller
        // reads the shown number, not the stored one.
        SpinEdit2->setValue(ds.value(QStringLiteral("awidth")).toInt());
        ds.close();
    }
}

void Tfsz_link::btnok1Click() {
    finish(edt_xq, true);
}

void Tfsz_link::btnok2Click() {
    // Typed counts count as entered even when OK is reached without the focus leaving them.
    SpinEdit1->interpretText();
    SpinEdit2->interpretText();
    finish(edt_ld, true);
}

void Tfsz_link::btncancel1Click() {
    finish(edt_xq, false);
}

void Tfsz_link::btncancel2Click() {
    finish(edt_ld, false);
}

// Common end of all four buttons. A refused name returns before the tag is set, so the dialog
// stays open and still cannot be closed by Esc. Cancel skips both checks.
void Tfsz_link::finish(QLineEdit* name, bool ok) {
    if (ok && trimmedName(name->text()).isEmpty()) {
        ShowInfo(QStringLiteral("名称不能=空"));
        return;
    }
    // An empty NameCheck function accepts every name that is not blank.
    if (ok && NameCheck) {
        const QString refusal = NameCheck(trimmedName(name->text()));
        if (!refusal.isEmpty()) {
            ShowInfo(refusal);
            name->setFocus();
            return;
        }
    }
    if (!ok) {
        // Callers recognise a cancel by the empty name, so a name filled in for modifying must not
        // survive it.
        name->clear();
    }
    // Set before the dialog ends, so that a close event raised while ending is not refused.
    m_tag = kClosable;
    if (ok) {
        accept();
    } else {
        QDialog::reject();
    }
}

bool Tfsz_link::FormCloseQuery() const {
    return m_tag == kClosable;
}

void Tfsz_link::reject() {
    // Esc ends up here: only Cancel may end the dialog without a name.
    if (FormCloseQuery()) {
        QDialog::reject();
    }
}

void Tfsz_link::closeEvent(QCloseEvent* event) {
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The base handler calls reject for a visible dialog, which comes back to the override above
    // and passes there because the tag is set.
    QDialog::closeEvent(event);
}

}  // namespace tessaly
