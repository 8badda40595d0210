#include "form_dialogs.h"
#include "fw_errors.h"
#include "fw_services.h"
#include "module_table.h"
#include "shell_config.h"
#include "shell_main_window.h"
#include "shell_signals.h"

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
    SetProgramVersion(QStringLiteral(KORVEL_VERSION));
    SetExceptionHandler([](const QString &message) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Ошибка"), message);
    });
    static TMessageBoxDialogs dialogs;
    SetUserDialogs(&dialogs);

    RegisterProgramModules();
    StartResidentModules();

    TMainForm window;
    InstallTerminationHandler([&window](int) { window.CloseWithoutQuestion(); });
    window.show();
    return app.exec();
}
