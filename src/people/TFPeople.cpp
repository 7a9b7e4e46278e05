/*
 * Shows one record of a Dataset in a form of fixed positions and writes each text change straight
 * back into it, so nothing has to be collected on saving. The table kInputs drives the building of
 * the inputs, and m_inputs then maps each field to its input. loadRecord carries values from
 * record to inputs, writeField from input to record; m_loading keeps a load from being written
 * back, and m_writing keeps a write from causing a reload. Saving posts the record, and a doubtful
 * identity number asks for confirmation but does not block.
 */
#include "people/TFPeople.h"

#include "core/IdentityNumber.h"
#include "core/Text.h"
#include "data/Dataset.h"
#include "data/PeopleColumns.h"
#include "data/PersonRecord.h"
#include "people/GbLengthValidator.h"
#include "people/PersonHistoryDialog.h"
#include "ui/Dialogs.h"
#include "ui/Icons.h"
#include "ui/SharedRoutines.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace tessaly {

namespace {

enum class Kind { Text, List };

// field ties an input to its entry in kPeopleColumns, which supplies the caption and the length
// limit. row and col are cells of the form's grid; width is the control's width in pixels,
// unrelated to the column width that limits the text.
struct Input {
    const char* name;
    const char* field;
    int row;  // 0..6
    int col;  // 0..2
    Kind kind;
    int width;
};

// In tab order; the tab order is the form's, not the visual order.
constexpr Input kInputs[] = {
    {"Edit1", "dwhzlh1", 0, 0, Kind::Text, 121},
    {"Edit2", "fh1", 0, 1, Kind::Text, 121},
    {"Edit3", "fz1", 0, 2, Kind::Text, 121},
    {"Edit4", "xm1", 1, 0, Kind::Text, 121},
    {"Edit5", "sfzz1", 1, 1, Kind::Text, 121},
    {"Edit6", "yhzgx1", 2, 0, Kind::Text, 121},
    {"Edit7", "sfzh1", 2, 1, Kind::Text, 121},
    {"Edit8", "hkszd1", 2, 2, Kind::Text, 121},
    {"Edit9", "mz1", 3, 0, Kind::Text, 121},
    {"Edit12", "bycs1", 4, 1, Kind::Text, 121},
    {"Edit13", "hc1", 4, 2, Kind::Text, 121},
    {"Edit14", "zy1", 5, 0, Kind::Text, 121},
    {"Edit15", "fwcs1", 5, 1, Kind::Text, 121},
    {"Edit16", "lxdh1", 5, 2, Kind::Text, 121},
    {"Edit18", "bzb1", 6, 1, Kind::Text, 391},
    {"RzDBComboBox1", "xb1", 1, 2, Kind::List, 124},
    {"DBComboBox1", "whcd1", 3, 1, Kind::List, 120},
    {"DBComboBox2", "hyzk1", 3, 2, Kind::List, 120},
    {"DBEdit1", "jhsj1", 4, 0, Kind::Text, 121},
    {"DBEdit2", "lrsj1", 6, 0, Kind::Text, 121},
};

// Pixel positions of the grid. Row 6 starts at 12 + 6 * 33 = 210 and ends at 230, above the button
// strip that begins at 274 - 29 = 245. Edit18 starts at 369 and is 391 wide, so it reaches 760 and
// fills column 2 as well; row 6 can take no further input there.
constexpr int kLabelLeft[] = {19, 277, 535};
constexpr int kControlLeft[] = {121, 369, 641};
constexpr int kFirstTop = 12;
constexpr int kRowStep = 33;
constexpr int kControlHeight = 20;

// An unknown field gets the first entry instead of an error, so a misspelt name in kInputs would
// show up as a wrong caption and length limit.
const PeopleColumn& columnOf(const QString& field) {
    for (const PeopleColumn& c : kPeopleColumns) {
        if (field == QLatin1String(c.field)) {
            return c;
        }
    }
    return kPeopleColumns[0];
}

// Any field other than the two tested here gets the last list, so a new List input needs a branch
// of its own.
QStringList pickList(const QString& field) {
    if (field == QLatin1String("xb1")) {
        return {QStringLiteral("男"), QStringLiteral("女")};
    }
    if (field == QLatin1String("whcd1")) {
        return {QStringLiteral("博士研究生"), QStringLiteral("硕士研究生"),
                QStringLiteral("大学本科"),   QStringLiteral("大专"),
                QStringLiteral("高中及中专"), QStringLiteral("初中"),
                QStringLiteral("小学")};
    }
    // The empty third item clears the field.
    return {QStringLiteral("未婚"), QStringLiteral("初婚"), QString()};
}

}  // namespace

