#pragma once

#include "BenchRegister.h"
#include "BenchTiming.h"
#include "app/TFMain.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/PeopleSearch.h"
#include "data/Statements.h"
#include "people/DataGrid.h"
#include "people/RegisterPage.h"
#include "ui/PageControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <algorithm>

// What the register benchmarks share: a register of believable people, the register page of the
// main window, a change of its value box timed as the clerk sees it, and the same search
// statement alone.
namespace tessaly::bench {

// People spread over 20 buildings of 50 floors and 50 rooms, every field filled the way the
// register is filled in practice.
inline void fillPeople(Connection& cn, int people) {
    const QStringList surnames{"王", "李", "张", "刘", "陈", "杨", "赵", "黄", "周", "吴"};
    const QStringList given{"建国", "秀英", "伟", "芳", "磊", "静", "海燕", "志强", "丽", "军"};
    fillRegister(cn, people, [&](int i) {
        const int room = i / 2;
        const QString name = surnames[i % 10] + given[(i / 10) % 10];
        return QStringList{QStringLiteral("%1号楼").arg(room / 2500 % 20 + 1),
                           QStringLiteral("%1-%2")
                               .arg(room / 50 % 50 + 1, 2, 10, QLatin1Char('0'))
                               .arg(room % 50 + 1, 2, 10, QLatin1Char('0')),
                           name,
                           name,
                           QStringLiteral("否"),
                           i % 2 ? QStringLiteral("男") : QStringLiteral("女"),
                           i % 2 ? QStringLiteral("户主") : QStringLiteral("配偶"),
                           QStringLiteral("3201021980%1").arg(i, 8, 10, QLatin1Char('0')),
                           QStringLiteral("江苏省南京市秦淮区夫子庙街道"),
                           QStringLiteral("汉族"),
                           QStringLiteral("大学本科"),
                           QStringLiteral("初婚"),
                           QStringLiteral("2005-10-01"),
                           QStringLiteral("无"),
                           QStringLiteral("1"),
                           QStringLiteral("职员"),
                           QStringLiteral("南京市某某有限公司"),
                           QStringLiteral("1390000%1").arg(i % 10000, 4, 10, QLatin1Char('0')),
                           QStringLiteral("2010-03-15"),
                           QString()};
    });
}

// The main window at a clerk's size, shown on its register page with the search columns filled.
inline RegisterPage& showRegister(TFMain& w) {
    w.resize(1280, 800);
    w.show();
    RegisterPage& page = *w.people;
    page.FillSearchColumns();
    w.pc1->setActivePage(w.sheet_rymx);
    return page;
}

// One change of the value box through the event loop: when the grid first painted after it,
// the longest single turn of the loop (the longest the window could not paint) and when the
// rows asked for had all been read, painted and drawn by the X server.
struct Keystroke {
    double firstPaint = 0;
    double longestTurn = 0;
    double settled = 0;
};

class RegisterTyping {
public:
    explicit RegisterTyping(RegisterPage& page) : m_page(page) {
        m_page.DBGridEh1->viewport()->installEventFilter(&m_spy);
    }
    ~RegisterTyping() { m_page.DBGridEh1->viewport()->removeEventFilter(&m_spy); }
    RegisterTyping(const RegisterTyping&) = delete;
    RegisterTyping& operator=(const RegisterTyping&) = delete;

    // The value box set to before and settled, then changed to after, timed.
    Keystroke change(const QString& before, const QString& after) {
        m_page.Edit4->setText(before);
        settle();
        Keystroke k;
        m_spy.painted = false;
        QElapsedTimer t;
        t.start();
        m_page.Edit4->setText(after);
        k.longestTurn = ms(t);
        QElapsedTimer turn;
        int quietTurns = 0;
        while (quietTurns < 2) {
            turn.start();
            QCoreApplication::processEvents();
            k.longestTurn = std::max(k.longestTurn, ms(turn));
            if (m_spy.painted && k.firstPaint == 0) {
                k.firstPaint = ms(t);
            }
            quietTurns = reading() || !m_spy.painted ? 0 : quietTurns + 1;
        }
        // A round trip: the X server has drawn what it was sent.
        m_page.DBGridEh1->screen()->grabWindow(0, 0, 0, 1, 1);
        k.settled = ms(t);
        return k;
    }

private:
    bool reading() const { return m_page.ADOQPeople->isReading(); }
    void settle() {
        while (reading()) {
            QCoreApplication::processEvents();
        }
        QCoreApplication::processEvents();
    }

    struct PaintSpy : QObject {
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override {
            painted = painted || e->type() == QEvent::Paint;
            return false;
        }
    };
    RegisterPage& m_page;
    PaintSpy m_spy;
};

// The page's search statement for value in field, read alone on cn: its first `limit` rows, or
// its whole result when limit is negative.
inline double msToSearch(Connection& cn, const QString& field, const QString& value, int limit) {
    const PeopleSearch search =
        PeopleSearch::like(cn, field, QLatin1Char('%') + value + QLatin1Char('%'));
    const QString statement = sql::searchPeople + search.condition + sql::livingHereOnly;
    QElapsedTimer t;
    t.start();
    cn.query(limit < 0 ? statement : statement + QStringLiteral(" limit %1").arg(limit),
             search.params);
    return ms(t);
}

}  // namespace tessaly::bench
