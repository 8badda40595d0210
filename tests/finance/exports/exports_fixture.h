/*
 * Prepares a target process with its articles and ledger accounts, and gives tests the means to
 * run a flow export by name and look at what it produced. A test saves a money document, passes
 * its identifier to RunExport(), and then reads the resulting rows as text. Docs() and Details()
 * flatten the primary document tables into colon-separated strings, so a whole result can be
 * compared with one list. The VAT settings are not part of SetUp(); a test that needs them calls
 * SetVatArticle() before its export.
 */
#pragma once

// Money documents exported into primary documents of a target process whose
// create procedure is the default one, run through the export registry as
// the flow engine runs them.

#include "moneyold/money_old_fixture.h"

#include "model/flow_registry.h"
#include "primary/fin_primary_doc.h"

#include <functional>

class ExportsTest : public MoneyOldTest
{
protected:
    void SetUp() override
    {
        MoneyOldTest::SetUp();
        auto *primary = NewProcess(QStringLiteral("PD"), 12007, QStringLiteral("TpdPrimaryDoc"), QString());
        primary->SetProcCreate(QStringLiteral("DefaultProcCreate"));
        // The create procedure is set after NewProcess() has returned, so this save is what stores
        // it before the identifier is taken as the target.
        primary->Save();
        target = Saved(primary);
        articleA = NewArticle(QStringLiteral("A1"));
        articleB = NewArticle(QStringLiteral("A2"));
        vatArticle = NewArticle(QStringLiteral("НДС"));
        ledgerDoc = NewLedger(QStringLiteral("51"));
        ledgerLine = NewLedger(QStringLiteral("62"));
    }

    // The meaning of the returned identifier depends on the procedure: it can be a new document, a
    // cashier report, or the source document itself when the procedure skips it.
    TObjectID RunExport(const char *name, TObjectID docID, const QString &parameter = QString())
    {
        return TFlowExportFactory::Instance()->RunExportProc(QString::fromLatin1(name), session, parameter, nullptr,
                                                             docID, target, nullptr);
    }

    void SetVatArticle()
    {
        SetFinArticleNds(session, TFWPtr<TpdArticle>(TPDObject::CreateById<TpdArticle>(session, vatArticle)).get());
        // The primary documents have an article table of their own, so VAT needs a second setting
        // that points to a row there, next to the one for the finance article above.
        Exec(QStringLiteral("insert into fin_primary_doc_article (primary_doc_article_id, kod, name) values (77, 77, "
                            "'НДС')"));
        SetNdsTypeLinePd(session, TObjectID::fromInt(77));
    }

    // "num_reg:org_sup:org_rec:contract:doc_id:status" of every primary document, in contract order.
    QStringList Docs()
    {
        // Joining text with NULL gives NULL in SQL, and list() leaves such rows out, so each
        // optional reference is turned into 0 to keep its document visible. With no documents the
        // result is an empty list.
        return Value(QStringLiteral(
                         "select list(t, '|') from (select cast(num_reg as integer) || ':' || coalesce(org_sup_id, 0) "
                         "|| ':' || coalesce(org_rec_id, 0) || ':' || coalesce(contract_id, 0) || ':' || "
                         "coalesce(doc_id, 0) || ':' || status t from fin_primary_doc order by contract_id)"))
            .toString()
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }

    // "article:psum:psum_nds:pd_article:sr:ob" of every detail line, ordered.
    QStringList Details()
    {
        // The casts to integer keep the expected strings short but hide fractions, so tests using
        // this should work with whole sums.
        return Value(QStringLiteral(
                         "select list(t, '|') from (select coalesce(fin_article_id, 0) || ':' || cast(psum as "
                         "integer) || ':' || cast(psum_nds as integer) || ':' || coalesce(primary_doc_article_id, 0) "
                         "|| ':' || coalesce(balance_article_sr_id, 0) || ':' || coalesce(balance_article_ob_id, 0) "
                         "t from fin_primary_doc_detail order by primary_doc_id, fin_article_id, psum)"))
            .toString()
            .split(QLatin1Char('|'), Qt::SkipEmptyParts);
    }

    // The message of what the action raises; empty when it raises nothing.
    static QString ErrorOf(const std::function<void()> &action)
    {
        // Only exceptions derived from std::exception are turned into text; others pass through to
        // the test. The text is decoded as UTF-8 so that Russian messages can be compared.
        try {
            action();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    }

    // A null identifier is written as 0 to match the coalesce(..., 0) in the queries above.
    static QString Id(TObjectID id) { return id.isNull() ? QStringLiteral("0") : IDToStr(id); }

    TObjectID target;
    TObjectID articleA;
    TObjectID articleB;
    TObjectID vatArticle;
    TObjectID ledgerDoc;
    TObjectID ledgerLine;
};
