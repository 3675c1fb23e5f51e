#pragma once

#include <QAccessibleWidget>

namespace korvex {

// What the viewers share for assistive technologies: a read-only,
// multi-line, selectable text whose value is the text on screen, with the
// text interface reached through interface_cast. A subclass answers the
// text interface for its own view.
class ReadOnlyTextAccessible : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    QAccessible::State state() const override;
    QString text(QAccessible::Text kind) const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

protected:
    explicit ReadOnlyTextAccessible(QWidget* view);

    // The text on screen: the value.
    virtual QString VisibleText() const = 0;

    // Makes Qt ask Accessible (built from a View*) for every widget of class
    // View; once per program.
    template <class Accessible, class View>
    static void InstallFor() {
        static const bool installed = [] {
            QAccessible::installFactory(&CreateFor<Accessible, View>);
            return true;
        }();
        (void)installed;
    }

private:
    template <class Accessible, class View>
    static QAccessibleInterface* CreateFor(const QString& key, QObject* object) {
        if (key == QLatin1String(View::staticMetaObject.className()) && object != nullptr &&
            object->isWidgetType()) {
            return new Accessible(static_cast<View*>(object));
        }
        return nullptr;
    }
};

} // namespace korvex
