#include "markdown_renderer.h"

#include "code_highlighter.h"

#include <QRandomGenerator>
#include <QTextDocument>

#include <md4c.h>

#include <algorithm>
#include <string_view>

namespace benchloft::markdown {

namespace {

// QTextDocument knows only the HTML 4 names, so every reference is decoded here, as GFM does.
struct NamedReference {
    std::string_view name;
    char32_t first;
    char32_t second; // 0 when the reference stands for one code point
};

constexpr NamedReference namedReferences[] = {
#include "html_entities.inc"
};
static_assert(std::ranges::is_sorted(namedReferences, {}, &NamedReference::name));

constexpr QByteArrayView replacementCharacter = "\xEF\xBF\xBD";

// How deep quotes and lists (and, apart, emphasis spans) nest in the HTML at the most.
constexpr int maxNesting = 16;
// How many quotes, one in another, get a bar (a table each) before deeper ones are only indented.
constexpr int maxQuoteBars = 3;
// About how much text of a long paragraph is laid out as one piece.
constexpr qsizetype pieceBytes = 8 * 1024;

void appendUtf8(QByteArray& out, char32_t point)
{
    if (point < 0x80) {
        out.append(char(point));
    } else if (point < 0x800) {
        out.append(char(0xC0 | (point >> 6)));
        out.append(char(0x80 | (point & 0x3F)));
    } else if (point < 0x10000) {
        out.append(char(0xE0 | (point >> 12)));
        out.append(char(0x80 | ((point >> 6) & 0x3F)));
        out.append(char(0x80 | (point & 0x3F)));
    } else {
        out.append(char(0xF0 | (point >> 18)));
        out.append(char(0x80 | ((point >> 12) & 0x3F)));
        out.append(char(0x80 | ((point >> 6) & 0x3F)));
        out.append(char(0x80 | (point & 0x3F)));
    }
}

// Appends what the character reference reference ("&...;", as md4c reports it) stands for, in
// UTF-8; false for a name HTML5 does not define, which then stays text. A number that is no
// character (0, a surrogate, past U+10FFFF) stands for U+FFFD.
bool decodeReference(QByteArray& out, QByteArrayView reference)
{
    if (reference.size() < 3 || reference.front() != '&' || reference.back() != ';')
        return false;
    const QByteArrayView body = reference.sliced(1, reference.size() - 2);
    if (body.front() == '#') {
        const bool hex = body.size() > 1 && (body[1] == 'x' || body[1] == 'X');
        const QByteArrayView digits = body.sliced(hex ? 2 : 1);
        if (digits.isEmpty() || digits.size() > 8)
            return false;
        bool ok = false;
        const uint point = digits.toUInt(&ok, hex ? 16 : 10);
        if (!ok)
            return false;
        if (point == 0 || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
            out.append(replacementCharacter);
        else
            appendUtf8(out, char32_t(point));
        return true;
    }
    const std::string_view name(body.data(), size_t(body.size()));
    const auto found = std::ranges::lower_bound(namedReferences, name, {}, &NamedReference::name);
    if (found == std::end(namedReferences) || found->name != name)
        return false;
    appendUtf8(out, found->first);
    if (found->second)
        appendUtf8(out, found->second);
    return true;
}

// Link and image destinations are percent-encoded as GFM renders them: bytes outside this set
// become %XX, while '%' itself stays, so what is already encoded is kept as written.
bool keptInUrl(char c)
{
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))
        return true;
    return std::string_view("-_.+!*'(),%#@?=;:/&$~").find(c) != std::string_view::npos;
}

QByteArray percentEncoded(QByteArrayView url)
{
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(url.size());
    for (const char c : url) {
        if (keptInUrl(c)) {
            out.append(c);
        } else {
            out.append('%');
            out.append(hexDigits[uchar(c) >> 4]);
            out.append(hexDigits[uchar(c) & 0xF]);
        }
    }
    return out;
}

// GFM's tag filter: raw HTML may not open or close these elements, which would take over how
// the rest of the text is read or shown (a <style> restyles the whole preview).
bool isFilteredTag(QByteArrayView html, qsizetype at)
{
    static constexpr std::string_view names[] = {"title",   "textarea", "style",  "xmp",      "iframe",
                                                 "noembed", "noframes", "script", "plaintext"};
    qsizetype i = at + 1;
    if (i < html.size() && html[i] == '/')
        ++i;
    for (const std::string_view name : names) {
        const qsizetype end = i + qsizetype(name.size());
        if (end > html.size())
            continue;
        bool same = true;
        for (size_t k = 0; k < name.size() && same; ++k)
            same = (html[i + qsizetype(k)] | 0x20) == name[k];
        if (!same)
            continue;
        // md4c hands a raw HTML block over line by line, so a name at the end of a piece is
        // followed by the line break.
        if (end == html.size())
            return true;
        const char next = html[end];
        if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f' || next == '>')
            return true;
        if (next == '/' && end + 1 < html.size() && html[end + 1] == '>')
            return true;
    }
    return false;
}

// How many cells GFM reads in a table's header row, counted from a place inside cell number
// cell (0-based): the cells before it, plus one per unescaped '|' after it, less a closing one.
qsizetype headerCellCount(QByteArrayView source, qsizetype from, qsizetype cell, qsizetype& lineEnd)
{
    qsizetype pipes = 0;
    bool closingPipe = false;
    qsizetype i = from;
    for (; i < source.size() && source[i] != '\n' && source[i] != '\r'; ++i) {
        const char c = source[i];
        if (c == '|' && !(i > 0 && source[i - 1] == '\\')) {
            ++pipes;
            closingPipe = true;
        } else if (c != ' ' && c != '\t') {
            closingPipe = false;
        }
    }
    lineEnd = i;
    return cell + 1 + pipes - (closingPipe ? 1 : 0);
}

// Writes md4c's parse events as HTML for QTextDocument and notes where each top-level block ends,
// so that a preview can lay out only the blocks an edit changed.
class HtmlWriter {
public:
    HtmlWriter(HtmlBlocks& out, QByteArrayView source, bool runButtons)
        : m_out(out), m_html(out.html), m_source(source), m_runButtons(runButtons)
    {
    }

