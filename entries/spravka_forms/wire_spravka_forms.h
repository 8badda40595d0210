#pragma once

// Accounting statements of the entries on screen: their journal and the
// statement dialog, whose lines are entries typed in by hand with their
// accounts, currency, sums and analytics.

#include "journal/flow_card_db.h"
#include "journal/flow_journal.h"

class TpdWire;
class TpdWireSpravkaDoc;
class QPushButton;
class TqrbDBButtonEdit;

class TFormWireSpravkaDoc : public TFormFlowcxDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormWireSpravkaDoc, TFormFlowcxDoc2)

public:
    explicit TFormWireSpravkaDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 1510; }
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The statements' entries are typed in them, never generated.
    void FormShow() override;
};

class TWireSpravkaDocDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TWireSpravkaDocDlg, TFormFlowDocNumDatDlg)

public:
    explicit TWireSpravkaDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }

    TpdWireSpravkaDoc *Statement() const;
    // The entry the line grid stands on; null when none.
    TpdWire *CurrentLine() const;
    void OpenEditing() override;

    // The entry's currency once both accounts are set: national between two
    // non-currency accounts, else that of the statement's previous entry.
    void ApplyAccountCurrency(TpdWire *line);
    // A typed account code: the account of that code, none when nothing
    // matches; then the currency rule.
    void SetAccountCode(TpdWire *line, bool debit, const QString &code);
    // Each analytic empty or a value of a book (not the book itself).
    static bool AnalyticsFilled(TpdWire *line);
    // Which line columns the Tab key reaches, by the current line.
    virtual void UpdateLineColumns();
    // Whether a line column is reached by the Tab key.
    bool ColumnTabbed(const QString &field) const;

protected:
    // The line's analytic n of a side reached by Tab.
    virtual bool AnalyticTabbed(TpdWire *line, bool debit, int slot) const;
    void SetColumnTabbed(const QString &field, bool on);

private:
    void HookLines();
    void BuildLineColumns();
    void PickColumn(const QString &field);

    TqrbDBButtonEdit *m_mol = nullptr;
};

// The correcting statement: its lines start from the balances of one account
// in one currency, one line per combination of analytic values.
class TWireSpravkaDocDlg2 : public TWireSpravkaDocDlg
{
    Q_OBJECT
    FORM_CLASS(TWireSpravkaDocDlg2, TWireSpravkaDocDlg)

public:
    explicit TWireSpravkaDocDlg2(QWidget *owner = nullptr);

    // "Сформировать": the account, currency and date checked in this order,
    // the statement's lines replaced by those of "CreateLinesCorrect".
    void LoadLinesClick();
    QPushButton *LoadButton() const { return m_load; }

protected:
    // Debit column n and credit column n after it, when either analytic n
    // of the line is set.
    bool AnalyticTabbed(TpdWire *line, bool debit, int slot) const override;

private:
    QPushButton *m_load = nullptr;
};

void RegisterWireSpravkaForms();
void UnregisterWireSpravkaForms();
