#pragma once

// The cards of money work that moves no counterparty money through a cash
// desk: the offset (and its variants for advances and for money moved
// between own organisations), the currency conversion (and the sale and
// purchase of currency by an own organisation) and the move of money
// between cashiers.

#include "journal/flow_card_db.h"

#include "fw_types.h"

class QCheckBox;
class QComboBox;
class QLabel;
class TpdFinMoneyDoc2;
class TpdFinMoneyLine2Org;
class TqrbDBButtonEdit;
class TqrbDBEdit;

// The own organisations of the counterparty list: the condition is the
// program's own text, nothing typed reaches it.
inline constexpr char OwnOrgCondition[] = " org_id in (select org_id from main_org)";

// The offset: the first line names the debt settled, the further lines
// close other debts against it.
class TFormFinMoneyDoc2VzDlg : public TFormFlowDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2VzDlg, TFormFlowDocNumDatDlg)

public:
    explicit TFormFinMoneyDoc2VzDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // --- virtual operations, in their slot order ---
    // The debt side the closing lines are picked on.
    virtual int GetClosingDkType();
    // The organisation whose debt the first line picks.
    virtual TObjectID GetDebtOrgId();

    TpdFinMoneyDoc2 *MoneyDoc() const;
    TpdFinMoneyLine2Org *CurrentLine() const;

    bool LockHeadWhenLinesExist() override { return true; }
    // Saved as is when the closing lines make up the sum; otherwise the
    // document is adjusted to them and the save refused once.
    bool ApplyChanges() override;

    // The button of "Тип, №, дата": a debt of the debts table's list 5, then
    // the line recomputed whether a new debt came or not.
    void PickDebt();
    // A line's "Сумма" changed: the rest follows.
    void LineSumChanged();
    // Ctrl+Alt+P.
    void ToggleXExecute();
    // Refuses work on the first line while closing lines exist.
    bool CheckFirstLineFree();

    QComboBox *TypeOplBox() const { return m_typeOpl; }
    QCheckBox *XBox() const { return m_x; }

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;
    // The lines and the head shown again.
    void ShowAll();

private:
    void BuildLineColumns();

    QComboBox *m_typeOpl = nullptr;
    QCheckBox *m_x = nullptr;
};

class TFormFinMoneyDoc2VzPrepayDlg : public TFormFinMoneyDoc2VzDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2VzPrepayDlg, TFormFinMoneyDoc2VzDlg)

public:
    explicit TFormFinMoneyDoc2VzPrepayDlg(QWidget *owner = nullptr);
    int GetClosingDkType() override;
};

class TFormFinMoneyDoc2VzTransferDlg : public TFormFinMoneyDoc2VzPrepayDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyDoc2VzTransferDlg, TFormFinMoneyDoc2VzPrepayDlg)

public:
    explicit TFormFinMoneyDoc2VzTransferDlg(QWidget *owner = nullptr);
    TObjectID GetDebtOrgId() override;
};

// The conversion: money of one currency leaves the cashier, bought in another.
class TFormFinMoneyConvDlg : public TFormFlowDocCurDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyConvDlg, TFormFlowDocCurDlg)

public:
    explicit TFormFinMoneyConvDlg(QWidget *owner = nullptr);

    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    // After showing and after "Новый документ"; nothing here.
    virtual void AfterDocOpened() {}

    TpdFinMoneyDoc2 *MoneyDoc() const;
    bool LockHeadWhenLinesExist() override { return true; }
    void OpenEditing() override;
    bool ValidateInput() override;
    // "Новый документ" and Page Down: saved after validation, committed,
    // a new document from the card's starting object in add mode.
    void NewDocumentExecute();
    // The cashier's money shown again.
    void RefreshCashRest();

    QLabel *FromLabel() const { return m_from; }
    QLabel *ToLabel() const { return m_to; }

protected:
    // withConversion false: the common frame only (the move card's).
    TFormFinMoneyConvDlg(QWidget *owner, bool withConversion);
    void FormShow() override;
    TqrbDBEdit *AddTextRow(const QString &name, const QString &caption, const QString &field, bool readOnly = false);
    TqrbDBButtonEdit *AddBookRow(const QString &name, const QString &caption, const QString &shownField,
                                 const QString &idField, int bookNum);
    // A read-only organisation row whose button picks an own organisation.
    void AddOwnOrgRow(const QString &name, const QString &caption, const QString &shownField,
                      void (TpdFinMoneyDoc2::*set)(TObjectID));
    // Leaving "Сумма": totals, saved keeping its changed mark, head shown.
    void SumLeft();
    // The cashier's money of the document.
    void AddCashRestRow();

    QLabel *m_from = nullptr;
    QLabel *m_to = nullptr;
    TqrbDBEdit *m_psum = nullptr;

private:
    TFWPtr<TPDObject> m_start;
};

// The sale of currency by an own organisation.
class TFormFinMoneyConvDlgOrg : public TFormFinMoneyConvDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyConvDlgOrg, TFormFinMoneyConvDlg)

public:
    explicit TFormFinMoneyConvDlgOrg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    void OpenEditing() override;
};

// The same card for the incoming counterpart.
class TFormFinMoneyConvDlgOrgIn : public TFormFinMoneyConvDlgOrg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyConvDlgOrgIn, TFormFinMoneyConvDlgOrg)

public:
    explicit TFormFinMoneyConvDlgOrgIn(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

// Money passed from one cashier to another.
class TFormFinMoneyMoveMolDlg : public TFormFinMoneyConvDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyMoveMolDlg, TFormFinMoneyConvDlg)

public:
    explicit TFormFinMoneyMoveMolDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormFlowDocCurDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    void OpenEditing() override;
    bool ValidateInput() override;
    QComboBox *TypeOplBox() const { return m_typeOpl; }

protected:
    void FormShow() override;

private:
    QComboBox *m_typeOpl = nullptr;
};

class TFormFinMoneyMoveMolDlgIn : public TFormFinMoneyMoveMolDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinMoneyMoveMolDlgIn, TFormFinMoneyMoveMolDlg)

public:
    explicit TFormFinMoneyMoveMolDlgIn(QWidget *owner = nullptr);
};

// The eight cards as document dialogs; safe to call again.
void RegisterOffsetCards();
