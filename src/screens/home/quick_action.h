#pragma once

#include <QAbstractButton>

class QPainter;

namespace benchloft {

class KeyboardFocus;

// A "Get Started" action: a small white bordered box with an icon above its label; the whole box
// is the button.
class QuickAction : public QAbstractButton {
    Q_OBJECT
public:
    QuickAction(char16_t glyph, const QString& label, QWidget* parent = nullptr);

    char16_t glyph() const { return m_glyph; }

    QSize sizeHint() const override { return {190, 96}; }
    QSize minimumSizeHint() const override { return {150, 96}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintAction(QPainter& painter) const;
    char16_t m_glyph;
    KeyboardFocus* m_keyboardFocus;
};

} // namespace benchloft
