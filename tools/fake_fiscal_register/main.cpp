// A stand-in for the fiscal-register server: listens on 127.0.0.1 and answers
// every command of the register's protocol as a working, fiscalised register
// with an open shift, so that the cash desk can be tried and tested without
// a device.
//
//   fake_fiscal_register [port]
//
// The port is the argument, else the environment's KORVEL_FAKE_FR_PORT, else
// 12345. The program ends with 1 when the port is taken.

#include "fake_fiscal_server.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    quint16 port = 12345;
    if (args.size() > 1)
        port = quint16(args.at(1).toUInt());
    else if (const QByteArray env = qgetenv("KORVEL_FAKE_FR_PORT"); !env.isEmpty())
        port = quint16(env.toUInt());
    FakeFiscalServer server(false, port);
    if (server.port == 0)
        return 1;
    server.ScriptWorkingRegister();
    return app.exec();
}
