#pragma once

#include <QLabel>

namespace benchloft {

// One line of user-given text (a name, a command) that never widens its layout: shown whole where
// it fits, cut with "…" where it does not, the full text then in the tool tip and always in the
// accessible name. Line breaks show as spaces.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);

    void setFullText(const QString& text);
    const QString& fullText() const { return m_fullText; }
    bool isElided() const { return text() != m_oneLine; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void elide();

    QString m_fullText;
    QString m_oneLine;
    bool m_sized = false;
};

} // namespace benchloft
