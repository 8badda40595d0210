#pragma once

// The purchases book's dialog ("Книга покупок": the head, the month, the
// source user and the lines, "Сформировать") and the dialog of one purchase
// ("Покупка").

#include "form_base_db.h"
#include "form_operations.h"
#include "journal/flow_card.h"

#include <memory>

class QComboBox;
class QPushButton;
class TpdFinEntBookPurchasesDoc;

class TFormFinEntBookPurchasesDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntBookPurchasesDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFinEntBookPurchasesDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision();

    TpdFinEntBookPurchasesDoc *Book() const;
    void OpenEditing() override;
    // "Сформировать": the lines of the source user's purchases of the month.
    void Fill();
    // "Удалить документ?" answered Yes: the current line deleted and committed.
    void DeleteLine();
    // The user, month and year are editable only while the book has no lines.
    void UpdatePeriodLock();
    QWidget *UserEdit() const;
    QWidget *MonthEdit() const;
    QWidget *YearEdit() const;
    QPushButton *FillButton() const { return m_fill; }

    // The lines are edited, added, copied and viewed in the line dialog; the
    // lines are read again afterwards.
    enum class TLineOperation
    {
        Edit,
        Insert,
        Copy,
        View
    };
    void RunLineOperation(TLineOperation operation);
    // The book's lines read again from the storage and shown.
    void ReloadLines();

protected:
    class TBookBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    QPushButton *m_fill = nullptr;
    std::unique_ptr<TOperationsDlg> m_operations;
};

class TFormFinEntBookPurchasesLineDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntBookPurchasesLineDlg, TFormBaseDB)

public:
    explicit TFormFinEntBookPurchasesLineDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    // How the sums show while they are not being typed.
    static QString SumFormat() { return QStringLiteral(",0.######"); }
    void OpenEditing() override;
    QComboBox *KodOperBox() const { return m_kodOper; }

private:
    QComboBox *m_kodOper = nullptr;
};

void RegisterBookPurchasesCards();
