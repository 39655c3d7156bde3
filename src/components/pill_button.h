#pragma once

#include <QAbstractButton>
#include <QColor>

namespace benchloft {

class KeyboardFocus;

// A flat button with fully rounded ends: an optional icon glyph followed by an optional label,
// no fill of its own unless given one, a light highlight under the pointer. With a glyph and no
// label it is a circle. Used for tabs, bar buttons, header and window buttons.
class PillButton : public QAbstractButton {
    Q_OBJECT
public:
    PillButton(char16_t glyph, const QString& label, QWidget* parent = nullptr);

    char16_t glyph() const { return m_glyph; }
    void setGlyph(char16_t glyph);
    // Colour of icon and label.
    void setForeground(const QColor& color);
    QColor foreground() const { return m_foreground; }
    // Resting fill (transparent by default) and the fill under the pointer.
    void setFill(const QColor& color);
    QColor fill() const { return m_fill; }
    void setHoverFill(const QColor& color);
    void setIconSize(int pixels);
    void setLabelFont(const QFont& font);
    void setPadding(int horizontal, int height);
    void setSpacing(int pixels)
    {
        m_spacing = pixels;
        updateGeometry();
    }

    QSize sizeHint() const override;
    // An icon-only button is announced by its tool tip unless given a name of its own.
    bool event(QEvent* event) override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int textWidth() const;

    char16_t m_glyph;
    QColor m_foreground;
    QColor m_fill = Qt::transparent;
    QColor m_hoverFill;
    int m_iconSize = 18;
    int m_horizontalPadding = 12;
    int m_height = 34;
    int m_spacing = 6;
    KeyboardFocus* m_keyboardFocus;
    bool m_nameFollowsToolTip = false;
    mutable QString m_measuredText; // null: measure again
    mutable int m_textWidth = 0;
};

} // namespace benchloft
