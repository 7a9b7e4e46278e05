/*
 * A window of separate sections over two shared references: m_ini holds the region names and
 * front-page media, m_cn serves the clearing, password change, restore and server copy. The
 * constructor builds the sections and connects the buttons; the first showEvent then loads the
 * stored values through FormShow. Handlers act at once on a click, so there is no common save or
 * cancel. The longer jobs go to PasswordChange, Tfsz_restore and OfficeCopy, while the handlers
 * here deal with the questions and messages around them. After closing, restored() tells the
 * caller whether the database was replaced.
 */
#include "admin/Tfsz_sys.h"

#include "admin/DataBackup.h"
#include "admin/Tfsz_password.h"
#include "admin/Tfsz_restore.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/ConfigIni.h"
#include "core/Errors.h"
#include "data/Connection.h"
#include "data/OfficeCopy.h"
#include "data/PasswordChange.h"
#include "data/PersonLog.h"
#include "data/Statements.h"
#include "ui/Dialogs.h"
#include "ui/Named.h"
#include "ui/SharedRoutines.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tessaly {

const QString Tfsz_sys::kDefaultCity = QStringLiteral("江宁市");
const QString Tfsz_sys::kDefaultDistrict = QStringLiteral("秦淮区");
const QString Tfsz_sys::kDefaultTown = QStringLiteral("夫子庙街道");
const QString Tfsz_sys::kDefaultCommunity = QStringLiteral("桃叶社区");
const QString Tfsz_sys::kPlaceCaptions[4] = {
    QStringLiteral("市级名称："), QStringLiteral("县（区）名称："),
    QStringLiteral("镇（办）名称："), QStringLiteral("村（居、社区）名称：")};

namespace {

const QString kArea = QStringLiteral("area");
const QString kMedia = QStringLiteral("mainbmp");
// Kept apart from the label because FormShow appends the folder path to it anew on each call.
const QString kPictureFolderCaption = QStringLiteral("所有图片（动画）的保存位置：");

QPushButton* okButton(const QString& name, QWidget* parent) {
    // The two characters stand apart by an ideographic space.
    auto* b = named(new QPushButton(QStringLiteral("确　定"), parent), name);
    b->setFixedSize(75, 25);
    // Push buttons in a QDialog are auto-default, so Enter in a line edit could press one of them,
    // the clearing button included. Turning this off leaves them to a deliberate click or key
    // press.
    b->setAutoDefault(false);
    return b;
}

// A section: its group box on the left, its OK button to the right, level with the box's top.
QHBoxLayout* sectionRow(QGroupBox* box, QPushButton* button) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(box, 1);
    auto* side = new QVBoxLayout;
    side->addSpacing(12);
    side->addWidget(button);
    side->addStretch(1);
    row->addLayout(side);
    return row;
}

}  // namespace

Tfsz_sys::Tfsz_sys(const ConfigIni& ini, Connection& cn, QWidget* parent)
    : QDialog(parent), m_ini(ini), m_cn(cn) {
    setObjectName(QStringLiteral("fsz_sys"));
    setWindowTitle(QStringLiteral("系统设置"));
    setSizeGripEnabled(true);
    QFont f(QStringLiteral("宋体"));
    f.setPixelSize(14);
    setFont(f);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 10);
    column->setSpacing(10);

    // A build function must run before the sectionRow call that follows it: the group box and
    // button pointers are null until then.
    buildNames();
    column->addLayout(sectionRow(GroupBox2, btn1));
    buildClearing();
    column->addLayout(sectionRow(GroupBox1, btn2));
    buildMedia();
    column->addLayout(sectionRow(rgp_bmp, btn3));
    chk_mask = named(new QCheckBox(QStringLiteral("导出和打印时隐藏身份证号和电话中间位"), this),
                     QStringLiteral("chk_mask"));
    column->addWidget(chk_mask);

    column->addLayout(buildDatabase());

    lab_bmp = named(new QLabel(kPictureFolderCaption, this), QStringLiteral("lab_bmp"));
    lab_bmp->setWordWrap(true);
    lab_bmp->setFixedSize(452, 45);
    lab_bmp->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    column->addWidget(lab_bmp);
    column->addStretch(1);

    // Outer size 502 by 445 with an ordinary frame and caption, and the database row below.
    resize(494, 411 + GroupBox3->sizeHint().height() + 10);

    connect(btn1, &QPushButton::clicked, this, &Tfsz_sys::btn1Click);
    connect(btn2, &QPushButton::clicked, this, &Tfsz_sys::btn2Click);
    connect(btn3, &QPushButton::clicked, this, &Tfsz_sys::btn3Click);
    connect(btn_password, &QPushButton::clicked, this, &Tfsz_sys::btn_passwordClick);
    connect(btn_restore, &QPushButton::clicked, this, &Tfsz_sys::btn_restoreClick);
    connect(btn_copyserver, &QPushButton::clicked, this, &Tfsz_sys::btn_copyserverClick);
    // clicked, unlike toggled, is not emitted by setChecked. Loading the box in FormShow or
    // putting it back in chk_maskClick therefore does not store the setting again.
    connect(chk_mask, &QCheckBox::clicked, this, &Tfsz_sys::chk_maskClick);
}

