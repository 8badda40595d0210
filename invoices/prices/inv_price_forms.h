#pragma once

// The price forms: the read-only current price table (18003), the journal
// of price lists (18005) with their card, and the printed price list (18015).

#include "journal/flow_card_db.h"
#include "journal/flow_journal_db.h"
#include "print/inv_print_forms.h"

class TqrbDBButtonEdit;

class TFormFinEntPrice : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntPrice, TFormBaseDBGrid)

public:
    explicit TFormFinEntPrice(QWidget *owner = nullptr);
    static int GetTreeID() { return 18003; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

protected:
    // Prices are published by closing a price list only.
    void FormShow() override;
};

class TFormFinEntPriceDoc : public TFormFlowDocNumDat
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntPriceDoc, TFormFlowDocNumDat)

public:
    explicit TFormFinEntPriceDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 18005; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormFinEntPriceDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntPriceDocDlg, TFormFlowDocNumDatDlg)

public:
    explicit TFormFinEntPriceDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void OpenEditing() override;
    TqrbDBButtonEdit *PdrEdit() const { return m_pdr; }

private:
    TqrbDBButtonEdit *m_pdr = nullptr;
};

// "Печатная форма прейскуранта": one price list with its lines by code and name.
class TFormFinEntPriceDocReport : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinEntPriceDocReport, TFormInvoicePrintBase)

public:
    explicit TFormFinEntPriceDocReport(QWidget *owner = nullptr);
    static int GetTreeID() { return 18015; }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;

protected:
    void ShowDetails(TPDObject *doc) override;
};

// The forms in the form, dialog and report registries; safe to call again.
void RegisterPriceForms();
