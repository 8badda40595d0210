#pragma once

// Salary entered as cash documents with contract lines: the journal
// "Зарплата" and its cards "Начисление зарплаты" and "Выдача зарплаты".

#include "form_head_db_grid.h"
#include "journal/flow_journal_db.h"

class TpdFinKassa;
class TpdFinMoneyDocContract;
class TqrbDBButtonEdit;

class TFormSalary : public TFormFlowDoc2
{
    Q_OBJECT
    FORM_CLASS(TFormSalary, TFormFlowDoc2)

public:
    explicit TFormSalary(QWidget *owner = nullptr);
    static int GetTreeID() { return 12023; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// The card of one salary cash document and its contract lines.
class TFormSalaryDlg : public TFormBaseGridDetailsDB
{
    Q_OBJECT
    FORM_CLASS(TFormSalaryDlg, TFormBaseGridDetailsDB)

public:
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return QStringLiteral("4"); }

    // incoming: the sum column is PsumIn and the cashier group is hidden.
    explicit TFormSalaryDlg(QWidget *owner = nullptr, bool incoming = true);

    TpdFinKassa *Document() const;
    TpdFinMoneyDocContract *CurrentLine() const;

    // The caption from the process; a new document takes the next number of
    // its process and the currency of the journal's current document (the
    // national one without it).
    void OpenEditing() override;
    // The date given and inside the working period, the number unique;
    // each refusal a warning titled "Предупреждение".
    bool ValidateInput() override;
    // The sum from the contract lines, then the saving.
    bool ApplyChanges() override;

    // "Сотрудник": an organisation of book No. 6001 into the current line.
    void PickEmployee();
    // "Договор/ приложение": a contract of book No. 12003 for the line's
    // organisation; its article goes into the line.
    void PickContract();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    TqrbDBButtonEdit *AddPick(QWidget *panel, const QString &name, const QString &shown, const QString &idField,
                              int bookNum);
    void ShowHeadValues();
};

class TFormSalaryDlgIn : public TFormSalaryDlg
{
    Q_OBJECT
    FORM_CLASS(TFormSalaryDlgIn, TFormSalaryDlg)

public:
    explicit TFormSalaryDlgIn(QWidget *owner = nullptr) : TFormSalaryDlg(owner, true) {}
    static QString GetRevision() { return TFormSalaryDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

class TFormSalaryDlgOut : public TFormSalaryDlg
{
    Q_OBJECT
    FORM_CLASS(TFormSalaryDlgOut, TFormSalaryDlg)

public:
    explicit TFormSalaryDlgOut(QWidget *owner = nullptr) : TFormSalaryDlg(owner, false) {}
    static QString GetRevision() { return TFormSalaryDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

void RegisterSalaryCashForms();