TFPeople::TFPeople(Dataset& people, QWidget* parent)
    : QDialog(parent), ds(&people), m_people(&people) {
    setObjectName(QStringLiteral("FPeople"));
    setWindowTitle(QStringLiteral("人口信息登记"));
    setFixedSize(789, 274);
    setSizeGripEnabled(false);
    buildControls();
    loadRecord();

    connect(m_people, &Dataset::currentChanged, this, &TFPeople::loadRecord);
    // A rowChanged during the form's own write must not reload: setText on the input being typed
    // in would move its cursor to the end.
    connect(m_people, &Dataset::rowChanged, this, [this] {
        if (!m_writing) {
            loadRecord();
        }
    });
    // An exception must not escape from a slot into Qt's event loop, so the handlers that touch
    // the data run inside reportErrors.
    connect(SpeedButton1, &QToolButton::clicked, this,
            [this] { reportErrors([this] { SpeedButton1Click(); }); });
    connect(SpeedButton2, &QToolButton::clicked, this, &TFPeople::SpeedButton2Click);
    connect(BtnHistory, &QToolButton::clicked, this,
            [this] { reportErrors([this] { BtnHistoryClick(); }); });
    Edit1->setFocus();
}

// Walks kInputs once, so creation, tab order and m_inputs all follow the table. The named members
// are looked up in the map and can be set after the loop at the earliest; the code below that uses
// Edit7 and DBComboBox1 depends on them.
void TFPeople::buildControls() {
    QWidget* previous = nullptr;
    for (const Input& in : kInputs) {
        const QString field = QString::fromLatin1(in.field);
        const PeopleColumn& column = columnOf(field);
        const int top = kFirstTop + in.row * kRowStep;
        // The two date inputs start one pixel further left: in column 0 at 120 instead of 121.
        const bool dateBox = field == QLatin1String("jhsj1") || field == QLatin1String("lrsj1");
        const int left = kControlLeft[in.col] - (dateBox ? 1 : 0);

        auto* label = new QLabel(QString::fromUtf8(column.caption), this);
        label->setObjectName(QStringLiteral("Label_") + field);
        label->adjustSize();
        label->move(kLabelLeft[in.col], top + (kControlHeight - label->height()) / 2);

        QWidget* input = nullptr;
        auto* limit = new GbLengthValidator(column.width, this);
        if (in.kind == Kind::Text) {
            auto* edit = new QLineEdit(this);
            edit->setValidator(limit);
            connect(edit, &QLineEdit::textChanged, this,
                    [this, field](const QString& text) { writeField(field, text); });
            input = edit;
        } else {
            auto* list = new QComboBox(this);
            // Editable, so that a stored value outside the list can still be shown and kept;
            // NoInsert keeps typed values from joining the list.
            list->setEditable(true);
            list->setInsertPolicy(QComboBox::NoInsert);
            list->addItems(pickList(field));
            list->setValidator(limit);
            // Adding items to an empty combo box selects the first one. Clearing that before the
            // connect below keeps a default such as 男 from being written into the record.
            list->setCurrentIndex(-1);
            connect(list, &QComboBox::editTextChanged, this,
                    [this, field](const QString& text) { writeField(field, text); });
            input = list;
        }
        input->setObjectName(QString::fromLatin1(in.name));
        input->setGeometry(left, top, in.width, kControlHeight);
        input->setAccessibleName(label->text());
        label->setBuddy(input);
        m_inputs.insert(field, input);
        if (previous) {
            QWidget::setTabOrder(previous, input);
        }
        previous = input;
    }
    // The casts are unchecked: fields looked up with edit must be of Kind::Text in kInputs, those
    // with list of Kind::List. A field missing from the table gives a null pointer.
    auto edit = [this](const char* field) { return static_cast<QLineEdit*>(inputFor(field)); };
    auto list = [this](const char* field) { return static_cast<QComboBox*>(inputFor(field)); };
    Edit1 = edit("dwhzlh1");
    Edit2 = edit("fh1");
    Edit3 = edit("fz1");
    Edit4 = edit("xm1");
    Edit5 = edit("sfzz1");
    RzDBComboBox1 = list("xb1");
    Edit6 = edit("yhzgx1");
    Edit7 = edit("sfzh1");
    Edit8 = edit("hkszd1");
    Edit9 = edit("mz1");
    DBComboBox1 = list("whcd1");
    DBComboBox2 = list("hyzk1");
    DBEdit1 = edit("jhsj1");
    Edit12 = edit("bycs1");
    Edit13 = edit("hc1");
    Edit14 = edit("zy1");
    Edit15 = edit("fwcs1");
    Edit16 = edit("lxdh1");
    DBEdit2 = edit("lrsj1");
    Edit18 = edit("bzb1");

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setGeometry(0, height() - 29, width(), 29);
    CheckLXNew = new QCheckBox(QStringLiteral("连续新增"), Panel1);
    CheckLXNew->setObjectName(QStringLiteral("CheckLXNew"));
    CheckLXNew->setChecked(false);
    CheckLXNew->adjustSize();
    CheckLXNew->move(535, (29 - CheckLXNew->height()) / 2);
    auto button = [this](const char* name, const QString& caption, const char* icon, int left) {
        auto* b = new QToolButton(Panel1);
        b->setObjectName(QString::fromLatin1(name));
        b->setText(caption);
        b->setIcon(Icons::tool(icon));
        b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        // A click leaves the focus in the current input, so pressing 保存 does not itself cause
        // editingFinished. SpeedButton1Click works out the identity warning anew and does not rely
        // on Edit7Exit having run.
        b->setFocusPolicy(Qt::NoFocus);
        b->setGeometry(left, 3, 70, 22);
        return b;
    };
    SpeedButton1 = button("SpeedButton1", QStringLiteral("保存"), "save", 641);
    SpeedButton2 = button("SpeedButton2", QStringLiteral("取消"), "cancel", 715);
    BtnHistory = button("BtnHistory", QStringLiteral("历史记录"), "query", 19);
    BtnHistory->setFixedWidth(90);

    // The space between the rows holds the note; it takes no focus and no tab stop.
    LabelSfzhCheck = new QLabel(this);
    LabelSfzhCheck->setObjectName(QStringLiteral("LabelSfzhCheck"));
    LabelSfzhCheck->setStyleSheet(QStringLiteral("color: #c00000;"));
    QFont small = LabelSfzhCheck->font();
    small.setPixelSize(11);
    LabelSfzhCheck->setFont(small);
    // Edit7 is in row 2 and covers 78 to 97, so the note takes 98 to 109 and just fits above row
    // 3, which starts at 111.
    LabelSfzhCheck->setGeometry(Edit7->x(), Edit7->geometry().bottom() + 1, 260, 12);
    LabelSfzhCheck->hide();
    // editingFinished comes with Enter as well as with leaving the field.
    connect(Edit7, &QLineEdit::editingFinished, this,
            [this] { reportErrors([this] { Edit7Exit(); }); });

    // Form tab order: ... 备注, 性别, 文化程度, the strip's check box, 婚姻状况, the two dates.
    QWidget::setTabOrder(DBComboBox1, CheckLXNew);
    QWidget::setTabOrder(CheckLXNew, DBComboBox2);
}