    // Where the delimiter rows of tables md4c accepted but GFM does not begin (the header row has
    // a different number of cells): a '\\' put there makes the lines a paragraph, as GFM reads them,
    // and shows nothing of itself.
    const QList<qsizetype>& notTables() const { return m_notTables; }

    static int enterBlock(MD_BLOCKTYPE type, void* detail, void* self)
    {
        static_cast<HtmlWriter*>(self)->enter(type, detail);
        return 0;
    }
    static int leaveBlock(MD_BLOCKTYPE type, void* detail, void* self)
    {
        static_cast<HtmlWriter*>(self)->leave(type, detail);
        return 0;
    }
    static int enterSpan(MD_SPANTYPE type, void* detail, void* self)
    {
        static_cast<HtmlWriter*>(self)->enterSpan(type, detail);
        return 0;
    }
    static int leaveSpan(MD_SPANTYPE type, void* detail, void* self)
    {
        static_cast<HtmlWriter*>(self)->leaveSpan(type, detail);
        return 0;
    }
    static int text(MD_TEXTTYPE type, const MD_CHAR* text, MD_SIZE size, void* self)
    {
        static_cast<HtmlWriter*>(self)->writeText(type, QByteArrayView(text, qsizetype(size)));
        return 0;
    }

private:
    void raw(QByteArrayView bytes) { m_html.append(bytes); }

    void escaped(QByteArrayView bytes)
    {
        qsizetype start = 0;
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            const char* entity = nullptr;
            switch (bytes[i]) {
            case '&':
                entity = "&amp;";
                break;
            case '<':
                entity = "&lt;";
                break;
            case '>':
                entity = "&gt;";
                break;
            case '"':
                entity = "&quot;";
                break;
            default:
                continue;
            }
            m_html.append(bytes.sliced(start, i - start));
            m_html.append(entity);
            start = i + 1;
        }
        m_html.append(bytes.sliced(start));
    }

