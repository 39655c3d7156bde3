#pragma once

#include "saved_canvas.h"

#include <QList>
#include <QObject>

namespace benchloft {

class AppDatabase;

// The live form of getAllCanvases: emits the current list once after creation, then a fresh list
// after every finished database job that changed saved_canvases (changes to canvas_items alone
// emit nothing). Lists arrive in the order of the changes. A failed query is logged and
// announced through queryFailed with the error's text, so that "nothing saved yet" and "the
// database cannot be read" look different to the user.
class SavedCanvasesWatch : public QObject {
    Q_OBJECT
public:
    SavedCanvasesWatch(AppDatabase& database, QObject* parent);

signals:
    void canvasesChanged(const QList<SavedCanvas>& canvases);
    void queryFailed(const QString& reason);

private:
    void refresh();

    AppDatabase& m_database;
};

} // namespace benchloft
