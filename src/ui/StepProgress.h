#pragma once

#include <QString>
#include <functional>
#include <memory>

class QProgressDialog;
class QWidget;

namespace tessaly {

// The progress window of long work done in steps on the GUI thread, with 取消. It is
// application-modal: what the work reads must not change under it. Between two steps it paints
// and takes the clerk's click.
class StepProgress {
public:
    StepProgress(QWidget* parent, QString objectName, QString title);
    ~StepProgress();
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;

    // Shows the window, or changes what the shown one says, with a bar up to maximum.
    void show(const QString& label, int maximum);
    bool isShown() const { return m_dialog != nullptr; }
    void setLabel(const QString& label);
    // Shows value and handles what is pending; false once 取消 was pressed. Without the
    // window shown nothing is handled and the work goes on.
    bool step(int value);
    // For work that says how far it is in per mille and calls this after each step but the
    // last: the window shows with label at the first call, so work done in one step shows none.
    bool stepPermille(const QString& label, int permille);
    // Runs work that cannot stop halfway on a thread of its own while the shown window, saying
    // label, keeps painting without 取消 and cannot be closed; without the window shown, work
    // runs here. What work throws is thrown here. Work must touch no widget.
    void waitFor(const QString& label, const std::function<void()>& work);
    void close();

private:
    QWidget* m_parent;
    QString m_objectName;
    QString m_title;
    std::unique_ptr<QProgressDialog> m_dialog;
};

}  // namespace tessaly
