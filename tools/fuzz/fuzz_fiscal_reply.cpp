// Fuzzing target of the fiscal register's answer reading: a peer on the
// loopback sends the input and closes, and the client reads it as one of the
// register's answers (the first byte chooses which): the status table, the
// clock, a line with a number, an item's amount. A refused answer is
// expected; a crash, a sanitizer report or a hang is a finding.
#include "fw_errors.h"
#include "net/fw_fiscal_wire.h"
#include "txt/fw_pd_txt.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

void ReadStatusTable(TFiscalConnection &c)
{
    c.ReadLine();
    qint32 head[5];
    for (qint32 &value : head)
        value = c.ReadInteger();
    qint32 parts[6];
    for (qint32 &part : parts)
        part = c.ReadInteger();
    c.ReadInteger();
    c.ReadLine();
    c.ReadLine();
    for (int i = 0; i < 6; ++i)
        c.ReadInteger();
    FiscalDateTime(parts);
}

void ReadClock(TFiscalConnection &c)
{
    qint32 parts[6];
    for (qint32 &part : parts)
        part = c.ReadInteger();
    FiscalDateTime(parts);
    c.Reply().CheckReply();
}

void ReadNumberLine(TFiscalConnection &c)
{
    c.ReadLine();
    c.ReadInteger();
    c.Reply().CheckReply();
}

void ReadItem(TFiscalConnection &c)
{
    bool ok = false;
    StrToFloatSep(c.ReadLine(), QLatin1Char(','), &ok);
    c.ReadInteger();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static int argc = 1;
    static char name[] = "fuzz_fiscal_reply";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static QTcpServer server;
    if (!server.isListening() && !server.listen(QHostAddress::LocalHost, 0))
        abort();
    if (size == 0)
        return 0;
    const QByteArray answer(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    try {
        TFiscalConnection client(QStringLiteral("127.0.0.1"), server.serverPort(), TFiscalTimeouts{2000, 200});
        if (!server.waitForNewConnection(2000))
            abort();
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        peer->write(answer);
        peer->waitForBytesWritten(2000);
        peer->disconnectFromHost();
        switch (data[0] % 4) {
        case 0: ReadStatusTable(client); break;
        case 1: ReadClock(client); break;
        case 2: ReadNumberLine(client); break;
        default: ReadItem(client); break;
        }
    } catch (const Exception &) {}
    return 0;
}