// For an unknown field inputFor gives null, both casts then give null too, and the result is
// empty.
QString TFPeople::inputText(const QString& field) const {
    QWidget* w = inputFor(field);
    if (auto* edit = qobject_cast<QLineEdit*>(w)) {
        return edit->text();
    }
    if (auto* list = qobject_cast<QComboBox*>(w)) {
        return list->currentText();
    }
    return {};
}

// Without an active dataset or a current row the inputs are cleared, and a field the query does
// not return shows as empty. Each setText here fires the change signal, which writeField ignores
// while m_loading is set; otherwise merely showing a record would modify it.
void TFPeople::loadRecord() {
    if (m_loading) {
        return;
    }
    m_loading = true;
    const bool hasRecord = m_people && m_people->isActive() && m_people->recNo() >= 0;
    for (auto it = m_inputs.cbegin(); it != m_inputs.cend(); ++it) {
        const QString text =
            hasRecord && m_people->fieldIndex(it.key()) >= 0 ? m_people->text(it.key()) : QString();
        if (auto* edit = qobject_cast<QLineEdit*>(it.value())) {
            edit->setText(text);
        } else if (auto* list = qobject_cast<QComboBox*>(it.value())) {
            list->setEditText(text);
        }
    }
    m_loading = false;
    if (LabelSfzhCheck) {
        // identityWarning reads the inputs, so it has to follow the loop that fills them with the
        // new person's values.
        const QString warning = identityWarning();
        LabelSfzhCheck->setText(warning);
        LabelSfzhCheck->setVisible(!warning.isEmpty());
    }
}

