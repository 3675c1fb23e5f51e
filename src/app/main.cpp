#include "app/DispatcherChoice.h"
#include "app/StartUp.h"
#include "settings/AppInfo.h"
#include "ui/dialogs/QtPrompts.h"
#include "ui/list/Icons.h"
#include "ui/windows/frmMain.h"

#include <QApplication>
#include <QFile>

int main(int argc, char* argv[]) {
    korvex::DispatcherChoice::Apply();
    QApplication application(argc, argv);
    QApplication::setApplicationName(
        QString::fromLatin1(korvex::AppInfo::Title.data(), korvex::AppInfo::Title.size()));
    QApplication::setApplicationVersion(QStringLiteral(KORVEX_VERSION_STRING));
    QApplication::setWindowIcon(korvex::Icons::Program());

    korvex::Settings settings;
    korvex::QtPrompts prompts;
    const std::string folder =
        QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString();
    const std::unique_ptr<korvex::frmMain> window = korvex::StartUp(folder, settings, prompts);
    if (!window) {
        return 1;
    }
    return QApplication::exec();
}
