/*
 * A bubble-shaped confirm dialog. The constructor stacks a heading, an optional message, an
 * optional field, a row of alternatives and the Cancel/confirm row, then fixes the card's size.
 * `open` places the card in a `ModalOverlay` at the bottom right and finds the buttons by their
 * object names to connect them. Each choice dismisses the overlay before running its action. A
 * `QPointer` guard plus `isDismissed` ensure only the first choice takes effect. `paintEvent`
 * draws the white card with a tail in a strip below it.
 */
#include "bubble_dialog.h"

#include "core/error.h"
#include "modal_overlay.h"
#include "pill_button.h"
#include "tail_painter.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

namespace benchloft {

namespace {

constexpr int tailRightSpace = 28; // between the tail and the card's right end

} // namespace

BubbleDialog::BubbleDialog(const Options& options)
{
    setObjectName(QStringLiteral("bubbleDialog"));
    setAccessibleName(options.heading);
    theme::addShadow(this, 28, 8, 40, theme::cardRadius);
    auto* column = new QVBoxLayout(this);
    // The bottom margin includes the tail height, so the content stays clear of the strip the tail
    // is painted in.
    column->setContentsMargins(20, 18, 20, 16 + int(TailPainter::size.height()));
    column->setSpacing(12);

    auto* heading = new QLabel(options.heading, this);
    heading->setObjectName(QStringLiteral("heading"));
    heading->setFont(theme::font(17, QFont::Bold));
    theme::setTextColor(heading, theme::onSurface);
    column->addWidget(heading);

    if (!options.message.isEmpty()) {
        auto* message = new QLabel(options.message, this);
        message->setObjectName(QStringLiteral("message"));
        message->setWordWrap(true);
        message->setFont(theme::font(14));
        theme::setTextColor(message, theme::onSurfaceVariant);
        column->addWidget(message);
    }
    if (!options.fieldHint.isEmpty()) {
        m_field = new QLineEdit(this);
        m_field->setObjectName(QStringLiteral("nameField"));
        m_field->setPlaceholderText(options.fieldHint);
        m_field->setAccessibleName(options.fieldHint);
        m_field->setFont(theme::font(14));
        m_field->setMinimumHeight(40);
        // The focused border is 1 pixel thicker and the padding 1 pixel smaller (1+10 = 2+9), so
        // the text does not shift when focus arrives.
        m_field->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 10px; padding: 0 10px;"
                                              " background: white; color: %2; }"
                                              "QLineEdit:focus { border: 2px solid %3; padding: 0 9px; }")
                                   .arg(theme::outlineVariant.name(), theme::onSurface.name(), theme::seed.name()));
        column->addWidget(m_field);
    }

    if (!options.alternatives.isEmpty()) {
        auto* alternatives = new QHBoxLayout;
        alternatives->setSpacing(8);
        alternatives->addStretch(1);
        for (qsizetype i = 0; i < options.alternatives.size(); ++i) {
            auto* button = new PillButton(0, options.alternatives[i].first, this);
            // These names (`alternative0`, `alternative1`, …) must match the lookups in `open`.
            button->setObjectName(QStringLiteral("alternative%1").arg(i));
            button->setFill(theme::surfaceContainer);
            button->setForeground(theme::onSurface);
            button->setLabelFont(theme::font(14, QFont::Medium));
            button->setPadding(14, 36);
            alternatives->addWidget(button);
        }
        column->addLayout(alternatives);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    auto* cancel = new PillButton(0, tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    cancel->setForeground(theme::textGrey);
    cancel->setLabelFont(theme::font(14, QFont::Medium));
    cancel->setPadding(14, 36);
    buttons->addWidget(cancel);
    auto* confirm = new PillButton(0, options.confirmLabel, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    // A default-constructed, invalid colour falls back to the accent colour.
    confirm->setFill(options.confirmColor.isValid() ? options.confirmColor : theme::seed);
    confirm->setForeground(theme::white);
    confirm->setHoverFill(theme::confirmHover);
    confirm->setLabelFont(theme::font(14, QFont::DemiBold));
    confirm->setPadding(18, 36);
    buttons->addWidget(confirm);
    column->addLayout(buttons);

    setFixedWidth(cardWidth);
    // The height is taken from the layout's hint, so this must come after every row has been
    // added.
    setFixedHeight(column->sizeHint().height());
}

ModalOverlay* BubbleDialog::open(QWidget* anchor, const Options& options, std::function<void(const QString&)> onConfirm)
{
    auto* dialog = new BubbleDialog(options);
    ModalOverlay* overlay = ModalOverlay::open(anchor, dialog, ModalOverlay::Placement::BottomRight,
                                               QMargins(0, 0, rightMargin, bottomMargin));
    // The guard turns null if the overlay is destroyed before a click arrives.
    const QPointer<ModalOverlay> guard(overlay);
    auto confirm = [guard, dialog, onConfirm = std::move(onConfirm)] {
        // The dismissed check stops a click and Enter from both confirming.
        if (!guard || guard->isDismissed())
            return;
        // The text is read before dismissing; it is empty when there is no field.
        const QString text = dialog->m_field ? dialog->m_field->text() : QString();
        // Dismissing first leaves the dialog closed even if `onConfirm` throws.
        guard->dismiss();
        runLoggingErrors("Error in dialog: ", [&] { onConfirm(text); });
    };
    // `findChild` relies on the names set in the constructor; renaming a button would leave this
    // connection without a sender.
    connect(dialog->findChild<PillButton*>(QStringLiteral("confirmButton")), &QAbstractButton::clicked, dialog,
            confirm);
    connect(dialog->findChild<PillButton*>(QStringLiteral("cancelButton")), &QAbstractButton::clicked, dialog, [guard] {
        if (guard)
            guard->dismiss();
    });
    for (qsizetype i = 0; i < options.alternatives.size(); ++i) {
        connect(dialog->findChild<PillButton*>(QStringLiteral("alternative%1").arg(i)), &QAbstractButton::clicked,
                dialog, [guard, action = options.alternatives[i].second] {
                    if (!guard || guard->isDismissed())
                        return;
                    guard->dismiss();
                    runLoggingErrors("Error in dialog: ", action);
                });
    }
    if (dialog->m_field) {
        // Enter reuses the same guarded `confirm`, so it runs at most once alongside the button.
        connect(dialog->m_field, &QLineEdit::returnPressed, dialog, confirm);
        dialog->m_field->setFocus(Qt::PopupFocusReason);
    }
    return overlay;
}

void BubbleDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QSizeF tail = TailPainter::size;
    // The card excludes the bottom strip of tail height that was reserved in the layout margin.
    const QRectF card(0, 0, width(), height() - tail.height());
    QPainterPath path;
    path.addRoundedRect(card, theme::cardRadius, theme::cardRadius);
    painter.fillPath(path, theme::white);
    // The tail's right end sits 28 pixels left of the card's right edge; for the 280-wide card,
    // its left edge is x = 252 − tail width.
    TailPainter().paint(painter, QRectF(QPointF(card.right() - tailRightSpace - tail.width(), card.bottom()), tail));
}

} // namespace benchloft
