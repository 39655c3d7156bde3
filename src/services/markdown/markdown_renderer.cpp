#include "markdown_renderer.h"

#include <QTextDocument>

#include <md4c.h>

namespace benchloft::markdown {

namespace {

// Writes md4c's parse events as HTML for QTextDocument and notes where each top-level block ends,
// so that a preview can lay out only the blocks an edit changed.
class HtmlWriter {
public:
    explicit HtmlWriter(HtmlBlocks& out) : m_out(out), m_html(out.html) {}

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
    static int leaveSpan(MD_SPANTYPE type, void*, void* self)
    {
        static_cast<HtmlWriter*>(self)->leaveSpan(type);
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
            case '&': entity = "&amp;"; break;
            case '<': entity = "&lt;"; break;
            case '>': entity = "&gt;"; break;
            case '"': entity = "&quot;"; break;
            default: continue;
            }
            m_html.append(bytes.sliced(start, i - start));
            m_html.append(entity);
            start = i + 1;
        }
        m_html.append(bytes.sliced(start));
    }

    void attribute(const MD_ATTRIBUTE& attribute)
    {
        for (int i = 0; attribute.substr_offsets[i] < attribute.size; ++i) {
            const MD_OFFSET from = attribute.substr_offsets[i];
            const QByteArrayView part(attribute.text + from, qsizetype(attribute.substr_offsets[i + 1] - from));
            switch (attribute.substr_types[i]) {
            case MD_TEXT_NULLCHAR: raw("\xEF\xBF\xBD"); break;
            case MD_TEXT_ENTITY: raw(part); break;
            default: escaped(part); break;
            }
        }
    }

    void enter(MD_BLOCKTYPE type, void* detail)
    {
        if (type == MD_BLOCK_DOC)
            return;
        ++m_depth;
        switch (type) {
        case MD_BLOCK_QUOTE: raw("<blockquote>\n"); break;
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
            break;
        }
        case MD_BLOCK_LI: {
            const auto* item = static_cast<MD_BLOCK_LI_DETAIL*>(detail);
            // A bullet list of tasks shows its boxes instead of bullets.
            if (!m_openLists.isEmpty() && m_openLists.last() >= 0) {
                if (item->is_task)
                    m_html.insert(m_openLists.last(), " style=\"list-style-type: none;\"");
                m_openLists.last() = -1;
            }
            if (!item->is_task) {
                raw("<li>");
            } else if (item->task_mark == ' ') {
                // Qt drops <input> elements; a glyph shows the box instead.
                raw("<li class=\"task-list-item\"><span class=\"task\">&#x2610;</span>&nbsp;");
            } else {
                raw("<li class=\"task-list-item\"><span class=\"task done\">&#x2611;</span>&nbsp;");
            }
            break;
        }
        case MD_BLOCK_HR: raw("<hr />\n"); break;
        case MD_BLOCK_H:
            raw("<h" + QByteArray::number(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level) + ">");
            break;
        case MD_BLOCK_CODE: {
            const auto* code = static_cast<MD_BLOCK_CODE_DETAIL*>(detail);
            // QTextDocument pads no <pre>; a one-cell table gives the code its box.
            raw("<table class=\"code\" width=\"100%\" cellspacing=\"0\" cellpadding=\"10\"><tr><td class=\"code\">");
            raw("<pre><code");
            if (code->lang.text) {
                raw(" class=\"language-");
                attribute(code->lang);
                raw("\"");
            }
            raw(">");
            break;
        }
        case MD_BLOCK_P: raw("<p>"); break;
        case MD_BLOCK_TABLE: raw("<table>\n"); break;
        case MD_BLOCK_THEAD: raw("<thead>\n"); break;
        case MD_BLOCK_TBODY: raw("<tbody>\n"); break;
        case MD_BLOCK_TR: raw("<tr>\n"); break;
        case MD_BLOCK_TH:
        case MD_BLOCK_TD: {
            raw(type == MD_BLOCK_TH ? "<th" : "<td");
            switch (static_cast<MD_BLOCK_TD_DETAIL*>(detail)->align) {
            case MD_ALIGN_LEFT: raw(" align=\"left\""); break;
            case MD_ALIGN_CENTER: raw(" align=\"center\""); break;
            case MD_ALIGN_RIGHT: raw(" align=\"right\""); break;
            default: break;
            }
            raw(">");
            break;
        }
        default: break; // raw HTML blocks carry their own markup
        }
    }

    void leave(MD_BLOCKTYPE type, void* detail)
    {
        if (type == MD_BLOCK_DOC)
            return;
        switch (type) {
        case MD_BLOCK_QUOTE: raw("</blockquote>\n"); break;
        case MD_BLOCK_UL:
            raw("</ul>\n");
            m_openLists.removeLast();
            break;
        case MD_BLOCK_OL: raw("</ol>\n"); break;
        case MD_BLOCK_LI: raw("</li>\n"); break;
        case MD_BLOCK_H:
            raw("</h" + QByteArray::number(static_cast<MD_BLOCK_H_DETAIL*>(detail)->level) + ">\n");
            break;
        case MD_BLOCK_CODE:
            // The code's last line break would show as an empty line.
            if (m_html.endsWith('\n'))
                m_html.chop(1);
            raw("</code></pre></td></tr></table>\n");
            break;
        case MD_BLOCK_P: raw("</p>\n"); break;
        case MD_BLOCK_TABLE: raw("</table>\n"); break;
        case MD_BLOCK_THEAD: raw("</thead>\n"); break;
        case MD_BLOCK_TBODY: raw("</tbody>\n"); break;
        case MD_BLOCK_TR: raw("</tr>\n"); break;
        case MD_BLOCK_TH: raw("</th>\n"); break;
        case MD_BLOCK_TD: raw("</td>\n"); break;
        default: break;
        }
        if (--m_depth == 0)
            m_out.ends.append(m_html.size());
    }

    void enterSpan(MD_SPANTYPE type, void* detail)
    {
        if (m_imageDepth > 0) {
            // Inside an image only its alt text counts.
            if (type == MD_SPAN_IMG)
                ++m_imageDepth;
            return;
        }
        switch (type) {
        case MD_SPAN_EM: raw("<em>"); break;
        case MD_SPAN_STRONG: raw("<strong>"); break;
        case MD_SPAN_U: raw("<u>"); break;
        case MD_SPAN_DEL: raw("<del>"); break;
        case MD_SPAN_CODE: raw("<code>"); break;
        case MD_SPAN_A: {
            const auto* link = static_cast<MD_SPAN_A_DETAIL*>(detail);
            raw("<a href=\"");
            attribute(link->href);
            if (link->title.text) {
                raw("\" title=\"");
                attribute(link->title);
            }
            raw("\">");
            break;
        }
        case MD_SPAN_IMG: {
            const auto* image = static_cast<MD_SPAN_IMG_DETAIL*>(detail);
            raw("<img src=\"");
            attribute(image->src);
            raw("\" alt=\"");
            ++m_imageDepth;
            break;
        }
        default: break;
        }
    }

    void leaveSpan(MD_SPANTYPE type)
    {
        if (m_imageDepth > 0) {
            if (type == MD_SPAN_IMG && --m_imageDepth == 0)
                raw("\" />");
            return;
        }
        switch (type) {
        case MD_SPAN_EM: raw("</em>"); break;
        case MD_SPAN_STRONG: raw("</strong>"); break;
        case MD_SPAN_U: raw("</u>"); break;
        case MD_SPAN_DEL: raw("</del>"); break;
        case MD_SPAN_CODE: raw("</code>"); break;
        case MD_SPAN_A: raw("</a>"); break;
        default: break;
        }
    }

    void writeText(MD_TEXTTYPE type, QByteArrayView text)
    {
        switch (type) {
        case MD_TEXT_NULLCHAR: raw("\xEF\xBF\xBD"); break;
        case MD_TEXT_BR: raw(m_imageDepth > 0 ? " " : "<br />\n"); break;
        case MD_TEXT_SOFTBR: raw(m_imageDepth > 0 ? " " : "\n"); break;
        case MD_TEXT_HTML: raw(text); break;
        case MD_TEXT_ENTITY: raw(text); break;
        default: escaped(text); break;
        }
    }

    HtmlBlocks& m_out;
    QByteArray& m_html;
    int m_depth = 0;
    int m_imageDepth = 0;
    QList<qsizetype> m_openLists; // per open bullet list: where its tag's attributes go, -1 once decided
};

} // namespace

