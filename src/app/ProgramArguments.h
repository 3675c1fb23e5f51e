#pragma once

#include <QString>
#include <QStringList>

namespace korvex {

// The command line of the windowed program: korvex [OPTION...] [ARCHIVE...].
//
// --help and --version are looked for before Qt is set up, so that they
// print and end the program without a display; what remains once Qt has
// taken its own options (-platform, -style, ...) are the archives.
class ProgramArguments {
public:
    enum class Action { Run, Help, Version, UsageError };

    // Before Qt: Help or Version when the command line asks for it (ahead of
    // a "--"), otherwise Run.
    static Action Early(int argc, const char* const* argv);

    // After Qt took its own options: arguments without the program's name.
    // Anything after "--" is an archive; before it, an argument beginning
    // with "-" (other than "-" itself) is an unknown option. Archives are
    // made absolute against the working folder; file: URLs become paths.
    static ProgramArguments Parse(const QStringList& arguments);

    Action action = Action::Run;
    QStringList archives;
    QString error; // UsageError: the message, without the program's name

    // The texts printed for --help and --version, each ending with a line end.
    static QString HelpText();
    static QString VersionText();
};

} // namespace korvex
