#pragma once

// The register client against the fake register server on 127.0.0.1, with
// passwords of the test's own and short time limits; the bytes the client
// sends are compared with transcripts built from the wire's pieces.

#include "fake_fiscal_server.h"

#include "register/cd_sales_register.h"

#include <gtest/gtest.h>

#include <memory>

class RegisterWire
{
public:
    using Reply = FakeFiscalServer::Reply;

    static QByteArray I(qint32 value) { return FakeFiscalServer::Int(value); }
    static QByteArray L(const QString &text) { return FakeFiscalServer::SentLine(text); }
    static QByteArray Answer(const QString &text) { return FakeFiscalServer::Line(text); }
    static QByteArray Ok() { return I(0); }

    static TSalesRegisterSettings Settings()
    {
        TSalesRegisterSettings settings;
        settings.timeouts.connectMs = 2000;
        settings.timeouts.readMs = 2000;
        settings.reportReadMs = 2000;
        settings.cashierPassword = QStringLiteral("1111");
        settings.administratorPassword = QStringLiteral("2222");
        settings.programmerPassword = QStringLiteral("3333");
        return settings;
    }

    // The log-in bytes of a role.
    static QByteArray Login(const QString &password, qint32 type, const QString &name)
    {
        return I(1) + I(7) + I(6) + L(password) + I(type) + L(name);
    }

    // Commands 1, 7 and 6 answer success.
    void ScriptLogin()
    {
        for (qint32 command : {1, 7, 6})
            server.Script(command, Reply{Ok()});
    }

    std::unique_ptr<TFormBaseSalesRegister> Client(TDMSession *session = nullptr,
                                                   TSalesRegisterSettings settings = Settings())
    {
        auto client = std::make_unique<TFormBaseSalesRegister>(session, settings);
        client->Host = QStringLiteral("127.0.0.1");
        client->Port = server.port;
        return client;
    }

    FakeFiscalServer server{false};
};
