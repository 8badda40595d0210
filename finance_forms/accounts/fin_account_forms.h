#pragma once

// The list forms of the chart of accounts, the entry accounts, the entry
// analytics dictionary and the goods book.

#include "form_base_spr.h"

class TpdBalanceArticle;
class TpdTmc;

// "Справочник аналитик бухгалтерского учета": the dictionary with its
// numbered lists (5 is the find by a typed value).
class TFormWireNSIDict : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormWireNSIDict, TFormBaseEQGrid)

public:
    explicit TFormWireNSIDict(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static int GetTreeID() { return 1249; }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // List 5: [text, kind id, kind table] or a text searched within the
    // opener's kind (the filter value's first and second element).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // Element index of the opener's filter value (the value itself for 0 when it is no array).
    QVariant FilterElement(int index) const;

    class TBehaviour;

protected:
    void FormShow() override;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
};

// "План счетов": the account tree; "Д-т"/"К-т" are editable only on a
// currency account, the number is checked before a row is posted and the
// delete takes care of the accounts that used the deleted number.
class TFormBalanceArticle : public TFormBaseSpr
{
    Q_OBJECT
    FORM_CLASS(TFormBalanceArticle, TFormBaseSpr)

public:
    explicit TFormBalanceArticle(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static int GetTreeID() { return 12004; }
    static QString GetRevision() { return TFormBaseSpr::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    bool NumbersNewItems() const override { return true; }
    QString GetTreeRootCaption() const override { return QStringLiteral("План счетов"); }
    QVariant FilterValue() const;
    // "Д-т" and "К-т" follow the current account's currency flag.
    void UpdateRevaluationColumns();
    TpdBalanceArticle *CurrentAccount() const;

    class TBehaviour;

protected:
    void FormCreate() override;
    void FormShow() override;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // Asks about another account of the number, then checks the general-ledger account.
    void CheckBeforePost();
    void ApplyReadOnlyLook();

    int m_debetColumn = -1;
    int m_creditColumn = -1;
};

// "План счетов для проводок": the chart with the five analytics slots, each
// picked from the entry dictionary.
class TFormWireBalanceArticle : public TFormBalanceArticle
{
    Q_OBJECT
    FORM_CLASS(TFormWireBalanceArticle, TFormBalanceArticle)

public:
    explicit TFormWireBalanceArticle(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static int GetTreeID() { return 12002; }
    static QString GetRevision() { return TFormBalanceArticle::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QString GetTreeRootCaption() const override { return QStringLiteral("План счетов для проводок"); }
    // The slot (1..5) of an analytics column, 0 for another column.
    int SlotOfColumn(int column) const;
    // Backspace or Delete on a slot's column while a row is edited clears the
    // slot; true when it did.
    bool ClearSlotKey(int key, int column);

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void PickSlot(int slot);
    int m_slotColumns[5] = {-1, -1, -1, -1, -1};
};

// "ТМЦ": the goods tree; "Среднее" is editable only where the folder rule allows.
class TFormTmc : public TFormBaseSpr
{
    Q_OBJECT
    FORM_CLASS(TFormTmc, TFormBaseSpr)

public:
    explicit TFormTmc(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static int GetTreeID() { return 6045; }
    static QString GetRevision() { return TFormBaseSpr::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QString GetTreeRootCaption() const override { return QStringLiteral("ТМЦ"); }
    // "Среднее" stops at Tab only where the current row may change its flag.
    void UpdateAverageColumn();
    int AverageColumn() const { return m_averageColumn; }

protected:
    void FormCreate() override;
    void FormShow() override;

private:
    int m_averageColumn = -1;
};

// The forms of the books, in the form registry. Safe to call again.
void RegisterAccountForms();
