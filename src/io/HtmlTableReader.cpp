/*
 * Turns the tables of a web page into spreadsheet rows. The constructor settles the text encoding,
 * then runs through the whole page once to learn which tables hold data; those become the sheets,
 * and readRows() runs through the page again for one of them. Both use parse(), which decodes the
 * device chunk by chunk and feeds a new Parser. The Parser gathers tags and cell text character by
 * character, keeps a stack of open tables and hands over a row when it ends. A sink returning
 * false stops the run, and that false travels back to the caller.
 */
#include "io/HtmlTableReader.h"

#include "core/Errors.h"

#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>

namespace tessaly {

namespace {

constexpr qint64 kChunk = 1 << 16;
// How much of the start of a file tells a page from text, and holds a page's charset.
constexpr qint64 kHead = 1 << 12;
// Beyond these a tag or nesting is no page a web system wrote.
constexpr int kMaxTagChars = 1 << 16;
constexpr int kMaxNesting = 64;

// Only builds the error. The callers throw it, which ends the whole run and not just the row at
// hand.
AppError damaged(const QString& what) {
    return AppError(QStringLiteral("网页文件有误，无法读取：%1").arg(what));
}

QString namedEntity(QStringView name) {
    static const QHash<QString, QString> entities{
        {QStringLiteral("amp"), QStringLiteral("&")},
        {QStringLiteral("lt"), QStringLiteral("<")},
        {QStringLiteral("gt"), QStringLiteral(">")},
        {QStringLiteral("quot"), QStringLiteral("\"")},
        {QStringLiteral("apos"), QStringLiteral("'")},
        {QStringLiteral("nbsp"), QStringLiteral(" ")},
        {QStringLiteral("ensp"), QStringLiteral(" ")},
        {QStringLiteral("emsp"), QStringLiteral(" ")},
        {QStringLiteral("thinsp"), QStringLiteral(" ")},
        {QStringLiteral("middot"), QStringLiteral("·")},
        {QStringLiteral("times"), QStringLiteral("×")},
        {QStringLiteral("ldquo"), QStringLiteral("“")},
        {QStringLiteral("rdquo"), QStringLiteral("”")},
        {QStringLiteral("lsquo"), QStringLiteral("‘")},
        {QStringLiteral("rsquo"), QStringLiteral("’")},
        {QStringLiteral("mdash"), QStringLiteral("—")},
        {QStringLiteral("ndash"), QStringLiteral("–")},
        {QStringLiteral("hellip"), QStringLiteral("…")},
        {QStringLiteral("copy"), QStringLiteral("©")},
        {QStringLiteral("reg"), QStringLiteral("®")},
        {QStringLiteral("yen"), QStringLiteral("¥")},
    };
    // An unknown name yields a null text, which decodeEntity() passes on as "names nothing". The
    // lookup heeds case, so "AMP" is unknown here.
    return entities.value(name.toString());
}

// The text of "&name;" without its ends; a null text when it names nothing.
QString decodeEntity(QStringView name) {
    if (name.startsWith(u'#')) {
        bool ok = false;
        // "#x4E2D" skips two characters and reads 4E2D as hexadecimal; "#20013" skips one and
        // reads decimal. Both give the same character, U+4E2D.
        const bool hex = name.size() > 1 && (name[1] == u'x' || name[1] == u'X');
        const uint code = name.mid(hex ? 2 : 1).toUInt(&ok, hex ? 16 : 10);
        // No digits, stray letters or a number too large for uint: the null text makes step() keep
        // the entity as it was written.
        if (!ok) {
            return {};
        }
        // Zero, surrogates and numbers past the end of Unicode are no characters of their own, so
        // a visible replacement stands in for them.
        if (code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            return QString(QChar::ReplacementCharacter);
        }
        const char32_t c = code;
        return QString::fromUcs4(&c, 1);
    }
    return namedEntity(name);
}

// The value of a colspan or rowspan attribute in a tag's text; 1 when it has none.
int spanOf(const QString& tag, const QRegularExpression& attribute) {
    const QRegularExpressionMatch m = attribute.match(tag);
    if (!m.hasMatch()) {
        return 1;
    }
    bool ok = false;
    // Six digits at most keep toInt() from overflowing: "1000000000" is read as 100000 and then
    // cut to kMaxSpan, 65534. Zero counts as 1, so a cell covers at least its own place.
    const int n = m.capturedView(1).left(6).toInt(&ok);
    return ok && n > 0 ? std::min(n, HtmlTableReader::kMaxSpan) : 1;
}

// Narrower than QChar::isSpace() on purpose of content: no-break and full-width spaces are not
// listed, so they reach the cell through text() and are not taken for source layout.
bool isBlank(QChar c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

}  // namespace

// The page's tokens turned into rows: a small state machine fed with decoded text in chunks.
class HtmlTableReader::Parser {
public:
    using Sink = std::function<bool(int table, const SheetRow& row)>;