HtmlBlocks toHtmlBlocks(QByteArrayView markdown)
{
    HtmlBlocks blocks;
    blocks.html.reserve(markdown.size() + markdown.size() / 2 + 64);
    // md4c skips no byte-order mark itself.
    if (markdown.startsWith("\xEF\xBB\xBF"))
        markdown = markdown.sliced(3);
    HtmlWriter writer(blocks);
    MD_PARSER parser{};
    parser.abi_version = 0;
    parser.flags = MD_DIALECT_GITHUB;
    parser.enter_block = &HtmlWriter::enterBlock;
    parser.leave_block = &HtmlWriter::leaveBlock;
    parser.enter_span = &HtmlWriter::enterSpan;
    parser.leave_span = &HtmlWriter::leaveSpan;
    parser.text = &HtmlWriter::text;
    md_parse(markdown.data(), MD_SIZE(markdown.size()), &parser, &writer);
    return blocks;
}

QByteArray toHtml(QByteArrayView markdown)
{
    return toHtmlBlocks(markdown).html;
}

QString toHtml(const QString& markdown)
{
    return QString::fromUtf8(toHtml(QByteArrayView(markdown.toUtf8())));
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
        "a { color: #904B3D; text-decoration: underline; }"
        "code { font-family: 'DejaVu Sans Mono', 'Liberation Mono', monospace; background-color: #F3EEEA; "
        "color: #73342A; }"
        "pre { font-family: 'DejaVu Sans Mono', 'Liberation Mono', monospace; margin-top: 0px; margin-bottom: 0px; }"
        "pre code { background-color: #F6F2EE; color: #231918; }"
        "blockquote { color: #6B5D59; margin-left: 12px; padding-left: 10px; border-left: 3px solid #D8C2BD; }"
        "table { border-collapse: collapse; margin-bottom: 12px; border-color: #D8C2BD; }"
        "table.code { border-collapse: collapse; border-width: 0px; margin-top: 4px; margin-bottom: 12px; }"
        "td.code { background-color: #F6F2EE; border: 0px; padding: 10px; }"
        "th { background-color: #F6F2EE; font-weight: 600; padding: 5px 10px; border: 1px solid #D8C2BD; }"
        "td { padding: 5px 10px; border: 1px solid #D8C2BD; }"
        "del { color: #85736F; }"
        "hr { color: #D8C2BD; }"
        "li { margin-bottom: 3px; }"
        ".task { color: #85736F; }"
        ".task.done { color: #4CAF50; }");
    return sheet;
}

void render(QTextDocument& document, const QString& markdown)
{
    document.setDefaultStyleSheet(styleSheet());
    document.setHtml(toHtml(markdown));
}

} // namespace benchloft::markdown
