#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

class QTextDocument;

// GitHub-flavoured Markdown (tables, task lists, strikethrough, autolinks, fenced code) turned into
// the HTML subset QTextDocument lays out, with one style sheet for every place that shows it.
// md4c parses; Qt's own Markdown reader is far slower on long texts.
namespace benchloft::markdown {

// A rendered document and where each top-level block's HTML ends: block i is
// html[ends[i - 1], ends[i]) (block 0 starts at 0). Top-level blocks render alone exactly as they
// do within the whole document, so a preview may lay out each on its own.
struct HtmlBlocks {
    QByteArray html;
    QList<qsizetype> ends;
    // Where each block's text lies in the markdown, for rendering an edit again in part: the
    // lowest offset of any text the block shows, or -1 when it shows none of the markdown's own.
    QList<qsizetype> sourceStarts;
    // The offsets of the first and last byte of text shown by each code block and raw HTML block,
    // at any depth, in order. A blank line does not end these blocks, so a line inside one can
    // look like the start of a fresh block.
    QList<std::pair<qsizetype, qsizetype>> verbatim;
    // The last top-level block is fenced code or raw HTML, which may run on past the text's end.
    bool endsInVerbatim = false;
};

// The HTML of markdown (UTF-8) split at its top-level blocks. Safe to call from any thread.
// runButtons: fenced code in a shell language (isShellLanguage) gets a "▶ Run" link under it
// (runLinkFor its code), for previews that run it when the link is clicked.
HtmlBlocks toHtmlBlocks(QByteArrayView markdown, bool runButtons = false);

// Whether a top-level block's HTML is a table: its words are best kept whole (QTextOption::WordWrap)
// and the table let grow wider than the text, rather than cells cut inside words.
bool isTable(QByteArrayView blockHtml);

// The HTML body for markdown (UTF-8). Task-list boxes become ☐ / ☑, which QTextDocument can show.
// Safe to call from any thread.
QByteArray toHtml(QByteArrayView markdown, bool runButtons = false);
QString toHtml(const QString& markdown, bool runButtons = false);

// "sh", "bash", "zsh" and "shell", in any case: the fences whose code can be run.
bool isShellLanguage(QByteArrayView language);
// The run link's destination for a code block, and the code back from a destination; a link that
// this process did not make (typed into a note, or from an earlier run) gives nothing.
QString runLinkFor(const QString& code);
std::optional<QString> codeOfRunLink(const QString& href);

// The style sheet the rendered HTML is meant for (headings, code, tables, quotes, task lists).
const QString& styleSheet();

// Replaces document's content with markdown rendered and styled. UI thread (or the document's).
void render(QTextDocument& document, const QString& markdown, bool runButtons = false);

} // namespace benchloft::markdown
