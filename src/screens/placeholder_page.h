#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QLabel;

namespace benchloft {

class CanvasPageHandle;
struct HomePageCallbacks;

// A quiet page with the logo, a title, a line of text and optionally a row of actions. It stands
// in for a page that is not built yet and takes the same inputs that page will take, so the main
// screen drives it exactly as it will drive the real one.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, const QString& text, QWidget* parent = nullptr);

    static PlaceholderPage* home(const HomePageCallbacks& callbacks, QWidget* parent = nullptr);
    // Attaches itself to handle, answering centerCanvas.
    static PlaceholderPage* canvas(CanvasPageHandle& handle, std::optional<qint64> canvasId, QWidget* parent = nullptr);
    static PlaceholderPage* commands(QWidget* parent = nullptr);
    static PlaceholderPage* markdown(std::optional<QString> path, QWidget* parent = nullptr);

    void addAction(char16_t glyph, const QString& label, std::function<void()> action);

    // The canvas or document shown; a different value loads it in place, an equal one does nothing.
    std::optional<qint64> canvasId() const { return m_canvasId; }
    void setCanvasId(std::optional<qint64> canvasId);
    std::optional<QString> markdownPath() const { return m_markdownPath; }
    void setMarkdownPath(std::optional<QString> path);
    // Loads of the canvas or document so far, the first included.
    int loadCount() const { return m_loadCount; }

    void centerCanvas() { ++m_centerCount; }
    int centerCount() const { return m_centerCount; }

private:
    void showCanvasText();
    void showMarkdownText();

    QLabel* m_text;
    QHBoxLayout* m_actions;
    std::optional<qint64> m_canvasId;
    std::optional<QString> m_markdownPath;
    int m_loadCount = 0;
    int m_centerCount = 0;
};

} // namespace benchloft
