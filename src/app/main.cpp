#include "app/DispatcherChoice.h"
#include "app/ProgramArguments.h"
#include "app/StartUp.h"
#include "settings/AppInfo.h"
#include "settings/SettingsLocation.h"
#include "ui/dialogs/QtPrompts.h"
#include "ui/list/Icons.h"
#include "ui/windows/frmMain.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace {

// Writes text to stream and returns status; 1 instead of 0 when the text
// could not be written (a closed or full standard output).
int Print(std::FILE* stream, const QString& text, int status) {
    const QByteArray bytes = text.toLocal8Bit();
    const auto size = static_cast<std::size_t>(bytes.size());
    const bool written =
        std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
    return written || status != 0 ? status : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    using korvex::ProgramArguments;
    // Without a window, and so without a display.
    switch (ProgramArguments::Early(argc, argv)) {
    case ProgramArguments::Action::Help:
        return Print(stdout, ProgramArguments::HelpText(), 0);
    case ProgramArguments::Action::Version:
        return Print(stdout, ProgramArguments::VersionText(), 0);
    default:
        break;
    }

    korvex::DispatcherChoice::Apply();
    QApplication application(argc, argv);
    QApplication::setApplicationName(
        QString::fromLatin1(korvex::AppInfo::Title.data(), korvex::AppInfo::Title.size()));
    QApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION_STRING));
    // The desktop entry, so that the desktop matches the windows to it.
    QGuiApplication::setDesktopFileName(QStringLiteral("korvex"));
    QApplication::setWindowIcon(korvex::Icons::Program());

    // Qt has taken its own options out of the command line by now.
    const ProgramArguments arguments = ProgramArguments::Parse(QApplication::arguments().mid(1));
    if (arguments.action == ProgramArguments::Action::UsageError) {
        return Print(stderr,
                     QStringLiteral("korvex: ") + arguments.error +
                         QStringLiteral("\nTry 'korvex --help' for more information.\n"),
                     2);
    }

    korvex::Settings settings;
    korvex::QtPrompts prompts;
    const std::string folder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    const std::unique_ptr<korvex::frmMain> window =
        korvex::StartUp(korvex::SettingsLocation::ForProgram(folder), settings, prompts);
    if (!window) {
        return 1;
    }
    window->OpenArchives(arguments.archives);
    return QApplication::exec();
}