    Parser(int only, const Sink& sink) : m_only(only), m_sink(sink) {}

    // False once the sink has stopped the reading.
    bool feed(QStringView text, int permille) {
        // Rows ending within this text carry its progress value, so progress moves in steps of one
        // chunk.
        m_permille = permille;
        for (const QChar c : text) {
            step(c);
            if (m_stopped) {
                return false;
            }
        }
        return true;
    }

    // Ends the page as if everything still open had been closed. An unfinished entity is kept as
    // its source text, then the tables are closed from the innermost outwards, which still hands
    // over their last rows. False when the sink stopped the reading, now or before.
    bool finish() {
        m_permille = 1000;
        if (m_state == State::Entity) {
            text(u'&' + m_entity);
        }
        while (!m_tables.isEmpty() && !m_stopped) {
            closeTable();
        }
        return !m_stopped;
    }

private:
    // The state outlives a feed() call, so a tag, comment or entity may be split between two
    // chunks.
    enum class State { Text, Tag, Comment, RawText, Entity };
    // What a cell with a rowspan leaves for the rows below it, kept per column. A rowspan of 3
    // starts with rows = 2, and each later row of the table uses up one.
    struct Span {
        QString text;
        int rows;  // rows below still covered
    };
    // An open table with its own row, cell and spans, so that a table nested in a cell leaves the
    // outer cell's text untouched and the outer cell goes on once the inner table closes.
    struct Table {
        int index = 0;
        qint64 rowNumber = 0;
        qint64 rowChars = 0;  // of the row being read, all cells together
        bool rowOpen = false;
        bool cellOpen = false;
        SheetRow row;
        QString cell;
        int colspan = 1;
        int rowspan = 1;
        QHash<int, Span> spans;  // per column
    };

