#include "benchloft_app.h"

#include "screens/placeholder_page.h"

#include <QVBoxLayout>

namespace benchloft {

BenchLoftApp::BenchLoftApp(QWidget* parent) : QWidget(parent)
{
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new PlaceholderPage(tr("Welcome to benchLoft"),
                                          tr("Your canvases, commands and notes will live here."), this));
}

} // namespace benchloft
