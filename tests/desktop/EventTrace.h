#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>

namespace korvex::test {

// What happened to the keyboard, for a test's failure report: the X events
// the program's connection receives (keys, focus, map, client messages), and
// where Qt delivers the keys, activations and focus changes, each with the
// milliseconds since the trace began. Installed for its lifetime; the last
// entries are kept.
class EventTrace : public QObject, public QAbstractNativeEventFilter {
    Q_OBJECT
public:
    EventTrace();
    ~EventTrace() override;

    // The entries so far, one a line (from any thread).
    QString Text() const;
    // Starts afresh (from the test's script thread).
    void Clear();
    // Adds a line of the test's own (from any thread).
    void Note(const QString& line);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Add(const QString& line);

    mutable QMutex mutex_;
    QStringList lines_;
    QElapsedTimer clock_;
};

} // namespace korvex::test
