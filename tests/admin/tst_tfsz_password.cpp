/*
 * Exercises the password dialog on its own, apart from the window that opens it. The dialog is
 * given a checking function that takes the old, the new and the repeated entry and returns a hint,
 * where an empty string means the entries pass. One test covers labels and hidden input with a
 * stub check. The other types rows of entries against a real PasswordChange on a fresh database
 * and compares both the dialog result and the hint label.
 */
#include "TestSupport.h"

#include "admin/Tfsz_password.h"
#include "core/AppSettings.h"
#include "data/PasswordChange.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace tessaly;

class tst_PasswordDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this before each test function and each data row, so a row does not see the
    // dialogs recorded by the one before.
    void init() { Dialogs::reset(); }

    void entriesAreHiddenAndNamed();
    void okAcceptsOnlyWhatPasses_data();
    void okAcceptsOnlyWhatPasses();
};

void tst_PasswordDialog::entriesAreHiddenAndNamed() {
    // No button is pressed in this test, so a check that accepts everything is enough.
    Tfsz_password dialog([](const QString&, const QString&, const QString&) { return QString(); });
    QCOMPARE(dialog.windowTitle(), QStringLiteral("修改数据库密码"));
    const struct {
        QLineEdit* edit;
        const char* name;
        const char* accessible;
    } fields[] = {{dialog.edt_old, "edt_old", "原密码"},
                  {dialog.edt_new, "edt_new", "新密码"},
                  {dialog.edt_new2, "edt_new2", "再次输入新密码"}};
    for (const auto& f : fields) {
        QCOMPARE(f.edit->objectName(), QString::fromLatin1(f.name));
        QCOMPARE(f.edit->echoMode(), QLineEdit::Password);
        QCOMPARE(f.edit->accessibleName(), QString::fromUtf8(f.accessible));
    }
    QCOMPARE(dialog.btnOK->text(), QStringLiteral("确　定"));
    QCOMPARE(dialog.btnCancel->text(), QStringLiteral("取　消"));
}

void tst_PasswordDialog::okAcceptsOnlyWhatPasses_data() {
    QTest::addColumn<QString>("typedOld");
    QTest::addColumn<QString>("fresh");
    QTest::addColumn<QString>("repeated");
    QTest::addColumn<QString>("hint");  // empty: accepted
    const QString cur = AppSettings::shippedPassword();
    QTest::newRow("accepted") << cur << "abc,1;2"
                              << "abc,1;2"
                              << "";
    QTest::newRow("wrong old") << "abc"
                               << "abc,1;2"
                               << "abc,1;2"
                               << "原密码不正确。";
    QTest::newRow("empty new") << cur << ""
                               << ""
                               << "新密码不能为空。";
    // The entries differ only in the last character, 2 against 3, with a correct old password, so
    // the mismatch is the one thing left to refuse.
    QTest::newRow("mismatch") << cur << "abc,1;2"
                              << "abc,1;3"
                              << "两次输入的新密码不一致，请重新输入。";
}

void tst_PasswordDialog::okAcceptsOnlyWhatPasses() {
    QFETCH(QString, typedOld);
    QFETCH(QString, fresh);
    QFETCH(QString, repeated);
    QFETCH(QString, hint);
    test::UserConfig user;
    test::TempAppFolder folder;
    auto cn = test::makeSqlCipherDatabase();
    const PasswordChange change(*cn, [] { return QString(); });
    // The check holds a reference to change, which therefore has to be declared before the dialog
    // and outlive it.
    Tfsz_password dialog([&change](const QString& o, const QString& n, const QString& r) {
        return change.problem(o, n, r);
    });
    // Registered before exec, because the typing and the click have to happen while the dialog is
    // open.
    Dialogs::setNextModal([&](QDialog*) {
        test::typeText(dialog.edt_old, typedOld);
        test::typeText(dialog.edt_new, fresh);
        test::typeText(dialog.edt_new2, repeated);
        QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    });
    const int result = Dialogs::exec(&dialog);
    // An empty hint has to go with Accepted and a non-empty one with any other result.
    QCOMPARE(result == QDialog::Accepted, hint.isEmpty());
    QCOMPARE(dialog.lab_hint->text(), hint);
}

TESSALY_TEST_MAIN(tst_PasswordDialog)
#include "tst_tfsz_password.moc"
