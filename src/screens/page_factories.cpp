/*
 * Holds the page base class's safe-area setter and the default table of page factories. There is
 * one lambda per tab, in Home, Canvas, Commands, Markdown order, and each builds its page from the
 * application context.
 */
#include "page.h"

#include "canvas/canvas_page.h"
#include "commands/commands_page.h"
#include "home/home_page.h"
#include "markdown/markdown_page.h"
#include "services/common/app_context.h"

namespace benchloft {

void Page::setSafeArea(const SafeArea& area)
{
    // Equal areas return early, so pages lay out again only on a real change.
    if (area == m_safeArea)
        return;
    m_safeArea = area;
    safeAreaChanged();
}

PageFactories defaultPageFactories()
{
    return {
        [](const PageInputs& inputs, QWidget* parent) -> Page* {
            // The context is dereferenced without a check, so PageInputs must carry one.
            const AppContext& context = *inputs.context;
            return new HomePage(inputs.homePageCallbacks, context.database(), context.favorites(), context.commands(),
                                inputs.homeMemory, parent);
        },
        [](const PageInputs& inputs, QWidget* parent) -> Page* {
            const AppContext& context = *inputs.context;
            return new CanvasPage(context.canvas(), context.droppedFiles(), context.pictures(), parent);
        },
        [](const PageInputs& inputs, QWidget* parent) -> Page* {
            return new CommandsPage(inputs.context->commands(), parent);
        },
        [](const PageInputs& inputs, QWidget* parent) -> Page* {
            return new MarkdownPage(inputs.context->markdown(), inputs.context->pictures(), parent);
        },
    };
}

} // namespace benchloft
