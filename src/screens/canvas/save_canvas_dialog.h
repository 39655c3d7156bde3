#pragma once

#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;

namespace benchloft {

// The "Save Canvas" dialog: a name field (empty at first; the name stays the current one until
// the field is edited, then it is the field's text) and the "Repack (.blcanvas mode)" option.
// Save closes it with the name and the flag, Cancel or a click outside without a result.
class SaveCanvasDialog : public QWidget {
    Q_OBJECT
public:
    struct Result {
        QString name;
        bool repack = false;
    };

    SaveCanvasDialog(const QString& currentName, QWidget* parent = nullptr);

    // Opens the dialog modally over anchor's window; done runs once when it closes.
    static SaveCanvasDialog* open(QWidget* anchor, const QString& currentName,
                                  std::function<void(std::optional<Result>)> done);

    QLineEdit* nameField() const { return m_name; }
    QCheckBox* repackBox() const { return m_repack; }

signals:
    void saveClicked();
    void cancelClicked();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_nameValue;
    QLineEdit* m_name;
    QCheckBox* m_repack;
};

} // namespace benchloft
