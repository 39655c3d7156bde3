/*
 * Colours Markdown source one block at a time through QSyntaxHighlighter, which calls
 * highlightBlock for each line that changed and for the lines after it while their state keeps
 * changing. The only state carried from line to line is whether the line lies inside a fenced code
 * section. A fence line flips that state, and every line after it takes the code format until the
 * next fence. Outside a fence, a line is tried in turn as a heading, a quote and a list item: a
 * heading or a quote colours the whole line, while a list marker colours only itself and hands the
 * rest of the line to highlightInline. attachTo keeps to a single highlighter per document.
 */
#include "markdown_source_highlighter.h"

#include "theme.h"

#include <QTextDocument>

namespace benchloft {

namespace {

// The values stored with setCurrentBlockState. The first block's previous state is -1, which
// counts as Text because only InFence is tested.
enum State { Text = 0, InFence = 1 };

// The weight is set only when it differs from Normal, so a plain format leaves the font weight to
// the text's own format.
QTextCharFormat colour(const QColor& foreground, int weight = QFont::Normal, bool italic = false)
{
    QTextCharFormat format;
    format.setForeground(foreground);
    if (weight != QFont::Normal)
        format.setFontWeight(weight);
    format.setFontItalic(italic);
    return format;
}

// Trimming lets an indented fence count, and nothing after the three marks (a language name)
// matters. A ``` line can close a ~~~ fence, because only the state is remembered.
bool isFence(const QString& text)
{
    const QString trimmed = text.trimmed();
    return trimmed.startsWith(QLatin1String("```")) || trimmed.startsWith(QLatin1String("~~~"));
}

// Where the text after a list marker ("- ", "* ", "+ ", "12. ") starts, or -1.
int listMarkerEnd(const QString& text, int from)
{
    // Returns the index of the space after the marker. For example, "12. x" from 0: the digits
    // move i to 2, text[2] is '.', i becomes 3, and text[3] is a space, so 3 is returned. "-x"
    // gives -1.
    int i = from;
    if (i < text.size() && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('*') || text[i] == QLatin1Char('+')))
        ++i;
    else {
        while (i < text.size() && text[i].isDigit())
            ++i;
        // No digits, the end of the line, or digits not followed by '.' or ')' mean there is no
        // marker.
        if (i == from || i >= text.size() || (text[i] != QLatin1Char('.') && text[i] != QLatin1Char(')')))
            return -1;
        ++i;
    }
    return i < text.size() && text[i] == QLatin1Char(' ') ? i : -1;
}

} // namespace

MarkdownSourceHighlighter::MarkdownSourceHighlighter(QTextDocument* document) : QSyntaxHighlighter(document) {}

MarkdownSourceHighlighter* MarkdownSourceHighlighter::attachTo(QTextDocument* document)
{
    // The highlighter's constructor parents it to the document, so a second call finds the first
    // highlighter as a direct child instead of stacking another one.
    if (auto* existing = document->findChild<MarkdownSourceHighlighter*>(QString(), Qt::FindDirectChildrenOnly))
        return existing;
    return new MarkdownSourceHighlighter(document);
}

void MarkdownSourceHighlighter::highlightBlock(const QString& text)
{
    // Above the limit, every block is reset to Text with no formats, so a fence state left from
    // before cannot spill onto later lines.
    if (document()->characterCount() > sizeLimit) {
        setCurrentBlockState(Text);
        return;
    }
    // Built on the first call, so the theme colours are read once.
    static const QTextCharFormat code = colour(theme::onPrimaryContainer);
    static const QTextCharFormat heading = colour(theme::seed, QFont::Bold);
    static const QTextCharFormat quote = colour(theme::textMuted, QFont::Normal, true);
    static const QTextCharFormat marker = colour(theme::seed, QFont::Bold);

    if (isFence(text)) {
        setFormat(0, int(text.size()), code);
        // The fence line itself is code either way. The fence opens when the line before it was
        // outside a fence and closes when it was inside one.
        setCurrentBlockState(previousBlockState() == InFence ? Text : InFence);
        return;
    }
    if (previousBlockState() == InFence) {
        setFormat(0, int(text.size()), code);
        setCurrentBlockState(InFence);
        return;
    }
    setCurrentBlockState(Text);

    // Only spaces are skipped as indent, not tabs.
    int indent = 0;
    while (indent < text.size() && text[indent] == QLatin1Char(' '))
        ++indent;
    if (indent < text.size() && text[indent] == QLatin1Char('#')) {
        int level = indent;
        while (level < text.size() && text[level] == QLatin1Char('#'))
            ++level;
        // One to six '#' marks followed by a space or the end of the line make a heading; "###
        // Title" has 3. Seven marks, or "#tag", fall through to the quote and list checks.
        if (level - indent <= 6 && (level == text.size() || text[level] == QLatin1Char(' '))) {
            setFormat(0, int(text.size()), heading);
            return;
        }
    }
    if (indent < text.size() && text[indent] == QLatin1Char('>')) {
        setFormat(0, int(text.size()), quote);
        return;
    }
    int from = indent;
    // For "  - item": the indent is 2 and end is 3, so only the '-' takes the marker format and
    // inline scanning starts at the space.
    if (const int end = listMarkerEnd(text, indent); end > 0) {
        setFormat(indent, end - indent, marker);
        from = end;
    }
    highlightInline(text, from);
}

// Scans left to right. An opener picks a format and looks for its closer; on a match, the opener
// through the closer is coloured and scanning resumes after it, so spans never nest. An opener
// with no closer advances a single character.
void MarkdownSourceHighlighter::highlightInline(const QString& text, int from)
{
    static const QTextCharFormat code = colour(theme::onPrimaryContainer);
    static const QTextCharFormat strong = colour(theme::onSurface, QFont::Bold);
    static const QTextCharFormat emphasis = colour(theme::onSurface, QFont::Normal, true);
    static const QTextCharFormat link = colour(theme::primary);
    const int n = int(text.size());
    int i = from;
    while (i < n) {
        const QChar c = text[i];
        int end = -1;
        const QTextCharFormat* format = nullptr;
        if (c == QLatin1Char('`')) {
            end = int(text.indexOf(QLatin1Char('`'), i + 1));
            format = &code;
        } else if ((c == QLatin1Char('*') || c == QLatin1Char('_')) && i + 1 < n && text[i + 1] == c) {
            // For "**ab**" at 0: the pair is found at 4 and end moves to 5, its second mark, so
            // six characters are coloured.
            end = int(text.indexOf(QString(2, c), i + 2));
            end = end < 0 ? -1 : end + 1;
            format = &strong;
        } else if ((c == QLatin1Char('*') || c == QLatin1Char('_')) && i + 1 < n && !text[i + 1].isSpace()) {
            end = int(text.indexOf(c, i + 1));
            format = &emphasis;
        } else if (c == QLatin1Char('[')) {
            // A link needs "](" and then ')'. For "[a](b)": close is 2 and end is 5, so both the
            // text and the target are coloured.
            const int close = int(text.indexOf(QLatin1String("]("), i + 1));
            end = close < 0 ? -1 : int(text.indexOf(QLatin1Char(')'), close + 2));
            format = &link;
        }
        if (end < 0) {
            ++i;
            continue;
        }
        setFormat(i, end + 1 - i, *format);
        i = end + 1;
    }
}

} // namespace benchloft
