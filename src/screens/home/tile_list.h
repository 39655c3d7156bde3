#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace benchloft {

// One entry of a dashboard list: the icon in the entry's colour on a lightly tinted square, the
// title, the subtitle below it when given, and at the right a grey text, a glyph in its own colour
// or a widget of the list's (a spinner).
struct TileEntry {
    char16_t glyph = 0;
    QColor color;
    QString title;
    QString subtitle;
    QString trailingText;
    char16_t trailingGlyph = 0;
    QColor trailingGlyphColor;
    std::function<void()> onTap; // on a click, or Return or Space while the entry has the focus
};

// A dashboard section: its heading, then a white rounded card holding the entries one below the
// other, separated by thin lines, as tall as they are. One widget draws it all, every entry from a
// picture kept from an earlier paint, so a section costs a page visit little more than one label.
// Entries light up under the pointer, are reached one by one with Tab, show their title as a
// tooltip, and are buttons of their own to assistive technology.
class TileList : public QWidget {
    Q_OBJECT
public:
    explicit TileList(const QString& heading, QWidget* parent = nullptr);

    // trailing (may be null): a widget the list takes, shows at the entry's right and keeps there.
    void addEntry(TileEntry entry, QWidget* trailing = nullptr);
    void setSubtitle(int index, const QString& subtitle);

    QString heading() const { return m_heading; }
    int count() const { return int(m_entries.size()); }
    const TileEntry& entry(int index) const { return m_entries.at(index).tile; }
    QWidget* trailing(int index) const { return m_entries.at(index).trailing; }
    QRect entryRect(int index) const;
    // The entry at position, or -1.
    int entryAt(const QPoint& position) const;
    // The entry that has the keyboard's focus, or -1.
    int focusedEntry() const { return hasFocus() ? m_focused : -1; }
    void activate(int index);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    struct Entry {
        TileEntry tile;
        QWidget* trailing = nullptr;
        int trailingTextWidth = 0;
        QString key; // all that its picture shows but the pointer's and the focus's state
    };
    void describe(Entry& entry) const; // sets the width and the key
    int headingHeight() const;
    int entryHeight(int index) const;
    QRect cardRect() const;
    int trailingWidth(int index) const;
    void paintCardAround(QPainter& painter, const QRect& card) const;
    void paintEntry(QPainter& painter, int index) const;
    void drawEntry(QPainter& painter, int index, const QSize& size, bool down, bool hovered, bool ring) const;
    void placeTrailing();
    void setHovered(int index);
    void changed(int index); // repaints an entry
    void announceFocus();    // tells assistive technology which entry has the focus

    QString m_heading;
    QList<Entry> m_entries;
    int m_hovered = -1;
    int m_pressed = -1;
    int m_focused = 0;
    bool m_focusFromKeyboard = false;
};

} // namespace benchloft
