/*
 * Keeps a bounded, timestamped log of keyboard-related events seen at two levels: X events as they
 * come off the connection, and Qt events as they are delivered to objects. Two filters on the
 * application and two focus signals turn what they see into one line each, and Add stores it under
 * the mutex, so Text can read from another thread. Both filters return false, so the trace watches
 * without swallowing anything. The native filter's place among other filters matters, which is why
 * Clear also reinstalls it.
 */
#include "EventTrace.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMutexLocker>
#include <QWidget>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <cstdlib>

namespace korvex::test {

namespace {

// Upper bound on stored lines: when the 401st is appended, Add drops the oldest.
constexpr int Kept = 400;

// Null is an ordinary input here: Qt's focus signals pass it when no window or widget has the
// focus. Objects without an object name are shown by class name.
QString Name(const QObject* object) {
    if (object == nullptr) {
        return QStringLiteral("none");
    }
    const QString name = object->objectName();
    return name.isEmpty() ? QString::fromLatin1(object->metaObject()->className()) : name;
}

// The program's top-level window behind an X window id, by name.
QString Window(uint32_t id) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        // The attribute is tested first because winId() would create a native window for a widget
        // that has none yet, and the trace would then change what it observes.
        if (widget->testAttribute(Qt::WA_WState_Created) &&
            static_cast<uint32_t>(widget->winId()) == id) {
            return QStringLiteral("%1(%2)")
                .arg(Name(widget))
                .arg(widget->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"));
        }
    }
    // Ids that match no created top-level widget are printed in hex, so 26 becomes "0x1a".
    return QStringLiteral("0x%1").arg(id, 0, 16);
}

const char* FocusDetail(uint8_t detail) {
    // The order follows the X protocol's numbering from 0, so detail 3 gives "Nonlinear";
    // reordering the table would mislabel events.
    static const char* const names[] = {"Ancestor",         "Virtual", "Inferior",    "Nonlinear",
                                        "NonlinearVirtual", "Pointer", "PointerRoot", "None"};
    return detail < 8 ? names[detail] : "?";
}

const char* FocusMode(uint8_t mode) {
    static const char* const names[] = {"Normal", "Grab", "Ungrab", "WhileGrabbed"};
    return mode < 4 ? names[mode] : "?";
}

// Each lookup is a blocking round trip to the X server. Without an X11 connection, for atom 0 or
// when the request fails, the atom's number is returned instead.
QString AtomName(uint32_t atom) {
    xcb_connection_t* connection = nullptr;
    if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) {
        connection = x11->connection();
    }
    if (connection == nullptr || atom == 0) {
        return QString::number(atom);
    }
    xcb_get_atom_name_reply_t* reply =
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (reply == nullptr) {
        return QString::number(atom);
    }
    // The name in the reply is not null-terminated, so its length is passed, and it has to be
    // copied before the reply is freed.
    const QString name =
        QString::fromLatin1(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    return name;
}

} // namespace

EventTrace::EventTrace() {
    // Started before the filters and connections, since Add reads it for every line.
    clock_.start();
    QCoreApplication::instance()->installNativeEventFilter(this);
    qApp->installEventFilter(this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow* window) {
        Add(QStringLiteral("Qt focus window -> %1").arg(Name(window)));
    });
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget* from, QWidget* to) {
        Add(QStringLiteral("Qt focus widget %1 -> %2").arg(Name(from), Name(to)));
    });
}

EventTrace::~EventTrace() {
    // The application object may already be gone when the trace is destroyed; then there is
    // nothing left to detach from.
    if (QCoreApplication* application = QCoreApplication::instance()) {
        application->removeNativeEventFilter(this);
        application->removeEventFilter(this);
    }
}

QString EventTrace::Text() const {
    QMutexLocker lock(&mutex_);
    return lines_.join(QLatin1Char('\n'));
}

// Must not be called from the application's own thread, which would wait for itself in the
// blocking call. The clock is not restarted, so later lines still count from construction.
void EventTrace::Clear() {
    {
        // Released before the blocking call below: the application's thread may be waiting in Add
        // for this mutex, and holding it would deadlock both.
        QMutexLocker lock(&mutex_);
        lines_.clear();
    }
    // The program's own filters made since (with its windows) come first;
    // this one goes in front again, to see what they keep from Qt.
    QMetaObject::invokeMethod(
        qApp,
        [this] {
            // The filter installed last is called first, so removing and installing again moves
            // this one to the front.
            QCoreApplication::instance()->removeNativeEventFilter(this);
            QCoreApplication::instance()->installNativeEventFilter(this);
        },
        Qt::BlockingQueuedConnection);
}

void EventTrace::Note(const QString& line) {
    Add(QStringLiteral("-- ") + line);
}

void EventTrace::Add(const QString& line) {
    // The time is read under the lock too, so entries from different threads stay in time order.
    QMutexLocker lock(&mutex_);
    lines_.append(QStringLiteral("%1 %2").arg(clock_.elapsed(), 6).arg(line));
    if (lines_.size() > Kept) {
        lines_.removeFirst();
    }
}

