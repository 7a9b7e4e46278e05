/*
 * Asks for the four place names and the password of a new database, and closes as accepted only
 * when the password passes its checks. The constructor builds the form with default places filled
 * in; btnOKClick validates, and the caller then reads places() and password(). Nothing is written
 * to disk here.
 */
#include "app/TFNewData.h"

#include "admin/Tfsz_sys.h"
#include "core/AppSettings.h"
#include "ui/DialogParts.h"
#include "ui/Named.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <tuple>

namespace tessaly {

TFNewData::TFNewData(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FNewData"));
    setWindowTitle(QStringLiteral("新建社区数据"));
    auto* column = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Ties each object name to the member that receives the field and to its default text, so one
    // loop can build all four rows.
    const struct {
        const char* name;
        QLineEdit** edit;
        QString value;
    } places[] = {{"edts", &edts, Tfsz_sys::kDefaultCity},
                  {"edtx", &edtx, Tfsz_sys::kDefaultDistrict},
                  {"edtz", &edtz, Tfsz_sys::kDefaultTown},
                  {"edtc", &edtc, Tfsz_sys::kDefaultCommunity}};
    int level = 0;
    for (const auto& p : places) {
        // level walks kPlaceCaptions in step with places, so both must keep the same order. The
        // accessible name below drops the caption's last character.
        const QString caption = Tfsz_sys::kPlaceCaptions[level++];
        *p.edit = named(new QLineEdit(p.value, this), QString::fromLatin1(p.name));
        (*p.edit)->setAccessibleName(caption.chopped(1));
        form->addRow(caption, *p.edit);
    }
    edt_pass1 =
        addPasswordRow(form, this, QStringLiteral("edt_pass1"), QStringLiteral("数据库密码："));
    edt_pass2 =
        addPasswordRow(form, this, QStringLiteral("edt_pass2"), QStringLiteral("再次输入密码："));
    column->addLayout(form);

    auto* note = new QLabel(
        QStringLiteral("数据库用此密码加密保存。请牢记密码：忘记密码后数据无法打开。"), this);
    note->setWordWrap(true);
    column->addWidget(note);
    lab_hint = addHintLine(column, this);
    std::tie(btnOK, btnCancel) = addOkCancelRow(column, this, QStringLiteral("btnOK"));
    connect(btnOK, &QPushButton::clicked, this, &TFNewData::btnOKClick);
    setMinimumWidth(380);
}

// The values are passed by position: city, district, town, community.
NewOffice::Places TFNewData::places() const {
    return {edts->text(), edtx->text(), edtz->text(), edtc->text()};
}

QString TFNewData::password() const {
    return edt_pass1->text();
}

// Stops at the first failed check, shows the reason in lab_hint and moves the focus to the field
// concerned.
void TFNewData::btnOKClick() {
    if (edt_pass1->text().isEmpty()) {
        lab_hint->setText(QStringLiteral("请输入数据库密码。"));
        edt_pass1->setFocus();
        return;
    }
    // An empty result means the password is acceptable; otherwise the text is the reason to show.
    if (const QString why = AppSettings::passwordProblem(edt_pass1->text()); !why.isEmpty()) {
        lab_hint->setText(why);
        edt_pass1->setFocus();
        return;
    }
    // Only the repetition is cleared, so the first entry need not be typed again.
    if (edt_pass1->text() != edt_pass2->text()) {
        lab_hint->setText(QStringLiteral("两次输入的密码不一致，请重新输入。"));
        edt_pass2->clear();
        edt_pass2->setFocus();
        return;
    }
    accept();
}

}  // namespace tessaly
