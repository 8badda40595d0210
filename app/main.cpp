#include "fw_errors.h"

#include <QApplication>
#include <QMainWindow>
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
    SetExceptionHandler([](const QString &message) {
        QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Ошибка"), message);
    });

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Korvel"));
    window.resize(1024, 768);
    window.show();
    return app.exec();
}
