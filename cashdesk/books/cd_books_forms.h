#pragma once

// The cash desk's reference books: the price list of services "Услуги",
// the payment types "Типы оплат" and the card transactions "Карты" with
// the transaction card "Транзакция".

#include "form_details.h"
#include "form_ref_grid.h"

#include <memory>

class QGroupBox;
class TOperationsDlg;

class TFormScsSpUslugi : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormScsSpUslugi, TFormBaseCxGridNSI)

public:
    explicit TFormScsSpUslugi(QWidget *owner = nullptr);
    static int GetTreeID() { return 11001; }
    static QString GetPackageName() { return QStringLiteral("scs_sp_.bpl"); }
    static QString GetRevision();

    // 8: services like a name; 9: like a code (the text upper-cased).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;
};

class TFormTypePay : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormTypePay, TFormBaseCxGridNSI)

public:
    explicit TFormTypePay(QWidget *owner = nullptr);
    static int GetTreeID() { return 6037; }
    static QString GetPackageName() { return QStringLiteral("scs_.bpl"); }
    static QString GetRevision() { return QStringLiteral("1"); }

    // 3: types like a short name (the text upper-cased).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The administrators' columns are shown and editable for them only.
    void FormShow() override;
};

class TFormScsSpCreditCheck : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormScsSpCreditCheck, TFormBaseCxGridNSI)

public:
    explicit TFormScsSpCreditCheck(QWidget *owner = nullptr);
    ~TFormScsSpCreditCheck() override;
    static int GetTreeID() { return 11008; }
    static QString GetPackageName() { return QStringLiteral("scs_sp_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    // Insert, edit, copy and view through the transaction card.
    TOperationsDlg *Operations();

protected:
    class TBehaviour;
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    std::unique_ptr<TOperationsDlg> m_operations;
};

class TFormScsSpCreditCheckDlg : public TdlgBaseDetailsDB
{
    Q_OBJECT
    FORM_CLASS(TFormScsSpCreditCheckDlg, TdlgBaseDetailsDB)

public:
    explicit TFormScsSpCreditCheckDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TdlgBaseDetailsDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QGroupBox *Group(const QString &title) const;
};

// The three books in the form registry under their captions, the card
// among the dialogs; safe to call again.
void RegisterCashDeskBooks();
