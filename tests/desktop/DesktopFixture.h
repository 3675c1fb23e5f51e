#pragma once

#include "DesktopUser.h"
#include "XServer.h"

#include "ArchiveBuilder.h"
#include "TempDir.h"

#include "settings/Settings.h"
#include "ui/dialogs/QtPrompts.h"
#include "ui/windows/frmMain.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAbstractItemView;

namespace korvex::test {

// The real main window with the real dialogs, on the X server of the test
// session (tests/desktop/session.sh) under its window manager. A script
// plays the user (DesktopUser): input goes through the X server, Qt's own
// state is read directly.
class DesktopFixture {
public:
    DesktopFixture();
    ~DesktopFixture();

    std::string WriteArchive(const std::string& name, const ArchiveBuilder& builder);
    // Appends many one-byte blocks, so that loading the archive lasts long
    // enough for the window manager to activate the progress window: for
    // tests of something else than short operations.
    static void AddFiller(ArchiveBuilder& builder, int count = 150000);
    // Shows the main window over the archive paths and waits until the window
    // manager has made it the active window. Returns false when it did not.
    bool OpenWindow(const std::vector<std::string>& archivePaths);

    // Runs the user's script while this thread goes on handling the
    // program's events. Returns the script's result; a failure's text is in
    // Failure(). The whole script gets at most the given time.
    bool Run(const std::function<bool(DesktopUser&)>& script, int milliseconds = 200000);
    const QString& Failure() const { return failure_; }

    // A control of the main window by its name.
    template <typename T>
    T* Child(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    // A top-level window by its name ("frmProcess", "frmText"), or nullptr.
    static QWidget* TopLevel(const char* name);
    QAbstractItemView* List() const;
    int CurrentRow() const;
    QString LogText() const;
    // How many entries of the log begin with this heading.
    int LogEntries(const QString& heading) const;

    // Where a widget's centre, or a point in it, is on the screen.
    static QPoint Global(const QWidget* widget, QPoint local = QPoint(-1, -1));

    TempDir dir;
    Settings settings;
    QtPrompts prompts;
    std::unique_ptr<frmMain> window;

private:
    QString failure_;
};

} // namespace korvex::test
