/*
 * Builds the frameless window's control pill from three PillButtons in a fixed-size row, wired to
 * minimise, toggle maximise and close the window. Once the buttons exist, it filters the window's
 * events. Resizes and state changes call refresh, which updates the maximise glyph and tooltip,
 * then re-places and raises the pill. Added children trigger a deferred raise.
 */
#include "window_controls.h"

#include "pill_button.h"
#include "theme.h"

#include <QChildEvent>
#include <QHBoxLayout>
#include <QPainter>

namespace benchloft {

namespace {

PillButton* controlButton(char16_t glyph, const QString& tip, QWidget* parent)
{
    auto* button = new PillButton(glyph, QString(), parent);
    button->setToolTip(tip);
    button->setPadding(0, 30);
    button->setIconSize(16);
    button->setForeground(theme::onSurfaceVariant);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

WindowControls::WindowControls(QWidget* window) : QWidget(window)
{
    setObjectName(QStringLiteral("windowControls"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(4);
    row->setSizeConstraint(QLayout::SetFixedSize);
    theme::addShadow(this, 20, 4, 30);

    PillButton* minimize = controlButton(theme::glyph::minimize, tr("Minimize"), this);
    minimize->setObjectName(QStringLiteral("minimizeButton"));
    connect(minimize, &QAbstractButton::clicked, window, &QWidget::showMinimized);
    row->addWidget(minimize);

    m_maximize = controlButton(theme::glyph::maximize, tr("Maximize"), this);
    m_maximize->setObjectName(QStringLiteral("maximizeButton"));
    connect(m_maximize, &QAbstractButton::clicked, window,
            [window] { window->isMaximized() ? window->showNormal() : window->showMaximized(); });
    row->addWidget(m_maximize);

    PillButton* close = controlButton(theme::glyph::close, tr("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    // The destructive red at alpha 50, so the close button's hover tints the glass faintly rather
    // than filling it.
    close->setHoverFill(QColor(theme::destructive.red(), theme::destructive.green(), theme::destructive.blue(), 50));
    connect(close, &QAbstractButton::clicked, window, &QWidget::close);
    row->addWidget(close);

    // From here on the window's resizes, state changes and new children reach eventFilter; refresh
    // then gives the starting glyph and position.
    window->installEventFilter(this);
    refresh();
}

bool WindowControls::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::WindowStateChange:
        refresh();
        break;
    case QEvent::ChildAdded:
        // The controls stay above whatever is added later (the content, modal layers), as a
        // system title bar's buttons would.
        if (static_cast<QChildEvent*>(event)->child() != this)
            QMetaObject::invokeMethod(this, &QWidget::raise, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    // The event is only watched, never consumed, so the window still handles it.
    return QWidget::eventFilter(watched, event);
}

void WindowControls::refresh()
{
    auto* window = parentWidget();
    const bool maximized = window->isMaximized();
    m_maximize->setToolTip(maximized ? tr("Restore") : tr("Maximize"));
    m_maximize->setGlyph(maximized ? theme::glyph::restore : theme::glyph::maximize);
    // The layout's fixed size constraint lets adjustSize fit the pill to the buttons before its
    // width is used below.
    adjustSize();
    // Kept 14 pixels from the right edge and 18 from the top; for example, a 1200-wide window and
    // a 120-wide pill put it at x 1066.
    move(window->width() - width() - margin, margin + 4);
    raise();
}

void WindowControls::paintEvent(QPaintEvent*)
{
    // Repainted with every page shown beneath it: made once per size and kept.
    theme::paintKept(*this, QStringLiteral("windowControls"), [this](QPainter& painter) {
        // A radius of half the height makes both ends fully round.
        theme::paintRoundedShape(painter, rect(), height() / 2.0, theme::pillGlass);
    });
}

} // namespace benchloft