void Tfsz_sys::buildNames() {
    GroupBox2 = named(new QGroupBox(QStringLiteral("系统名称"), this), QStringLiteral("GroupBox2"));
    auto* grid = new QGridLayout(GroupBox2);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    // An entry holds the address of a member pointer, so the loop can set edts to edtc while it
    // builds the rows. The order must match kPlaceCaptions, which is indexed by the same counter.
    const struct {
        const char* name;
        QLineEdit** edit;
    } rows[] = {{"edts", &edts}, {"edtx", &edtx}, {"edtz", &edtz}, {"edtc", &edtc}};
    int r = 0;
    // The accessible name is the caption without its last character, the colon: 市级名称： becomes
    // 市级名称. The buddy link lets the label stand for the box beside it.
    for (const auto& row : rows) {
        auto* label = new QLabel(kPlaceCaptions[r], GroupBox2);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        *row.edit = named(new QLineEdit(GroupBox2), QString::fromLatin1(row.name));
        (*row.edit)->setAccessibleName(label->text().chopped(1));
        label->setBuddy(*row.edit);
        grid->addWidget(label, r, 0);
        grid->addWidget(*row.edit, r, 1);
        ++r;
    }
    grid->setColumnStretch(1, 1);
    btn1 = okButton(QStringLiteral("btn1"), this);
}

void Tfsz_sys::buildClearing() {
    GroupBox1 = named(new QGroupBox(QStringLiteral("清空数据"), this), QStringLiteral("GroupBox1"));
    auto* row = new QHBoxLayout(GroupBox1);
    chk_clear1 = named(new QCheckBox(QStringLiteral("清空小区、楼栋信息"), GroupBox1),
                       QStringLiteral("chk_clear1"));
    chk_clear2 = named(new QCheckBox(QStringLiteral("清空人员信息"), GroupBox1),
                       QStringLiteral("chk_clear2"));
    row->addWidget(chk_clear1);
    row->addSpacing(16);
    row->addWidget(chk_clear2);
    row->addStretch(1);
    btn2 = okButton(QStringLiteral("btn2"), this);
}

void Tfsz_sys::buildMedia() {
    rgp_bmp = named(new QGroupBox(QStringLiteral("首页图片"), this), QStringLiteral("rgp_bmp"));
    auto* grid = new QGridLayout(rgp_bmp);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(6);
    rgp_bmpItems = new QButtonGroup(rgp_bmp);
    // The blanks at the end of two captions are part of the text shown; they are trimmed away for
    // the accessible names. As above, the edit column holds addresses of members that the loop
    // fills in.
    const struct {
        const char* caption;
        const char* name;
        QLineEdit** edit;
    } rows[] = {
        {"显示静态图片        ", "edt_bmp", &edt_bmp},
        {"显示AVI动画，Windows播放 ", "edt_avi", &edt_avi},
        {"显示网络地图", "edt_map", &edt_map},
    };
    int r = 0;
    for (const auto& row : rows) {
        // The items only label the boxes beside them; which one is chosen is never kept.
        auto* item = new QRadioButton(QString::fromUtf8(row.caption), rgp_bmp);
        // The row number becomes the button's id, which is how button(0) below finds the first
        // item.
        rgp_bmpItems->addButton(item, r);
        *row.edit = named(new QLineEdit(rgp_bmp), QString::fromLatin1(row.name));
        (*row.edit)->setAccessibleName(item->text().trimmed());
        grid->addWidget(item, r, 0);
        grid->addWidget(*row.edit, r, 1);
        ++r;
    }
    rgp_bmpItems->button(0)->setChecked(true);
    grid->setColumnStretch(1, 1);
    btn3 = okButton(QStringLiteral("btn3"), this);
}

