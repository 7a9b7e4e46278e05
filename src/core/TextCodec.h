#pragma once

#include <QByteArray>
#include <QString>

// Byte limits of the system count bytes of the Chinese code page (GB18030).
namespace tessaly::textcodec {

int gbByteLength(const QString& text);
// The longest prefix of text whose GB18030 form has at most maxBytes bytes; never cuts a character.
QString cutToGbBytes(const QString& text, int maxBytes);
QByteArray toGb18030(const QString& text);
QString fromGb18030(const QByteArray& bytes);
// True when bytes are valid UTF-8 (strict, no replacement needed).
bool isValidUtf8(const QByteArray& bytes);
// Decodes text files from outside: a BOM decides, else strict UTF-8, else GB18030.
QString decodeText(const QByteArray& bytes);

}  // namespace tessaly::textcodec
