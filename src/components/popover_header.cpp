/*
 * Builds the header row of a popover and paints it as a white pill. The row holds a sort pill
 * button, the title, and a close pill button. The title stretches across the space between the two
 * buttons. Clicking close runs onClose through runLoggingErrors. The header's height is fixed at
 * 52, so the pill's rounded ends keep the same size whatever the width.
 */
#include "popover_header.h"

#include "core/error.h"
#include "pill_button.h"
#include "theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace benchloft {

PopoverHeader::PopoverHeader(const QString& title, std::function<void()> onClose, QWidget* parent) : QWidget(parent)
{
    setFixedHeight(52);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 6, 8, 6);

    auto* sort = new PillButton(theme::glyph::sort, QString(), this);
    sort->setObjectName(QStringLiteral("sortButton"));
    sort->setToolTip(tr("Sort Options"));
    sort->setPadding(0, 40);
    sort->setIconSize(20);
    layout->addWidget(sort);

    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("title"));
    heading->setFont(theme::font(16, QFont::Bold));
    heading->setAlignment(Qt::AlignCenter);
    theme::setTextColor(heading, theme::onSurface);
    // Stretch factor 1 gives the title all the spare width, so it sits between the two buttons.
    // Both buttons get the same padding and icon size.
    layout->addWidget(heading, 1);

    auto* close = new PillButton(theme::glyph::close, QString(), this);
    close->setObjectName(QStringLiteral("closeButton"));
    close->setToolTip(tr("Close"));
    close->setPadding(0, 40);
    close->setIconSize(20);
    close->setFill(theme::surfaceContainer);
    layout->addWidget(close);
    // onClose is moved into the lambda, so the closure holds the callback for as long as the
    // connection lives. The call goes through runLoggingErrors with a message prefix instead of
    // being made directly.
    connect(close, &QAbstractButton::clicked, this,
            [onClose = std::move(onClose)] { runLoggingErrors("Error closing popover: ", onClose); });
}

void PopoverHeader::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath pill;
    // A corner radius of half the height makes both ends full semicircles: with the fixed height
    // of 52, each radius is 26.
    pill.addRoundedRect(rect(), height() / 2.0, height() / 2.0);
    painter.fillPath(pill, theme::white);
}

} // namespace benchloft
