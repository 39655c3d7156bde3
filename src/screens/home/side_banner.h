#pragma once

#include <QImage>
#include <QStringList>
#include <QWidget>

#include <array>
#include <optional>

class QPainter;
class QTimer;
class QVariantAnimation;

namespace benchloft {

struct HomeMemory;

// The right column of the home page: a black rounded panel showing a horizontally paged slideshow
// of four pictures, darkened, with the quote of the page nearest the scroll position centred on
// top (it changes half-way between pages). A 300-second timer moves on one page with an 800 ms
// ease-in-out animation, from the fourth back to the first; dragging or the wheel pages by hand.
// The pictures are decoded and scaled off the UI thread once the panel is first painted; until
// then, and where the assets are not linked in, the panel stays black.
class SideBanner : public QWidget {
    Q_OBJECT
public:
    static constexpr int pageCount = 4;
    static constexpr int intervalMs = 300 * 1000;
    static constexpr int animationMs = 800;

    // quotes: one per picture, in picture order.
    // memory (may be null) keeps the decoded pictures for the next visit's first frame.
    SideBanner(int currentPicture, QStringList quotes, HomeMemory* memory = nullptr, QWidget* parent = nullptr);

    int currentPicture() const { return m_currentPicture; }
    qreal position() const { return m_position; }
    // The quote of the page nearest the position.
    QString shownQuote() const;
    // Moves on to the next picture (after the fourth, the first) with the animation.
    void advance();
    // Where the pages stand, in pages (0 .. pageCount - 1); the current picture follows the
    // nearest page.
    void setPosition(qreal position);
    QTimer* timer() const { return m_timer; }
    QVariantAnimation* animation() const { return m_animation; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void animateTo(qreal target, int durationMs);
    void loadPictures();
    bool takeRememberedPictures();
    void setPictures(const std::array<QImage, pageCount>& pictures);
    void paintCorners(QPainter& painter);

    QStringList m_quotes;
    int m_currentPicture;
    qreal m_position;
    QTimer* m_timer;
    QVariantAnimation* m_animation;
    HomeMemory* m_memory;
    std::array<QImage, pageCount> m_pictures; // scaled to cover the panel; null until loaded
    QSize m_picturesSize;                     // the size they were scaled for (or are being)
    int m_loadGeneration = 0;                 // newest request wins
    bool m_painted = false;
    std::optional<qreal> m_dragFrom; // pointer x where a drag began, in pages
    qreal m_dragStartPosition = 0;
};

} // namespace benchloft
