/*
 * Builds the "Save Canvas" panel and runs it inside a modal overlay. The constructor lays out a
 * title, the name field, the repack checkbox and two pill buttons, and turns button clicks and
 * Return in the field into the dialog's own saveClicked and cancelClicked signals. open wires
 * those signals to the overlay: Save stores a result and then dismisses, Cancel dismisses without
 * one, and done is called from the overlay's dismissed handler. The name handed back is
 * m_nameValue, which starts as the current name and follows the field only once the user edits it.
 */
#include "save_canvas_dialog.h"

#include "components/modal_overlay.h"
#include "components/pill_button.h"
#include "components/theme.h"
#include "core/error.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

#include <memory>

namespace benchloft {

// m_nameValue starts as currentName while the line edit is left empty, so saving without typing
// keeps the current name.
SaveCanvasDialog::SaveCanvasDialog(const QString& currentName, QWidget* parent)
    : QWidget(parent), m_nameValue(currentName)
{
    setObjectName(QStringLiteral("saveCanvasDialog"));
    setFixedWidth(380);
    theme::addShadow(this, 30, 8, 50, theme::panelRadius);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 24, 28, 20);
    layout->setSpacing(14);

    auto* title = new QLabel(tr("Save Canvas"), this);
    title->setFont(theme::font(20, QFont::Bold));
    title->setAlignment(Qt::AlignCenter);
    theme::setTextColor(title, theme::onSurface);
    layout->addWidget(title);

    auto* label = new QLabel(tr("Canvas Name"), this);
    label->setFont(theme::font(12, QFont::Medium));
    theme::setTextColor(label, theme::onSurfaceVariant);
    m_name = new QLineEdit(this);
    m_name->setObjectName(QStringLiteral("canvasName"));
    m_name->setPlaceholderText(tr("Canvas Name"));
    m_name->setFont(theme::font(15));
    m_name->setStyleSheet(QStringLiteral("QLineEdit { border: 1px solid %1; border-radius: 8px; padding: 8px 10px; "
                                         "background: white; } QLineEdit:focus { border: 2px solid %2; }")
                              .arg(theme::outline.name(), theme::seed.name()));
    label->setBuddy(m_name);
    layout->addWidget(label);
    layout->addWidget(m_name);
    // textEdited fires for user edits only, not for setText, so only typing changes the name
    // handed back; clearing the field by hand gives an empty name.
    connect(m_name, &QLineEdit::textEdited, this, [this](const QString& text) { m_nameValue = text; });

    m_repack = new QCheckBox(tr("Repack (.blcanvas mode)"), this);
    m_repack->setObjectName(QStringLiteral("repack"));
    m_repack->setFont(theme::font(14, QFont::Medium));
    auto* subtitle = new QLabel(tr("Copies all images so it can be shared."), this);
    subtitle->setFont(theme::font(12));
    subtitle->setContentsMargins(26, 0, 0, 0);
    theme::setTextColor(subtitle, theme::textMuted);
    auto* repackBlock = new QVBoxLayout;
    repackBlock->setSpacing(2);
    repackBlock->addWidget(m_repack);
    repackBlock->addWidget(subtitle);
    layout->addLayout(repackBlock);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    buttons->addStretch(1);
    auto* cancel = new PillButton(0, tr("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setForeground(theme::primary);
    cancel->setHoverFill(theme::hoverOverlay);
    cancel->setPadding(18, 40);
    auto* save = new PillButton(0, tr("Save"), this);
    save->setObjectName(QStringLiteral("save"));
    save->setFill(theme::seed);
    save->setForeground(theme::onPrimary);
    save->setHoverFill(theme::seed.darker(110));
    save->setPadding(24, 40);
    buttons->addWidget(cancel);
    buttons->addWidget(save);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(cancel, &QAbstractButton::clicked, this, &SaveCanvasDialog::cancelClicked);
    connect(save, &QAbstractButton::clicked, this, &SaveCanvasDialog::saveClicked);
    // Return in the name field saves, just as the Save button does.
    connect(m_name, &QLineEdit::returnPressed, this, &SaveCanvasDialog::saveClicked);
}

SaveCanvasDialog* SaveCanvasDialog::open(QWidget* anchor, const QString& currentName,
                                         std::function<void(std::optional<Result>)> done)
{
    auto* dialog = new SaveCanvasDialog(currentName);
    dialog->adjustSize(); // the overlay places the content at its current size
    ModalOverlay* overlay = ModalOverlay::open(anchor, dialog, ModalOverlay::Placement::Center);
    // Focus goes to the name field once the dialog sits in the overlay, so typing starts there at
    // once.
    dialog->m_name->setFocus();
    // Shared by the save handler and the dismissed handler; it stays empty unless Save was
    // clicked, so Cancel or any other dismissal reports std::nullopt.
    auto result = std::make_shared<std::optional<Result>>();
    // Save writes the result before calling dismiss, so the dismissed handler below already sees
    // it; the overlay as context ends the connection with the overlay.
    connect(dialog, &SaveCanvasDialog::saveClicked, overlay, [dialog, overlay, result] {
        *result = Result{dialog->m_nameValue, dialog->m_repack->isChecked()};
        overlay->dismiss();
    });
    connect(dialog, &SaveCanvasDialog::cancelClicked, overlay, &ModalOverlay::dismiss);
    // done is moved into the handler, and an exception it throws is logged with the saving prefix
    // rather than passed on.
    connect(overlay, &ModalOverlay::dismissed, overlay,
            [done = std::move(done), result] { runLoggingErrors("Error saving canvas: ", [&] { done(*result); }); });
    return dialog;
}

// The widget fills its own white rounded background; the shadow added in the constructor falls
// around this shape.
void SaveCanvasDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    theme::fillRoundedRect(painter, rect(), theme::panelRadius, theme::white);
}

} // namespace benchloft
