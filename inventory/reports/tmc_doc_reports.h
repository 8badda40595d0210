#pragma once

// The printed forms of one inventory document: the receipt lists its
// positive lines, the write-off act all of them, read with the texts the act
// prints (the month in the genitive, the totals in words).

#include "doc/tmc_doc.h"
#include "inventory_schema.h"
#include "report/flow_report_forms.h"

#include <memory>

class TPDListDataset;

// A line of a write-off document read for printing; no table of its own.
class TpdTmcActWOff : public TpdTmcDocDetail
{
    Q_GADGET
    FW_PD_CLASS(TpdTmcActWOff, TpdTmcDocDetail)
    Q_PROPERTY(QString WholeNameProduct READ WholeNameProduct)
    Q_PROPERTY(QString NomenclatureNum READ NomenclatureNum)
    Q_PROPERTY(QString EdIz READ EdIz)
    Q_PROPERTY(TDateTime DatRep READ DatRep)
    Q_PROPERTY(QString MonthPropis READ MonthPropis)
    Q_PROPERTY(QString Mol READ Mol)
    Q_PROPERTY(QString Pdr READ Pdr)
    Q_PROPERTY(QString NumRep READ NumRep)
    Q_PROPERTY(QString TotalSumPropis READ TotalSumPropis)
    Q_PROPERTY(QString KolPropis READ KolPropis)

public:
    QString WholeNameProduct();
    QString NomenclatureNum();
    QString EdIz();
    TDateTime DatRep();
    // The month of DatRep in the genitive ("марта").
    QString MonthPropis();
    QString Mol();
    QString Pdr();
    QString NumRep();
    // The sum of Psum over the document's lines in words of its currency.
    QString TotalSumPropis();
    // The whole part of the sum of Kol over the same lines in words.
    QString KolPropis();

    static QString GenitiveMonth(int month);

protected:
    TpdTmcActWOff() = default;

private:
    TpdTmcDocOut *Document();
    // A value summed over the document's lines (there is a document).
    double SumOverLines(double (TpdTmcDocDetail::*value)() const);
    TpdTmcDocOut *m_document = nullptr;
};

// "Поступление ТМС": the receipt printed through its template.
class TFormRepTmcDocIn : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepTmcDocIn, TFormBaseReport)

public:
    explicit TFormRepTmcDocIn(QWidget *owner = nullptr);
    ~TFormRepTmcDocIn() override;
    static int GetTreeID() { return 13014; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseReport::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // The document of the key as the one row, its lines as "DetailDataset".
    void BuildReportList() override;
    bool CheckSettings() override;
    int GetVisiblePages() const override { return PageTemplateBit; }
    void AddTemplateDatasets(TPrintEngine &engine) override;
    // "SumToText" and "ToText".
    bool ReportUserFunction(const TPrintFunctionCall &call, QVariant &value) override;

    TpdTmcDoc *Document() const;
    TpdTmcDocDetailList *Lines() const { return m_lines.get(); }

protected:
    TFormRepTmcDocIn(QWidget *owner, const QString &caption);
    // The receipt's lines are its positive ones, read as plain lines.
    virtual bool AllLines() const { return false; }
    virtual const TPDClass &LineClass() const { return TpdTmcDocDetail::Class(); }

private:
    TFWPtr<TpdTmcDocDetailList> m_lines;
    std::unique_ptr<TPDListDataset> m_linesData;
};

// "Списание ТМС": the write-off act, every line read as TpdTmcActWOff.
class TFormRepTmcDocOut : public TFormRepTmcDocIn
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepTmcDocOut, TFormRepTmcDocIn)

public:
    explicit TFormRepTmcDocOut(QWidget *owner = nullptr);
    static int GetTreeID() { return 13015; }

    const TPDClass *GetPDObjectClass() const override;

protected:
    bool AllLines() const override { return true; }
    const TPDClass &LineClass() const override { return TpdTmcActWOff::Class(); }
};

// The act's line class with its mapper and the two forms in the report-form registry.
void RegisterTmcDocReports();
