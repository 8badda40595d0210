#pragma once

// The receipt dialogs of first-generation blanks: a head with the document's
// numbers, dates, supplier or holders, currency and rate above a grid of the
// packs the receipt creates, each typed as a first number and a count.

#include "doc_forms/bso_head_edits.h"
#include "form_head_db_grid.h"

#include <QPointer>

class QGroupBox;
class QLabel;
class QPushButton;
class TpdBSODocIn;
class TpdBSOObj;

class TFormInDetails : public TFormBaseGridDetails
{
    Q_OBJECT
    FORM_CLASS(TFormInDetails, TFormBaseGridDetails)

public:
    explicit TFormInDetails(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }
    static QString GetRevision() { return TFormBaseGridDetails::GetRevision() + QStringLiteral("$Revision:1.1$"); }

    TpdBSODocIn *GetDocument() const;
    // The receipt kind the dialog edits (1 .. 6).
    virtual int Kind() const { return 0; }

    void OpenEditing() override;
    bool ApplyChanges() override;
    bool ValidateInput() override;
    void SetHeadReadOnly(bool readOnly) override;

    // --- handlers ---
    void InsertExecute();
    void refreshExecute();
    void BsoTypeCodeSimButtonClick();
    void DBGridEnter();
    void EdNumInValidate();
    bool edNumRegValidate();
    void edDatInExit();
    void edDatRegExit();
    void edKursChange();
    void edpNameInButtonClick();
    void edpCurrencyKodButtonClick();
    void edpCurrencyKodValidate();
    void btPrintClick();
    // The national-currency columns by the document's currency.
    virtual void UpdateNdeColumns();

    // The head and grid widgets, by their names.
    QLineEdit *EdNumIn = nullptr;
    QLineEdit *edNumReg = nullptr;
    TBsoDateEdit *edDatIn = nullptr;
    TBsoDateEdit *edDatReg = nullptr;
    TBsoNameEdit *edpNameIn = nullptr;
    TBsoNameEdit *edpPdrTgtName = nullptr;
    TBsoNameEdit *edpMolTgtName = nullptr;
    TBsoNameEdit *edpPdrSrcName = nullptr;
    TBsoNameEdit *edpMolSrcName = nullptr;
    TBsoNameEdit *edpCurrencyKod = nullptr;
    QLineEdit *edKurs = nullptr;
    QLabel *lbNameIn = nullptr;
    QGroupBox *gbTgt = nullptr;
    QGroupBox *gbSrc = nullptr;
    QPushButton *btPrint = nullptr;
    TBsoPeople People;

    // The grid column of a pack field (-1 when none).
    int Column(const QString &field) const;

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // What the kind shows of the head: incoming number and date, the supplier
    // (with its label), the target and source groups, currency and rate.
    void ShowHead(bool incoming, const QString &supplierLabel, bool target, bool source, bool currency);
    // The balance and posting kinds: no currency, VAT or with-VAT columns,
    // prices typed in the national currency.
    void SetupBalanceColumns();
    // The edits ValidateInput wants filled.
    QList<QLineEdit *> Required;

private:
    void BuildGrid();
    void BindFields();
    void FillHead();
    void PickCurrency();
    void ApplyCurrencyID(TObjectID id, const QString &kod, double kurs);
    TpdBSOObj *CurrentPack() const;
    void SetColumnShown(const QString &field, bool shown);

    bool m_filling = false;
    bool m_balance = false;
};

class TFormInDetailsOrg : public TFormInDetails
{
    Q_OBJECT
    FORM_CLASS(TFormInDetailsOrg, TFormInDetails)

public:
    explicit TFormInDetailsOrg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormInDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return 1; }
};

class TFormInDetailsPdr : public TFormInDetails
{
    Q_OBJECT
    FORM_CLASS(TFormInDetailsPdr, TFormInDetails)

public:
    explicit TFormInDetailsPdr(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormInDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return 2; }
};

class TFormInDetailsLievePdr : public TFormInDetails
{
    Q_OBJECT
    FORM_CLASS(TFormInDetailsLievePdr, TFormInDetails)

public:
    explicit TFormInDetailsLievePdr(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormInDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return 3; }
};

class TFormInDetailsLieveOrg : public TFormInDetails
{
    Q_OBJECT
    FORM_CLASS(TFormInDetailsLieveOrg, TFormInDetails)

public:
    explicit TFormInDetailsLieveOrg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormInDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return 4; }
};

class TFormInDetailsComPdr : public TFormInDetails
{
    Q_OBJECT
    FORM_CLASS(TFormInDetailsComPdr, TFormInDetails)

public:
    explicit TFormInDetailsComPdr(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormInDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return 5; }
};

class TFormInDetailsComOrg : public TFormInDetails
{
    Q_OBJECT
    FORM_CLASS(TFormInDetailsComOrg, TFormInDetails)

public:
    explicit TFormInDetailsComOrg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormInDetails::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    int Kind() const override { return 6; }
};

// The receipt dialogs in the document-dialog registry.
void RegisterBsoInForms();
void UnregisterBsoInForms();
