#pragma once

#include <QAbstractButton>
#include <QColor>

class QPainter;

namespace benchloft {

class KeyboardFocus;

// One clickable row of a dashboard list: the icon in the entry's colour on a lightly tinted square,
// the title, the subtitle below it when given, and at the right either a trailing widget (which
// the tile owns and places) or a trailing text in grey. clicked() fires on a click or a key.
class MinimalTile : public QAbstractButton {
    Q_OBJECT
public:
    MinimalTile(char16_t glyph, const QColor& color, const QString& title, QWidget* parent = nullptr);

    void setSubtitle(const QString& subtitle);
    void setTrailing(QWidget* trailing);
    void setTrailingText(const QString& text);

    char16_t glyph() const { return m_glyph; }
    QColor color() const { return m_color; }
    QString title() const { return text(); }
    QString subtitle() const { return m_subtitle; }
    QString trailingText() const { return m_trailingText; }
    QWidget* trailing() const { return m_trailing; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int trailingWidth() const;
    void paintTile(QPainter& painter) const;
    void placeTrailing();

    char16_t m_glyph;
    QColor m_color;
    QString m_subtitle;
    QString m_trailingText;
    QWidget* m_trailing = nullptr;
    KeyboardFocus* m_keyboardFocus;
};

} // namespace benchloft
