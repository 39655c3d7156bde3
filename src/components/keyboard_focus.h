#pragma once

#include <QObject>

class QWidget;

namespace benchloft {

// Watches one widget's focus and remembers how it came: a focus ring is drawn for focus reached
// with the keyboard (Tab, Shift+Tab), not after a click or a pop-up closing.
class KeyboardFocus : public QObject {
public:
    explicit KeyboardFocus(QWidget* widget);

    bool ringShown() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* m_widget;
    bool m_fromKeyboard = false;
};

} // namespace benchloft
