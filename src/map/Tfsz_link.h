#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;

namespace tessaly {

class TFdm;

// The link name dialog: names a residential area or a building, and for a building takes its
// floors and households per floor. The caller sets LinkKind ("xq" area, "ld" building) and,
// to modify, LinkAction "modi" and the current name, runs it modally and then reads the name
// box of the kind (trimmed with trimmedName; empty means cancelled) and the spin edits.
// A caller that knows the link's row sets LinkId, and NameCheck to refuse names at OK.
class Tfsz_link : public QDialog {
    Q_OBJECT
public:
    explicit Tfsz_link(TFdm& dm, QWidget* parent = nullptr);

    // Leading and trailing blanks and control characters go; ideographic spaces stay, as
    // they are part of a name.
    static QString trimmedName(const QString& text);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    void FormShow();
    void btnok1Click();
    void btnok2Click();
    void btncancel1Click();
    void btncancel2Click();
    bool FormCloseQuery() const;

    QString LinkKind;
    QString LinkAction;
    // The row of the link being modified; its counts are read by it rather than by name.
    int LinkId = 0;
    // Why a trimmed name cannot be taken, "" when it can; OK then shows why and stays open.
    std::function<QString(const QString& name)> NameCheck;
    // The width of the name column on the server.
    static constexpr int kMaxNameLength = 100;

    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;
    QWidget* TabSheet2 = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* edt_xq = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* btnok1 = nullptr;
    QPushButton* btncancel1 = nullptr;
    QLabel* Label2 = nullptr;
    QLineEdit* edt_ld = nullptr;
    QLabel* Label3 = nullptr;
    QSpinBox* SpinEdit1 = nullptr;
    QLabel* Label4 = nullptr;
    QSpinBox* SpinEdit2 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label10 = nullptr;
    QPushButton* btnok2 = nullptr;
    QPushButton* btncancel2 = nullptr;

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void buildAreaTab();
    void buildBuildingTab();
    void loadBuildingCounts();
    void finish(QLineEdit* name, bool ok);

    TFdm& m_dm;
    int m_tag = 0;
    bool m_shown = false;
};

}  // namespace tessaly
