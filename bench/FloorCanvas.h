#pragma once

#include <QColor>
#include <QFont>
#include <QPainter>
#include <QPixmap>
#include <QRect>
#include <QString>
#include <QWidget>
#include <utility>
#include <vector>

// The floor of the window benchmarks: a minimal window that paints the same pieces as the
// program's page shows (filled and outlined cells, texts, pictures) with QPainter alone, in
// one widget, nothing computed while painting.
namespace tessaly::bench {

struct Piece {
    QRect rect;
    QPixmap picture;  // drawn into rect when set
    QColor fill;      // a cell: filled and outlined when valid
    QString text;     // drawn centred in rect
    QFont font;
    QColor textColor = Qt::black;
};

class FloorCanvas : public QWidget {
public:
    FloorCanvas() {
        setWindowTitle(QStringLiteral("最小窗口"));
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

    void setPieces(std::vector<Piece> pieces) {
        m_pieces = std::move(pieces);
        update();
    }
    int pieceCount() const { return int(m_pieces.size()); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const QPen outline(Qt::black, 0);
        for (const Piece& p : m_pieces) {
            if (!p.picture.isNull()) {
                painter.drawPixmap(p.rect, p.picture);
            }
            if (p.fill.isValid()) {
                painter.fillRect(p.rect, p.fill);
                painter.setPen(outline);
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(p.rect.adjusted(0, 0, -1, -1));
            }
            if (!p.text.isEmpty()) {
                painter.setFont(p.font);
                painter.setPen(p.textColor);
                painter.drawText(p.rect, Qt::AlignCenter, p.text);
            }
        }
    }

private:
    std::vector<Piece> m_pieces;
};

}  // namespace tessaly::bench
