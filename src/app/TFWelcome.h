#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace tessaly {

// The first window on an application folder without an office's data: make new data, write
// the demo into the folder, or choose a folder that holds an office's data.
class TFWelcome : public QDialog {
    Q_OBJECT
public:
    explicit TFWelcome(QWidget* parent = nullptr);

    // After acceptance: the folder that now holds the office's data.
    QString folder() const { return m_folder; }

    void btn_newClick();
    void btn_demoClick();
    void btn_openClick();

    QLabel* lab_folder = nullptr;
    QPushButton* btn_new = nullptr;
    QPushButton* btn_demo = nullptr;
    QPushButton* btn_open = nullptr;

private:
    void finish(const QString& folder);

    QString m_folder;
};

}  // namespace tessaly
