/*
 * Gives the invoice form tests a prepared session, a private copy of the report files and two
 * organisations to trade with each other. Set-up runs the base class first, because the later
 * steps use its session, and remembers the global report settings before it changes them, so that
 * tear-down can put them back. The helpers then store invoices and organisation parameters and
 * commit them, so a test opens its window on stored data. Which organisation is the supplier
 * follows from the invoice class a test asks for.
 */
#pragma once

// The invoices module's windows on the whole schema of a new database, with
// the shipped templates and scripts copied into a reports folder of the
// test's own and read from disk; the working period is March 2026.

#include "fin_forms_fixture.h"

#include "invoices_module.h"
#include "invoicestore/fin_account_store.h"
#include "org/ref_org.h"
#include "proformas/inv_proforma.h"
#include "ref_test_dates.h"
#include "script/shared_data.h"
#include "shell_session.h"
#include "source_folder.h"
#include "test_print.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

class InvoiceFormsTest : public FinFormsTest
{
protected:
    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterInvoicesModule();
    }

    void SetUp() override
    {
        FinFormsTest::SetUp();
        LoadSessionConstants(session);
        // Both globals are remembered before they are overwritten below; TearDown() depends on
        // these two copies.
        savedPacked = PackedMode;
        savedFolder = ReportsFolder;
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), reports.filePath(QStringLiteral("SQL")));
        CopyTree(SourceFolder() + QStringLiteral("/data/Reports"), reports.path());
        PackedMode = false;
        ReportsFolder = reports.path();
        SetDateWPeriod(Day(2026, 3, 1), Day(2026, 3, 31));
        own = MakeOwned(NewOrg(QStringLiteral("Своя"), QStringLiteral("OWN")))->GetID();
        counterparty = MakeOwned(NewOrg(QStringLiteral("Клиент"), QStringLiteral("K1")))->GetID();
        session->Commit();
    }

    void TearDown() override
    {
        // The base class is torn down while the globals still point at the test's folder. They are
        // restored after that.
        FinFormsTest::TearDown();
        PackedMode = savedPacked;
        ReportsFolder = savedFolder;
    }

    static void CopyTree(const QString &from, const QString &to)
    {
        QDirIterator files(from, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString file = files.next();
            // The path below the source folder is kept: with from "/a/Reports" and to "/t", the
            // file "/a/Reports/x/y.txt" goes to "/t/x/y.txt". This relies on from having no slash
            // at its end.
            const QString target = to + file.mid(from.size());
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
        }
    }

    // A stored invoice of the class in the seeded process, dated in March
    // unless told, with lines of (quantity, price, VAT rate, description).
    template<class T>
    TFWPtr<T> Invoice(qint64 process, TDateTime dat, TDateTime datWire,
                      std::initializer_list<std::tuple<double, double, double, const char *>> lines = {})
    {
        TFWPtr<T> account = MakeOwned(New<T>());
        account->SetFlowProcessInID(TObjectID::fromInt(process));
        account->SetProcessStatusID(TObjectID::fromInt(1));
        account->SetCurrencyId(BYN);
        account->SetDat(dat);
        account->SetDatWire(datWire);
        // An issued invoice goes from own to counterparty, and an invoice of another class goes
        // the opposite way. The test covers classes derived from TpdFinAccountSale too.
        const bool issued = T::Class().InheritsFrom(TpdFinAccountSale::Class());
        account->SetOrgFromId(issued ? own : counterparty);
        account->SetOrgToId(issued ? counterparty : own);
        account->SetNumReg(QStringLiteral("A-") + QString::number(++numbers));
        // The first save gives the invoice the identifier that its lines need in SetDocId().
        account->Save();
        // For a line {2, 15, 20} the quantity is 2, the price 15 and the rate 20 percent; a
        // TpdFinAccountByLine also gets 2 * 15 * 120 / 100 = 36 as its sum with VAT.
        for (const auto &[kol, price, rate, job] : lines) {
            auto *line = static_cast<TpdFinAccountLine *>(account->GetLines()->Append());
            line->SetKol(kol);
            line->SetPriceInCur(price);
            line->SetRateNds(rate);
            // A reverse line is entered as its sum with VAT.
            if (dynamic_cast<TpdFinAccountByLine *>(line))
                line->SetSumWithNDSInCur(kol * price * (100 + rate) / 100);
            line->SetJobName(QString::fromUtf8(job));
            line->SetDocId(account->GetID());
        }
        // The lines are stored before the totals are worked out, and the invoice is saved a second
        // time so that the new totals are stored as well.
        account->GetLines()->SaveAll();
        account->RecalcTotals();
        account->Save();
        session->Commit();
        return account;
    }

    // A parameter value of an organisation ("UNN", "MailAddress", …).
    void OrgParam(TObjectID org, const QString &code, const QString &value)
    {
        TFWPtr<TpdOrgParams> param = MakeOwned(New<TpdOrgParams>());
        param->LoadByKeyValue(code);
        // The parameter must already exist under this code. If it does not, the assertion leaves
        // this helper alone: no value is stored and the calling test goes on.
        ASSERT_TRUE(param->HasID()) << code;
        TFWPtr<TpdOrgParamsValues> stored = MakeOwned(New<TpdOrgParamsValues>());
        stored->SetOrgId(org);
        stored->SetOrgParamsId(param->GetID());
        stored->SetFvalue(value);
        stored->Save();
        session->Commit();
    }

    static inline const TObjectID BYN = TObjectID::fromInt(-933);
    // Invoice() does not check the process against the class, so the caller pairs them: the first
    // for received invoices, the second for issued ones.
    static constexpr qint64 AccountInProcess = -1201801;
    static constexpr qint64 AccountOutProcess = -1201802;
    static constexpr qint64 ProformaProcess = -1206201;

    // The folder and the copies in it are removed when the fixture object is destroyed, which
    // happens after each test.
    QTemporaryDir reports;
    bool savedPacked = true;
    QString savedFolder;
    TObjectID own;
    TObjectID counterparty;
    // GoogleTest builds a new fixture for each test, so the numbering starts again and a test's
    // first invoice is "A-1".
    int numbers = 0;
};