    // An attribute's text with references decoded; a destination (isUrl) is percent-encoded.
    void attribute(const MD_ATTRIBUTE& attribute, bool isUrl = false)
    {
        QByteArray value;
        for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
            const MD_OFFSET from = attribute.substr_offsets[i];
            const QByteArrayView part(attribute.text + from, qsizetype(attribute.substr_offsets[i + 1] - from));
            switch (attribute.substr_types[i]) {
            case MD_TEXT_NULLCHAR:
                value.append(replacementCharacter);
                break;
            case MD_TEXT_ENTITY:
                if (!decodeReference(value, part))
                    value.append(part);
                break;
            default:
                value.append(part);
                break;
            }
        }
        escaped(isUrl ? percentEncoded(value) : value);
    }

    // Raw HTML as written, but for the tags GFM filters, whose '<' is escaped.
    void filteredHtml(QByteArrayView html)
    {
        qsizetype start = 0;
        for (qsizetype i = html.indexOf('<'); i >= 0; i = html.indexOf('<', i + 1)) {
            if (!isFilteredTag(html, i))
                continue;
            raw(html.sliced(start, i - start));
            raw("&lt;");
            start = i + 1;
        }
        raw(html.sliced(start));
    }

    static bool isContainer(MD_BLOCKTYPE type)
    {
        return type == MD_BLOCK_QUOTE || type == MD_BLOCK_UL || type == MD_BLOCK_OL || type == MD_BLOCK_LI;
    }

    // Whether a container (quote, list, list item) opening now gets its tags. QTextDocument lays
    // nested frames and lists out in time that grows with the square of their depth, so past
    // maxNesting levels the content goes on flat: nothing is dropped, only the indentation stops.
    bool openContainer(MD_BLOCKTYPE type)
    {
        const bool item = type == MD_BLOCK_LI; // an item goes with its list
        const bool written = item ? m_containers.isEmpty() || m_containers.last() : m_nesting < maxNesting;
        if (written && !item)
            ++m_nesting;
        m_containers.append(written);
        return written;
    }

    bool closeContainer(MD_BLOCKTYPE type)
    {
        const bool written = m_containers.takeLast();
        if (written && type != MD_BLOCK_LI)
            --m_nesting;
        return written;
    }

    void enter(MD_BLOCKTYPE type, void* detail)
    {
        if (type == MD_BLOCK_DOC)
            return;
        ++m_depth;
        if (type == MD_BLOCK_CODE || type == MD_BLOCK_HTML) {
            m_inVerbatim = true;
            m_verbatimFirst = -1;
            m_verbatimLast = -1;
        }
        if (isContainer(type) && !openContainer(type)) {
            // Past the limit an item still starts a line of its own, unless nothing stands on the
            // line yet (an item that opens with a deeper list).
            if (type == MD_BLOCK_LI && !m_html.endsWith('>') && !m_html.endsWith('\n'))
                raw("<br />");
            return;
        }
        switch (type) {
        case MD_BLOCK_QUOTE:
            // GFM writes <blockquote>, whose border QTextDocument does not draw: a two-cell table
            // gives the quote its bar. Tables nested in tables cost layout far more than nested
            // blocks, so deeper quotes are indented blocks without a bar of their own.
            m_quoteTables.append(m_quoteTables.count(true) < maxQuoteBars);
            if (m_quoteTables.last())
                raw("<table class=\"quote\" width=\"100%\" cellspacing=\"0\" cellpadding=\"0\"><tr>"
                    "<td class=\"quote-bar\" width=\"3\" bgcolor=\"#D8C2BD\"></td><td class=\"quote\">\n");
            else
                raw("<blockquote>\n");
            break;
        case MD_BLOCK_UL:
            raw("<ul>\n");
            m_openLists.append(m_html.size() - 2);
            break;
        case MD_BLOCK_OL: {
            const unsigned start = static_cast<MD_BLOCK_OL_DETAIL*>(detail)->start;
            if (start == 1)
                raw("<ol>\n");
            else
                raw("<ol start=\"" + QByteArray::number(start) + "\">\n");
            m_openLists.append(bulletList); // numbers stay, whatever its items are
            break;
        }
        case MD_BLOCK_LI: {
            const auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            // A bullet list of tasks shows its boxes instead of bullets.
            if (!m_openLists.isEmpty() && m_openLists.last() >= 0) {
                if (item->is_task)
                    m_html.insert(m_openLists.last(), " style=\"list-style-type: none;\"");
                m_openLists.last() = item->is_task ? boxList : bulletList;
            }
            if (!item->is_task && !m_openLists.isEmpty() && m_openLists.last() == boxList) {
                // A plain item among tasks has no list bullet to show: it gets one of its own.
                raw("<li><span class=\"task\">&#x2022;</span>&nbsp;");
            } else if (!item->is_task) {
                raw("<li>");
            } else if (item->task_mark == ' ') {
                // GFM writes a disabled checkbox <input>, which QTextDocument drops; a glyph shows
                // the box instead.
                raw("<li class=\"task-list-item\"><span class=\"task\">&#x2610;</span>&nbsp;");
            } else {
                raw("<li class=\"task-list-item\"><span class=\"task done\">&#x2611;</span>&nbsp;");
            }
            break;
        }
        case MD_BLOCK_HR:
            raw("<hr />\n");
            break;
        case MD_BLOCK_H:
            raw("<h" + QByteArray::number(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level) + ">");
            break;
        case MD_BLOCK_CODE: {
            const auto* code = static_cast<MD_BLOCK_CODE_DETAIL*>(detail);
            // GFM writes <pre><code> alone, but QTextDocument pads no <pre>: a one-cell table
            // around it gives the code its box.
            raw("<table class=\"code\" width=\"100%\" cellspacing=\"0\" cellpadding=\"10\"><tr><td class=\"code\">");
            raw("<pre><code");
            m_codeLanguage.clear();
            if (code->lang.text && code->lang.size > 0) {
                raw(" class=\"language-");
                attribute(code->lang);
                raw("\"");
                m_codeLanguage = QByteArray(code->lang.text, qsizetype(code->lang.size));
            }
            raw(">");
            // The code is gathered and coloured as a whole when the block ends.
            m_inCodeBlock = true;
            m_codeText.clear();
            break;
        }
        case MD_BLOCK_P:
            // A top-level paragraph may be laid out in pieces (see writeSplitting).
            m_paragraphStart = m_depth == 1 ? m_html.size() : -1;
            m_pieceText = 0;
            raw("<p>");
            break;
        case MD_BLOCK_TABLE:
            raw("<table>\n");
            m_tableColumns = static_cast<MD_BLOCK_TABLE_DETAIL*>(detail)->col_count;
            m_headCell = -1;
            m_headProbe = -1;
            break;
        case MD_BLOCK_THEAD:
            raw("<thead>\n");
            m_inTableHead = true;
            break;
        case MD_BLOCK_TBODY:
            raw("<tbody>\n");
            break;
        case MD_BLOCK_TR:
            raw("<tr>\n");
            break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            ++m_cellDepth;
            if (m_inTableHead)
                ++m_headCell;
            raw(type == MD_BLOCK_TH ? "<th" : "<td");
            switch (static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align) {
            case MD_ALIGN_LEFT:
                raw(" align=\"left\"");
                break;
            case MD_ALIGN_CENTER:
                raw(" align=\"center\"");
                break;
            case MD_ALIGN_RIGHT:
                raw(" align=\"right\"");
                break;
            default:
                break;
            }
            raw(">");
            break;
        }
        default:
            break; // raw HTML blocks carry their own markup
        }
    }

    void leave(MD_BLOCKTYPE type, void* detail)
    {
        if (type == MD_BLOCK_DOC)
            return;
        if (!isContainer(type) || closeContainer(type))
            close(type, detail);
        if (type == MD_BLOCK_CODE || type == MD_BLOCK_HTML) {
            m_inVerbatim = false;
            if (m_verbatimFirst >= 0)
                m_out.verbatim.append({m_verbatimFirst, m_verbatimLast});
        }
        if (--m_depth == 0) {
            m_out.endsInVerbatim = isVerbatim(type, detail);
            endBlock(-1);
        }
    }

    // Code and raw HTML blocks: a blank line does not end them. Indented code ends at any line
    // that is not indented, so it never runs on past a fresh block's first line.
    static bool isVerbatim(MD_BLOCKTYPE type, void* detail)
    {
        return type == MD_BLOCK_HTML ||
               (type == MD_BLOCK_CODE && static_cast<MD_BLOCK_CODE_DETAIL*>(detail)->fence_char != 0);
    }

    // Where text lies in the source, or -1 for a text md4c made up itself.
    qsizetype sourceOffset(const char* text) const
    {
        const auto at = quintptr(text) - quintptr(m_source.data());
        if (quintptr(text) < quintptr(m_source.data()) || at >= quintptr(m_source.size()))
            return -1;
        return qsizetype(at);
    }

    void noteSource(QByteArrayView text)
    {
        const qsizetype at = sourceOffset(text.data());
        if (at < 0)
            return;
        if (m_blockStart < 0 || at < m_blockStart)
            m_blockStart = at;
        if (m_inVerbatim) {
            if (m_verbatimFirst < 0)
                m_verbatimFirst = at;
            m_verbatimLast = qMax(m_verbatimLast, at + qMax<qsizetype>(text.size(), 1) - 1);
        }
    }

    // A top-level block (or a piece of a long paragraph) ends here; the next one's text starts at
    // nextStart, when known.
    void endBlock(qsizetype nextStart)
    {
        m_out.ends.append(m_html.size());
        m_out.sourceStarts.append(m_blockStart);
        m_blockStart = nextStart;
    }

    void close(MD_BLOCKTYPE type, void* detail)
    {
        switch (type) {
        case MD_BLOCK_QUOTE:
            raw(m_quoteTables.takeLast() ? "</td></tr></table>\n" : "</blockquote>\n");
            break;
        case MD_BLOCK_UL:
            raw("</ul>\n");
            m_openLists.removeLast();
            break;
        case MD_BLOCK_OL:
            raw("</ol>\n");
            m_openLists.removeLast();
            break;
        case MD_BLOCK_LI:
            raw("</li>\n");
            break;
        case MD_BLOCK_H:
            raw("</h" + QByteArray::number(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level) + ">\n");
            break;
        case MD_BLOCK_CODE: {
            m_inCodeBlock = false;
            // The code's last line break would show as an empty line.
            if (m_codeText.endsWith('\n'))
                m_codeText.chop(1);
            if (const std::optional<QByteArray> coloured = highlightCode(m_codeText, m_codeLanguage))
                raw(*coloured);
            else
                escaped(m_codeText);
            raw("</code></pre>");
            if (m_runButtons && isShellLanguage(m_codeLanguage)) {
                raw("<p class=\"run\" align=\"right\"><a class=\"run\" href=\"");
                raw(runLinkFor(QString::fromUtf8(m_codeText)).toUtf8());
                raw("\">&#x25B6;&nbsp;Run</a></p>");
            }
            raw("</td></tr></table>\n");
            break;
        }
        case MD_BLOCK_P:
            raw("</p>\n");
            m_paragraphStart = -1;
            break;
        case MD_BLOCK_TABLE:
            raw("</table>\n");
            break;
        case MD_BLOCK_THEAD:
            raw("</thead>\n");
            m_inTableHead = false;
            checkHeader();
            break;
        case MD_BLOCK_TBODY:
            raw("</tbody>\n");
            break;
        case MD_BLOCK_TR:
            raw("</tr>\n");
            break;
        case MD_BLOCK_TH:
            raw("</th>\n");
            --m_cellDepth;
            break;
        case MD_BLOCK_TD:
            raw("</td>\n");
            --m_cellDepth;
            break;
        default:
            break;
        }
    }

    static bool isEmphasis(MD_SPANTYPE type)
    {
        return type == MD_SPAN_EM || type == MD_SPAN_STRONG || type == MD_SPAN_U || type == MD_SPAN_DEL;
    }

    void enterSpan(MD_SPANTYPE type, void* detail)
    {
        ++m_openSpans;
        if (m_imageDepth > 0) {
            // Inside an image only its alt text counts.
            if (type == MD_SPAN_IMG)
                ++m_imageDepth;
            return;
        }
        if (isEmphasis(type)) {
            // Deeply nested emphasis costs the layout as nested blocks do; past the limit the text
            // keeps the emphasis it has.
            m_emphasis.append(m_emphasis.size() < maxNesting);
            if (!m_emphasis.last())
                return;
        }
        switch (type) {
        case MD_SPAN_EM:
            raw("<em>");
            break;
        case MD_SPAN_STRONG:
            raw("<strong>");
            break;
        case MD_SPAN_U:
            raw("<u>");
            break;
        case MD_SPAN_DEL:
            raw("<del>");
            break;
        case MD_SPAN_CODE:
            raw("<code>");
            ++m_codeDepth;
            break;
        case MD_SPAN_A: {
            const auto* link = static_cast<MD_SPAN_A_DETAIL*>(detail);
            raw("<a href=\"");
            attribute(link->href, true);
            if (link->title.text && link->title.size > 0) {
                raw("\" title=\"");
                attribute(link->title);
            }
            raw("\">");
            break;
        }
        case MD_SPAN_IMG: {
            const auto* image = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
            raw("<img src=\"");
            attribute(image->src, true);
            raw("\" alt=\"");
            ++m_imageDepth;
            break;
        }
        default:
            break;
        }
    }

    void leaveSpan(MD_SPANTYPE type, void* detail)
    {
        --m_openSpans;
        if (m_imageDepth > 0) {
            if (type == MD_SPAN_IMG && --m_imageDepth == 0) {
                // QTextDocument shows an image's title as its tool tip.
                const auto* image = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
                if (image->title.text && image->title.size > 0) {
                    raw("\" title=\"");
                    attribute(image->title);
                }
                raw("\" />");
            }
            return;
        }
        if (isEmphasis(type) && !m_emphasis.takeLast())
            return;
        switch (type) {
        case MD_SPAN_EM:
            raw("</em>");
            break;
        case MD_SPAN_STRONG:
            raw("</strong>");
            break;
        case MD_SPAN_U:
            raw("</u>");
            break;
        case MD_SPAN_DEL:
            raw("</del>");
            break;
        case MD_SPAN_CODE:
            raw("</code>");
            --m_codeDepth;
            break;
        case MD_SPAN_A:
            raw("</a>");
            break;
        default:
            break;
        }
    }

    void writeText(MD_TEXTTYPE type, QByteArrayView text)
    {
        probeHeader(text.data());
        noteSource(text);
        switch (type) {
        case MD_TEXT_NULLCHAR:
            if (m_inCodeBlock)
                m_codeText.append(replacementCharacter);
            else
                raw(replacementCharacter);
            break;
        case MD_TEXT_BR:
            raw(m_imageDepth > 0 ? " " : "<br />\n");
            break;
        case MD_TEXT_SOFTBR:
            raw(m_imageDepth > 0 ? " " : "\n");
            break;
        case MD_TEXT_HTML:
            // Within an image, markup would end up inside its alt attribute.
            if (m_imageDepth > 0)
                escaped(text);
            else
                filteredHtml(text);
            break;
        case MD_TEXT_ENTITY: {
            QByteArray decoded;
            escaped(decodeReference(decoded, text) ? QByteArrayView(decoded) : text);
            break;
        }
        case MD_TEXT_CODE:
            if (m_inCodeBlock) {
                m_codeText.append(text);
                break;
            }
            // A table cell's "\\|" is its text's '|', in code spans too; md4c keeps the backslash
            // there.
            if (m_cellDepth > 0 && m_codeDepth > 0 && text.contains("\\|"))
                escaped(text.toByteArray().replace("\\|", "|"));
            else
                escaped(text);
            break;
        default:
            if (m_paragraphStart >= 0 && m_openSpans == 0)
                writeSplitting(text);
            else
                escaped(text);
            break;
        }
    }

    // Text of a top-level paragraph, outside any span. QTextDocument lays a paragraph out in time
    // that grows faster than its length (a 5 MB line took seconds, 400 KB of brackets more), so a
    // long one is cut into pieces of about pieceBytes, at a space where there is one near: each
    // piece is a top-level block of its own, laid out alone and only when near the view. The
    // pieces' margins make them read as one paragraph.
    void writeSplitting(QByteArrayView text)
    {
        while (m_pieceText + text.size() > pieceBytes) {
            const qsizetype room = qMax<qsizetype>(1, pieceBytes - m_pieceText);
            qsizetype cut = text.first(qMin(room, text.size())).lastIndexOf(' ');
            if (cut < room - 1024)
                cut = room; // no space near: cut between two characters
            while (cut > 0 && cut < text.size() && (uchar(text[cut]) & 0xC0) == 0x80)
                --cut; // never inside a character
            if (cut <= 0)
                cut = qMin(room, text.size());
            escaped(text.first(cut));
            text = text.sliced(cut);
            // The piece ends here: its paragraph keeps no bottom margin, and the next begins.
            m_html.insert(m_paragraphStart + 2, " class=\"part\"");
            raw("</p>\n");
            endBlock(sourceOffset(text.data()));
            m_paragraphStart = m_html.size();
            m_pieceText = 0;
            raw("<p>");
        }
        escaped(text);
        m_pieceText += text.size();
    }

    // The first text of the header row that lies in the source, to find that row's line.
    void probeHeader(const MD_CHAR* text)
    {
        if (!m_inTableHead || m_headProbe >= 0)
            return;
        // Some texts md4c hands over are its own strings, not the source's.
        const qsizetype at = sourceOffset(text);
        if (at < 0)
            return;
        m_headProbe = at;
        m_headProbeCell = m_headCell;
    }

    void checkHeader()
    {
        if (m_headProbe < 0)
            return; // a header of empty cells only: md4c's reading stands
        qsizetype lineEnd = 0;
        if (headerCellCount(m_source, m_headProbe, m_headProbeCell, lineEnd) == m_tableColumns)
            return;
        qsizetype i = lineEnd;
        if (i < m_source.size() && m_source[i] == '\r')
            ++i;
        if (i < m_source.size() && m_source[i] == '\n')
            ++i;
        // Past the containers' marks (quotes, indentation) to the row itself.
        while (i < m_source.size() && (m_source[i] == ' ' || m_source[i] == '\t' || m_source[i] == '>'))
            ++i;
        if (i < m_source.size() && (m_source[i] == '|' || m_source[i] == '-' || m_source[i] == ':'))
            m_notTables.append(i);
    }

    HtmlBlocks& m_out;
    QByteArray& m_html;
    QByteArrayView m_source;
    QList<qsizetype> m_notTables;
    qsizetype m_tableColumns = 0;
    bool m_inTableHead = false;
    int m_headCell = -1;
    qsizetype m_headProbe = -1;
    int m_headProbeCell = -1;
    int m_cellDepth = 0; // inside a table cell
    int m_codeDepth = 0; // inside a code span
    bool m_inCodeBlock = false;
    const bool m_runButtons;
    QList<bool> m_quoteTables;       // per open quote: whether it stands in a table beside its bar
    qsizetype m_paragraphStart = -1; // where the top-level paragraph piece open now begins
    qsizetype m_pieceText = 0;       // bytes of text in it
    int m_openSpans = 0;
    QByteArray m_codeLanguage; // of the code block open, as its fence names it
    QByteArray m_codeText;     // of the code block open, not escaped yet
    int m_depth = 0;
    int m_imageDepth = 0;
    QList<bool> m_containers;    // per open quote, list and item: whether its tags were written
    int m_nesting = 0;           // quotes and lists written around the current point
    qsizetype m_blockStart = -1; // the lowest source offset of the top-level block's text so far
    bool m_inVerbatim = false;   // inside a code or raw HTML block
    qsizetype m_verbatimFirst = -1;
    qsizetype m_verbatimLast = -1;
    QList<bool> m_emphasis; // per open emphasis span: whether its tags were written

    // Per open bullet list: where its tag's attributes go until its first item decides the style,
    // then bulletList or boxList.
    static constexpr qsizetype bulletList = -1;
    static constexpr qsizetype boxList = -2;
    QList<qsizetype> m_openLists;
};

