#pragma once

#include <QPixmap>
#include <QWidget>

namespace tessaly {

// A picture control: shows a picture at its natural size (auto-size sizes the control to it)
// or stretched over the control. A left press released inside gives "clicked" before
// "mouseReleased", so a handler of the release sees the click's effects.
class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    void setAutoSize(bool on);
    bool autoSize() const { return m_autoSize; }
    void setStretch(bool on);
    bool stretch() const { return m_stretch; }

    // Throws AppError naming the file when it cannot be read or decoded.
    void loadFile(const QString& path);
    void setPicture(const QPixmap& picture);
    void clearPicture();
    bool hasPicture() const { return !m_picture.isNull(); }
    QSize pictureSize() const { return m_picture.size(); }
    const QPixmap& picture() const { return m_picture; }

Q_SIGNALS:
    void clicked();
    void mousePressed(QMouseEvent* event);
    void mouseMoved(QMouseEvent* event);
    void mouseReleased(QMouseEvent* event);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void fitToPicture();

    QPixmap m_picture;
    bool m_autoSize = false;
    bool m_stretch = false;
    bool m_leftDown = false;
};

}  // namespace tessaly
