#pragma once

#include <QPixmap>
#include <QString>

namespace tessaly {

class PictureBox;

// Loads a picture file into a picture control. A file that cannot be decoded leaves the
// control empty and gives one plain message naming it; the caller goes on or stops.
bool loadPicture(PictureBox* target, const QString& path);
// The marker picture of a file; when it is missing or unreadable a drawn pin stands in and one
// message names the file.
QPixmap readMarkerPicture(const QString& path);

}  // namespace tessaly
