#pragma once

// Posting documents into entries on the embedded database: a small document
// class with lines, a chart of accounts with an analytics book, a finance
// process that posts on close and takes the entries away on re-open, the
// entry-field settings file in a temporary reports folder (beside the named
// queries), scripted warning boxes and recorded tray notices.

#include "entries_fixture.h"

#include "document/flow_dm_doc.h"
#include "document/flow_pd_doc_numdat.h"
#include "model/flow_process.h"
#include "operations/wire_doc_detail.h"
#include "operations/wire_type_calc.h"
#include "posting/wire_export_process.h"
#include "scripted_dialogs.h"
#include "script/korvel_bin.h"
#include "script/shared_data.h"
#include "source_folder.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

class TpdPostTestDoc : public TpdFlowDocDatNum
{
    Q_GADGET
    FW_PD_CLASS(TpdPostTestDoc, TpdFlowDocDatNum)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TObjectID CurrencyId READ CurrencyId WRITE SetCurrencyId)
    Q_PROPERTY(double Total READ Total WRITE SetTotal)

public:
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TObjectID CurrencyId() const { return m_currencyId; }
    void SetCurrencyId(TObjectID value) { SetIDValue(m_currencyId, value); }
    double Total() const { return m_total; }
    void SetTotal(double value) { SetFloatValue(m_total, value); }
    const TPDClass *LineClass() override;

protected:
    TpdPostTestDoc() = default;

private:
    QString m_info;
    TObjectID m_currencyId;
    double m_total = 0;
};

// A line offers its goods as the debit analytic slot for the object path.
class TpdPostTestLine : public TpdFlowLineDatNum, public IWireAnalyticSlots
{
    Q_GADGET
    FW_PD_CLASS(TpdPostTestLine, TpdFlowLineDatNum)
    Q_PROPERTY(QString Goods READ Goods WRITE SetGoods)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(double Amount READ Amount WRITE SetAmount)

public:
    QString Goods() const { return m_goods; }
    void SetGoods(const QString &value) { SetStringValue(m_goods, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    double Amount() const { return m_amount; }
    void SetAmount(double value) { SetFloatValue(m_amount, value); }
    const TPDClass *DocClass() override { return &TpdPostTestDoc::Class(); }

    // The identifier the goods have in their own table (memory only).
    TObjectID GoodsIn;
    bool AnalyticSlot(const QString &slot, TObjectID &id, QString &tableName) override
    {
        if (slot.compare(QLatin1String("AnaliticD1"), Qt::CaseInsensitive) != 0)
            return false;
        id = GoodsIn;
        tableName = QStringLiteral("GOODS");
        return true;
    }

protected:
    TpdPostTestLine() = default;

private:
    QString m_goods;
    QString m_name;
    double m_amount = 0;
};

inline const TPDClass *TpdPostTestDoc::LineClass()
{
    return &TpdPostTestLine::Class();
}

class TdmPostTestDoc : public TdmFlowDocDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmPostTestDoc)

public:
    QString GetTableName() override { return QStringLiteral("post_test_doc"); }
    QString GetIDFieldName() override { return QStringLiteral("post_test_doc_id"); }

protected:
    explicit TdmPostTestDoc(TDMSession *session) : TdmFlowDocDatNum3(session) {}
    void DeclareColumns() override
    {
        TdmFlowDocDatNum3::DeclareColumns();
        const QMetaObject *pd = &TpdPostTestDoc::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Info"), 0, 100, QString(), QStringLiteral("info"));
        CreateSyncedParam(pd, QStringLiteral("CurrencyId"), 0, 0, QString(), QStringLiteral("currency_id"));
        CreateSyncedParam(pd, QStringLiteral("Total"), 0, 0, QString(), QStringLiteral("total"));
    }
};

class TdmPostTestLine : public TdmFlowLineDatNum3
{
    Q_GADGET
    FW_DM_CLASS(TdmPostTestLine)

public:
    QString GetTableName() override { return QStringLiteral("post_test_line"); }
    QString GetIDFieldName() override { return QStringLiteral("post_test_line_id"); }
    QString GetDocColumn() override { return QStringLiteral("post_test_doc_id"); }
    QString GetDocTable() override { return QStringLiteral("POST_TEST_DOC"); }

protected:
    explicit TdmPostTestLine(TDMSession *session) : TdmFlowLineDatNum3(session) {}
    void DeclareColumns() override
    {
        TdmFlowLineDatNum3::DeclareColumns();
        const QMetaObject *pd = &TpdPostTestLine::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Goods"), 0, 100, QString(), QStringLiteral("goods"));
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100, QString(), QStringLiteral("name"));
        CreateSyncedParam(pd, QStringLiteral("Amount"), 0, 0, QString(), QStringLiteral("amount"));
    }
};

