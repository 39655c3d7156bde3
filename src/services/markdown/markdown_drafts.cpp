/*
 * Holds the one Markdown draft for the whole process, and moves it to a file that a late save
 * wrote.
 */
#include "markdown_drafts.h"

namespace benchloft {

MarkdownDrafts& MarkdownDrafts::instance()
{
    static MarkdownDrafts drafts;
    return drafts;
}

void MarkdownDrafts::recordSave(const QString& title, const std::optional<QString>& previousPath,
                                const QString& path, const QString& text)
{
    // A save from another document, or from a draft already re-pointed elsewhere, changes nothing.
    if (!m_draft || m_draft->title != title || m_draft->currentPath != previousPath)
        return;
    m_draft->currentPath = path;
    m_draft->savedText = text;
}

} // namespace benchloft
