#pragma once

// The document card: one flow document with a number, a date and lines,
// edited in a head panel above a grid of its lines. It numbers new
// documents, keeps the number unique in its sequence, runs the save checks
// and changes, gives new lines the node's line states, locks the head while
// lines exist when asked to, takes its line columns from the column file the
// process names, and prints.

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
    explicit TFormFlowCxDocNumDatDlg(QWidget *owner = nullptr);
    ~TFormFlowCxDocNumDatDlg() override;

    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision();

    // --- virtual operations, in their order ---
    virtual bool LockHeadWhenLinesExist() { return false; }
    virtual bool UseAutoNumber() { return true; }
    // The current line takes the document's identifier.
    virtual void SetLineDocumentID();
    virtual QVariant GetPrintParams() { return QString(); }
    virtual bool RefreshLinesOnOpen() { return true; }

    // The working copy of the document being edited.
    TpdFlowDocDatNum *GetDocument() const;

    // The rows of the grid are the document's lines.
    const TPDClass *GetRowPDClass() const override;
    void OpenEditing() override;
    bool ApplyChanges() override;
    void AddSQLParams(QStringList &params) override;
    TpdReportColumnList *GetColumnList() override;
    void LoadList() override;
    // The lines read again: the document's line list in object mode; in SQL
    // mode, once the card is shown, the line query (run anew with the card's
    // parameters when the refresh comes from an action, else reopened).
    void RefreshLines(bool fromAction);
    void InsertExecute(bool copy = false) override;
    void DeleteExecute() override;

    // "Печать" (Ctrl+P).
    void PrintDocumentExecute();
    // The number button: the next number of the sequence.
    void NextNumberExecute();
    // The head is read-only while lines exist, when the card asks for that.
    void UpdateHeadLock();
    // The column command: the column settings of the process's column file,
    // else those of the card's own list.
    void ColumnSetExecute();
    // The column file the process names (empty: none).
    QString ColumnFileName() const;

    // The rows of the line query in SQL mode (null before its first run).
    TSQLQuery *LinesQuery() const { return m_linesQuery.get(); }
    TqrbDBDateEdit *DateEdit() const { return m_date; }
    TqrbDBButtonEdit *NumberEdit() const { return m_number; }
    QPushButton *PrintButton() const { return m_print; }

protected:
    void FormShow() override;
    // The head's editors show the working copy's values again.
    void ShowNumber();

private:
    void GiveLineState(int type);
    // The line columns: those of the process's column file, else the lines' own fields.
    void BuildLineColumns();

    TqrbDBDateEdit *m_date;
    TqrbDBButtonEdit *m_number;
    QPushButton *m_print;
    // Runs the line query file into the card's own query and shows it.
    void RunLinesQuery();

    TFWPtr<TpdReportColumnList> m_columns;
    std::unique_ptr<TSQLQuery> m_linesQuery;
    bool m_columnsBuilt = false;
};

class TFormFlowCxDocCurDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowCxDocCurDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFlowCxDocCurDlg(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // Formats the currency columns of the lines: tag 2 in the document's
    // currency, tag 3 in the national one; then the lines are reopened.
    virtual void ApplyColumnCurrencies();

    void OpenEditing() override;
    bool ApplyChanges() override;

    TqrbDBLookupEdit *CurrencyEdit() const { return m_currency; }

protected:
    void FormShow() override;

private:
    TqrbDBEdit *m_course;
    TqrbDBLookupEdit *m_currency;
};