// Changes made by code arrive here too: this is how the number and the sex set by Edit7Exit reach
// the record. m_people is a QPointer and turns null once the dataset is destroyed, which the test
// covers.
void TFPeople::writeField(const QString& field, const QString& text) {
    if (m_loading || !m_people) {
        return;
    }
    m_writing = true;
    reportErrors([&] { m_people->setValue(field, text); });
    m_writing = false;
}

QString TFPeople::identityWarning() const {
    return IdentityNumber::warning(Edit7->text(), RzDBComboBox1->currentText(),
                                   Dialogs::now().date());
}

void TFPeople::Edit7Exit() {
    const QString number = Edit7->text();
    const QString stored = IdentityNumber::normalized(number);
    // Set just when it differs, since setText moves the cursor and writes to the record.
    if (stored != number) {
        Edit7->setText(stored);
    }
    // The sex is filled in when the number is valid and the box is blank; a value already entered
    // is kept, and a contradiction appears in the warning instead. This must come before
    // identityWarning, which looks at both inputs.
    if (IdentityNumber::isValid(stored, Dialogs::now().date()) &&
        TrimBlanks(RzDBComboBox1->currentText()).isEmpty()) {
        RzDBComboBox1->setEditText(IdentityNumber::sex(stored));
    }
    const QString warning = identityWarning();
    LabelSfzhCheck->setText(warning);
    LabelSfzhCheck->setVisible(!warning.isEmpty());
}

void TFPeople::SpeedButton1Click() {
    // missing is the message to show, not a field name.
    const QString missing = personrecord::missingField(Edit1->text(), Edit4->text());
    if (!missing.isEmpty()) {
        ShowInfo(missing);
        return;
    }
    const QString warning = identityWarning();
    // Declining leaves the window open with the record still unsaved.
    if (!warning.isEmpty() &&
        !AskConfirm(QStringLiteral("身份证号校验未通过（%1），仍然保存吗？").arg(warning),
                    QStringLiteral("提醒"))) {
        return;
    }
    // If post throws, the rest is skipped, so the window stays open with what was typed.
    ds->post();
    LabelSfzhCheck->hide();
    // The tick counts for new records alone; with EntryMode 0 the window closes after saving.
    // After append the form stands on a fresh record, which remains pending if the window is
    // closed then.
    if (CheckLXNew->isChecked() && EntryMode != 0) {
        ds->append();
        Edit1->setFocus();
        return;
    }
    accept();
}

void TFPeople::SpeedButton2Click() {
    reject();
}

void TFPeople::BtnHistoryClick() {
    // A query without an id column and a record not yet saved both end as a null QVariant, so the
    // one test below covers them.
    const QVariant id =
        ds->fieldIndex(QStringLiteral("id")) >= 0 ? ds->value(QStringLiteral("id")) : QVariant();
    if (id.isNull()) {
        ShowInfo(QStringLiteral("这条记录还没有保存，没有历史记录。"));
        return;
    }
    PersonHistoryDialog::showFor(*ds->connection(), id.toLongLong(), Edit4->text(), this);
}

void TFPeople::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // QDialog would turn Escape into reject and Enter into a click on a default button.
            // Accepting the event here also keeps it from travelling on to the parent.
            event->accept();
            return;
        default:
            QDialog::keyPressEvent(event);
    }
}

}  // namespace tessaly
