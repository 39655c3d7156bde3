#pragma once

#include <QByteArray>
#include <QList>

#include <memory>
#include <optional>
#include <utility>

// Rendering a document again after an edit without parsing all of it: only the top-level blocks
// between two places where the parser starts afresh are parsed, and the blocks before and after
// are kept.
namespace benchloft::markdown {

// A document rendered at its top-level blocks, with where each block's text lies in the source.
// Immutable once made; shared between the preview and the threads that render its edits.
struct RenderedMarkdown {
    QByteArray source;        // the Markdown, UTF-8
    QList<QByteArray> blocks; // each top-level block's HTML
    QList<size_t> keys;       // a hash of each block's HTML
    // Per block: where its text starts in source. A block that shows none of it (a rule, an empty
    // heading) is given its predecessor's start and marked unknown, so the starts never decrease.
    QList<qsizetype> sourceStarts;
    QList<bool> startKnown;
    QList<std::pair<qsizetype, qsizetype>> verbatim; // code and raw HTML blocks' text, in order
    bool endsInVerbatim = false;                     // the last block is fenced code or raw HTML
    // "]:" occurs in the source: it may define link references, which reach every block.
    bool mayDefineReferences = false;
};

using SharedRendering = std::shared_ptr<const RenderedMarkdown>;

// The whole of source rendered. Safe to call from any thread.
SharedRendering renderMarkdown(QByteArray source, bool runButtons);

// An edit rendered in part: blocks [firstBlock, firstBlock + replacedBlocks) of the previous
// rendering gave way to blocks [firstBlock, firstBlock + newBlocks) of the new one.
struct EditRendering {
    SharedRendering rendering;
    qsizetype firstBlock = 0;
    qsizetype replacedBlocks = 0;
    qsizetype newBlocks = 0;
};

// source rendered by parsing only the blocks around where it differs from previous.source, when
// that is sure to give what a whole parse gives (nothing when unsure: link reference definitions
// anywhere, no place near the edit where the parser starts afresh, or the part to parse again is
// most of the document). Safe to call from any thread.
std::optional<EditRendering> renderEdit(const SharedRendering& previous, QByteArray source, bool runButtons);

} // namespace benchloft::markdown
