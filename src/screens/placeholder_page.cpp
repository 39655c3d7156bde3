#include "placeholder_page.h"

#include "components/theme.h"

#include <QLabel>
#include <QPixmap>
#include <QVBoxLayout>

namespace benchloft {

PlaceholderPage::PlaceholderPage(const QString& title, const QString& text, QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);

    auto* logo = new QLabel(this);
    logo->setPixmap(QPixmap(QStringLiteral(":/assets/logo.png"))
                        .scaled(96, 96, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo);

    auto* heading = new QLabel(title, this);
    QFont headingFont = heading->font();
    headingFont.setPointSizeF(headingFont.pointSizeF() * 2);
    headingFont.setWeight(QFont::DemiBold);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);

    auto* body = new QLabel(text, this);
    body->setAlignment(Qt::AlignCenter);
    body->setWordWrap(true);
    QPalette muted = body->palette();
    muted.setColor(QPalette::WindowText, theme::onSurfaceVariant);
    body->setPalette(muted);
    layout->addWidget(body);

    layout->addStretch(2);
}

} // namespace benchloft
