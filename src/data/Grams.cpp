#include "data/Grams.h"

#include <algorithm>
#include <vector>

namespace tessaly::grams {

namespace {

char32_t folded(char32_t c, Case mode) {
    return mode == Case::FoldAscii && c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c;
}

std::vector<char32_t> codePoints(QStringView text, Case mode) {
    std::vector<char32_t> out;
    out.reserve(size_t(text.size()));
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        out.push_back(folded(c, mode));
    }
    return out;
}

QString piece(const char32_t* first, qsizetype n) {
    return QString::fromUcs4(first, n);
}

// Adds the pieces of one run of characters: itself when one long, else its pairs.
void addPieces(const std::vector<char32_t>& run, bool withSingles, QStringList* out) {
    const qsizetype n = qsizetype(run.size());
    if (withSingles || n == 1) {
        for (qsizetype i = 0; i < n; ++i) {
            *out << piece(&run[size_t(i)], 1);
        }
    }
    for (qsizetype i = 0; i + 1 < n; ++i) {
        *out << piece(&run[size_t(i)], 2);
    }
}

QStringList distinct(QStringList list) {
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
    return list;
}

// The simple tokenizer splits at every ASCII character that is not a letter or digit and keeps
// every other character: those ASCII characters move to the private use area, so a piece is
// always exactly one token. Two pieces sharing a token only widen what the like rechecks.
QString asToken(const QString& piece) {
    QString out;
    for (const char32_t c : piece.toUcs4()) {
        const bool plain =
            c >= 0x80 || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        const char32_t t = plain ? c : 0xE000 + c;
        out += QString::fromUcs4(&t, 1);
    }
    return out;
}

}  // namespace

bool isIndexed(const QString& column) {
    return std::any_of(kColumns.begin(), kColumns.end(), [&](const char* c) {
        return column.compare(QLatin1String(c), Qt::CaseInsensitive) == 0;
    });
}

QStringList of(QStringView text, Case mode) {
    QStringList out;
    addPieces(codePoints(text, mode), true, &out);
    return distinct(out);
}

QStringList required(QStringView pattern, Case mode) {
    QStringList out;
    std::vector<char32_t> run;
    for (const char32_t c : codePoints(pattern, mode)) {
        if (c == '%' || c == '_') {
            addPieces(run, false, &out);
            run.clear();
        } else {
            run.push_back(c);
        }
    }
    addPieces(run, false, &out);
    return distinct(out);
}

QByteArray indexText(const char* utf8, int bytes) {
    QStringList tokens;
    for (const QString& p : of(QString::fromUtf8(utf8, bytes), Case::FoldAscii)) {
        tokens << asToken(p);
    }
    return tokens.join(' ').toUtf8();
}

QString matchQuery(QStringView pattern) {
    QStringList terms;
    for (const QString& p : required(pattern, Case::FoldAscii)) {
        terms << '"' + asToken(p) + '"';
    }
    return terms.join(' ');
}

QString arrayLiteral(const QStringList& pieces) {
    QStringList items;
    for (QString p : pieces) {
        p.replace('\\', QStringLiteral("\\\\")).replace('"', QStringLiteral("\\\""));
        items << '"' + p + '"';
    }
    return '{' + items.join(',') + '}';
}

}  // namespace tessaly::grams
