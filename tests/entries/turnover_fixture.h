#pragma once

// What the tests of the turnover pattern reports share: entries written with
// an owner and one analytic value a side, and a shipped report script run
// with a form's variables against the fixture's database.

#include "entries_fixture.h"

#include "report/flow_base_report_pattern_int.h"
#include "report/report_run.h"
#include "script/script_engine.h"
#include "source_folder.h"
#include "sql/sql_query.h"

#include <QFile>

#include <memory>

class TurnoverTest : public EntriesTest
{
protected:
    // An entry of nde in national currency (half of it in euro) on day dat.
    void WriteEntry(TObjectID dt, TObjectID kt, double nde, TObjectID ad1, TObjectID ak1, const char *dat,
                    const char *owner)
    {
        Direct(QStringLiteral("insert into wire (wire_id, Dat, DEBET_ID, CREDIT_ID, currency_id, psum_cur, psum_nde, "
                              "ad1, ak1, owner, Overview) values (%1, '%2', %3, %4, %5, %6, %7, %8, %9, '%10', 'x')")
                   .arg(++lastWireId)
                   .arg(QString::fromLatin1(dat), IDToStr(dt), IDToStr(kt), IDToStr(eur))
                   .arg(nde / 2)
                   .arg(nde)
                   .arg(IdOrNull(ad1), IdOrNull(ak1),
                        QString::fromUtf8(owner).replace(QLatin1Char('\''), QStringLiteral("''"))));
    }

    // The rows of the shipped script data/Reports/<folder>/<name>/<name>.sqlib
    // run with the form's variables and bound parameters; a failure of the
    // script or of its statement is the test's.
    std::unique_ptr<TSQLQuery> RunShippedScript(TFormBaseReportPatternInt *form, const QString &folder,
                                                const QString &name)
    {
        QFile file(SourceFolder() + QStringLiteral("/data/Reports/") + folder + QLatin1Char('/') + name +
                   QLatin1Char('/') + name + QStringLiteral(".sqlib"));
        if (!file.open(QIODevice::ReadOnly)) {
            ADD_FAILURE() << "no script " << file.fileName().toStdString();
            return nullptr;
        }
        TScript script;
        script.SetText(QString::fromUtf8(file.readAll()));
        form->AddScriptVariables(script);
        if (!script.Compile()) {
            ADD_FAILURE() << script.ErrorMsg().toStdString();
            return nullptr;
        }
        script.Execute();
        auto query = session->CreateQuery();
        try {
            session->ExecuteSQL(query.get(), script.ResultText(), &form->Run().ScriptParams, nullptr);
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what() << "\n" << script.ResultText().toStdString();
            return nullptr;
        }
        return query;
    }
};
