#pragma once

#include <QColor>
#include <QFont>
#include <QWidget>

namespace benchloft {

// One line of heading text at a display size, drawn by scaling the body text font of the same
// weight (see theme::paintScaledText): a heading needs no font of its own loaded from the system.
// It lies on a plain background, the palette's window colour, and paints that too.
class HeadingLabel : public QWidget {
    Q_OBJECT
public:
    // colour: the text's (a member rather than the palette's: setting a palette costs each of the
    // page's headings more than painting it).
    HeadingLabel(const QString& text, int pixelSize, QFont::Weight weight, const QColor& colour,
                 QWidget* parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    int m_pixelSize;
    QFont::Weight m_weight;
    QColor m_colour;
};

} // namespace benchloft
