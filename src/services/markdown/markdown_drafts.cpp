#include "markdown_drafts.h"

namespace benchloft {

MarkdownDrafts& MarkdownDrafts::instance()
{
    static MarkdownDrafts drafts;
    return drafts;
}

} // namespace benchloft
