#pragma once

// The document card: one flow document with a number, a date and lines,
// edited in a head panel above a grid of its lines. It numbers new
// documents, keeps the number unique in its sequence, runs the save checks
// and changes, locks the head while lines exist when asked to, and prints.
// One class for both grid generations. The cx grid's card gives new and
// copied documents their defaults, new lines the node's line states, and
// takes its line columns from the column file the process names or its lines
// from its line query. The DB grid's card (TFormFlowDocNumDatDlg in
// flow_card_db.h) also shows the process and its document type, gives only
// an added document the working date, the next number and the node's state,
// always reads the document's own lines on opening and gives them no states.

#include "form_head_grid.h"
#include "fw_ptr.h"

class QAction;
class TSQLQuery;
class TqrbDBButtonEdit;
class TqrbDBDateEdit;
class TqrbDBEdit;
class TqrbDBLookupEdit;
class TpdFlowDocDatNum;

class TFormFlowCxDocNumDatDlg : public TFormBaseCxGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowCxDocNumDatDlg, TFormBaseCxGridDlg)

public:
    explicit TFormFlowCxDocNumDatDlg(QWidget *owner = nullptr)
        : TFormFlowCxDocNumDatDlg(owner, TListGeneration::CxGrid())
    {}
    ~TFormFlowCxDocNumDatDlg() override;

    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision();

    // --- virtual operations, in their order ---
    virtual bool LockHeadWhenLinesExist() { return false; }
    virtual bool UseAutoNumber() { return true; }
    // The current line takes the document's identifier.
    virtual void SetLineDocumentID();
    virtual QVariant GetPrintParams() { return QString(); }
    // The cx grid's card reads the document's lines on opening (the DB
    // grid's card always does).
    virtual bool RefreshLinesOnOpen() { return true; }

    // The working copy of the document being edited.
    TpdFlowDocDatNum *GetDocument() const;

    void OpenEditing() override;
    bool ApplyChanges() override;
    TpdReportColumnList *GetColumnList() override;
    // The lines read again (the refresh action): the document's line list in
    // object mode and in the DB grid's card; in SQL mode, once the card is
    // shown, the line query (run anew with the card's parameters when the
    // refresh comes from an action, else reopened).
    void RefreshLines(bool fromAction);

    // "Печать" (Ctrl+P in the cx grid's card): saved first outside view mode
    // (asking whether to print a document that cannot be saved), then the
    // checks and changes of kind 2 and the print entry with the parameters.
    void PrintDocumentExecute();
    // The number button: the next number of the sequence, shown at once.
    void NextNumberExecute();
    // "Бизнес процесс" (the DB grid's card): a process of the document's class and card.
    void ChooseProcessExecute();
    // The head is read-only while lines exist, when the card asks for that.
    void UpdateHeadLock();
    // The column command of the cx grid's card: the column settings of the
    // process's column file, else those of the card's own list.
    void ColumnSetExecute();
    // The column file the process names (empty: none).
    QString ColumnFileName() const;

    // The rows of the line query in SQL mode (null before its first run).
    TSQLQuery *LinesQuery() const { return m_linesQuery.get(); }
    TqrbDBDateEdit *DateEdit() const { return m_date; }
    TqrbDBButtonEdit *NumberEdit() const { return m_number; }
    QPushButton *PrintButton() const { return m_print; }
    // The process and its document type (the DB grid's card; null in the cx grid's).
    TqrbDBButtonEdit *ProcessEdit() const { return m_process; }
    TqrbDBEdit *TypeEdit() const { return m_type; }

protected:
    TFormFlowCxDocNumDatDlg(QWidget *owner, const TListGeneration &generation);
    // The card's lines: a document card of a module builds on it.
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    // The head's editors show the working copy's values again.
    void ShowHead();
    // A labelled row of the head; in the DB grid's card the row stays
    // editable in the edit modes whatever the dialog's read-only switch does.
    void AddHeadRow(const QString &caption, QWidget *editor);
    // "$Revision:x.y$" texts as the card reports them: the marks dropped.
    static QString PlainRevision(QString text);

private:
    // A new document: the working date (keepDate: only when it has none),
    // the next number when the card numbers and the document's numbers are
    // unique, the node's state; then it is saved.
    void GiveNewDocumentDefaults(TpdFlowDocDatNum *doc, bool keepDate);
    // The save steps before the base saving: written keeping its modified
    // flag, the checks and changes of kind 1, and the uniqueness question
    // whose Yes stores the next number. Errors read as save errors.
    void RunSaveSteps(TpdFlowDocDatNum *doc);
    // The node's line states as the items of the state column, shown only with a node.
    void FillLineStates();
    void GiveLineState(int type);
    // The line columns: those of the process's column file, else the lines' own fields.
    void BuildLineColumns();
    // Runs the line query file into the card's own query and shows it.
    void RunLinesQuery();

    TqrbDBButtonEdit *m_process = nullptr;
    TqrbDBEdit *m_type = nullptr;
    TqrbDBDateEdit *m_date = nullptr;
    TqrbDBButtonEdit *m_number = nullptr;
    QPushButton *m_print = nullptr;

    TFWPtr<TpdReportColumnList> m_columns;
    std::unique_ptr<TSQLQuery> m_linesQuery;
    bool m_columnsBuilt = false;
};

class TFormFlowCxDocNumDatDlg::TBehaviour : public TFormBehaviour<TFormFlowCxDocNumDatDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // The rows of the grid are the document's lines.
    const TPDClass *RowClass() const override;
    void AddSQLParams(QStringList &params) override;
    void LoadList() override;
    void InsertRecord(bool copy) override;
    void DeleteRecords() override;
};

// The card of a currency document: the currency and its rate in the head,
// the money columns of the lines formatted by their currencies, the totals
// recomputed before saving. The cx grid's card picks the currency in a
// lookup and formats the columns once shown; the DB grid's card
// (TFormFlowDocCurDlg) picks it from book No. 6009 by the editor's button,
// shows the rate as information and formats the columns on opening.
class TFormFlowCxDocCurDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowCxDocCurDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFlowCxDocCurDlg(QWidget *owner = nullptr) : TFormFlowCxDocCurDlg(owner, TListGeneration::CxGrid()) {}

    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // Formats the currency columns of the lines: tag 2 in the document's
    // currency, tag 3 in the national one; then the lines are reopened.
    virtual void ApplyColumnCurrencies();

    void OpenEditing() override;
    bool ApplyChanges() override;
    // "Валюта" of the DB grid's card: a currency of book No. 6009 for the document.
    void ChooseCurrencyExecute();

    // The currency lookup of the cx grid's card (null in the DB grid's).
    TqrbDBLookupEdit *CurrencyEdit() const { return m_currency; }
    // The currency code editor of the DB grid's card (null in the cx grid's).
    TqrbDBButtonEdit *CurrencyCodeEdit() const { return m_currencyCode; }
    TqrbDBEdit *CourseEdit() const { return m_course; }

protected:
    TFormFlowCxDocCurDlg(QWidget *owner, const TListGeneration &generation);
    void FormShow() override;

private:
    // The currency code of the document in the code editor.
    void ShowCurrency();

    TqrbDBEdit *m_course = nullptr;
    TqrbDBLookupEdit *m_currency = nullptr;
    TqrbDBButtonEdit *m_currencyCode = nullptr;
};
