#include "form_dialogs.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "module_table.h"
#include "shell_config.h"
#include "shell_main_window.h"
#include "shell_signals.h"
#include "shell_startup.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Last line of defence: no exception may unwind through Qt's event loop.
class KorvelApplication : public QApplication
{
public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        bool result = false;
        Guarded([&] { result = QApplication::notify(receiver, event); });
        return result;
    }
};

} // namespace

int main(int argc, char *argv[])
{
    KorvelApplication app(argc, argv);
    KorvelApplication::setApplicationName(QStringLiteral("Korvel"));
    KorvelApplication::setApplicationDisplayName(QStringLiteral("Korvel"));
    KorvelApplication::setQuitOnLastWindowClosed(false);
    SetProgramVersion(QStringLiteral(KORVEL_VERSION));
    SetExceptionHandler([](const QString &message) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Ошибка"), message);
    });
    static TMessageBoxDialogs dialogs;
    SetUserDialogs(&dialogs);

    RegisterProgramModules();
    StartResidentModules();

    TMainForm window;
    TShellStartup startup(&window);
    // SIGTERM and SIGINT close the window without its question.
    InstallTerminationHandler([&window](int) {
        window.CloseWithoutQuestion();
        QCoreApplication::exit(0);
    });
    QObject::connect(&window, &TMainForm::closed, &app, [] { QCoreApplication::exit(0); });
    if (!startup.FormCreate())
        return window.CloseConfirmed() ? 0 : 1;
    window.show();
    return app.exec();
}
