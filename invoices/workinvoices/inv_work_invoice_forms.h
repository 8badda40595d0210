#pragma once

// The forms of work invoices: the journals "Счета за работу" and "Счета
// клиентам", the cards "Списание" and "Счета по прейскуранту", and the
// printed act of works done and VAT invoice.

#include "fw_ptr.h"
#include "journal/flow_card_db.h"
#include "journal/flow_journal.h"
#include "print/inv_print_forms.h"

class QCheckBox;
class TpdFinEntAccountsDoc;
class TpdFinEntAccountsDocBn;
class TqrbDBEdit;

class TFormFinEntAccountsDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntAccountsDoc, TFormFlowcxDoc2)

public:
    explicit TFormFinEntAccountsDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 18016; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    bool ShowsMarked() const { return m_showMarked; }
    // "aX" (Ctrl+Alt+Y): documents marked X shown or hidden, the list read again.
    void ToggleMarkedExecute();
    // The condition that keeps marked documents out while the X view is off.
    QString MarkedCondition() const;
    // A row whose document is marked X.
    bool RowMarked(int sourceRow) const;

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The columns every work-invoice journal shows.
    void AddJournalColumns();

private:
    bool m_showMarked = false;
};

class TFormFinEntAccountsDocBN : public TFormFinEntAccountsDoc
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntAccountsDocBN, TFormFinEntAccountsDoc)

public:
    explicit TFormFinEntAccountsDocBN(QWidget *owner = nullptr);
    static int GetTreeID() { return 18008; }
};

// "Списание": the head of blank series and number and a note over the lines.
class TFormFinEntAccountsDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntAccountsDocDlg, TFormFlowDocNumDatDlg)

public:
    explicit TFormFinEntAccountsDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }

    TpdFinEntAccountsDoc *AccountsDoc() const;
    // A new document: the working date and the blank after the last one.
    void OpenEditing() override;
    // The totals first.
    bool ApplyChanges() override;
    // The blank number after the previous document's ("1" after none or a
    // number that is not one).
    void GiveNextBlank();

protected:
    TqrbDBEdit *m_blankSerie = nullptr;
    TqrbDBEdit *m_blankNum = nullptr;
    TqrbDBEdit *m_info = nullptr;
};

// "Счета по прейскуранту": a client's works priced from the price list.
class TFormFinEntAccountsDocDlgBn : public TFormFinEntAccountsDocDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntAccountsDocDlgBn, TFormFinEntAccountsDocDlg)

public:
    explicit TFormFinEntAccountsDocDlgBn(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormFinEntAccountsDocDlg::GetRevision() + QStringLiteral("$Revision:1.3$"); }
    static constexpr int OrgBook = 6001;
    static constexpr int ContractBook = 12003;
    static constexpr int ContractList = 14;
    static constexpr int WorksBook = 18001;
    static constexpr int EmployeeBook = 6039;

    TpdFinEntAccountsDocBn *Invoice() const;
    void OpenEditing() override;
    // A closed invoice keeps its registration and payment dates, number,
    // note and X editable.
    bool KeepControlEditable(const QString &controlName) const override;
    // Ctrl+Alt+Y: the X check box shown or hidden.
    void ToggleXExecute();
    // "Зарегистрировал" a tab stop for administrators only.
    void UpdateLineColumns();
    QCheckBox *XCheck() const { return m_x; }
    QWidget *BalanceEdit() const { return m_dolg; }

protected:
    // The card always checks the user's rights.
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    void BuildLineColumns();
    bool CanSeeBalance();

    QCheckBox *m_x = nullptr;
    QWidget *m_dolg = nullptr;
    QWidget *m_pdr = nullptr;
    bool m_xShown = false;
    bool m_linePickers = false;
};

// The printed forms of one non-cash work invoice and its lines.
class TFormFinEntAccountsDocRepBase : public TFormInvoicePrintBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinEntAccountsDocRepBase, TFormInvoicePrintBase)

public:
    explicit TFormFinEntAccountsDocRepBase(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    // "ORGSRC…" (the client's parameter), "ORGTGT…" (the own organisation's).
    bool GetTemplateVariable(const QString &name, QVariant &value) override;
    // "ToText": the amount in words in the national currency.
    bool ReportUserFunction(const TPrintFunctionCall &call, QVariant &value) override;

protected:
    void ShowDetails(TPDObject *doc) override;
    // The lines as printed: the document's own in stored order, or a list
    // of the form's own.
    virtual TPDList *PrintedLines(TpdFinEntAccountsDocBn *doc);
};

class TFormFinEntAccountsDocRepAct : public TFormFinEntAccountsDocRepBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinEntAccountsDocRepAct, TFormFinEntAccountsDocRepBase)

public:
    explicit TFormFinEntAccountsDocRepAct(QWidget *owner = nullptr);
    static int GetTreeID() { return 18011; }

protected:
    // Copies sorted by work name, price and VAT rate.
    TPDList *PrintedLines(TpdFinEntAccountsDocBn *doc) override;
};

class TFormFinEntAccountsDocRepNds : public TFormFinEntAccountsDocRepBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinEntAccountsDocRepNds, TFormFinEntAccountsDocRepBase)

public:
    explicit TFormFinEntAccountsDocRepNds(QWidget *owner = nullptr);
    static int GetTreeID() { return 18012; }
};

void RegisterWorkInvoiceForms();