    void step(QChar c) {
        switch (m_state) {
            case State::Text:
                if (c == u'<') {
                    m_state = State::Tag;
                    m_tag.clear();
                    m_quote = QChar();
                } else if (c == u'&') {
                    m_state = State::Entity;
                    m_entity.clear();
                } else if (isBlank(c)) {
                    // Blanks wait in m_blank until it is known what follows them: text, a break or
                    // the end of the cell. Outside a cell they are dropped.
                    if (cell()) {
                        m_blank += c;
                    }
                } else {
                    text(QStringView(&c, 1));
                }
                break;
            case State::Tag:
                // A tag name must follow directly. In "a < b" the blank after "<" sends the parser
                // back to Text, "<" is added as text, and step() runs again on the blank so that
                // it isn't lost.
                if (m_tag.isEmpty() && !c.isLetter() && c != u'/' && c != u'!' && c != u'?') {
                    m_state = State::Text;  // "a < b" is text
                    text(u"<");
                    step(c);
                } else if (!m_quote.isNull()) {
                    // Inside a quoted attribute value ">" does not end the tag; only the same
                    // quote mark that opened the value closes it.
                    m_quote = c == m_quote ? QChar() : m_quote;
                    m_tag += c;
                } else if (c == u'>') {
                    // The state must be set before tag() runs, since tag() may replace it with
                    // RawText for a script or style element.
                    m_state = State::Text;
                    tag();
                } else {
                    // A quote mark counts only right after "=". A stray apostrophe elsewhere in
                    // the tag would otherwise swallow the ">" and the page after it.
                    if ((c == u'"' || c == u'\'') && QStringView(m_tag).trimmed().endsWith(u'=')) {
                        m_quote = c;
                    }
                    m_tag += c;
                    if (m_tag == QLatin1String("!--")) {
                        m_state = State::Comment;
                        m_tag.clear();
                    } else if (m_tag.size() > kMaxTagChars) {
                        throw damaged(QStringLiteral("标记过长"));
                    }
                }
                break;
            case State::Comment:
                // Only the last three characters are kept, enough to see the end of the comment
                // however long it is.
                m_tag = (m_tag + c).right(3);
                if (m_tag == QLatin1String("-->")) {
                    m_state = State::Text;
                }
                break;
            case State::RawText:
                // A window as long as the end mark slides over the script or style text, in lower
                // case, so that "<" and "&" in there start nothing.
                m_tag = (m_tag + c.toLower()).right(m_rawEnd.size());
                if (m_tag == m_rawEnd) {
                    m_state = State::Tag;
                    // The end mark is already read up to its name, so Tag goes on with "/script"
                    // or "/style" and waits for the ">".
                    m_tag = m_rawEnd.mid(1);
                }
                break;
            case State::Entity:
                if (c == u';') {
                    m_state = State::Text;
                    const QString decoded = decodeEntity(m_entity);
                    // Null, not empty, is the test for an unknown entity: it goes into the cell as
                    // written, with its "&" and ";".
                    text(decoded.isNull() ? u'&' + m_entity + u';' : decoded);
                } else if ((c.isLetterOrNumber() || c == u'#') && m_entity.size() < 32) {
                    m_entity += c;
                } else {
                    // Browsers also take the oldest entities without their semicolon.
                    m_state = State::Text;
                    static const QStringList legacy{"amp", "lt", "gt", "quot", "nbsp"};
                    // This also covers a plain "&": in "A & B" the entity is still empty at the
                    // blank, so "&" is added as text and the blank goes through step() again.
                    text(legacy.contains(m_entity) ? decodeEntity(m_entity) : u'&' + m_entity);
                    step(c);
                }
                break;
        }
    }

    // The pointer holds only until a table is opened or closed, as m_tables may then move its
    // elements; callers fetch it anew.
    Table* top() { return m_tables.isEmpty() ? nullptr : &m_tables.last(); }
    // Looks at the innermost table only. Text between the cells of a nested table is therefore
    // dropped and doesn't fall into the outer cell.
    Table* cell() {
        Table* t = top();
        return t && t->cellOpen ? t : nullptr;
    }

    // Text of the page that is content: inside a cell it joins the cell's text.
    void text(QStringView s) {
        Table* t = cell();
        if (!t) {
            return;
        }
        // A paragraph's break is held back until text follows. Paragraphs "a" and "b" give "a", a
        // line break, "b", with no break before the first or after the last.
        if (m_needBreak) {
            m_needBreak = false;
            // Blanks between two blocks are layout and go with the break; inside a pre element
            // they are content and are added after it.
            if (m_pre == 0) {
                m_blank.clear();
            }
            if (!t->cell.isEmpty() && !t->cell.endsWith(u'\n')) {
                t->cell += u'\n';
            }
        }
        flushBlank(*t);
        t->cell += s;
        if (t->cell.size() > kMaxCellChars) {
            throw damaged(QStringLiteral("单元格内容过长"));
        }
    }

    // Blanks of the source: line breaks and indentation are layout, other blanks content.
    void flushBlank(Table& t) {
        // "a", two blanks, "b" keeps both blanks. If the blanks hold a line break, the whole run
        // becomes one blank, or nothing at the start of the cell or after a line break.
        if (m_pre > 0 || (!m_blank.contains(u'\n') && !m_blank.contains(u'\r'))) {
            t.cell += m_blank;
        } else if (!t.cell.isEmpty() && !t.cell.endsWith(u'\n')) {
            t.cell += u' ';
        }
        m_blank.clear();
    }

