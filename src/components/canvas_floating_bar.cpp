/*
 * Builds the floating action pill. The constructor chooses between a lone new-item button and the
 * full row of buttons with separators, then fixes its width to the row's size hint. It then
 * watches its parent for resizes so that place() keeps it in the bottom-right corner. Each button
 * runs its action through runLoggingErrors, and paintEvent draws the white pill under them.
 */
#include "canvas_floating_bar.h"

#include "core/error.h"
#include "pill_button.h"
#include "theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace benchloft {

namespace {

// A 1-by-22 line, shorter than the 50-pixel bar, so the layout's AlignVCenter leaves room above
// and below it.
QWidget* separator(QWidget* parent)
{
    QWidget* line = theme::dividerLine(parent);
    line->setFixedSize(1, 22);
    return line;
}

} // namespace

CanvasFloatingBar::CanvasFloatingBar(Options options, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("canvasFloatingBar"));
    setFixedHeight(barHeight);
    theme::addShadow(this, 22, 5, 46);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 0, 6, 0);
    row->setSpacing(2);

    if (!options.hasContent) {
        // With nothing to save, only this button shows, labelled with options.newLabel; the full
        // row below uses the fixed "New" label instead.
        row->addWidget(buildButton(theme::glyph::add, options.newLabel, options.onNew, theme::seed, this));
    } else {
        QList<PillButton*> buttons;
        if (options.onAddCommand)
            buttons << buildButton(theme::glyph::command, tr("Command"), options.onAddCommand, theme::command, this);
        if (options.onAddNote)
            buttons << buildButton(theme::glyph::note, tr("Note"), options.onAddNote, theme::note, this);
        buttons << buildButton(theme::glyph::save, tr("Save"), options.onSave, theme::seed, this);
        buttons << buildButton(theme::glyph::share, tr("Share"), options.onShare, std::nullopt, this);
        buttons << buildButton(theme::glyph::add, tr("New"), options.onNew, std::nullopt, this);
        // A separator goes before every button but the first, so five buttons get four separators.
        for (qsizetype i = 0; i < buttons.size(); ++i) {
            if (i > 0)
                row->addWidget(separator(this), 0, Qt::AlignVCenter);
            row->addWidget(buttons[i]);
        }
    }
    // The width is fixed only after every button is in the row, and before place(), which needs
    // width() to compute the x position.
    setFixedWidth(row->sizeHint().width());
    // Without a parent there is nothing to follow; place() would return early anyway.
    if (parent) {
        parent->installEventFilter(this);
        place();
    }
}

PillButton* CanvasFloatingBar::buildButton(char16_t icon, const QString& label, std::function<void()> action,
                                           std::optional<QColor> color, QWidget* parent)
{
    auto* button = new PillButton(icon, label, parent);
    button->setLabelFont(theme::font(13, QFont::DemiBold));
    button->setIconSize(18);
    button->setPadding(12, 38);
    button->setForeground(color.value_or(theme::textGrey));
    // The action is moved into the lambda, and the button is the connection's context, so the
    // connection ends with the button.
    QObject::connect(button, &QAbstractButton::clicked, button,
                     [action = std::move(action)] { runLoggingErrors("Error running bar action: ", action); });
    return button;
}

void CanvasFloatingBar::place()
{
    if (!parentWidget())
        return;
    // For a parent of 800 by 600 and a bar 400 wide: x = 800 - 24 - 400 = 376 and y = 600 - 24 -
    // 50 = 526.
    move(parentWidget()->width() - margin - width(), parentWidget()->height() - margin - barHeight);
    // Raised again on every placement, so it sits above siblings created since the last resize.
    raise();
}

bool CanvasFloatingBar::eventFilter(QObject* watched, QEvent* event)
{
    // Only the parent's resizes matter; the event still goes on to the base filter, so nothing is
    // swallowed.
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void CanvasFloatingBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    theme::fillRoundedRect(painter, rect(), barHeight, theme::white);
}

} // namespace benchloft
