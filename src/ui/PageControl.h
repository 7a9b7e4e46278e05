#pragma once

#include <QTabWidget>

namespace tessaly {

// A tab control whose change event fires exactly once per real change of the active page,
// after the new page has become active, whether code or the user changed it.
class PageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit PageControl(QWidget* parent = nullptr);

    int activePageIndex() const { return currentIndex(); }
    void setActivePageIndex(int index);
    QWidget* activePage() const { return currentWidget(); }
    void setActivePage(QWidget* page);
    bool isActivePage(const QWidget* page) const { return currentWidget() == page; }

Q_SIGNALS:
    void changed();

private:
    void onCurrentChanged(int index);
    int m_active = -1;
};

}  // namespace tessaly
