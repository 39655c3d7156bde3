#pragma once

#include <QImage>
#include <QMargins>
#include <QPointer>
#include <QWidget>

namespace benchloft {

// A modal layer over the whole window: a blurred picture of what was behind it under a lightly
// darkened barrier, with one content widget placed on top. A click on the barrier or Escape
// dismisses it; dismissing emits dismissed() once and deletes the overlay with its content, and
// gives the keyboard back to the widget that had it before the overlay opened.
class ModalOverlay : public QWidget {
    Q_OBJECT
public:
    enum class Placement {
        TopCenter,   // centred horizontally, margins().top() below the window's top edge
        Center,      // centred in the window
        BottomRight, // margins().right() and margins().bottom() from the window's bottom-right corner
        Anchored,    // next to a 40 × 40 anchor whose top-left is (margins().left(), margins().top()),
                     // by the usual pop-up menu rules, kept 8 pixels inside the window
    };
    enum class Backdrop {
        BlurredBarrier, // what is behind is blurred and lightly darkened
        Clear,          // what is behind stays as it is (pop-up menus)
        DarkBarrier,    // 87 % black over what is behind (the terminal viewer)
    };

    // Opens content over the window that anchor belongs to and takes the keyboard focus.
    static ModalOverlay* open(QWidget* anchor, QWidget* content, Placement placement, QMargins margins = {},
                              Backdrop backdrop = Backdrop::BlurredBarrier);

    QWidget* content() const { return m_content; }
    // Closes the overlay; later calls do nothing.
    void dismiss();
    bool isDismissed() const { return m_dismissed; }

    // The open overlay over anchor's window, if any.
    static ModalOverlay* current(QWidget* anchor);

signals:
    void dismissed();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    ModalOverlay(QWidget* host, QWidget* content, Placement placement, QMargins margins, Backdrop backdrop);
    void layoutContent();

    QPointer<QWidget> m_content;
    QPointer<QWidget> m_focusBefore;
    Placement m_placement;
    QMargins m_margins;
    Backdrop m_backdrop;
    QImage m_blurred;
    bool m_dismissed = false;
};

} // namespace benchloft
