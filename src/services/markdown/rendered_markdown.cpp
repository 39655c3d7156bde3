#include "rendered_markdown.h"

#include "markdown_renderer.h"

#include <QHash>

#include <algorithm>
#include <cstring>

namespace benchloft::markdown {

namespace {

// How many bytes a and b have in common at their start, at most limit.
qsizetype commonPrefix(const char* a, const char* b, qsizetype limit)
{
    constexpr qsizetype chunk = 4096;
    qsizetype at = 0;
    while (at + chunk <= limit && std::memcmp(a + at, b + at, chunk) == 0)
        at += chunk;
    while (at < limit && a[at] == b[at])
        ++at;
    return at;
}

// How many bytes a and b have in common at their end, at most limit.
qsizetype commonSuffix(QByteArrayView a, QByteArrayView b, qsizetype limit)
{
    constexpr qsizetype chunk = 4096;
    qsizetype same = 0;
    while (same + chunk <= limit &&
           std::memcmp(a.data() + a.size() - same - chunk, b.data() + b.size() - same - chunk, chunk) == 0)
        same += chunk;
    while (same < limit && a[a.size() - 1 - same] == b[b.size() - 1 - same])
        ++same;
    return same;
}

// The start of the line that holds the byte at.
qsizetype lineStart(QByteArrayView text, qsizetype at)
{
    return at > 0 ? text.first(at).lastIndexOf('\n') + 1 : 0;
}

// The start of the line after the one that holds the byte at, or the text's end.
qsizetype nextLineStart(QByteArrayView text, qsizetype at)
{
    const qsizetype newline = text.indexOf('\n', at);
    return newline < 0 ? text.size() : newline + 1;
}

// Whether the parser starts afresh at line start at, whatever came before (but an open fenced
// code or raw HTML block, which the caller rules out): the line before is blank, which ends every
// paragraph, table and HTML block that a blank line ends, and the line begins in the first column
// with a character that neither continues a list or quote nor indents code nor opens a fence. The
// byte-order mark's first byte is left out too, as it would be dropped at a text's start.
bool startsAfresh(QByteArrayView text, qsizetype at)
{
    if (at <= 0 || at >= text.size() || text[at - 1] != '\n')
        return false;
    const uchar first = uchar(text[at]);
    if (first <= ' ' || first == 0x7F || first == 0xEF || (first >= '0' && first <= '9') ||
        std::strchr("-+*>`~", first) != nullptr)
        return false;
    for (qsizetype i = lineStart(text, at - 1); i < at - 1; ++i)
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r')
            return false;
    return true;
}

bool insideVerbatim(const RenderedMarkdown& rendering, qsizetype at)
{
    const auto& spans = rendering.verbatim;
    auto after = std::upper_bound(spans.cbegin(), spans.cend(), at,
                                  [](qsizetype offset, const auto& span) { return offset < span.first; });
    return after != spans.cbegin() && at <= std::prev(after)->second;
}

// How many blocks lie before source offset at, or -1 when a block without known text stands
// just before at and might lie after it.
qsizetype blocksBefore(const RenderedMarkdown& rendering, qsizetype at)
{
    const auto& starts = rendering.sourceStarts;
    const qsizetype count = std::lower_bound(starts.cbegin(), starts.cend(), at) - starts.cbegin();
    if (count > 0 && !rendering.startKnown[count - 1])
        return -1;
    return count;
}

RenderedMarkdown rendered(QByteArray source, bool runButtons)
{
    HtmlBlocks html = toHtmlBlocks(source, runButtons);
    RenderedMarkdown result;
    result.blocks.reserve(html.ends.size());
    result.keys.reserve(html.ends.size());
    result.sourceStarts.reserve(html.ends.size());
    result.startKnown.reserve(html.ends.size());
    qsizetype from = 0;
    qsizetype lastStart = 0;
    for (qsizetype i = 0; i < html.ends.size(); ++i) {
        const QByteArrayView block = QByteArrayView(html.html).sliced(from, html.ends[i] - from);
        result.blocks.append(block.toByteArray());
        result.keys.append(qHash(block));
        const qsizetype start = html.sourceStarts[i];
        // A start below its predecessor's would be md4c handing over text from elsewhere: taken
        // as unknown, so that no edit is split there.
        const bool known = start >= lastStart && (start > 0 || i == 0);
        if (known)
            lastStart = start;
        result.sourceStarts.append(lastStart);
        result.startKnown.append(known);
        from = html.ends[i];
    }
    result.verbatim = std::move(html.verbatim);
    result.endsInVerbatim = html.endsInVerbatim;
    result.mayDefineReferences = source.contains("]:");
    result.source = std::move(source);
    return result;
}

} // namespace

SharedRendering renderMarkdown(QByteArray source, bool runButtons)
{
    return std::make_shared<const RenderedMarkdown>(rendered(std::move(source), runButtons));
}

std::optional<EditRendering> renderEdit(const SharedRendering& previous, QByteArray source, bool runButtons)
{
    const RenderedMarkdown& old = *previous;
    // A link reference definition reaches every block of the document.
    if (old.mayDefineReferences)
        return std::nullopt;
    const QByteArrayView before(old.source);
    const QByteArrayView after(source);
    const qsizetype shorter = std::min(before.size(), after.size());
    const qsizetype prefix = commonPrefix(before.data(), after.data(), shorter);
    if (prefix == before.size() && prefix == after.size())
        return EditRendering{previous, 0, 0, 0};
    const qsizetype suffix = commonSuffix(before, after, shorter - prefix);
    const qsizetype editEnd = after.size() - suffix; // in the new text
    const qsizetype delta = after.size() - before.size();
    // Parsing again more than about half the document gains nothing over parsing all of it.
    const qsizetype budget = std::max<qsizetype>(after.size() / 2, 16 * 1024);

    // Where to start: a line before the edit (its first byte unchanged) where the parser started
    // afresh, and that lies between two blocks.
    qsizetype from = prefix > 0 ? lineStart(after, prefix - 1) : 0;
    qsizetype firstBlock = 0;
    while (from > 0) {
        if (prefix - from > budget)
            return std::nullopt;
        if (startsAfresh(before, from) && !insideVerbatim(old, from)) {
            firstBlock = blocksBefore(old, from);
            if (firstBlock >= 0)
                break;
        }
        from = lineStart(before, from - 1);
    }
    if (from == 0)
        firstBlock = 0;

    // Where to stop: a line after the edit that starts afresh in both texts and lay between two
    // blocks before; what follows it then reads the same in both.
    qsizetype to = editEnd > 0 && after[editEnd - 1] == '\n' ? editEnd : nextLineStart(after, editEnd);
    for (int extended = 0;; to = nextLineStart(after, to)) {
        if (to - from > budget)
            return std::nullopt;
        qsizetype endBlock = old.blocks.size();
        if (to < after.size()) {
            const qsizetype oldTo = to - delta;
            if (!startsAfresh(after, to) || !startsAfresh(before, oldTo) || insideVerbatim(old, oldTo))
                continue;
            endBlock = blocksBefore(old, oldTo);
            if (endBlock < 0)
                continue;
        }
        RenderedMarkdown part = rendered(source.mid(from, to - from), runButtons);
        if (part.mayDefineReferences)
            return std::nullopt;
        // Fenced code or raw HTML last may still be open where the part ends: a longer part
        // settles it, a few times at most.
        if (part.endsInVerbatim && to < after.size()) {
            if (++extended > 8)
                return std::nullopt;
            continue;
        }

        auto result = std::make_shared<RenderedMarkdown>();
        const qsizetype tail = old.blocks.size() - endBlock;
        const qsizetype count = firstBlock + part.blocks.size() + tail;
        result->blocks.reserve(count);
        result->keys.reserve(count);
        result->sourceStarts.reserve(count);
        result->startKnown.reserve(count);
        result->blocks << old.blocks.first(firstBlock) << part.blocks << old.blocks.sliced(endBlock);
        result->keys << old.keys.first(firstBlock) << part.keys << old.keys.sliced(endBlock);
        result->startKnown << old.startKnown.first(firstBlock) << part.startKnown << old.startKnown.sliced(endBlock);
        result->sourceStarts << old.sourceStarts.first(firstBlock);
        // A block without known text takes its predecessor's start, which may now be another.
        qsizetype lastStart = firstBlock > 0 ? old.sourceStarts[firstBlock - 1] : 0;
        const auto append = [&](qsizetype start, bool known) {
            if (known)
                lastStart = start;
            result->sourceStarts.append(lastStart);
        };
        for (qsizetype i = 0; i < part.blocks.size(); ++i)
            append(part.sourceStarts[i] + from, part.startKnown[i]);
        for (qsizetype i = endBlock; i < old.blocks.size(); ++i)
            append(old.sourceStarts[i] + delta, old.startKnown[i]);
        for (const auto& span : old.verbatim)
            if (span.second < from)
                result->verbatim.append(span);
        for (const auto& [first, last] : std::as_const(part.verbatim))
            result->verbatim.append({first + from, last + from});
        const qsizetype oldTo = to - delta;
        for (const auto& [first, last] : old.verbatim)
            if (first >= oldTo)
                result->verbatim.append({first + delta, last + delta});
        result->endsInVerbatim = tail > 0 ? old.endsInVerbatim : part.endsInVerbatim;
        result->source = std::move(source);
        return EditRendering{std::move(result), firstBlock, endBlock - firstBlock, part.blocks.size()};
    }
}

} // namespace benchloft::markdown
