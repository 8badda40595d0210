#pragma once

// The update procedures of the maintenance, rate and reference-book jobs on
// a real database: the job session of ANNA, the loopback service of the
// test (GET by path, POST and SOAP), the tray notices caught and the
// program folder in a temporary folder of the test.

#include "web_fixture.h"

#include "fw_services.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>

class UpdateProcsFixture : public WebServiceFixture
{
protected:
    void SetUp() override
    {
        WebServiceFixture::SetUp();
        savedFolder = ProgramFolder();
        SetProgramFolder(dir.path());
    }
    void TearDown() override
    {
        SetProgramFolder(savedFolder);
        WebServiceFixture::TearDown();
    }

    static bool WriteFile(const QString &path, const QByteArray &data)
    {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        return file.write(data) == data.size();
    }

    // Waits (at most ten seconds) until the condition holds, serving events.
    template<class F>
    static bool WaitFor(F &&condition)
    {
        QDeadlineTimer deadline(10000);
        while (!condition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    static SoapFake::Reply Xml(const QString &text, int status = 200)
    {
        return SoapFake::Reply{status, text.toUtf8(), false, {}};
    }

    // The paths the service was asked for with GET, in order.
    QStringList Gets()
    {
        QStringList paths;
        for (const SoapFake::Request &request : fake.Requests())
            if (request.method == "GET")
                paths << QString::fromUtf8(request.path);
        return paths;
    }

    QString savedFolder;
};
