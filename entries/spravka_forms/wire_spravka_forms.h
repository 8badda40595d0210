#pragma once

// Accounting statements of the entries on screen: their journal, the
// statement dialog, whose lines are entries typed in by hand with their
// accounts, currency, sums and analytics, and the balance carry-over, whose
// entries move the balances of retired analytic values onto their successors.

#include "form_head_db_grid.h"
#include "journal/flow_card_db.h"
#include "journal/flow_journal.h"

class TpdWire;
class TpdWireKursRaznDoc;
class TpdWireSpravkaDoc;
class TFrameWireKursRaznAccount;
class TFrameWireKursRaznCur;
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
    // A typed name of analytic 1 or 2 of a side: the value of that name in
    // the book of the side's account (several let the user choose).
    void SetAnalyticName(TpdWire *line, bool debit, int slot, const QString &name);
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
    void HookTypedFields();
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

// The balance carry-over: an exchange-difference document whose entries
// move the balances of the values of one analytics book that have a
// successor onto the successor, the values retired.
class TWireSpravkaDocDlg1 : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    FORM_CLASS(TWireSpravkaDocDlg1, TFormBaseGridDetailsDB)

public:
    explicit TWireSpravkaDocDlg1(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("wire_.bpl"); }

    TpdWireKursRaznDoc *Doc() const;
    // The entry the line grid stands on; null when none.
    TpdWire *CurrentLine() const;
    void OpenEditing() override;
    // Every line's analytics filled and both dates set, then the saving.
    bool ApplyChanges() override;

    // "Рассчитать": the carry-over entries made, shown, the document modified.
    void BtnCalcClick();
    // "Очистить": every line deleted through the grid.
    void BtnClearClick();
    // The line grid bound to the document's entries again.
    void ShowLines();
    // Which line columns the Tab key reaches, by the current line.
    void UpdateLineColumns();
    bool ColumnTabbed(const QString &field) const;

    TFrameWireKursRaznCur *CurrencyFrame() const { return m_currencies; }
    TFrameWireKursRaznAccount *AccountFrame() const { return m_accounts; }
    QPushButton *CalcButton() const { return m_calc; }
    QPushButton *ClearButton() const { return m_clear; }
    TqrbDBButtonEdit *DictionaryEdit() const { return m_dictionary; }

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    void HookLines();
    void PickColumn(const QString &field);
    // The values a line's analytics point at made active again, each saved.
    void ReactivateAnalytics(TpdWire *line);

    TqrbDBButtonEdit *m_dictionary = nullptr;
    TFrameWireKursRaznCur *m_currencies = nullptr;
    TFrameWireKursRaznAccount *m_accounts = nullptr;
    QPushButton *m_calc = nullptr;
    QPushButton *m_clear = nullptr;
};

// The balance carry-overs' process and journal node of a new database.
constexpr qint64 WireTransferProcessID = -1210803;
constexpr int WireTransferTreeNum = 12028;

void RegisterWireSpravkaForms();
void UnregisterWireSpravkaForms();
