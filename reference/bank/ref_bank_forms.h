#pragma once

// The bank list and card, the correspondent accounts and the list of the
// bank accounts of organisations.

#include "form_ref_grid.h"
#include "nsi/ref_nsi_dlg.h"

#include <QColor>

class QTabWidget;
class TDataSet;
class TGridView;
class TpdBanks;
class TpdOrgBankAcc;
class TqrbDBEdit;

// What a typed bank text came to.
struct TTypedBank
{
    enum TOutcome
    {
        NotFound,
        Cancelled,
        Chosen
    };
    TOutcome Outcome = NotFound;
    TObjectID ID; // the bank, when chosen
};

// The bank a typed text names through a named query of table bank
// ("CreateLikeName", "CreateLikeKod") with the text upper-cased: one hit
// is chosen; none shows the warning notFound; several let the user pick
// from book 6021 filtered by the text (list listNum), which may be cancelled.
TTypedBank BankOfTypedText(TDMSession *session, const QString &query, const QString &text, const QString &notFound,
                           int listNum);

// Picks from a book in session (list listNum, filtered by filter) into a field of the
// current row; the row shows the referenced record's fields live.
void PickIntoRow(TDMSession *session, TDataSet *data, int book, const QString &target, int listNum,
                 const QVariant &filter);

class TPDListDataset;

// Declares the fields of a list dataset: every property of the class that
// gets a field, then the text fields of the dotted paths the grid shows
// (a dataset without declared fields has no dotted ones). A dotted path is
// shown only, unless it is among typed: then what is typed there reaches the
// field's handler, which looks the value up instead of storing it.
void DeclareFields(TPDListDataset *data, const QMetaObject *meta, const QStringList &paths,
                   const QStringList &typed = {});

// A column the form designs, put into a band and given a kind.
void PlaceColumn(TGridView *grid, int column, int band, TGridColumnKind kind = TGridColumnKind::Text,
                 bool readOnly = false, bool visible = true);

class TFormBankDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormBankDlg, TFormNsiDlg)

public:
    explicit TFormBankDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 6021; }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.2$"); }

    QTabWidget *Pages() const { return m_pages; }
    TqrbDBEdit *PageEdit(const QString &name) const;
    // The city button: picks from book 6028 and takes the chosen city.
    void PickCity();
    // The chosen city brings its country; the head shows both again.
    void SetCity(TObjectID cityId);
    void AfterOpenEditing() override;
    // The memo drop-down of a name: a wider box for a long text, whose text
    // goes into the field as typed when it closes.
    QWidget *DropDownMemo(TqrbDBEdit *edit);
    static constexpr int MemoDropDownWidth = 400;

private:
    TqrbDBEdit *AddPageEdit(QWidget *page, const QString &caption, const QString &field, bool readOnly = false);
    // The country names shown for the city (the city field stores nothing itself).
    void ShowCountry();

    QTabWidget *m_pages = nullptr;
    QList<TqrbDBEdit *> m_pageEdits;
};

class TFormBanks : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBanks, TFormBaseCxGridNSI)

public:
    explicit TFormBanks(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static int GetTreeID() { return 6021; }

    // The value is (code, name): 9 looks the code up, 10 the name.
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // Offers to add a bank of (code, name); the card opens on it and a
    // cancelled card takes it away again (0).
    TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extraValue) override;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
};

class TFormBankAccCorr : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormBankAccCorr, TFormBaseCxGridNSI)

public:
    explicit TFormBankAccCorr(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("bank_.bpl"); }
    static int GetTreeID() { return 46007; }

    // 1: "CreateLikeNameBankID" with (number, bank).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // The column buttons.
    void PickAccount();
    void PickBank();
    void OpenBank();
    void PickCorrBank();
    void OpenCorrBank();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
    void ColumnButton(int column);
};

class TFormOrgBankAcc : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormOrgBankAcc, TFormBaseCxGridNSI)

public:
    explicit TFormOrgBankAcc(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static int GetTreeID() { return 6046; }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.6$"); }

    // 6, 7: "CreateLikeBankAcc" with (number, bank code, organisation).
    TPDList *FindByValue(int listNumber, const QVariant &value) override;

    // The text of the current row's bank-code cell, which feeds the column's
    // three buttons: what was typed into it last, else the code of the row's
    // bank.
    QString BankKodCellText();
    void PickBankByKod();
    // "Редактировать банк" and "Добавить банк".
    void EditBankByKod();
    void AddBankByKod();
    // A bank name typed into the name column.
    void BankNameTyped(const QString &text);
    void PickBankByName();
    void OpenBank();
    // Rows without a bank are painted on this background.
    static inline const QColor SilverColor{0xC0, 0xC0, 0xC0};

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormCreate() override;

private:
    class TBehaviour;
    TpdOrgBankAcc *CurrentAccount() const;
    // Saves the bank, opens its card and takes it as the account's bank.
    void RunBankCard(TpdBanks *bank, int mode);
    void RefreshRow();
    void WarnBeforePost();
    void ColumnButton(int column);
    void PaintRowsWithoutBank();

    void ForgetTypedKod();

    // What was typed into the bank-code cell and the row it was typed on.
    QString m_typedKod;
    const TpdOrgBankAcc *m_typedFor = nullptr;
};

void RegisterBankForms();
