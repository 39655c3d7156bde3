#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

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
};

// The HTML of markdown (UTF-8) split at its top-level blocks. Safe to call from any thread.
// runButtons: fenced code in a shell language (isShellLanguage) gets a "▶ Run" link under it
// (runLinkFor its code), for previews that run it when the link is clicked.
HtmlBlocks toHtmlBlocks(QByteArrayView markdown, bool runButtons = false);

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
