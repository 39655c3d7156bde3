#pragma once

#include <QColor>
#include <QWidget>

#include <functional>
#include <optional>

namespace benchloft {

class PillButton;

// The floating pill of page actions at the bottom right of the canvas and Markdown pages: a
// single new-item button while there is nothing to save, otherwise Command, Note (each only when
// its action is given), Save, Share and New with a thin separator between neighbours. Holds no
// state: its page builds a new one whenever what it shows changes. Placed 24 logical pixels from
// its parent's right and bottom edges, following the parent's size.
class CanvasFloatingBar : public QWidget {
    Q_OBJECT
public:
    struct Options {
        bool hasContent = false;
        std::function<void()> onSave;
        std::function<void()> onShare;
        std::function<void()> onNew;
        std::function<void()> onAddCommand; // empty: no Command button
        std::function<void()> onAddNote;    // empty: no Note button
        QString newLabel;
    };

    static constexpr int barHeight = 50;
    static constexpr int margin = 24;

    explicit CanvasFloatingBar(Options options, QWidget* parent = nullptr);

    // One button: a small icon and the label in small semi-bold type, both in color when given,
    // else in the bar's grey. A press runs action, every time.
    static PillButton* buildButton(char16_t icon, const QString& label, std::function<void()> action,
                                   std::optional<QColor> color = std::nullopt, QWidget* parent = nullptr);

    // Moves the bar to the bottom-right corner of its parent (it does so itself on every resize of
    // the parent).
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace benchloft
