/*
 * Builds and shows a fixed-width dialog: a title, one QLineEdit per requested field and Cancel and
 * confirm pill buttons, painted as a white rounded panel with a shadow. open() creates the widget,
 * sizes it to its layout and hands it to a ModalOverlay. It then wires the buttons, found by
 * object name. Confirming collects every field's text in order, dismisses the overlay and only
 * then calls the caller's callback. The overlay is watched through a QPointer, so a click after it
 * is gone does nothing.
 */
#include "form_dialog.h"

#include "core/error.h"
#include "modal_overlay.h"
#include "pill_button.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace benchloft {

namespace {

constexpr int dialogWidth = 380;

// Focus switches to a 2px border with 1px less padding on each side, so the text does not shift.
QString fieldStyle()
{
    return QStringLiteral(
               "QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 8px 10px; background: white; }"
               "QLineEdit:focus { border: 2px solid %2; padding: 7px 9px; }")
        .arg(theme::outlineVariant.name(), theme::seed.name());
}

PillButton* textButton(const QString& label, const QColor& color, QWidget* parent)
{
    auto* button = new PillButton(0, label, parent);
    button->setForeground(color);
    button->setHoverFill(theme::hoverOverlay);
    button->setLabelFont(theme::font(14, QFont::DemiBold));
    button->setPadding(14, 36);
    return button;
}

} // namespace

FormDialog::FormDialog(const Options& options)
{
    setObjectName(QStringLiteral("formDialog"));
    setAccessibleName(options.title);
    setFixedWidth(dialogWidth);
    theme::addShadow(this, 32, 10, 60, theme::panelRadius);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 22, 24, 16);
    column->setSpacing(12);

    auto* title = new QLabel(options.title, this);
    title->setObjectName(QStringLiteral("title"));
    title->setFont(theme::font(18, QFont::Bold));
    theme::setTextColor(title, theme::onSurface);
    column->addWidget(title);

    // m_fields keeps the order of options.fields, and confirm reads m_fields, so the list handed
    // to onConfirm is in that same order.
    for (const Field& wanted : options.fields) {
        auto* field = new QLineEdit(wanted.text, this);
        field->setPlaceholderText(wanted.hint);
        field->setAccessibleName(wanted.hint);
        field->setFont(theme::font(14));
        field->setStyleSheet(fieldStyle());
        column->addWidget(field);
        m_fields.append(field);
    }

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(4);
    buttons->addStretch(1);
    auto* cancel = textButton(tr("Cancel"), theme::textGrey, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* confirm = textButton(options.confirmLabel, theme::seed, this);
    confirm->setObjectName(QStringLiteral("confirmButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    column->addSpacing(4);
    column->addLayout(buttons);
}

ModalOverlay* FormDialog::open(QWidget* anchor, const Options& options,
                               std::function<void(const QStringList&)> onConfirm)
{
    auto* dialog = new FormDialog(options);
    // Never shown yet, the dialog still has a top-level window's default height; the overlay
    // places it at its current size, so take the layout's height first.
    dialog->adjustSize();
    ModalOverlay* overlay = ModalOverlay::open(anchor, dialog, ModalOverlay::Placement::Center);
    const QPointer<ModalOverlay> guard(overlay);
    // Confirm can fire from the button and from every field's returnPressed; the guard and
    // isDismissed check stop any trigger after the overlay is gone or dismissed from reaching
    // onConfirm.
    auto confirm = [guard, dialog, onConfirm = std::move(onConfirm)] {
        if (!guard || guard->isDismissed())
            return;
        // The texts are copied before dismiss(), so onConfirm gets them whatever dismissing does
        // to the dialog.
        QStringList texts;
        for (QLineEdit* field : dialog->m_fields)
            texts.append(field->text());
        guard->dismiss();
        // onConfirm runs only after dismissal, inside runLoggingErrors with this message prefix;
        // an empty std::function is skipped.
        runLoggingErrors("Error confirming dialog: ", [&] {
            if (onConfirm)
                onConfirm(texts);
        });
    };
    // The buttons are found by the object names set in the constructor. Using dialog as the
    // connection context drops these connections when the dialog is destroyed.
    connect(dialog->findChild<PillButton*>(QStringLiteral("confirmButton")), &QAbstractButton::clicked, dialog,
            confirm);
    connect(dialog->findChild<PillButton*>(QStringLiteral("cancelButton")), &QAbstractButton::clicked, dialog, [guard] {
        if (guard)
            guard->dismiss();
    });
    // Every field confirms on Return, not only the last one.
    if (options.enterConfirms)
        for (QLineEdit* field : dialog->m_fields)
            connect(field, &QLineEdit::returnPressed, dialog, confirm);
    // With no fields, nothing takes focus.
    if (options.focusFirstField && !dialog->m_fields.isEmpty())
        dialog->m_fields.first()->setFocus();
    return overlay;
}

void FormDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The panel fills rect() at theme::panelRadius, the same radius given to the shadow in the
    // constructor.
    theme::fillRoundedRect(painter, rect(), theme::panelRadius, theme::white);
}

} // namespace benchloft
