#pragma once

#include <QSyntaxHighlighter>

namespace benchloft {

// Colours Markdown source as it is typed: headings, quotes, list markers, fenced code, inline
// code, emphasis and links, one line at a time (a fence's state carries to the next line). A
// document larger than sizeLimit stays plain, so a huge file never costs its owner a stall.
class MarkdownSourceHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    static constexpr int sizeLimit = 512 * 1024; // characters

    explicit MarkdownSourceHighlighter(QTextDocument* document);

    // The highlighter of document, made (and owned by the document) on first use.
    static MarkdownSourceHighlighter* attachTo(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;

private:
    void highlightInline(const QString& text, int from);
};

} // namespace benchloft
