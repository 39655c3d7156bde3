/*
 * Builds a centred column of logo, bold title, muted wrapping text and a row of action buttons,
 * with stretch above and twice as much below, so the block sits above the middle. The static
 * builders give each tab a titled page with its own object name. setCanvasId and setMarkdownPath
 * rewrite the text line to say what would open. Each action button runs its callback through
 * runLoggingErrors with a page-action message prefix.
 */
#include "placeholder_page.h"

#include "components/pill_button.h"
#include "components/theme.h"
#include "core/error.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace benchloft {

PlaceholderPage::PlaceholderPage(const QString& title, const QString& text, QWidget* parent) : Page(parent)
{
    setObjectName(QStringLiteral("placeholderPage"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(10);
    // Stretch 1 above and 2 below: with 300 spare pixels, 100 go above the content and 200 below.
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
    QPalette strong = heading->palette();
    strong.setColor(QPalette::WindowText, theme::onSurface);
    heading->setPalette(strong);
    layout->addWidget(heading);

    m_text = new QLabel(text, this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setFont(theme::font(15));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    QPalette muted = m_text->palette();
    muted.setColor(QPalette::WindowText, theme::onSurfaceVariant);
    m_text->setPalette(muted);
    layout->addWidget(m_text);
    layout->addSpacing(14);

    m_actions = new QHBoxLayout;
    m_actions->setSpacing(12);
    // Two stretches with nothing between them; addAction inserts just before the last one, so the
    // buttons stay centred as a group.
    m_actions->addStretch(1);
    m_actions->addStretch(1);
    layout->addLayout(m_actions);

    layout->addStretch(2);
}

void PlaceholderPage::addAction(char16_t glyph, const QString& label, std::function<void()> action)
{
    auto* button = new PillButton(glyph, label, this);
    button->setPadding(20, 44);
    button->setFill(theme::white);
    button->setForeground(theme::onSurface);
    button->setHoverFill(theme::hoverOverlay);
    theme::addShadow(button, 16, 3, 30);
    // The callback is moved into the lambda, which keeps it for as long as the connection lives;
    // passing this as context ties the connection to the page.
    connect(button, &QAbstractButton::clicked, this,
            [action = std::move(action)] { runLoggingErrors("Error running page action: ", action); });
    // count() minus one is just before the trailing stretch: the first button lands at index 1,
    // the next at 2, so buttons read left to right in the order added.
    m_actions->insertWidget(m_actions->count() - 1, button);
}

PlaceholderPage* PlaceholderPage::home(const PageInputs& inputs, QWidget* parent)
{
    auto* page =
        new PlaceholderPage(tr("Welcome back"), tr("Your canvases, commands and notes, one click away."), parent);
    // This replaces the "placeholderPage" name set by the constructor.
    page->setObjectName(QStringLiteral("homePage"));
    const HomePageCallbacks& callbacks = inputs.homePageCallbacks;
    page->addAction(theme::glyph::canvas, tr("New Canvas"), callbacks.onNewCanvas);
    page->addAction(theme::glyph::document, tr("New Document"), callbacks.onNewDocument);
    page->addAction(theme::glyph::command, tr("Open Commands"), callbacks.onOpenCommands);
    return page;
}

PlaceholderPage* PlaceholderPage::canvas(const PageInputs& inputs, QWidget* parent)
{
    // The empty text is filled right after by setCanvasId.
    auto* page = new PlaceholderPage(tr("Canvas"), QString(), parent);
    page->setObjectName(QStringLiteral("canvasPage"));
    page->setCanvasId(inputs.canvasId);
    return page;
}

PlaceholderPage* PlaceholderPage::commands(const PageInputs&, QWidget* parent)
{
    auto* page = new PlaceholderPage(tr("Commands"), tr("Your command groups will run here."), parent);
    page->setObjectName(QStringLiteral("commandsPage"));
    return page;
}

PlaceholderPage* PlaceholderPage::markdown(const PageInputs& inputs, QWidget* parent)
{
    auto* page = new PlaceholderPage(tr("Markdown"), QString(), parent);
    page->setObjectName(QStringLiteral("markdownPage"));
    page->setMarkdownPath(inputs.markdownPath);
    return page;
}

void PlaceholderPage::setCanvasId(std::optional<qint64> canvasId)
{
    // A saved id reads, for example, "Saved canvas 42 opens here."
    m_text->setText(canvasId ? tr("Saved canvas %1 opens here.").arg(*canvasId)
                             : tr("A fresh, empty canvas opens here."));
}

void PlaceholderPage::setMarkdownPath(std::optional<QString> path)
{
    // completeBaseName drops only the last suffix: "/notes/plan.v2.md" shows as "plan.v2 opens
    // here."
    m_text->setText(path ? tr("%1 opens here.").arg(QFileInfo(*path).completeBaseName())
                         : tr("An empty \"Untitled\" document opens here."));
}

} // namespace benchloft
