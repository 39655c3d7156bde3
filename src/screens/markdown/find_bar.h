#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPlainTextEdit;

namespace benchloft {

class PillButton;

// Find, and find and replace, in a plain-text editor: a slim bar with the text to find (case
// insensitive), how many matches there are and which one is selected, previous and next, and,
// when replacing, the replacement with Replace and Replace All (one undo step). Enter finds the
// next match, Shift+Enter the previous one; Escape closes the bar and gives the editor the keys.
class FindBar : public QWidget {
    Q_OBJECT
public:
    // Matches are counted up to this many; beyond it the bar says "10000+".
    static constexpr int countLimit = 10000;

    explicit FindBar(QPlainTextEdit* editor, QWidget* parent = nullptr);

    // Shows the bar (with the replace row when replacing), the editor's selection as the text to
    // find when it is one line, and selects the find field's text.
    void open(bool replacing);
    void close();
    bool isReplacing() const { return m_replacing; }

    QLineEdit* findField() const { return m_find; }
    QLineEdit* replaceField() const { return m_replace; }
    QString status() const;
    int matchCount() const { return m_count; }

    // Selects the next (or previous) match after (before) the cursor, wrapping around.
    bool findNext(bool backward = false);
    // Replaces the selected match, then selects the next.
    void replaceOne();
    // Replaces every match; returns how many.
    int replaceAll();

signals:
    void closed();
    // The bar's height changed (shown, hidden, replace row toggled).
    void resized();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void countMatches();
    bool selectionMatches() const;
    void updateStatus();
    void layOutRows();

    QPlainTextEdit* m_editor;
    QLineEdit* m_find;
    QLineEdit* m_replace;
    QLabel* m_status;
    QWidget* m_replaceRow;
    bool m_replacing = false;
    int m_count = 0;
};

} // namespace benchloft
