#include "ui/PageControl.h"

namespace tessaly {

PageControl::PageControl(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, &PageControl::onCurrentChanged);
}

void PageControl::setActivePageIndex(int index) {
    if (index >= 0 && index < count() && index != currentIndex()) {
        setCurrentIndex(index);
    }
}

void PageControl::setActivePage(QWidget* page) {
    setActivePageIndex(indexOf(page));
}

void PageControl::onCurrentChanged(int index) {
    // Adding the first page makes it current without a change a user could see.
    if (m_active == -1 && count() == 1 && index == 0) {
        m_active = 0;
        return;
    }
    if (index != m_active) {
        m_active = index;
        Q_EMIT changed();
    }
}

}  // namespace tessaly
