#pragma once

#include "ui/PictureBox.h"

namespace tessaly {

// A marker laid over a map picture, standing for one link row: its tag is the row's id and
// its hint the row's trimmed name, shown as tooltip and given to accessibility.
class Marker : public PictureBox {
    Q_OBJECT
public:
    explicit Marker(QWidget* parent = nullptr);

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    const QString& hint() const { return m_hint; }
    void setHint(const QString& hint);

    // Any picture control a marker handler may see: the sample marker is a plain picture
    // control whose tooltip is its hint and whose tag is 0.
    static QString hintOf(const PictureBox* marker);
    static int tagOf(const PictureBox* marker);
    static void setHintOf(PictureBox* marker, const QString& hint);

private:
    int m_tag = 0;
    QString m_hint;
};

}  // namespace tessaly
