#pragma once

#include <QWidget>

namespace benchloft {

// A transient notification: a dark rounded bar with one line of text at the bottom centre of
// anchor's window, gone after durationMs (4 seconds unless told). It takes no focus and lets
// clicks through.
class SnackBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int defaultDurationMs = 4000;

    static SnackBar* showMessage(QWidget* anchor, const QString& text, int durationMs = defaultDurationMs);

    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SnackBar(QWidget* host, const QString& text);
    void place();

    QString m_text;
};

} // namespace benchloft
