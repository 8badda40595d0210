#pragma once

// The printed forms of the entries' documents on a new embedded database
// with the entries module started.

#include "print/fin_print_fixture.h"

#include "accounts/fin_balance_article.h"
#include "entries_module.h"
#include "entries_schema.h"
#include "model/flow_process.h"

#include <QFileInfo>

class WirePrintTest : public FinPrintTest
{
protected:
    void RegisterModules() override
    {
        FinPrintTest::RegisterModules();
        RegisterEntriesModule();
    }

    TObjectID Account(const QString &kod)
    {
        auto *account = New<TpdWireBalanceArticle>();
        account->SetKod(kod);
        account->SetName(QStringLiteral("Счет ") + kod);
        account->Save();
        return account->GetID();
    }

    // The process has one print entry of the form, whose template is shipped.
    void ExpectPrintEntry(qint64 processId, const QString &form)
    {
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, TObjectID::fromInt(processId)));
        TpdProcessOutList *entries = process->ProcessPrintList();
        ASSERT_EQ(entries->GetCount(), 1);
        EXPECT_EQ(entries->Item(0)->ProcExport(), form);
        const QString file = FinPrintTemplateFile(entries->Item(0)->FilePath());
        EXPECT_TRUE(QFileInfo::exists(QString(file).replace(QLatin1Char('\\'), QLatin1Char('/'))))
            << file.toStdString();
    }
};
