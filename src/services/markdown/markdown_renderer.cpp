#include "markdown_renderer.h"

#include <QTextDocument>

#include <md4c-html.h>

namespace benchloft::markdown {

namespace {

void append(const MD_CHAR* text, MD_SIZE size, void* userData)
{
    static_cast<QByteArray*>(userData)->append(text, qsizetype(size));
}

// md4c writes task boxes as <input> elements, which QTextDocument drops; a glyph shows the state.
void replaceTaskBoxes(QByteArray& html)
{
    html.replace(R"(<input type="checkbox" class="task-list-item-checkbox" disabled checked>)",
                 "<span class=\"task done\">&#x2611;</span>&nbsp;");
    html.replace(R"(<input type="checkbox" class="task-list-item-checkbox" disabled>)",
                 "<span class=\"task\">&#x2610;</span>&nbsp;");
}

} // namespace

QByteArray toHtml(QByteArrayView markdown)
{
    QByteArray html;
    html.reserve(markdown.size() + markdown.size() / 2 + 64);
    md_html(markdown.data(), MD_SIZE(markdown.size()), append, &html, MD_DIALECT_GITHUB,
            MD_HTML_FLAG_SKIP_UTF8_BOM);
    replaceTaskBoxes(html);
    return html;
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
        "pre { font-family: 'DejaVu Sans Mono', 'Liberation Mono', monospace; background-color: #F6F2EE; "
        "padding: 10px; margin-top: 4px; margin-bottom: 12px; }"
        "pre code { background-color: #F6F2EE; color: #231918; }"
        "blockquote { color: #6B5D59; margin-left: 12px; padding-left: 10px; border-left: 3px solid #D8C2BD; }"
        "table { border-collapse: collapse; margin-bottom: 12px; border-color: #D8C2BD; }"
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