// One pass of md4c over markdown; returns where rows that GFM does not take for a table's
// delimiter row begin.
QList<qsizetype> renderPass(QByteArrayView markdown, HtmlBlocks& blocks, bool runButtons)
{
    // Rendered HTML runs to about 2.35 times its Markdown: one allocation, no regrowth.
    blocks.html.reserve(markdown.size() * 5 / 2 + 64);
    HtmlWriter writer(blocks, markdown, runButtons);
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = &HtmlWriter::enterBlock;
    parser.leave_block = &HtmlWriter::leaveBlock;
    parser.enter_span = &HtmlWriter::enterSpan;
    parser.leave_span = &HtmlWriter::leaveSpan;
    parser.text = &HtmlWriter::text;
    md_parse(markdown.data(), MD_SIZE(markdown.size()), &parser, &writer);
    return writer.notTables();
}

} // namespace

namespace {

// Offsets in a text with backslashes inserted (at the sorted offsets inserted, in the text with
// them) moved back to the text as it was, less skipped bytes before it.
qsizetype originalOffset(qsizetype at, const QList<qsizetype>& inserted, qsizetype skipped)
{
    if (at < 0)
        return at;
    const auto before = std::lower_bound(inserted.cbegin(), inserted.cend(), at) - inserted.cbegin();
    return at - before + skipped;
}

} // namespace