// Returns its row instead of adding it to the window, as it has no OK button at the side and so
// cannot go through sectionRow.
QHBoxLayout* Tfsz_sys::buildDatabase() {
    GroupBox3 = named(new QGroupBox(QStringLiteral("数据库"), this), QStringLiteral("GroupBox3"));
    auto* rows = new QVBoxLayout(GroupBox3);
    auto* row = new QHBoxLayout;
    btn_restore = named(new QPushButton(QStringLiteral("数据恢复…"), GroupBox3),
                        QStringLiteral("btn_restore"));
    btn_copyserver = named(new QPushButton(QStringLiteral("复制到服务器…"), GroupBox3),
                           QStringLiteral("btn_copyserver"));
    btn_password = named(new QPushButton(QStringLiteral("修改数据库密码"), GroupBox3),
                         QStringLiteral("btn_password"));
    for (QPushButton* b : {btn_restore, btn_copyserver, btn_password}) {
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    row->addStretch(1);
    rows->addLayout(row);
    // Shown while a copy runs.
    pb_copy = named(new QProgressBar(GroupBox3), QStringLiteral("pb_copy"));
    pb_copy->setAccessibleName(QStringLiteral("复制进度"));
    pb_copy->setRange(0, 100);
    pb_copy->setValue(0);
    // While hidden the bar takes no room in the layout, so the size hint that the constructor adds
    // to the window height leaves it out.
    pb_copy->setVisible(false);
    rows->addWidget(pb_copy);
    // Level with the sections above, whose buttons stand to the right.
    auto* line = new QHBoxLayout;
    line->addWidget(GroupBox3, 1);
    // Stands in for the missing side button: 75 is the width set in okButton and 12 the spacing
    // set in sectionRow. The 87 pixels make this box end where the others do; changing either
    // number there means changing it here.
    line->addSpacing(75 + 12);
    return line;
}

void Tfsz_sys::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // Restoring the window from minimized shows it again: what was typed must stay.
    if (!m_loaded) {
        m_loaded = true;
        FormShow();
    }
}

// Sets the boxes from what is stored, so a call overwrites anything typed and not yet confirmed.
// Region names fall back to the defaults when their key is missing; the media paths are read
// without a default of their own.
void Tfsz_sys::FormShow() {
    lab_bmp->setText(kPictureFolderCaption + AppPath + QStringLiteral("image"));
    edts->setText(m_ini.readString(kArea, QStringLiteral("c1"), kDefaultCity));
    edtx->setText(m_ini.readString(kArea, QStringLiteral("c2"), kDefaultDistrict));
    edtz->setText(m_ini.readString(kArea, QStringLiteral("c3"), kDefaultTown));
    edtc->setText(m_ini.readString(kArea, QStringLiteral("c4"), kDefaultCommunity));
    edt_bmp->setText(m_ini.readString(kMedia, QStringLiteral("bmp")));
    edt_avi->setText(m_ini.readString(kMedia, QStringLiteral("avi")));
    edt_map->setText(m_ini.readString(kMedia, QStringLiteral("map")));
    // The clearing boxes have no stored state and start unticked, so a clearing has to be chosen
    // anew after a load.
    chk_clear1->setChecked(false);
    chk_clear2->setChecked(false);
    chk_mask->setChecked(AppSettings::maskOutput());
}

void Tfsz_sys::btn1Click() {
    // The two arrays are paired by index, edts with c1 up to edtc with c4, the same pairs FormShow
    // reads. Reordering one alone would store names under the wrong level.
    const QLineEdit* edits[] = {edts, edtx, edtz, edtc};
    const QString keys[] = {QStringLiteral("c1"), QStringLiteral("c2"), QStringLiteral("c3"),
                            QStringLiteral("c4")};
    for (int i = 0; i < 4; ++i) {
        // Blanks are a name too: only a truly empty box keeps the key as it was.
        if (!edits[i]->text().isEmpty()) {
            m_ini.writeString(kArea, keys[i], edits[i]->text());
        }
    }
    ShowInfo(QStringLiteral("设置完成"));
}

void Tfsz_sys::btn2Click() {
    if (!chk_clear1->isChecked() && !chk_clear2->isChecked()) {
        return;
    }
    if (!AskConfirm(QStringLiteral("真的要清空数据吗？，不能恢复"), QStringLiteral("提醒"))) {
        return;
    }
    // The two clearings do not depend on each other. The links are cleared before the transaction
    // for the people begins, so a failure with the people does not bring the links back.
    if (chk_clear1->isChecked()) {
        m_cn.exec(sql::clearLinks);
    }
    if (chk_clear2->isChecked()) {
        // The log call and the clearing both stand between the start of the transaction and
        // commit(), so neither is committed without the other.
        Transaction t(m_cn);
        PersonLog(m_cn).beforeBulk({}, {});
        m_cn.exec(sql::clearPeople);
        t.commit();
    }
}

