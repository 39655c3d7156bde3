/*
 * Builds a quiet page: logo, bold title and word-wrapped muted text, stacked in one centred
 * column. The static commands() builds such a page with fixed Commands texts and its own object
 * name.
 */
#include "placeholder_page.h"

#include "components/theme.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace benchloft {

PlaceholderPage::PlaceholderPage(const QString& title, const QString& text, QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // One part of spare height above and two below (593) set the block a third of the way down
    // rather than at the centre.
    layout->addStretch(1);

    auto* logo = new QLabel(this);
    logo->setPixmap(theme::logo(88));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);
    layout->addSpacing(6);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setFont(theme::font(30, QFont::Bold));
    heading->setAlignment(Qt::AlignCenter);
    // Starts from the label's own palette so only the text colour changes and the other roles stay
    // inherited.
    QPalette strong = heading->palette();
    strong.setColor(QPalette::WindowText, theme::onSurface);
    heading->setPalette(strong);
    layout->addWidget(heading);

    auto* line = new QLabel(text, this);
    line->setObjectName(QStringLiteral("text"));
    line->setFont(theme::font(15));
    line->setAlignment(Qt::AlignCenter);
    line->setWordWrap(true);
    QPalette muted = line->palette();
    muted.setColor(QPalette::WindowText, theme::onSurfaceVariant);
    line->setPalette(muted);
    layout->addWidget(line);
    layout->addStretch(2);
}

PlaceholderPage* PlaceholderPage::commands(const PageInputs&, QWidget* parent)
{
    auto* page = new PlaceholderPage(tr("Commands"), tr("Your command groups will run here."), parent);
    // Replaces the constructor's placeholderPage name; the inputs are not used.
    page->setObjectName(QStringLiteral("commandsPage"));
    return page;
}

} // namespace benchloft
