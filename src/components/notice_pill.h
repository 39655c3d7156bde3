#pragma once

#include <QColor>
#include <QWidget>

namespace benchloft {

// A short notice over a page: a white pill with a coloured icon and bold text. It takes neither
// the keyboard focus nor the pointer from what lies under it (typing goes on while it shows),
// except that a click on the pill itself closes it. It closes itself after durationMs.
class NoticePill : public QWidget {
    Q_OBJECT
public:
    // Shows the notice inside parent, margins away from its edges, at the side alignment names
    // (the bottom-right corner unless told).
    static NoticePill* showNotice(QWidget* parent, char16_t glyph, const QColor& glyphColor, const QString& text,
                                  int durationMs, QMargins margins,
                                  Qt::Alignment alignment = Qt::AlignBottom | Qt::AlignRight);

    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    NoticePill(QWidget* parent, char16_t glyph, const QColor& glyphColor, const QString& text, QMargins margins,
               Qt::Alignment alignment);
    void place();

    char16_t m_glyph;
    QColor m_glyphColor;
    QString m_text;
    QMargins m_margins;
    Qt::Alignment m_alignment;
};

} // namespace benchloft
