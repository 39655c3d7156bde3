#pragma once

#include <QMainWindow>

namespace benchloft {

// The one top-level window of benchLoft. Its content reaches every edge: there is no title bar
// and no visible title, only the window controls drawn over the top-right corner. Pressing on an
// empty part of the top band moves the window, pressing near an edge resizes it (both handed to
// the window system). Files dropped on it go to the app library. Closing it ends the program.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int resizeBorder = 6;
    static constexpr int dragBand = 72; // the top band that moves the window

    explicit MainWindow(QWidget* parent = nullptr);

    // The local paths among urls (others are skipped).
    static QStringList localPaths(const QList<QUrl>& urls);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Qt::Edges edgesAt(const QPoint& position) const;
    bool startsWindowMove(const QPoint& position) const;
};

} // namespace benchloft
