#pragma once

// The older document card on the DB-grid dialog: one document with its
// process, type, number and date above a DB grid of its lines. Only an added
// document gets the working date, the next number and the node's state; its
// lines are always read on opening and take no states. Saving, printing and
// the numbering steps are those of the cx card (TFlowCardSteps).

#include "form_head_db_grid.h"

class QPushButton;
class TqrbDBButtonEdit;
class TqrbDBDateEdit;
class TqrbDBEdit;
class TpdFlowDocDatNum;

class TFormFlowDocNumDatDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocNumDatDlg, TFormBaseDBGridDlg)

public:
    explicit TFormFlowDocNumDatDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("flow_.bpl"); }
    static QString GetRevision();

    // --- virtual operations, in their order ---
    // The refresh action: the line dataset shows the document's line list.
    virtual void RefreshLinesExecute();
    virtual bool LockHeadWhenLinesExist() { return false; }
    virtual bool UseAutoNumber() { return true; }
    virtual void SetLineDocumentID();
    virtual QVariant GetPrintParams() { return QString(); }

    // The working copy of the document being edited.
    TpdFlowDocDatNum *GetDocument() const;

    const TPDClass *GetRowPDClass() const override;
    void OpenEditing() override;
    bool ApplyChanges() override;
    void LoadList() override;
    void InsertExecute(bool copy = false) override;
    void DeleteExecute() override;

    // "Печать".
    void PrintDocumentExecute();
    // "Документ №": the next number of the sequence.
    void NextNumberExecute();
    // "Бизнес процесс": a process of the document's class and card.
    void ChooseProcessExecute();
    // The head is read-only while lines exist, when the card asks for that.
    void UpdateHeadLock();

    TqrbDBButtonEdit *ProcessEdit() const { return m_process; }
    TqrbDBEdit *TypeEdit() const { return m_type; }
    TqrbDBButtonEdit *NumberEdit() const { return m_number; }
    TqrbDBDateEdit *DateEdit() const { return m_date; }
    QPushButton *PrintButton() const { return m_print; }

protected:
    // A labelled row of the head.
    void AddHeadRow(const QString &caption, QWidget *editor);

private:
    TqrbDBButtonEdit *m_process;
    TqrbDBEdit *m_type;
    TqrbDBButtonEdit *m_number;
    TqrbDBDateEdit *m_date;
    QPushButton *m_print;
};

class TFormFlowDocCurDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFlowDocCurDlg, TFormFlowDocNumDatDlg)

public:
    explicit TFormFlowDocCurDlg(QWidget *owner = nullptr);

    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // The currency columns of the lines formatted, then the lines reopened.
    virtual void ApplyColumnCurrencies();

    void OpenEditing() override;
    bool ApplyChanges() override;
    // "Валюта": a currency of book No. 6009 for the document.
    void ChooseCurrencyExecute();

    TqrbDBButtonEdit *CurrencyEdit() const { return m_currency; }
    TqrbDBEdit *CourseEdit() const { return m_course; }

private:
    // The currency code of the document in its editor.
    void ShowCurrency();

    TqrbDBButtonEdit *m_currency;
    TqrbDBEdit *m_course;
};
