#pragma once

// The card of a power of attorney ("Доверенность") and its printed form
// ("Печать доверенности").

#include "journal/flow_card.h"
#include "print/inv_print_forms.h"

#include <QStringList>

class TpdFinDoverDoc;
class TGridDelegate;
class TqrbDBButtonEdit;
class TqrbDBLookupEdit;

class TFormFinDoverDocDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinDoverDocDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFinDoverDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision();
    static constexpr int OrgBook = 6001;
    static constexpr int OrgNameList = 9;
    static constexpr int EmployeeBook = 6039;
    static constexpr int UnitBook = 7011;
    // The validity of a new power when the constant gives none.
    static constexpr int DefaultValidDays = 9;

    TpdFinDoverDoc *Dover() const;
    void OpenEditing() override;

    // The payer's accounts the drop-down offers: "a.org_id = " + payer.
    QString BankAccFilter() const;
    // The payer changed: only its accounts are offered.
    void PayerChanged();
    // A typed supplier resolved in the organisations (list 9).
    void SupplierTyped(const QString &name);
    // "Введите новое значение": the current line's goods from the prompt,
    // offered from then on; a cancelled prompt changes nothing.
    void NewDescription();
    // The goods offered for the lines: the earlier descriptions.
    const QStringList &Descriptions() const { return m_descriptions; }

    // The lines' goods column offers the descriptions as its drop-down.
    void ShowDescriptionColumn();
    // The lines' goods, quantity and unit (picked in the units' book).
    void LayLineColumns();

    TqrbDBLookupEdit *PayerEdit() const { return m_payer; }
    TqrbDBLookupEdit *BankAccEdit() const { return m_bankAcc; }
    TqrbDBButtonEdit *SupplierEdit() const { return m_supplier; }

protected:
    void FormShow() override;

private:
    TqrbDBLookupEdit *m_payer = nullptr;
    TqrbDBLookupEdit *m_bankAcc = nullptr;
    TqrbDBButtonEdit *m_supplier = nullptr;
    QStringList m_descriptions;
    // The goods column's editor with its button, and the column it serves.
    TGridDelegate *m_describe = nullptr;
    int m_describedColumn = -1;
    bool m_linesLaid = false;
};

// The validity in days FIN_DOVER_INC_DATEND gives: 9 when empty or no integer.
int DoverValidDays(const QString &constant);

class TFormRepFinDover : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRepFinDover, TFormInvoicePrintBase)

public:
    explicit TFormRepFinDover(QWidget *owner = nullptr);
    static int GetTreeID() { return 12067; }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "ORGPOTR?<code>", "ORGPLAT?<code>", "ORGKONT?<code>": the parameter of
    // the receiving organisation, the payer or the supplier.
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    // "SUMPROPIS": the whole part of its argument in words.
    bool ReportUserFunction(const TPrintFunctionCall &call, QVariant &value) override;

protected:
    void ShowDetails(TPDObject *doc) override;
};

void RegisterDoverForms();
