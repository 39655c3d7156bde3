#include "accessibility.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QWidget>

namespace benchloft {

namespace {

// The widgets given a role, looked up by address: Qt asks the factories about every widget it
// describes, each time a widget is shown or renamed, assistive technology running or not, so the
// answer for all the others must cost next to nothing. UI thread only.
QHash<const QObject*, QAccessible::Role>& givenRoles()
{
    static QHash<const QObject*, QAccessible::Role> roles;
    return roles;
}

QAccessibleInterface* withGivenRole(const QString& className, QObject* object)
{
    const auto it = givenRoles().constFind(object);
    if (it == givenRoles().constEnd())
        return nullptr;
    // Qt asks again for each base class of an object we did not answer: the object's own class
    // is the one time to answer.
    auto* widget = qobject_cast<QWidget*>(object); // not one any more while it is being destroyed
    if (!widget || className != QLatin1StringView(object->metaObject()->className()))
        return nullptr;
    return new QAccessibleWidget(widget, *it);
}

} // namespace

void setAccessibleRole(QWidget* widget, QAccessible::Role role)
{
    static const bool installed = [] {
        QAccessible::installFactory(&withGivenRole);
        return true;
    }();
    Q_UNUSED(installed);
    if (!givenRoles().contains(widget))
        QObject::connect(widget, &QObject::destroyed, [](QObject* gone) { givenRoles().remove(gone); });
    givenRoles().insert(widget, role);
}

} // namespace benchloft
