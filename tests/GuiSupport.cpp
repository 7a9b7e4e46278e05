#include "TestSupport.h"

#include <QApplication>
#include <QInputMethodEvent>

namespace tessaly::test {

void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(widget, c.toLatin1());
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString(c));
            QApplication::sendEvent(widget, &commit);
        }
    }
}

}  // namespace tessaly::test
