#pragma once

// The document-flow forms on an embedded database with the whole schema of a
// new database, logged in as the program does, with the flow module started.

#include "login_fixture.h"

#include "flow_forms_module.h"
#include "flow_module.h"
#include "rates/ref_currency.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

class FlowTest : public LoggedInRefTest
{
protected:
    // Copies a folder with everything below it (in disk mode the books' own
    // named queries are read beside the reports).
    static void CopyTree(const QString &from, const QString &to)
    {
        QDir().mkpath(to);
        const QDir source(from);
        for (const QFileInfo &entry : source.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
            if (entry.isDir())
                CopyTree(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
            else
                QFile::copy(entry.filePath(), to + QLatin1Char('/') + entry.fileName());
        }
    }

    void RegisterModules() override
    {
        LoggedInRefTest::RegisterModules();
        // The engine and its forms start together, as in the program.
        RegisterFlowModule();
        RegisterFlowFormsModule();
    }

    // A stored currency with Russian words for its units and hundredths.
    TObjectID NewCurrency(const QString &kod)
    {
        auto currency = MakeOwned(New<TpdCurrency>());
        currency->SetName(kod);
        currency->SetKod(kod);
        currency->SetRoundTo(2);
        currency->SetInword1(QStringLiteral("рубль"));
        currency->SetInword3(QStringLiteral("рубля"));
        currency->SetInword5(QStringLiteral("рублей"));
        currency->SetInword1_100(QStringLiteral("копейка"));
        currency->SetInword3_100(QStringLiteral("копейки"));
        currency->SetInword5_100(QStringLiteral("копеек"));
        currency->Save();
        return currency->GetID();
    }
};