bool EventTrace::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Only for this event type does message point to an xcb event; the casts below depend on it.
    if (eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event made by a client with SendEvent, and the low seven bits hold the
    // type: 0x82 is a sent key press, type 2.
    const bool sent = (event->response_type & 0x80) != 0;
    const QString from = sent ? QStringLiteral(" (sent)") : QString();
    switch (event->response_type & 0x7f) {
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE: {
        // Press and release share one layout, so one cast serves both. The detail field is the key
        // code, not the symbol.
        const auto* key = reinterpret_cast<const xcb_key_press_event_t*>(event);
        Add(QStringLiteral("X %1 key %2 state %3 to %4 child 0x%5 time %6%7")
                .arg((event->response_type & 0x7f) == XCB_KEY_PRESS ? QStringLiteral("press")
                                                                    : QStringLiteral("release"))
                .arg(key->detail)
                .arg(key->state, 0, 16)
                .arg(Window(key->event))
                .arg(key->child, 0, 16)
                .arg(key->time)
                .arg(from));
        break;
    }
    case XCB_FOCUS_IN:
    case XCB_FOCUS_OUT: {
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        Add(QStringLiteral("X focus %1 %2 mode %3 detail %4%5")
                .arg((event->response_type & 0x7f) == XCB_FOCUS_IN ? QStringLiteral("in")
                                                                   : QStringLiteral("out"))
                .arg(Window(focus->event), QString::fromLatin1(FocusMode(focus->mode)),
                     QString::fromLatin1(FocusDetail(focus->detail)), from));
        break;
    }
    case XCB_MAP_NOTIFY:
        Add(QStringLiteral("X map %1%2")
                .arg(Window(reinterpret_cast<const xcb_map_notify_event_t*>(event)->window), from));
        break;
    case XCB_UNMAP_NOTIFY:
        Add(QStringLiteral("X unmap %1%2")
                .arg(Window(reinterpret_cast<const xcb_unmap_notify_event_t*>(event)->window),
                     from));
        break;
    case XCB_CLIENT_MESSAGE: {
        const auto* client = reinterpret_cast<const xcb_client_message_event_t*>(event);
        QString type = AtomName(client->type);
        // WM_PROTOCOLS is only an envelope: the first data word is the atom of the actual
        // protocol, giving for example "WM_PROTOCOLS WM_TAKE_FOCUS".
        if (type == QLatin1String("WM_PROTOCOLS")) {
            type += QLatin1Char(' ') + AtomName(client->data.data32[0]);
        }
        Add(QStringLiteral("X message %1 to %2 data %3 %4%5")
                .arg(type, Window(client->window))
                .arg(client->data.data32[1])
                .arg(client->data.data32[2])
                .arg(from));
        break;
    }
    case XCB_MAPPING_NOTIFY:
        Add(QStringLiteral("X mapping notify"));
        break;
    // Type 0 is an error reply rather than an event; its major code is the opcode of the request
    // that failed.
    case 0:
        Add(QStringLiteral("X error %1 major %2")
                .arg(reinterpret_cast<const xcb_generic_error_t*>(event)->error_code)
                .arg(reinterpret_cast<const xcb_generic_error_t*>(event)->major_code));
        break;
    default:
        break;
    }
    return false;
}

// Installed on the application, it runs before the receiver handles the event. One key stroke can
// give several lines as Qt offers it to one object after another, hence the receiver's name and
// class.
bool EventTrace::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride: {
        const auto* key = static_cast<const QKeyEvent*>(event);
        Add(QStringLiteral("Qt %1 0x%2 to %3 (%4)")
                .arg(event->type() == QEvent::KeyPress     ? QStringLiteral("key press")
                     : event->type() == QEvent::KeyRelease ? QStringLiteral("key release")
                                                           : QStringLiteral("shortcut override"))
                .arg(key->key(), 0, 16)
                .arg(Name(watched), QString::fromLatin1(watched->metaObject()->className())));
        break;
    }
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Receivers that are not widgets, such as QWindow objects, are skipped; child widgets are
        // not, unlike for show and hide below.
        if (watched->isWidgetType()) {
            Add(QStringLiteral("Qt %1 %2")
                    .arg(event->type() == QEvent::WindowActivate ? QStringLiteral("activate")
                                                                 : QStringLiteral("deactivate"),
                         Name(watched)));
        }
        break;
    case QEvent::Show:
    case QEvent::Hide:
        // The widget check makes the cast valid, and isWindow() keeps a window's child widgets
        // from crowding older entries out of the log.
        if (watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow()) {
            Add(QStringLiteral("Qt %1 %2")
                    .arg(event->type() == QEvent::Show ? QStringLiteral("show")
                                                       : QStringLiteral("hide"),
                         Name(watched)));
        }
        break;
    default:
        break;
    }
    return false;
}

} // namespace korvex::test