HtmlBlocks toHtmlBlocks(QByteArrayView markdown, bool runButtons)
{
    // md4c skips no byte-order mark itself.
    qsizetype skipped = 0;
    if (markdown.startsWith("\xEF\xBB\xBF")) {
        markdown = markdown.sliced(3);
        skipped = 3;
    }
    // A table whose header row does not match its delimiter row is a paragraph: the row is
    // escaped and the text parsed again. Turning tables into paragraphs makes no new tables, so
    // one more pass settles it; the bound only guards against surprises.
    QByteArray patched;
    QList<qsizetype> inserted; // where the backslashes stand in patched
    for (int pass = 0;; ++pass) {
        HtmlBlocks blocks;
        const QList<qsizetype> notTables = renderPass(markdown, blocks, runButtons);
        if (notTables.isEmpty() || pass == 3) {
            if (skipped == 0 && inserted.isEmpty())
                return blocks;
            // Offsets are given in the text as the caller passed it.
            for (qsizetype& start : blocks.sourceStarts)
                start = originalOffset(start, inserted, skipped);
            for (auto& [first, last] : blocks.verbatim) {
                first = originalOffset(first, inserted, skipped);
                last = originalOffset(last, inserted, skipped);
            }
            return blocks;
        }
        QByteArray next = markdown.toByteArray();
        for (qsizetype i = notTables.size() - 1; i >= 0; --i)
            next.insert(notTables[i], '\\');
        // Backslashes already there move past the ones inserted before them.
        for (qsizetype& at : inserted)
            at += std::upper_bound(notTables.cbegin(), notTables.cend(), at) - notTables.cbegin();
        for (qsizetype i = 0; i < notTables.size(); ++i)
            inserted.append(notTables[i] + i);
        std::sort(inserted.begin(), inserted.end());
        patched = std::move(next);
        markdown = patched;
    }
}

