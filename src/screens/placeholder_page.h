#pragma once

#include "page.h"

class QHBoxLayout;
class QLabel;

namespace benchloft {

// A quiet page with the logo, a title, a line of text and optionally a row of actions. It stands
// in for a page that is not built yet and takes the inputs that page will take.
class PlaceholderPage : public Page {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, const QString& text, QWidget* parent = nullptr);

    static PlaceholderPage* home(const PageInputs& inputs, QWidget* parent);
    static PlaceholderPage* canvas(const PageInputs& inputs, QWidget* parent);
    static PlaceholderPage* commands(const PageInputs& inputs, QWidget* parent);
    static PlaceholderPage* markdown(const PageInputs& inputs, QWidget* parent);

    void addAction(char16_t glyph, const QString& label, std::function<void()> action);

    void setCanvasId(std::optional<qint64> canvasId) override;
    void setMarkdownPath(std::optional<QString> path) override;

private:
    QLabel* m_text;
    QHBoxLayout* m_actions;
};

} // namespace benchloft
