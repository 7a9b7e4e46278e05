#include "TestSupport.h"

#include <QApplication>
#include <QFontDatabase>
#include <QHash>
#include <QInputMethodEvent>
#include <QMouseEvent>
#include <QProcess>
#include <QRawFont>

namespace tessaly::test {

namespace {

// Qt's PDF names each glyph in the text layer by the lowest code point the font maps to it,
// and the CJK fonts map the radicals (U+2E80 to U+2FDF) to the glyphs of common ideographs: the
// text reads "⻚" where the page shows "页". Read back, each such radical becomes the ideograph
// that shares its glyph in the printed font.
QString withIdeographs(const QString& text) {
    static const QHash<uint, uint> ideographOf = [] {
        const QRawFont font =
            QRawFont::fromFont(QFont(QStringLiteral("宋体")), QFontDatabase::SimplifiedChinese);
        auto glyph = [&font](uint c) {
            const QList<quint32> g = font.glyphIndexesForString(
                QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1));
            return g.isEmpty() ? 0u : g.first();
        };
        QHash<quint32, uint> byGlyph;
        for (uint c = 0x4E00; c <= 0x9FFF; ++c) {
            if (const quint32 g = glyph(c); g != 0 && !byGlyph.contains(g)) {
                byGlyph.insert(g, c);
            }
        }
        QHash<uint, uint> map;
        for (uint c = 0x2E80; c <= 0x2FDF; ++c) {
            if (const quint32 g = glyph(c); g != 0 && byGlyph.contains(g)) {
                map.insert(c, byGlyph.value(g));
            }
        }
        return map;
    }();
    QList<uint> chars = text.toUcs4();
    for (uint& c : chars) {
        c = ideographOf.value(c, c);
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), chars.size());
}

}  // namespace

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

void sendMouse(QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButton button,
               Qt::MouseButtons held, Qt::KeyboardModifiers modifiers) {
    QMouseEvent event(type, QPointF(local), QPointF(target->mapToGlobal(local)), button, held,
                      modifiers);
    QApplication::sendEvent(target, &event);
}

void pressMoveRelease(QWidget* marker, Qt::MouseButton button, QPoint offset,
                      Qt::KeyboardModifiers modifiers) {
    const QPoint grip(4, 4);
    sendMouse(marker, QEvent::MouseButtonPress, grip, button, button, modifiers);
    if (!offset.isNull()) {
        // The pointer moves; the marker follows, so the grip stays under it afterwards.
        sendMouse(marker, QEvent::MouseMove, grip + offset, Qt::NoButton, button, modifiers);
    }
    sendMouse(marker, QEvent::MouseButtonRelease, grip, button, Qt::NoButton, modifiers);
}

QStringList pdfPages(const QString& path, QString* skipReason) {
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!process.waitForStarted()) {
        *skipReason = QStringLiteral("pdftotext (poppler-utils) is not installed");
        return {};
    }
    process.waitForFinished(60000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        // A file it cannot read is a fault of the file: the test then fails on its content.
        return {QStringLiteral("pdftotext failed: ") +
                QString::fromLocal8Bit(process.readAllStandardError())};
    }
    QStringList pages =
        withIdeographs(QString::fromUtf8(process.readAllStandardOutput())).split(u'\f');
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty()) {
        pages.removeLast();  // after the last page's form feed
    }
    for (QString& page : pages) {
        page = page.replace(QChar(0x3000), u' ').simplified();
    }
    return pages;
}

QProgressDialog* visibleProgressDialog() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* d = qobject_cast<QProgressDialog*>(w); d && d->isVisible()) {
            return d;
        }
    }
    return nullptr;
}

ProgressWatch::ProgressWatch(std::function<void(QProgressDialog*)> seen) {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [seen = std::move(seen)] {
        if (QProgressDialog* d = visibleProgressDialog()) {
            seen(d);
        }
    });
    m_timer.start();
}

}  // namespace tessaly::test