    void tag() {
        const bool closing = m_tag.startsWith(u'/');
        qsizetype end = closing ? 1 : 0;
        // The name ends at the first character that is no letter or digit, so "td class=..." gives
        // "td". It is compared as a whole: "thead" is not taken for "th", and "!DOCTYPE" gives an
        // empty name that matches no branch.
        while (end < m_tag.size() && m_tag[end].isLetterOrNumber()) {
            ++end;
        }
        const QString name = m_tag.mid(closing ? 1 : 0, end - (closing ? 1 : 0)).toLower();
        if (!closing && (name == QLatin1String("script") || name == QLatin1String("style")) &&
            !m_tag.endsWith(u'/')) {
            m_state = State::RawText;
            m_rawEnd = QStringLiteral("</") + name;
            m_tag.clear();
            return;
        }
        if (name == QLatin1String("table")) {
            closing ? closeTable() : openTable();
        } else if (name == QLatin1String("tr")) {
            closing ? endRow() : startRow();
        } else if (name == QLatin1String("td") || name == QLatin1String("th")) {
            if (closing) {
                endCell();
            } else {
                static const QRegularExpression colspan(
                    QStringLiteral("\\bcolspan\\s*=\\s*[\"']?\\s*(\\d+)"),
                    QRegularExpression::CaseInsensitiveOption);
                static const QRegularExpression rowspan(
                    QStringLiteral("\\browspan\\s*=\\s*[\"']?\\s*(\\d+)"),
                    QRegularExpression::CaseInsensitiveOption);
                startCell(spanOf(m_tag, colspan), spanOf(m_tag, rowspan));
            }
        } else if (name == QLatin1String("br")) {
            if (Table* t = cell()) {
                // Outside a pre element the blanks before a br are dropped. A paragraph break
                // still waiting is dropped as well, as the br itself breaks the line.
                if (m_pre > 0) {
                    flushBlank(*t);
                }
                m_blank.clear();
                m_needBreak = false;
                t->cell += u'\n';
            }
        } else if (name == QLatin1String("pre")) {
            if (Table* t = cell(); t && closing && m_pre > 0) {
                flushBlank(*t);  // the blanks before </pre> are its own
            }
            // A depth, so that nested pre elements close one by one; a stray end tag can't take it
            // below zero.
            m_pre = closing ? std::max(0, m_pre - 1) : m_pre + 1;
            m_needBreak = true;
        } else if (name == QLatin1String("p") || name == QLatin1String("div") ||
                   name == QLatin1String("li")) {
            m_needBreak = true;
        }
        m_tag.clear();
    }

    void openTable() {
        if (m_tables.size() >= kMaxNesting) {
            throw damaged(QStringLiteral("表格嵌套过深"));
        }
        Table t;
        // Numbered at the start tag, so an outer table comes before those inside it. Each run
        // counts alike, which lets the constructor's numbers serve readRows() later.
        t.index = m_count++;
        m_tables.append(t);
    }

    // Without an open table a stray end tag does nothing. The row still open is handed over before
    // the table goes.
    void closeTable() {
        if (m_tables.isEmpty()) {
            return;
        }
        endRow();
        m_tables.removeLast();
    }

    void startRow() {
        Table* t = top();
        if (!t) {
            return;
        }
        // Ends a row whose end tag was left out. rowNumber then counts every row started, also
        // those that are empty and not handed over, so it stays the row's place in the table.
        endRow();
        t->rowOpen = true;
        ++t->rowNumber;
        t->row.cells.clear();
        t->rowChars = 0;
    }

    void startCell(int colspan, int rowspan) {
        Table* t = top();
        if (!t) {
            return;
        }
        if (!t->rowOpen) {
            startRow();  // a cell without its row
        }
        // Ends a cell whose end tag was left out, before its text and spans are overwritten below.
        endCell();
        t->cellOpen = true;
        t->cell.clear();
        t->colspan = colspan;
        t->rowspan = rowspan;
        m_blank.clear();
        m_needBreak = false;
    }

    // Appends a column's value to the row, first any text of a cell above that spans into it.
    void place(Table& t, const QString& value) {
        // Every value passes here, also span texts and padding, so the two limits hold for
        // whatever way a row grows.
        t.row.cells.append(value);
        if (t.row.cells.size() > kMaxColumns) {
            throw damaged(QStringLiteral("列数过多"));
        }
        t.rowChars += value.size();
        if (t.rowChars > kMaxRowChars) {
            throw rowTooLong(t.rowNumber);
        }
    }
    // place() makes the row one cell longer, so each lookup asks for the next column and the loop
    // ends at the first one not covered from above. With "A" spanning two rows and "B" beside it,
    // a second row holding only "C" becomes "A", "C".
    void placeSpans(Table& t) {
        for (auto it = t.spans.find(int(t.row.cells.size())); it != t.spans.end();
             it = t.spans.find(int(t.row.cells.size()))) {
            place(t, it->text);
            if (--it->rows == 0) {
                t.spans.erase(it);
            }
        }
    }

