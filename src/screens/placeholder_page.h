#pragma once

#include <QWidget>

namespace benchloft {

// A quiet page with the logo, a title and a line of text, shown where a page has nothing else.
class PlaceholderPage : public QWidget {
    Q_OBJECT
public:
    PlaceholderPage(const QString& title, const QString& text, QWidget* parent = nullptr);
};

} // namespace benchloft
