#pragma once

#include <QWidget>

namespace benchloft {

// Lays its widgets out side by side in equal widths, as many to a row as fit at their minimum
// width, wrapping the rest to further rows; its height follows its width.
class WrapRow : public QWidget {
    Q_OBJECT
public:
    explicit WrapRow(int spacing, QWidget* parent = nullptr);

    void addWidget(QWidget* widget);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int columnsFor(int width) const;
    int cellHeight() const;

    QList<QWidget*> m_widgets;
    int m_spacing;
};

} // namespace benchloft