    void endCell() {
        Table* t = top();
        if (!t || !t->cellOpen) {
            return;
        }
        t->cellOpen = false;
        // Blanks before the end tag are content, unless they are the source's line layout.
        if (m_pre > 0 || (!m_blank.contains(u'\n') && !m_blank.contains(u'\r'))) {
            t->cell += m_blank;
        }
        m_blank.clear();
        m_needBreak = false;
        // Columns covered from above are filled first; only then is the cell's own first column
        // known.
        placeSpans(*t);
        const int first = int(t->row.cells.size());
        for (int i = 0; i < t->colspan; ++i) {
            // A cell above reaching into these columns is overlapped, as browsers draw it.
            const auto it = t->spans.find(first + i);
            // The overlapped span still uses up a row here, or it would reach one row too far
            // down.
            if (it != t->spans.end() && --it->rows == 0) {
                t->spans.erase(it);
            }
            // The text stands in the first column only; the others of a colspan are empty, so a
            // colspan of 3 gives the text and two empty cells.
            place(*t, i == 0 ? t->cell : QString());
        }
        if (t->rowspan > 1) {
            for (int i = 0; i < t->colspan; ++i) {
                // Stored after the cells are placed, so the spans start with the next row. An
                // older span in the same column is replaced.
                t->spans.insert(first + i, {i == 0 ? t->cell : QString(), t->rowspan - 1});
            }
        }
        t->cell.clear();
    }

    void endRow() {
        Table* t = top();
        if (!t || !t->rowOpen) {
            return;
        }
        endCell();
        t->rowOpen = false;
        // Cells above that reach down past this row's last cell.
        QList<int> columns = t->spans.keys();
        // The hash gives its keys in no order, while the row is filled from left to right. The
        // list is a copy, so placeSpans() may erase spans during the loop; columns it has already
        // filled are skipped by the size check.
        std::sort(columns.begin(), columns.end());
        for (const int column : std::as_const(columns)) {
            if (column < t->row.cells.size()) {
                continue;  // lies under a cell of this row
            }
            while (t->row.cells.size() < column) {
                place(*t, QString());
            }
            placeSpans(*t);
        }
        qsizetype last = t->row.cells.size() - 1;
        while (last >= 0 && t->row.cells[last].isEmpty()) {
            --last;
        }
        // Tested only here, after the spans were counted down, so that empty rows use up their
        // share of a rowspan too.
        if (last < 0 || (m_only >= 0 && t->index != m_only)) {
            return;
        }
        t->row.cells.resize(last + 1);
        t->row.number = t->rowNumber;
        t->row.permille = m_permille;
        if (!m_sink(t->index, t->row)) {
            m_stopped = true;
        }
    }

