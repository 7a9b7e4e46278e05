#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace tessaly::grams {

// The columns of main with a gram index: the names a clerk looks people up by. Columns of
// digits (room keys, identity and telephone numbers) hold nearly every pair of digits in every
// row, so an index answers nothing there and tripled the file; they and the long free text are
// left to the plain scan.
inline constexpr std::array<const char*, 3> kColumns{"dwhzlh1", "fz1", "xm1"};
bool isIndexed(const QString& column);

// How each database's like compares characters: the file database folds ASCII letters, the
// server compares exactly.
enum class Case { FoldAscii, Exact };

// The distinct one- and two-character pieces of a text.
QStringList of(QStringView text, Case c);

// The pieces every value matching a like pattern ("%" and "_" the only wildcards) contains;
// empty when the pattern asks for none (empty, or wildcards only).
QStringList required(QStringView pattern, Case c);

// The file database's index text: the pieces of a UTF-8 value, each made one token of the
// full-text engine's simple tokenizer, separated by blanks.
QByteArray indexText(const char* utf8, int bytes);
// The full-text query for the pieces a pattern requires; empty when there are none.
QString matchQuery(QStringView pattern);

// The server's text[] literal of the pieces a pattern requires.
QString arrayLiteral(const QStringList& pieces);

}  // namespace tessaly::grams