class PostingTest : public EntriesTest
{
protected:
    void RegisterModules() override
    {
        EntriesTest::RegisterModules();
        static const bool registered = [] {
            RegisterPDClass(TpdPostTestDoc::Class(), QStringLiteral("Документ проводок"));
            RegisterPDClass(TpdPostTestLine::Class(), QStringLiteral("Строка документа проводок"));
            TSQLObjectFactory::Instance()->RegisterClasses(TpdPostTestDoc::Class(), TdmPostTestDoc::Class());
            TSQLObjectFactory::Instance()->RegisterClasses(TpdPostTestLine::Class(), TdmPostTestLine::Class());
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        EntriesTest::SetUp();
        Direct(QStringLiteral("CREATE TABLE post_test_doc (post_test_doc_id NUMERIC(18,0) NOT NULL, "
                              "status NUMERIC(18,0), flow_process_in_id NUMERIC(18,0), condition_id NUMERIC(18,0), "
                              "changetime TIMESTAMP, Owner VARCHAR(250), Dat TIMESTAMP, Num NUMERIC(18,6), "
                              "info VARCHAR(100), currency_id NUMERIC(18,0), total NUMERIC(18,6), "
                              "PRIMARY KEY (post_test_doc_id))"));
        Direct(QStringLiteral("CREATE TABLE post_test_line (post_test_line_id NUMERIC(18,0) NOT NULL, "
                              "changetime TIMESTAMP, owner VARCHAR(250), post_test_doc_id NUMERIC(18,0), "
                              "line_condition_id NUMERIC(18,0), goods VARCHAR(100), name VARCHAR(100), "
                              "amount NUMERIC(18,6), PRIMARY KEY (post_test_line_id))"));
        savedFolder = GetReportsFolder();
        savedPacked = PackedMode;
        FlowTest::CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"),
                           reports.filePath(QStringLiteral("SQL")));
        QDir(reports.path()).mkpath(QStringLiteral("Wire"));
        SetReportsFolder(reports.path() + QLatin1Char('/'));
        savedScriptFolder = ReportsFolder;
        ReportsFolder = reports.path();
        PackedMode = false;
        SetUserDialogs(&dialogs);
        SetTrayHintHandler([this](const QString &title, const QString &text, int) { hints << title + ": " + text; });

        goods = NewWire(QStringLiteral("Товары"));
        goods->SetTableName(QStringLiteral("GOODS"));
        goods->Save();
        apple = NewWire(QStringLiteral("Яблоки"), QStringLiteral("A"), goods->GetID());
        apple->SetIdIn(TObjectID::fromInt(101));
        apple->Save();
        pear = NewWire(QStringLiteral("Груши"), QStringLiteral("P"), goods->GetID());
        pear->SetIdIn(TObjectID::fromInt(102));
        pear->Save();
        stock = NewAccount<TpdWireBalanceArticle>(QStringLiteral("41"));
        stock->SetAn1ID(goods->GetID());
        stock->Save();
        sales = NewAccount<TpdWireBalanceArticle>(QStringLiteral("90"));
        cash = NewAccount<TpdWireBalanceArticle>(QStringLiteral("50"));
        process = NewProcess(QStringLiteral("PT"));
        session->Commit();
        WriteSettings();
    }

    void TearDown() override
    {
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
        p->SetPDSClass(QStringLiteral("TpdPostTestDoc"));
        p->Save();
        return p->GetID();
    }

    // The fields the formulas of the tests use: the goods of a line name a
    // record of the analytics book by its name.
    void WriteSettings()
    {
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

    TpdPostTestDoc *NewDoc(double total, const QList<LineData> &lines, TObjectID of = TObjectID())
    {
        auto *doc = New<TpdPostTestDoc>();
        doc->SetFlowProcessInID(of.isNull() ? process : of);
        doc->SetProcessStatusID(FlowStatus::InWork);
        doc->SetDat(Day(2026, 3, 1));
        doc->SetNum(++lastNum);
        doc->SetInfo(QStringLiteral("Поставка"));
        doc->SetCurrencyId(eur);
        doc->SetTotal(total);
        doc->Save();
        for (const LineData &data : lines) {
            auto *line = TFWObject::Create<TpdPostTestLine>(session);
            line->SetDocId(doc->GetID());
            line->SetGoods(data.goods);
            line->SetName(data.name);
            line->SetAmount(data.amount);
            line->Save();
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
            rows << QStringLiteral("%1-%2 %3 %4 %5 %6")
                        .arg(w->Dt() ? w->Dt()->Kod() : QString(), w->Kt() ? w->Kt()->Kod() : QString())
                        .arg(w->PsummCurr())
                        .arg(w->PSumNde())
                        .arg(w->ad1().isNull() ? QStringLiteral("-") : w->AnD1()->Name(), w->Overview());
        }
        rows.sort();
        return rows;
    }

    int StoredValues(TObjectID doc)
    {
        return Rows(QStringLiteral("wire_doc_detail"), QStringLiteral("doc_in_id = ") + IDToStr(doc));
    }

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
