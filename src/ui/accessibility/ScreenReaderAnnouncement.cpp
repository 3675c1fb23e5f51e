/*
 * Sends a polite announcement to a screen reader by one of two routes, chosen when the program is
 * compiled. From Qt 6.8 on, Announce hands Qt an announcement event. With an older Qt,
 * SendOnBridgeConnection builds the AT-SPI signal itself and sends it over the accessibility
 * bridge's existing D-Bus connection.
 */
#include "ui/accessibility/ScreenReaderAnnouncement.h"

#include <QAccessible>
#include <QObject>
#include <QtGlobal>

#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
#include <QAccessibleAnnouncementEvent>
#else
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#endif

namespace korvex {

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
namespace {

// The application an AT-SPI event comes from: its bus name and root path.
struct EventApplication {
    QString service;
    QDBusObjectPath path;
};

// Written as one D-Bus structure of a string and an object path, "(so)". The reading operator
// below must take the fields in the same order, and registering the type needs both operators.
QDBusArgument& operator<<(QDBusArgument& argument, const EventApplication& application) {
    argument.beginStructure();
    argument << application.service << application.path;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, EventApplication& application) {
    argument.beginStructure();
    argument >> application.service >> application.path;
    argument.endStructure();
    return argument;
}

} // namespace
} // namespace korvex

// Has to stand at global scope, hence the namespace closed above and opened again below.
Q_DECLARE_METATYPE(korvex::EventApplication)

namespace korvex {
namespace {

constexpr int kPolite = 1; // ATSPI_LIVE_POLITE

void SendOnBridgeConnection(QObject& source, const QString& text) {
    // Qt's bridge names its connection to the accessibility bus "a11y"; it
    // exists only once a screen reader (or a test) has turned it on.
    QDBusConnection bridge(QStringLiteral("a11y"));
    // Naming a connection only looks it up and opens none, so this is where a bridge that was
    // never started ends the call.
    if (!bridge.isConnected())
        return;
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&source);
    if (accessible == nullptr || !accessible->isValid())
        return;
    // The type must be registered before a message carrying it is sent; the static does so once,
    // on the first announcement that gets this far.
    static const QMetaType registered = qDBusRegisterMetaType<EventApplication>();
    Q_UNUSED(registered);

    // The accessible's unique id completes the path, so that the signal comes from the source
    // object and not from the application's root.
    const QString path = QStringLiteral("/org/a11y/atspi/accessible/") +
                         QString::number(QAccessible::uniqueId(accessible));
    QDBusMessage signal = QDBusMessage::createSignal(
        path, QStringLiteral("org.a11y.atspi.Event.Object"), QStringLiteral("Announcement"));
    const EventApplication application{
        bridge.baseService(), QDBusObjectPath(QStringLiteral("/org/a11y/atspi/accessible/root"))};
    // The order and types of the arguments are the signal's format: string, two integers, variant,
    // structure. QDBusVariant keeps the text wrapped as a variant; a bare string would change the
    // signature.
    signal << QString() << kPolite << 0 << QVariant::fromValue(QDBusVariant(text))
           << QVariant::fromValue(application);
    bridge.send(signal);
}

} // namespace
#endif

void ScreenReaderAnnouncement::Announce(QObject& source, const QString& text) {
    // Callers may announce at any time: with accessibility inactive or nothing to say, the call
    // ends here.
    if (!QAccessible::isActive() || text.isEmpty())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent event(&source, text);
    event.setPoliteness(QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&event);
#else
    SendOnBridgeConnection(source, text);
#endif
}

} // namespace korvex
