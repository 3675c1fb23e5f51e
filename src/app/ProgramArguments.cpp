/*
 * Reads the command line in two passes. Early scans the raw argv for the help and version options
 * and passes over whatever it does not know; Parse then turns the arguments Qt has left into a
 * list of archive paths, or into a usage error with no archives. Both stop looking for options at
 * "--". The text functions only build strings and leave the printing to the caller.
 */
#include "app/ProgramArguments.h"

#include "settings/AppInfo.h"
#include "settings/Version.h"

#include <QFileInfo>
#include <QUrl>

#include <cstring>

namespace korvex {

ProgramArguments::Action ProgramArguments::Early(int argc, const char* const* argv) {
    // Starts at 1 because argv[0] is the program's name. The first match decides, so "-v -h" gives
    // Version. Unknown options cannot be refused yet, since Qt's own are still among them.
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        if (std::strcmp(argument, "--") == 0) {
            break;
        }
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0) {
            return Action::Help;
        }
        if (std::strcmp(argument, "--version") == 0 || std::strcmp(argument, "-v") == 0) {
            return Action::Version;
        }
    }
    return Action::Run;
}

ProgramArguments ProgramArguments::Parse(const QStringList& arguments) {
    ProgramArguments parsed;
    bool optionsEnd = false;
    for (const QString& argument : arguments) {
        if (!optionsEnd && argument == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && argument.size() > 1 && argument.startsWith(QLatin1Char('-'))) {
            parsed.action = Action::UsageError;
            parsed.error = QStringLiteral("unknown option '%1'").arg(argument);
            // Drops the paths gathered before the bad option, so a usage error never carries a
            // partial list.
            parsed.archives.clear();
            return parsed;
        }
        QString path = argument;
        if (argument.startsWith(QLatin1String("file:"))) {
            const QUrl url(argument);
            // Text that QUrl does not take as a local file stays as typed and is handled as an
            // ordinary path.
            if (url.isLocalFile()) {
                path = url.toLocalFile();
            }
        }
        if (path.isEmpty()) {
            // An empty argument names no file; its load says so.
            parsed.archives << path;
            continue;
        }
        // In the folder /data, "a.cfs" becomes "/data/a.cfs". The file need not exist, and
        // symbolic links are not resolved.
        parsed.archives << QFileInfo(path).absoluteFilePath();
    }
    return parsed;
}

QString ProgramArguments::HelpText() {
    return QStringLiteral(
        "Usage: korvex [OPTION...] [ARCHIVE...]\n"
        "Looks inside the data archives of a game: lists an archive's blocks, extracts\n"
        "them to files and shows text blocks. Archives are only read.\n"
        "\n"
        "Each ARCHIVE joins the path list for this run (the settings file is not\n"
        "changed); the first one is selected and loaded at once.\n"
        "\n"
        "Options:\n"
        "  -h, --help     print this help and exit\n"
        "  -v, --version  print the program's version and exit\n"
        "  --             every argument after it is an archive\n"
        "Qt's own options (-platform, -style, -display, ...) work as in every Qt program.\n"
        "\n"
        "Settings: $XDG_CONFIG_HOME/korvex/korvex.ini (~/.config/korvex/korvex.ini) when\n"
        "it exists, otherwise korvex.ini in the program's folder; see korvex(1).\n"
        "In the window: Ctrl+O opens an archive; files dropped on the window are added.\n");
}

QString ProgramArguments::VersionText() {
    return QString::fromStdString(std::string(AppInfo::Title)).toLower() + QLatin1Char(' ') +
           QStringLiteral(KORVEX_VERSION_STRING) + QLatin1Char('\n');
}

} // namespace korvex
