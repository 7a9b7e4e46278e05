#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>

namespace tessaly::grams {

// The columns of main with a gram index: those a clerk looks people up by. Longer free text
// (addresses, remarks) is left to the plain scan, whose index would cost more than the file.
inline constexpr std::array<const char*, 6> kColumns{"dwhzlh1", "fh1",   "fz1",
                                                     "xm1",     "sfzh1", "lxdh1"};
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
