#pragma once

#include <QList>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QStackedLayout;
class QVBoxLayout;

namespace benchloft {

// The panel both saved-item popovers share: 420 × 550, rounded, with a soft shadow; the header
// at the top and below it one of four states: a centred progress indicator while the first
// result is awaited, a centred grey text when there is nothing to show, a centred line saying
// why the items could not be read, or a scrolling timeline of entries in the order given.
class PopoverPanel : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString title;
        QString subtitle;
        std::function<void()> onTap;
    };
    enum class State { Loading, Empty, Failed, Entries };

    PopoverPanel(const QString& title, const QString& emptyText, char16_t glyph, std::function<void()> onClose,
                 QWidget* parent = nullptr);

    State state() const { return m_state; }
    void showEmpty();
    void showFailure(const QString& text);
    void showEntries(const QList<Entry>& entries);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    char16_t m_glyph;
    State m_state = State::Loading;
    QStackedLayout* m_stack;
    QString m_emptyText;
    QLabel* m_emptyPage;
    QScrollArea* m_scroll;
};

} // namespace benchloft
