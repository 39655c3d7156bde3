#pragma once

#include <QList>
#include <QWidget>

namespace benchloft {

class PillButton;

// A white pill of segments, each an icon and a label, exactly one selected (filled with the
// accent). Choosing a segment selects it and emits selected(index).
class SegmentedSwitch : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        char16_t glyph;
        QString label;
    };

    SegmentedSwitch(const QList<Segment>& segments, int selectedIndex, QWidget* parent = nullptr);

    void setSelectedIndex(int index);
    PillButton* segment(int index) const { return m_buttons.value(index); }

signals:
    void selected(int index);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // Fill, colours and font of every segment for the present selection.
    void applyStyle();

    QList<PillButton*> m_buttons;
    int m_selected;
};

} // namespace benchloft
