/*
 * Shows a notification as a styled QLabel child of the anchor's window. The label is found again
 * by its object name so that the next call can replace it. It is sized to its text and padding,
 * placed 24 pixels above the bottom centre, and deleted by a timer. Its position is computed once,
 * so it does not follow later window resizes.
 */
#include "snackbar.h"

#include "theme.h"

#include <QLabel>
#include <QTimer>

namespace benchloft {

void showSnackbar(QWidget* anchor, const QString& text, int durationMs)
{
    QWidget* window = anchor->window();
    // The object name set below is how a later call finds the label to replace.
    if (auto* previous = window->findChild<QLabel*>(QStringLiteral("snackbar"), Qt::FindDirectChildrenOnly))
        previous->deleteLater();
    auto* label = new QLabel(text, window);
    label->setObjectName(QStringLiteral("snackbar"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->setFont(theme::font(14, QFont::Medium));
    label->setStyleSheet(QStringLiteral("QLabel#snackbar { background: %1; color: %2; border-radius: 8px; "
                                        "padding: 12px 20px; }")
                             .arg(theme::inverseSurface.name(), theme::inverseOnSurface.name()));
    // The label is sized before it is positioned, so the centring uses its real width and height,
    // padding included.
    label->adjustSize();
    label->move((window->width() - label->width()) / 2, window->height() - label->height() - 24);
    label->show();
    label->raise();
    QTimer::singleShot(durationMs, label, &QObject::deleteLater);
}

} // namespace benchloft
