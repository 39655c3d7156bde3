#include "themed_menu.h"

#include "theme.h"

#include <QEvent>
#include <QMenu>
#include <QPainterPath>
#include <QRegion>

namespace benchloft {

namespace {

QString cssColor(const QColor& color)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alpha());
}

// Cuts the menu's window to its rounded card: a pop-up window has no transparent corners of its
// own where the desktop does not composite.
class RoundedCorners : public QObject {
public:
    explicit RoundedCorners(QMenu* menu) : QObject(menu) { menu->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) {
            auto* menu = static_cast<QMenu*>(watched);
            QPainterPath card;
            card.addRoundedRect(QRectF(menu->rect()), theme::menuRadius, theme::menuRadius);
            menu->setMask(QRegion(card.toFillPolygon().toPolygon()));
        }
        return QObject::eventFilter(watched, event);
    }
};

void applyStyle(QMenu* menu)
{
    menu->setStyleSheet(
        QStringLiteral("QMenu { background-color: %1; border: 1px solid %2; border-radius: %3px; padding: 6px 0; }"
                       "QMenu::item { color: %4; padding: 8px 28px 8px 14px; margin: 0 6px; border-radius: 8px; }"
                       "QMenu::item:selected { background-color: %5; }"
                       "QMenu::item:disabled { color: %6; }"
                       "QMenu::separator { height: 1px; background: %7; margin: 6px 14px; }")
            .arg(cssColor(theme::white), cssColor(theme::outlineVariant), QString::number(theme::menuRadius),
                 cssColor(theme::textDark), cssColor(theme::surfaceContainer), cssColor(theme::textMuted),
                 cssColor(theme::divider)));
    menu->setFont(theme::font(14));
}

} // namespace

void styleAsThemedMenu(QMenu* menu)
{
    new RoundedCorners(menu);
    // Styled when first opened: a style sheet is parsed and a style made for it, which start-up
    // need not wait for.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        if (menu->styleSheet().isEmpty())
            applyStyle(menu);
    });
}

} // namespace benchloft
