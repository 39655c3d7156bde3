#include "page.h"

#include "canvas/canvas_page.h"
#include "commands/commands_page.h"
#include "home/home_page.h"
#include "markdown/markdown_page.h"

namespace benchloft {

PageFactories defaultPageFactories()
{
    return {
        [](const PageInputs& inputs, QWidget* parent) -> Page* { return new HomePage(inputs.homePageCallbacks, parent); },
        [](const PageInputs& inputs, QWidget* parent) -> Page* { return new CanvasPage(inputs, parent); },
        [](const PageInputs&, QWidget* parent) -> Page* { return new CommandsPage(parent); },
        [](const PageInputs& inputs, QWidget* parent) { return new MarkdownPage(inputs.markdownPath, parent); },
    };
}

} // namespace benchloft
