#pragma once

// The register of financial documents "Экспорт финансовых документов": its
// journal, which runs the export queue after closing a register, the card
// of one register (its month and year, state and note), and the printed
// register with the money documents of its month.

#include "journal/flow_card.h"
#include "journal/flow_journal.h"
#include "print/fin_doc_print.h"

class QComboBox;
class QSpinBox;
class TpdFinDocReestr;

class TFormFinDocReestr : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormFinDocReestr, TFormFlowcxDoc2)

public:
    explicit TFormFinDocReestr(QWidget *owner = nullptr);

    static int GetTreeID() { return 12026; }
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    // The parent's text and this journal's, without the revision marks.
    static QString GetRevision();

    // The standard close under the wait window; a register that left work
    // sends the export queue off. The list is read again, also after an error.
    void FinishWorkExecute() override;
};

class TFormFinDocReestrDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinDocReestrDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFinDocReestrDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return QStringLiteral("$Revision:1.4$"); }

    TpdFinDocReestr *Register() const;
    // A register has no lines to read.
    bool RefreshLinesOnOpen() override { return false; }
    // A new register starts at the working date; month and year show its
    // first month, read only in view mode.
    void OpenEditing() override;
    // "Не заполнена дата документа." without a date.
    bool ValidateInput() override;
    // The chosen month from its first to its last day, then the standard apply.
    bool ApplyChanges() override;

    QComboBox *MonthEdit() const { return m_month; }
    QSpinBox *YearEdit() const { return m_year; }
    QComboBox *ConditionEdit() const { return m_condition; }

protected:
    // The states of the journal's node become the items of "Состояние".
    void FormShow() override;

private:
    void FillConditions();
    void MarkModified(bool onlyVisible);

    QComboBox *m_month = nullptr;
    QSpinBox *m_year = nullptr;
    QComboBox *m_condition = nullptr;
};

// The registers with the money documents of their month.
class TFormFinDocReestrPrint : public TFormFinDocPrint
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormFinDocReestrPrint, TFormFinDocPrint)

public:
    explicit TFormFinDocReestrPrint(QWidget *owner = nullptr);
};

// The print entry a new database gives the register's process.
QString FinDocReestrPrintEntrySQL();

// The journal, the card and the printed form in their registries, and the
// print entry of a new database; safe to call again.
void RegisterFinDocReestrForms();
