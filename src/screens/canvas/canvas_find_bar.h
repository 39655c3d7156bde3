#pragma once

#include "services/canvas/canvas_search.h"

#include <QWidget>

class QLabel;
class QLineEdit;

namespace benchloft {

class CanvasDocument;

// Find on the canvas: a slim bar with the text to find, the count of nodes holding it and which
// one is current, previous and next. Typing searches again and makes the first hit current; Enter
// moves to the next hit, Shift+Enter to the previous one (both wrap around); Escape closes the
// bar. The page shows each current hit (currentChanged); the bar only finds.
class CanvasFindBar : public QWidget {
    Q_OBJECT
public:
    explicit CanvasFindBar(CanvasDocument& document, QWidget* parent = nullptr);

    // Shows the bar with its field focused and its text selected, searching the canvas afresh.
    void open();
    void close();

    QLineEdit* field() const { return m_field; }
    QString status() const;
    const QList<CanvasHit>& hits() const { return m_hits; }
    int current() const { return m_current; }
    void next();
    void previous();

signals:
    // The current hit changed (its node is to be shown and marked), or there is none (nullptr).
    void currentChanged(const benchloft::CanvasNodeModel* node);
    void closed();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void search();
    void moveBy(int step);
    void updateStatus();

    CanvasDocument& m_document;
    QLineEdit* m_field;
    QLabel* m_status;
    QList<CanvasHit> m_hits;
    int m_current = -1;
};

} // namespace benchloft