    const int m_only;
    // Only a reference: the sink must outlive the parser, as it does within parse().
    const Sink& m_sink;
    State m_state = State::Text;
    QString m_tag;
    QChar m_quote;
    QString m_entity;
    QString m_rawEnd;
    QString m_blank;  // blanks of the source not yet added to the cell
    bool m_needBreak = false;
    int m_pre = 0;
    int m_count = 0;
    int m_permille = 0;
    bool m_stopped = false;
    QList<Table> m_tables;  // open tables, the innermost last
};

HtmlTableReader::HtmlTableReader(std::unique_ptr<QIODevice> device, const QString& name)
    : m_device(std::move(device)) {
    if (!m_device || !m_device->isOpen() || !m_device->isReadable()) {
        throw AppError(QStringLiteral("无法读取文件。"));
    }
    // This is the encoding unless the page's own charset replaces it below. A BOM outweighs that
    // charset, which is then not looked at.
    m_text = TextEncoding::detect(*m_device);
    if (m_text.bomLength == 0) {
        // The charset a page declares in its head wins over the guess.
        static const QRegularExpression charset(
            QStringLiteral("charset\\s*=\\s*[\"']?\\s*([A-Za-z0-9_.:-]+)"),
            QRegularExpression::CaseInsensitiveOption);
        // Latin-1 turns any byte into a character, so the ASCII declaration can be found before
        // the encoding is known.
        const QRegularExpressionMatch m = charset.match(QString::fromLatin1(m_device->peek(kHead)));
        const QByteArray declared = m.captured(1).toLower().toLatin1();
        if (declared.startsWith("gb") || declared == "x-gbk" || declared == "cp936" ||
            declared == "windows-936") {
            // Every name beginning with "gb", such as gb2312 or gbk, is read as GB18030, which
            // contains them.
            m_text.gb18030 = true;
        } else if (m.hasMatch() && declared != "utf-8" && declared != "utf8" &&
                   QStringDecoder(declared.constData()).isValid()) {
            m_charset = declared;
        }
    }
    QSet<int> withData;
    // The first of the runs: it collects the indices of tables that hand over at least one row. It
    // also meets damage in the page before a sheet is offered.
    parse(-1, [&withData](int table, const SheetRow&) {
        withData.insert(table);
        return true;
    });
    m_tables = withData.values();
    // The set has no order; sorted, the sheets follow the order in which the tables start.
    std::sort(m_tables.begin(), m_tables.end());
    if (m_tables.isEmpty()) {
        throw AppError(QStringLiteral("网页中没有含数据的表格，没有可导入的数据。"));
    }
    for (qsizetype i = 0; i < m_tables.size(); ++i) {
        // Numbered among the tables with data. If tables 0 and 2 hold data, the sheets are 表格1 and
        // 表格2, and m_tables leads from sheet 1 back to table 2.
        m_sheets << (m_tables.size() == 1 ? name : QStringLiteral("表格%1").arg(i + 1));
    }
}

HtmlTableReader::~HtmlTableReader() = default;

QStringDecoder HtmlTableReader::decoder() const {
    return m_charset.isEmpty() ? m_text.decoder() : QStringDecoder(m_charset.constData());
}

bool HtmlTableReader::readRows(int sheet, const RowSink& sink) {
    if (sheet < 0 || sheet >= m_tables.size()) {
        throw AppError(QStringLiteral("网页中没有这个表格。"));
    }
    return parse(m_tables[sheet], [&sink](int, const SheetRow& row) { return sink(row); });
}

bool HtmlTableReader::parse(int table,
                            const std::function<bool(int table, const SheetRow& row)>& sink) {
    // At least 1, as it divides the progress below.
    const qint64 size = std::max<qint64>(1, m_device->size());
    m_device->seek(m_text.bomLength);
    // One decoder for the whole run: it carries a character whose bytes are split between two
    // chunks over to the next.
    QStringDecoder decode = decoder();
    Parser parser(table, sink);
    qint64 consumed = m_text.bomLength;
    while (true) {
        const QByteArray bytes = m_device->read(kChunk);
        if (bytes.isEmpty()) {
            break;
        }
        consumed += bytes.size();
        const QString text = decode.decode(bytes);
        // Kept at 999 until finish() sets 1000. Of 200000 bytes, the first chunk of 65536 gives
        // 327.
        if (!parser.feed(text, int(std::min<qint64>(999, consumed * 1000 / size)))) {
            return false;
        }
    }
    return parser.finish();
}

bool HtmlTableReader::looksLikeHtml(const QByteArray& head) {
    const TextEncoding e = TextEncoding::fromBom(head);
    // Without a BOM Latin-1 will do, since the marks looked for are plain ASCII.
    QString text = e.bomLength > 0 ? e.decoder().decode(head.mid(e.bomLength))
                                   : QString::fromLatin1(head.left(kHead * 16));
    text = text.trimmed().toLower();
    // Both are asked for: delimited text may mention a table somewhere, and may also begin with
    // "<".
    return text.startsWith(u'<') &&
           (text.contains(QLatin1String("<table")) || text.contains(QLatin1String("<html")));
}

}  // namespace tessaly
