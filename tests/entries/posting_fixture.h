/*
 * Gives each test the document tables, a goods book with two records, three accounts and one
 * finance process, and points the global report folders at a temporary directory. A test adds
 * posting rules with NewOperation and documents with NewDoc, then reads the result back as sorted
 * text through Entries. These helpers fall back to the shared process when no process identifier
 * is passed, so operations and documents meet on the same one. SetUp replaces global state that
 * outlives the test, and TearDown must put it back.
 */
#pragma once

// Posting documents into entries on the embedded database: the small
// document class with lines of posting_doc.h, a chart of accounts with an analytics book, a finance
// process that posts on close and takes the entries away on re-open, the
// entry-field settings file in a temporary reports folder (beside the named
// queries), scripted warning boxes and recorded tray notices.

#include "entries_fixture.h"

#include "model/flow_process.h"
#include "operations/wire_doc_detail.h"
#include "operations/wire_type_calc.h"
#include "posting_doc.h"
#include "posting/wire_export_process.h"
#include "scripted_dialogs.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "source_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class PostingTest : public EntriesTest
{
protected:
    void RegisterModules() override
    {
        EntriesTest::RegisterModules();
        // The initialiser of a function-local static runs once in the program, while
        // RegisterModules may be called for every test; this keeps the classes from being
        // registered again.
        static const bool registered = [] {
            RegisterPostTestClasses();
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        EntriesTest::SetUp();
        // The tables must exist before NewDoc saves its first document or line.
        for (const QString &statement : PostTestTables())
            Direct(statement);
        // The folder and the packed mode are read before they are overwritten below, so that
        // TearDown can restore them.
        savedFolder = GetReportsFolder();
        savedPacked = PackedMode;
        // The reports folder is about to move to the temporary directory, so the named queries are
        // copied there first to remain available under the new path.
        FlowTest::CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"),
                           reports.filePath(QStringLiteral("SQL")));
        QDir(reports.path()).mkpath(QStringLiteral("Wire"));
        // This path ends with a slash, whereas ReportsFolder below is set without one; the two
        // settings are separate and are restored separately.
        SetReportsFolder(reports.path() + QLatin1Char('/'));
        savedScriptFolder = ReportsFolder;
        ReportsFolder = reports.path();
        PackedMode = false;
        SetUserDialogs(&dialogs);
        // The handler captures this fixture and writes to its hints, so it must be removed before
        // the fixture is destroyed. A notice is kept as "title: text".
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });

        goods = NewWire(QStringLiteral("Товары"));
        // Equals the table name that TpdPostTestLine::AnalyticSlot returns, which links the slot
        // of a line to this book.
        goods->SetTableName(QStringLiteral("GOODS"));
        goods->Save();
        apple = NewWire(QStringLiteral("Яблоки"), QStringLiteral("A"), goods->GetID());
        // The number of the record in the goods' own table, distinct from the identifier of the
        // book record itself. It is the kind of value a line carries in GoodsIn: 101 stands for
        // the apples, 102 for the pears.
        apple->SetIdIn(TObjectID::fromInt(101));
        apple->Save();
        pear = NewWire(QStringLiteral("Груши"), QStringLiteral("P"), goods->GetID());
        pear->SetIdIn(TObjectID::fromInt(102));
        pear->Save();
        stock = NewAccount<TpdWireBalanceArticle>(QStringLiteral("41"));
        // Of the three accounts this one gets an analytics book; 90 and 50 stay without, so tests
        // can post both with and without an analytic.
        stock->SetAn1ID(goods->GetID());
        stock->Save();
        sales = NewAccount<TpdWireBalanceArticle>(QStringLiteral("90"));
        cash = NewAccount<TpdWireBalanceArticle>(QStringLiteral("50"));
        process = NewProcess(QStringLiteral("PT"));
        session->Commit();
        // Comes after the folders were switched, so that the settings are written to the temporary
        // directory and not to the real one.
        WriteSettings();
    }

    void TearDown() override
    {
        // The handlers refer to members of this fixture and are taken off first; the folders and
        // the packed mode follow, before the base class closes its part.
        SetTrayHintHandler(nullptr);
        SetUserDialogs(nullptr);
        SetReportsFolder(savedFolder);
        ReportsFolder = savedScriptFolder;
        PackedMode = savedPacked;
        EntriesTest::TearDown();
    }

    TObjectID NewProcess(const QString &kod)
    {
        auto *p = New<TpdFinProcessIn>();
        p->SetKod(kod);
        p->SetName(QStringLiteral("Процесс ") + kod);
        // The document class is linked by its name as text, so renaming TpdPostTestDoc means
        // changing this string and the one in WriteSettings.
        p->SetPDSClass(QStringLiteral("TpdPostTestDoc"));
        p->Save();
        return p->GetID();
    }

    // The fields the formulas of the tests use: the goods of a line name a
    // record of the analytics book by its name.
    void WriteSettings()
    {
        // The first list holds the fields of the document, the second those of the line.
        // AnaliticD1 is not a property of the line: it is the slot name that AnalyticSlot answers
        // to, and the one entry here flagged true.
        SaveWireSettings(QStringLiteral("TpdPostTestDoc"),
                         {{QStringLiteral("Num"), false, QString(), QStringLiteral("Double")},
                          {QStringLiteral("Dat"), false, QString(), QStringLiteral("TDateTime")},
                          {QStringLiteral("CurrencyId"), false, QString(), QStringLiteral("TObjectID")},
                          {QStringLiteral("Info"), false, QString(), QStringLiteral("String")},
                          {QStringLiteral("Total"), false, QString(), QStringLiteral("Double")}},
                         {{QStringLiteral("Goods"), false, QStringLiteral("goods"), QStringLiteral("String")},
                          {QStringLiteral("Name"), false, QString(), QStringLiteral("String")},
                          {QStringLiteral("Amount"), false, QString(), QStringLiteral("Double")},
                          {QStringLiteral("AnaliticD1"), true, QString(), QStringLiteral("TObjectID")}});
    }

    // One posting rule as plain text. Members a test does not fill stay empty, and Fill still
    // writes them, so a setting carries no leftovers.
    struct Setting
    {
        QString dt, kt, currency, dat, sum, sumNde, znak, info;
        QString lines;
        QString ad1;
        QString conditionColumns, conditionSymbol, conditionValues;
        QString filter;
    };

    static void Fill(TpdBalanceSettingNew *setting, const Setting &s)
    {
        setting->Setdt(s.dt);
        setting->Setkt(s.kt);
        setting->SetCurrency(s.currency);
        setting->SetDat(s.dat);
        setting->SetPsummCurr(s.sum);
        setting->SetPSumNde(s.sumNde);
        setting->SetZnak(s.znak);
        setting->SetInfo(s.info);
        setting->SetLinesDoc(s.lines);
        setting->Setad1(s.ad1);
        setting->SetConditionColumns(s.conditionColumns);
        setting->SetConditionSymbol(s.conditionSymbol);
        setting->SetConditionValues(s.conditionValues);
        setting->SetFilterSql(s.filter);
    }

    // Creates an operation with its settings and returns its identifier. The operation is saved
    // before the settings are created in its list, and the commit comes once, after the last of
    // them. An empty list gives an operation without settings.
    TObjectID NewOperation(const QList<Setting> &settings, TObjectID of = TObjectID())
    {
        auto *op = New<TpdFinTypeCalcNew>();
        op->SetName(QStringLiteral("Операция"));
        op->SetFinProcessInId(of.isNull() ? process : of);
        op->Save();
        for (const Setting &s : settings) {
            auto *setting = TFWObject::Create<TpdBalanceSettingNew>(op->BalanceSettingNewList());
            Fill(setting, s);
            setting->Save();
        }
        session->Commit();
        return op->GetID();
    }

    struct LineData
    {
        QString goods;
        QString name;
        double amount;
    };

    // Stores a document in work with fixed date, text and currency, so tests vary only the total,
    // the lines and the process. The total is taken as given and is not computed from the line
    // amounts.
    TpdPostTestDoc *NewDoc(double total, const QList<LineData> &lines, TObjectID of = TObjectID())
    {
        auto *doc = New<TpdPostTestDoc>();
        doc->SetFlowProcessInID(of.isNull() ? process : of);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(Day(2026, 3, 1));
        // Incremented before use, so the first document of a test is number 1 and the second
        // number 2; the counter starts anew with each fixture object.
        doc->SetNum(++lastNum);
        doc->SetInfo(QStringLiteral("Поставка"));
        doc->SetCurrencyId(eur);
        doc->SetTotal(total);
        doc->Save();
        for (const LineData &data : lines) {
            auto *line = TFWObject::Create<TpdPostTestLine>(session);
            // The line is tied to its document by identifier alone, which is why the document is
            // saved before the loop.
            line->SetDocId(doc->GetID());
            line->SetGoods(data.goods);
            line->SetName(data.name);
            line->SetAmount(data.amount);
            line->Save();
            // The object is released once saved, so GoodsIn, which has no column, cannot be set
            // through this helper; a test that needs it must work with its own line object.
            line->Free();
        }
        session->Commit();
        return doc;
    }

    // The stored entries of a document as "dt-kt cur nde [ad1] overview".
    QStringList Entries(TObjectID doc, TObjectID of = TObjectID())
    {
        session->Commit();
        TFWPtr<TpdWireList> list(TpdWireList::CreateByDocId(session, doc, of.isNull() ? process : of));
        QStringList rows;
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdWire *w = list->Item(i);
            // For example, debit 41, credit 90, 100 in currency, 250 in the second sum and no
            // analytic give "41-90 100 250 - Поставка". A missing account leaves its side of the
            // dash empty. Name and overview go into one arg call, so a percent sign followed by a
            // digit in the name is not taken for a placeholder.
            rows << QStringLiteral("%1-%2 %3 %4 %5 %6")
                        .arg(w->Dt() ? w->Dt()->Kod() : QString(), w->Kt() ? w->Kt()->Kod() : QString())
                        .arg(w->PsummCurr())
                        .arg(w->PSumNde())
                        .arg(w->ad1().isNull() ? QStringLiteral("-") : w->AnD1()->Name(), w->Overview());
        }
        // Sorted as text, so expected lists must be in text order, not in the order of posting.
        // Equal entries stay as separate rows, which lets a test notice double posting.
        rows.sort();
        return rows;
    }

    int StoredValues(TObjectID doc)
    {
        return Rows(QStringLiteral("wire_doc_detail"), QStringLiteral("doc_in_id = ") + IDToStr(doc));
    }

    // The directory is deleted with the fixture object, that is after TearDown has pointed the
    // global folders elsewhere.
    QTemporaryDir reports;
    QString savedFolder;
    QString savedScriptFolder;
    bool savedPacked = true;
    ScriptedDialogs dialogs;
    QStringList hints;
    TpdWireNsi *goods = nullptr;
    TpdWireNsi *apple = nullptr;
    TpdWireNsi *pear = nullptr;
    TpdWireBalanceArticle *stock = nullptr;
    TpdWireBalanceArticle *sales = nullptr;
    TpdWireBalanceArticle *cash = nullptr;
    TObjectID process;
    double lastNum = 0;
};
