/*
 * Fills the shared popover panel with the saved Markdown files, asking the service once when the
 * panel is built. The panel shows its loading page until the future settles. A result turns each
 * file into an entry; tapping that entry passes the file's path to onSelect and then calls
 * onClose. A failure is logged and shows the empty text instead.
 */
#include "popover_markdown_list.h"

#include "core/error.h"
#include "date_format.h"
#include "services/markdown/markdown_service.h"
#include "theme.h"

namespace benchloft {

PopoverMarkdownList::PopoverMarkdownList(std::function<void()> onClose, std::function<void(const QString&)> onSelect,
                                         std::shared_ptr<MarkdownService> service, QWidget* parent)
    : PopoverPanel(tr("Saved Markdowns"), tr("No markdown files saved yet."), theme::glyph::document, onClose, parent),
      m_service(std::move(service))
{
    // With this as the context object, both continuations run on the panel's thread, and they are
    // dropped if the panel is destroyed before the reply arrives.
    m_service->listFiles()
        .then(this,
              [this, onClose, onSelect](const QList<MarkdownFile>& files) {
                  QList<Entry> entries;
                  entries.reserve(files.size());
                  for (const MarkdownFile& file : files) {
                      // The path is copied per file, so each entry's closure owns its own value
                      // rather than pointing into the result list.
                      const QString path = file.path;
                      entries.append(
                          {file.name, tr("Last updated: ") + formatDateTime(file.modified), [onClose, onSelect, path] {
                               // Either callback may be empty; each one is checked before it is
                               // called.
                               if (onSelect)
                                   onSelect(path);
                               if (onClose)
                                   onClose();
                           }});
                  }
                  showEntries(entries);
              })
        .onFailed(this, [this](const std::exception& error) {
            logError("Error listing markdown files: ", error);
            // A failed listing looks the same as having no files, apart from the log line.
            showEmpty();
        });
}

} // namespace benchloft