bool isTable(QByteArrayView blockHtml)
{
    // Quotes and code blocks stand in tables too, but with a class of their own.
    return blockHtml.startsWith("<table>");
}

QByteArray toHtml(QByteArrayView markdown, bool runButtons)
{
    return toHtmlBlocks(markdown, runButtons).html;
}

QString toHtml(const QString& markdown, bool runButtons)
{
    return QString::fromUtf8(toHtml(QByteArrayView(markdown.toUtf8()), runButtons));
}

namespace {

constexpr QLatin1StringView runScheme("benchloft-run:");

// Run links carry this process's own random key: a link written into a note by hand, or one
// rendered by an earlier run of the program, runs nothing.
const QString& runKey()
{
    static const QString key = QString::number(QRandomGenerator::system()->generate64(), 16);
    return key;
}

} // namespace

bool isShellLanguage(QByteArrayView language)
{
    for (const char* name : {"sh", "bash", "zsh", "shell"})
        if (language.compare(QByteArrayView(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString runLinkFor(const QString& code)
{
    return runScheme + runKey() + QLatin1Char(':') + QString::fromLatin1(code.toUtf8().toPercentEncoding());
}

std::optional<QString> codeOfRunLink(const QString& href)
{
    const QString prefix = runScheme + runKey() + QLatin1Char(':');
    if (!href.startsWith(prefix))
        return std::nullopt;
    return QString::fromUtf8(QByteArray::fromPercentEncoding(QStringView(href).sliced(prefix.size()).toLatin1()));
}
const QString& styleSheet()
{
    // QTextDocument understands a subset of CSS 2.1: no radii, no shadows, borders on tables only.
    static const QString sheet = QStringLiteral(
        "h1 { font-size: 26px; font-weight: 700; margin-top: 14px; margin-bottom: 8px; }"
        "h2 { font-size: 21px; font-weight: 700; margin-top: 14px; margin-bottom: 6px; }"
        "h3 { font-size: 18px; font-weight: 600; margin-top: 12px; margin-bottom: 4px; }"
        "h4, h5, h6 { font-size: 15px; font-weight: 600; margin-top: 10px; margin-bottom: 4px; }"
        "p { margin-top: 0px; margin-bottom: 10px; line-height: 140%; }"
        "p.part { margin-bottom: 0px; }"
        "a { color: #904B3D; text-decoration: underline; }"
        "code { font-family: 'DejaVu Sans Mono', 'Liberation Mono', monospace; background-color: #F3EEEA; "
        "color: #73342A; }"
        "pre { font-family: 'DejaVu Sans Mono', 'Liberation Mono', monospace; margin-top: 0px; margin-bottom: 0px; }"
        "pre code { background-color: #F6F2EE; color: #231918; }"
        "table.quote { border-collapse: collapse; border-width: 0px; margin-left: 4px; margin-top: 2px; "
        "margin-bottom: 10px; }"
        "td.quote-bar { border: 0px; padding: 0px; }"
        "td.quote { color: #6B5D59; border: 0px; padding: 2px 0px 0px 12px; }"
        "blockquote { color: #6B5D59; margin-left: 12px; margin-right: 0px; }"
        "table { border-collapse: collapse; margin-bottom: 12px; border-color: #D8C2BD; }"
        "table.code { border-collapse: collapse; border-width: 0px; margin-top: 4px; margin-bottom: 12px; }"
        "td.code { background-color: #F6F2EE; border: 0px; padding: 10px; }"
        "p.run { margin-top: 6px; margin-bottom: 0px; }"
        "a.run { color: #2E7D32; font-weight: 600; text-decoration: none; }"
        "th { background-color: #F6F2EE; font-weight: 600; padding: 5px 10px; border: 1px solid #D8C2BD; }"
        "td { padding: 5px 10px; border: 1px solid #D8C2BD; }"
        "del { color: #85736F; }"
        "hr { color: #D8C2BD; }"
        "li { margin-bottom: 3px; }"
        ".task { color: #85736F; }"
        "span.k { color: #8E3A9E; font-weight: 600; }"
        "span.s { color: #2E7D32; }"
        "span.c { color: #8A827C; font-style: italic; }"
        "span.n { color: #B15C00; }"
        ".task.done { color: #4CAF50; }");
    return sheet;
}

void render(QTextDocument& document, const QString& markdown, bool runButtons)
{
    document.setDefaultStyleSheet(styleSheet());
    document.setHtml(toHtml(markdown, runButtons));
}

} // namespace benchloft::markdown
