#pragma once

// The balance reports on the finance forms' database: two counterparties,
// "Альфа" owing 100 before March and 40 more in March and paying 25 back in
// March, "Бета" with a supplier debt of 30 in March; the shipped report files
// read from a folder on disk; recorded messages.

#include "fin_forms_fixture.h"

#include "org/ref_org.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "source_folder.h"
#include "sql/sql_query.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class FinBalanceForms : public FinFormsTest
{
protected:
    void SetUp() override
    {
        FinFormsTest::SetUp();
        SetUserDialogs(&dialogs);
        alpha = NewOrgID(QStringLiteral("Альфа"));
        beta = NewOrgID(QStringLiteral("Бета"));
        // Alpha: 100 owed before March, 40 more in March, 25 paid back in March.
        Exec(
            QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                           "psum_account, psum_ost, dat_invoice, x) values (1, -933, %1, 1, 100, 100, '2026-02-10', 0)")
                .arg(IDToStr(alpha)));
        Exec(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                            "psum_account, psum_ost, dat_invoice, x) values (2, -933, %1, 1, 40, 40, '2026-03-05', 0)")
                 .arg(IDToStr(alpha)));
        Exec(QStringLiteral("insert into money_control (money_control_id, currency_id, org_id, type_dk, "
                            "psum_account, dat_invoice, x) values (3, -933, %1, 2, 30, '2026-03-06', 0)")
                 .arg(IDToStr(beta)));
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, org_id, x) values (11, '2026-03-15', %1, "
                            "0)")
                 .arg(IDToStr(alpha)));
        Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, "
                            "money_control_id, currency_id, psum_in, psum_out, psum_cur) values (11, 11, 2, -933, 25, "
                            "0, 25)"));
        session->Commit();
    }

    void TearDown() override
    {
        PackedMode = m_packed;
        ReportsFolder = m_reportsFolder;
        SetUserDialogs(nullptr);
        FinFormsTest::TearDown();
    }

    TObjectID NewOrgID(const QString &name)
    {
        auto org = MakeOwned(TFWObject::Create<TpdOrg>(session));
        org->SetName(name);
        org->Save();
        return org->GetID();
    }

    void Exec(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }

    // The shipped report files, read from a folder on disk until the test ends.
    void ShippedReports(const QStringList &files)
    {
        for (const QString &file : files) {
            const QString target = m_reports.filePath(file);
            QDir().mkpath(QFileInfo(target).path());
            ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/") + file, target))
                << file.toStdString();
        }
        // The organisations read their parameters through the shared query files.
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), m_reports.filePath(QStringLiteral("SQL")));
        PackedMode = false;
        ReportsFolder = m_reports.path();
    }

    static TDateTime Day(int year, int month, int day) { return TDateTime::fromDate(QDate(year, month, day)); }

    ScriptedDialogs dialogs;
    TObjectID alpha, beta;

private:
    QTemporaryDir m_reports;
    const bool m_packed = PackedMode;
    const QString m_reportsFolder = ReportsFolder;
};