// Unlike btn1Click, empty boxes are written too. Emptying the map box and pressing OK thus
// replaces a stored path with an empty one, which is the way to remove it.
void Tfsz_sys::btn3Click() {
    m_ini.writeString(kMedia, QStringLiteral("bmp"), edt_bmp->text());
    m_ini.writeString(kMedia, QStringLiteral("avi"), edt_avi->text());
    m_ini.writeString(kMedia, QStringLiteral("map"), edt_map->text());
}

void Tfsz_sys::btn_passwordClick() {
    // Without an encrypted file the data is on a server, where this window cannot change the
    // password; the clerk gets a message instead of the form.
    if (!m_cn.encryptedFile()) {
        ShowInfo(PasswordChange::serverMessage());
        return;
    }
    // The backup is passed in as a function, so PasswordChange decides when to make it. The
    // dialog's check holds a reference to this object, which must therefore be declared before the
    // dialog and outlive it.
    PasswordChange change(m_cn, [this] { return DataBackup(m_cn).make(); });
    Tfsz_password dialog(
        [&change](const QString& old, const QString& fresh, const QString& repeated) {
            return change.problem(old, fresh, repeated);
        },
        this);
    if (Dialogs::exec(&dialog) != QDialog::Accepted) {
        return;
    }
    QString backup;
    try {
        // The dialog is closed but still exists, so its boxes can be read. run() receives all
        // three texts, the repeated one included, just as the check did.
        backup =
            change.run(dialog.edt_old->text(), dialog.edt_new->text(), dialog.edt_new2->text());
    } catch (const AppError& e) {
        Dialogs::error(QStringLiteral("修改数据库密码失败。\n") + e.message());
        return;
    }
    PlainMessage(
        QStringLiteral("数据库密码已修改。修改前的数据已备份到 %1（这个备份仍用原密码打开）。")
            .arg(QDir::toNativeSeparators(backup)));
}

void Tfsz_sys::btn_restoreClick() {
    const auto window = std::make_unique<Tfsz_restore>(m_cn, this);
    Dialogs::exec(window.get());
    // Restoring is possible more than once while this window is open. If the first visit replaced
    // the database and the second was closed without a restore, the result must stay true.
    m_restored = m_restored || window->restored();
}

void Tfsz_sys::btn_copyserverClick() {
    if (m_cn.dialect() == Dialect::PostgreSQL) {
        ShowInfo(QStringLiteral("现在使用的已经是服务器数据库。"));
        return;
    }
    if (!AskConfirm(
            QStringLiteral("把本机数据库 vemra.udl 中的全部数据复制到 dorn.udl "
                           "指定的服务器数据库吗？\n服务器上已有人员或小区、楼栋信息时不会复制。"),
            QStringLiteral("复制到服务器"))) {
        return;
    }
    QList<DatabaseCopy::Table> tables;
    // The bar still stands at 100 after an earlier successful copy, so it goes back to 0 before it
    // is shown.
    pb_copy->setValue(0);
    pb_copy->setVisible(true);
    setEnabled(false);
    try {
        // The window keeps painting its progress; no click reaches it meanwhile.
        tables = OfficeCopy::toServer(m_cn, AppPath, [this](qint64 done, qint64 total) {
            // An empty total would divide by zero and counts as finished. Otherwise 50 of 200
            // gives 50 * 100 / 200 = 25. The product is formed in 64 bits and narrowed only as a
            // percentage, so large counts do not overflow.
            pb_copy->setValue(total > 0 ? int(done * 100 / total) : 100);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    } catch (const AppError& e) {
        // The window is enabled again before the error message opens; the successful path does the
        // same before its question.
        setEnabled(true);
        pb_copy->setVisible(false);
        Dialogs::error(QStringLiteral("复制到服务器失败，服务器数据库没有改动。\n") + e.message());
        return;
    }
    setEnabled(true);
    pb_copy->setValue(100);
    if (AskConfirm(QStringLiteral("已复制到服务器：%1。\n现在改用服务器数据库吗？"
                                  "（设置文件 tessaly.ini 中 [database] kind=SQL，"
                                  "重新启动程序后生效）")
                       .arg(OfficeCopy::summary(tables)),
                   QStringLiteral("复制到服务器"))) {
        // This stores the choice for the next start. The window goes on working with m_cn, still
        // the file database, until the program is restarted.
        AppSettings::storeDbKind(QStringLiteral("SQL"));
        ShowInfo(QStringLiteral("设置完成，请重新启动程序。"));
    }
}

void Tfsz_sys::chk_maskClick() {
    const bool on = chk_mask->isChecked();
    if (!reportErrors([on] { AppSettings::setMaskOutput(on); })) {
        // Reads the setting back instead of inverting the box, so the box shows what is in force
        // after the failed write.
        chk_mask->setChecked(AppSettings::maskOutput());
    }
}

}  // namespace tessaly
