#pragma once

#include <QColor>
#include <QList>
#include <QWidget>

#include <functional>
#include <utility>

class QLineEdit;

namespace benchloft {

class ModalOverlay;

// The small dialog of pages with a floating action bar: a white card 280 pixels wide with the
// speech-bubble tail below its right end, pointing down at the bar. It shows a bold heading, an
// optional line of text, an optional single-line field (focused at once, outlined in the accent
// while focused) and, on the right, "Cancel" and a filled confirm button. Confirming (the button
// or Enter in the field) closes it and hands over the field's text; an alternative closes it and
// runs that alternative; "Cancel", Escape or a click
// outside close it with nothing.
class BubbleDialog : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QString heading;
        QString message;   // empty: no line of text
        QString fieldHint; // empty: no field
        QString confirmLabel;
        QColor confirmColor;
        // Further choices, each a plain button on a row of its own above Cancel and the confirm
        // button; choosing one closes the dialog and runs it.
        QList<std::pair<QString, std::function<void()>>> alternatives = {};
    };

    static constexpr int cardWidth = 280;
    static constexpr int rightMargin = 24;  // from the window's right edge
    static constexpr int bottomMargin = 86; // from the window's bottom edge, tail included

    // Opens the dialog over anchor's window, above its floating bar.
    static ModalOverlay* open(QWidget* anchor, const Options& options, std::function<void(const QString&)> onConfirm);

    QLineEdit* field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    explicit BubbleDialog(const Options& options);

    QLineEdit* m_field = nullptr;
    QWidget* m_card = nullptr;
};

} // namespace benchloft
