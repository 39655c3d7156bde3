#include "page.h"

#include "home/home_page.h"
#include "placeholder_page.h"

namespace benchloft {

PageFactories defaultPageFactories()
{
    return {
        [](const PageInputs& inputs, QWidget* parent) { return new HomePage(inputs.homePageCallbacks, parent); },
        [](const PageInputs& inputs, QWidget* parent) { return PlaceholderPage::canvas(inputs, parent); },
        [](const PageInputs& inputs, QWidget* parent) { return PlaceholderPage::commands(inputs, parent); },
        [](const PageInputs& inputs, QWidget* parent) { return PlaceholderPage::markdown(inputs, parent); },
    };
}

} // namespace benchloft
