#pragma once

#include <QWidget>

#include <functional>

namespace benchloft {

class KeyboardFocus;

// The card of one timeline entry: a white rounded card with a hover highlight, a square tile with
// the kind's icon, the title in bold above the subtitle in smaller grey text. A click anywhere on
// it runs the click action.
class DataCard : public QWidget {
    Q_OBJECT
public:
    DataCard(char16_t glyph, const QString& title, const QString& subtitle, std::function<void()> onTap,
             QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString subtitle() const { return m_subtitle; }
    QSize sizeHint() const override { return {300, 68}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void activate();

    char16_t m_glyph;
    QString m_title;
    QString m_subtitle;
    std::function<void()> m_onTap;
    bool m_pressed = false;
    KeyboardFocus* m_keyboardFocus;
};

// One timeline entry: the gutter (its line shaped by isFirst/isLast) beside the card.
QWidget* buildDataCard(const QString& subtitle, bool isFirst, bool isLast, std::function<void()> onTap,
                       const QString& title, char16_t glyph, QWidget* parent = nullptr);

} // namespace benchloft
