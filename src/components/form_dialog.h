#pragma once

#include <QStringList>
#include <QWidget>

#include <functional>

class QLineEdit;

namespace benchloft {

class ModalOverlay;

// A small centred dialog over a darkened barrier: a bold title, one or more single-line fields
// (each with a hint and a starting text) and, on the right, "Cancel" and a confirm button. The
// confirm button (and Enter, where the dialog allows it) closes it and hands over every field's
// text exactly as typed; "Cancel", Escape or a click outside close it with nothing.
class FormDialog : public QWidget {
    Q_OBJECT
public:
    struct Field {
        QString hint;
        QString text;
    };
    struct Options {
        QString title;
        QList<Field> fields;
        QString confirmLabel;
        bool focusFirstField = true; // the first field takes the focus when the dialog opens
        bool enterConfirms = true;   // Enter in a field confirms
    };

    static ModalOverlay* open(QWidget* anchor, const Options& options,
                              std::function<void(const QStringList&)> onConfirm);

    QList<QLineEdit*> fields() const { return m_fields; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FormDialog(const Options& options);

    QList<QLineEdit*> m_fields;
};

} // namespace benchloft
