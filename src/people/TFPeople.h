#pragma once

#include <QDialog>
#include <QHash>
#include <QPointer>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;
class QWidget;

namespace tessaly {

class Dataset;

// The person entry window "人口信息登记". It owns no data: its twenty inputs show and change
// the current record of the register query, which the caller has put into insert (EntryMode
// 1) or edit (EntryMode 0) state. Saving checks the building and the name, posts the record
// and, in continuous-add mode, appends the next one. The window never cancels the record:
// closed without saving, the record stays pending for the register page to decide.
class TFPeople : public QDialog {
    Q_OBJECT
public:
    explicit TFPeople(Dataset& people, QWidget* parent = nullptr);

    int EntryMode = 1;
    Dataset* ds;

    void SpeedButton1Click();
    void SpeedButton2Click();
    // The history of the person shown; a record not yet saved has none.
    void BtnHistoryClick();

    // The input of a field of main, for the register and tests.
    QWidget* inputFor(const QString& field) const { return m_inputs.value(field); }
    // The text the input of field shows.
    QString inputText(const QString& field) const;

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QComboBox* RzDBComboBox1 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;
    QComboBox* DBComboBox1 = nullptr;
    QComboBox* DBComboBox2 = nullptr;
    QLineEdit* DBEdit1 = nullptr;
    QLineEdit* Edit12 = nullptr;
    QLineEdit* Edit13 = nullptr;
    QLineEdit* Edit14 = nullptr;
    QLineEdit* Edit15 = nullptr;
    QLineEdit* Edit16 = nullptr;
    QLineEdit* DBEdit2 = nullptr;
    QLineEdit* Edit18 = nullptr;
    QWidget* Panel1 = nullptr;
    QCheckBox* CheckLXNew = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QToolButton* SpeedButton2 = nullptr;
    QToolButton* BtnHistory = nullptr;
    // Under 身份证号: what the check of the number found, in red; hidden when nothing.
    QLabel* LabelSfzhCheck = nullptr;

protected:
    // Enter and Escape neither save nor close.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void buildControls();
    void loadRecord();
    void writeField(const QString& field, const QString& text);
    // Leaving 身份证号: stores an 'x' as 'X', fills an empty 性别 from the number, shows the
    // problem under the field.
    void Edit7Exit();
    // What is wrong with the number and 性别 together; empty when nothing (or no number).
    QString identityWarning() const;

    QPointer<Dataset> m_people;
    QHash<QString, QWidget*> m_inputs;
    bool m_loading = false;
    bool m_writing = false;
};

}  // namespace tessaly
