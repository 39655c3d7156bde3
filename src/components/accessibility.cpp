#include "accessibility.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace benchloft {

namespace {

constexpr const char* roleProperty = "benchloftAccessibleRole";

QAccessibleInterface* withGivenRole(const QString& className, QObject* object)
{
    // Qt asks again for each base class of an object we did not answer: the object's own class
    // is the one time to look (a property lookup walks the class's properties by name).
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget || className != QLatin1StringView(object->metaObject()->className()))
        return nullptr;
    const QVariant role = widget->property(roleProperty);
    return role.isValid() ? new QAccessibleWidget(widget, QAccessible::Role(role.toInt())) : nullptr;
}

} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    // Qt asks the factories for every widget it describes; ours answers for marked widgets only.
    static const bool installed = [] {
        QAccessible::installFactory(&withGivenRole);
        return true;
    }();
    Q_UNUSED(installed);
    widget->setProperty(roleProperty, int(role));
}

} // namespace benchloft
