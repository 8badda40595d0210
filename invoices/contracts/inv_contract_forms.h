#pragma once

// The service contract's dialogs: "Договор" (the pages of the registration,
// the finance contract's terms and the print details) and its card
// "Карточка договора" with the checks of its OK.

#include "form_base_db.h"
#include "frames/frame_base_cx_grid.h"
#include "fw_ptr.h"

#include <QSet>

#include <functional>

class QPushButton;
class QTabWidget;
class TpdFinEntContract;
class TpdFinEntAgreementPricing;
class TpdFinEntAgreementPricingList;
class TqrbDBButtonEdit;
class TqrbDBEdit;
class TqrbDBPickEdit;
class TFrameOrgParams;
class TFrameFinEntContractEnclosures;
class TFrameFinEntContractBalance;
class QLineEdit;

// Opens an attached file with the desktop's handler of its kind: only an
// existing regular file, as a local-file address (never a command line).
// Raises "Файл не найден: <path>" otherwise.
void OpenAttachment(const QString &path);

class TFormFinEntContractNewDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntContractNewDlg, TFormBaseDB)

public:
    explicit TFormFinEntContractNewDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }

    TpdFinEntContract *Contract() const;
    // The finance contract stored as a record of its own (outside view
    // mode); a new contract numbered and stored at once.
    void OpenEditing() override;
    // In add and copy modes the finance contract stays closed from the
    // registration date; a negative payment term needs an advance.
    bool ApplyChanges() override;
    // A typed counterparty name: one match is taken, several are picked
    // from, none is offered to be added.
    void OrgTyped(const QString &text);
    // The counterparty taken (typed or picked): the finance contract's client
    // follows it and its parameters are shown.
    void OrgChosen();
    // The contract type picked from the generic book "CONTRACT_TYPE".
    void ContractTypeClick();
    // "Открыть файл".
    void OpenFileClick();
    // "Печать": saved first outside view mode (asking whether to print a
    // contract that cannot be saved), then printed by its process.
    void PrintClick();

    // "Реквизиты контрагента": the counterparty's parameter values shown again.
    void ShowOrgParams();
    // A double click in the parameters: the counterparty's card, then its
    // values again (viewing only for those who administer the node).
    void OrgParamsDblClick();
    TFrameOrgParams *OrgParams() const { return m_orgParams; }

    QTabWidget *Pages() const { return m_pages; }
    TqrbDBButtonEdit *OrgEdit() const { return m_org; }
    QPushButton *PrintButton() const { return m_print; }
    TFrameFinEntContractEnclosures *Enclosures() const { return m_enclosures; }
    TFrameFinEntContractBalance *Balance() const { return m_balance; }
    // "Сумма с НДС" of the finance contract, as last shown.
    QLineEdit *SumWithNdsEdit() const { return m_sumWithNds; }
    // Whether the page of that caption is offered (a card without pages: false).
    bool PageShown(const QString &caption) const;

    // The client type: "Поставщик" shows the discount sum and leaves the
    // payment terms read-only; the dialogs with a goods list extend it.
    virtual void ApplyClientType();
    // The finance contract's sum fields left: the record is read again so
    // that the values derived from them show.
    void SumLeft();
    void ShowSumWithNds();
    // The record read again into the fields (typed values kept), outside view mode.
    void ReloadRecord();
    // The main contract left: the goods list ("Спецификация") shown once the finance
    // contract exists.
    virtual void ParentContractLeft();

protected:
    // The layout a dialog class builds: the pages, or the card's single form.
    enum class TLayoutKind
    {
        Pages,
        Card
    };
    TFormFinEntContractNewDlg(QWidget *owner, TLayoutKind layout);
    void FormShow() override;
    // The page of a caption shown or hidden.
    void SetPageShown(const QString &caption, bool shown);
    // A page's list read again when the page is shown.
    void PageChanged(int index);
    bool IsSupplier();
    // A labelled row of a page.
    QWidget *AddRow(QWidget *page, const QString &caption, QWidget *editor);
    TqrbDBEdit *AddEdit(QWidget *page, const QString &caption, const QString &field);
    QWidget *AddDate(QWidget *page, const QString &caption, const QString &field);
    TqrbDBButtonEdit *AddPicker(QWidget *page, const QString &caption, const QString &field, int book,
                                const QString &idField);
    QWidget *Page(const QString &caption) const;
    // The counterparty's field: typed names resolved on exit, picks followed.
    void WireOrgEdit();
    // The basis pick list and the basis document's rows (its number when asked).
    void AddReasonRows(QWidget *page, const QString &caption, bool withNumber);

    QTabWidget *m_pages = nullptr;
    TFrameOrgParams *m_orgParams = nullptr;
    TqrbDBButtonEdit *m_org = nullptr;
    TqrbDBPickEdit *m_reason = nullptr;
    TqrbDBPickEdit *m_clientType = nullptr;
    QPushButton *m_print = nullptr;
    QLineEdit *m_sumWithNds = nullptr;
    TFrameFinEntContractEnclosures *m_enclosures = nullptr;
    TFrameFinEntContractBalance *m_balance = nullptr;

private:
    void BuildPages();
};

class TFormFinEntContractDlg : public TFormFinEntContractNewDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntContractDlg, TFormFinEntContractNewDlg)

public:
    explicit TFormFinEntContractDlg(QWidget *owner = nullptr);
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.4$"); }

    // A new contract: the working date, the next number, the counterparty
    // handed by the opener and the department of the newest contract.
    void OpenEditing() override;
    // The number made unique, the dates, the basis and the contact checked.
    bool ValidateInput() override;
    // The basis document's fields editable only with a basis other than the charter.
    void ApplyReasonRules();

protected:
    // Enter on the basis moves to the basis document's number, or to the
    // contact data when the basis is the charter.
    bool ControlKey(QKeyEvent *event) override;

private:
    QWidget *AddGroup(const QString &caption);
};

// "Дополнения": the appendices of the contract's finance contract; adding and
// editing open the appendix dialog through the people's task-tree node.
class TFrameFinEntContractEnclosures : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFinEntContractEnclosures(QWidget *owner = nullptr);
    ~TFrameFinEntContractEnclosures() override;
    const TPDClass *GetPDObjectClass() const override;

    // The appendices of the finance contract (none for a null one).
    void ShowParent(TObjectID contractId);
    int RowCount() const;
    // Opens the appendix dialog on a new or the current appendix; raises
    // "Узел 6038 не найден" without that node.
    void EditEnclosure(int mode);

private:
    TObjectID m_parent;
    TFWPtr<TPDList> m_rows;
};

// "Текущий баланс": the debt-control records of the finance contract, read only.
class TFrameFinEntContractBalance : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFinEntContractBalance(QWidget *owner = nullptr);
    ~TFrameFinEntContractBalance() override;
    const TPDClass *GetPDObjectClass() const override;

    void ShowContract(TObjectID contractId);
    int RowCount() const;

private:
    TFWPtr<TPDList> m_rows;
};

// The price lines of a contract: a new line takes the contract, its period
// and currency; each post and delete marks the contract modified.
class TFrameFinEntAgrementPricing : public TFrameBasecxGrid
{
    Q_OBJECT

public:
    explicit TFrameFinEntAgrementPricing(QWidget *owner = nullptr);
    ~TFrameFinEntAgrementPricing() override;
    const TPDClass *GetPDObjectClass() const override;

    // Shows the contract's lines under the extra condition (not owned contract).
    void ShowContract(TpdFinEntContract *contract, const QString &filter);
    int LineCount() const;
    // A new line of the contract, saved.
    TPDObject *AppendLine();
    // A new line of the contract, posted at once.
    virtual void aInsertExecute();

    // "Поставщик" shows the discount sum and hides the price and discount
    // types; other client types the reverse.
    virtual void ApplyClientType(bool supplier);
    // "Редактировать колонки": with none of "Прайс", "Цена", "Действует по"
    // checked every column takes the focus; otherwise only the checked
    // ones, and the others cannot be edited.
    void ApplyEditColumns();
    QAction *EditColumnItem(const QString &caption) const;
    // Shows the X column (the marked lines are shown).
    void ShowMarkColumn(bool shown);
    bool IsColumnShown(const QString &field) const;
    bool IsColumnEditable(const QString &field) const;
    // After a line is added or deleted.
    std::function<void()> OnLinesChanged;

protected:
    // A column under its band; hidden when asked.
    int AddLineColumn(const QString &band, const QString &caption, const QString &field, bool visible = true,
                      bool readOnly = false);
    // A column whose button picks from a reference book into the line's field.
    void PickInColumn(int column, int book, const QString &idField, const QString &shownField);
    void SetFieldVisible(const QString &field, bool visible);
    void ApplyGridReadOnly(bool readOnly) override;
    // A posted or deleted line marks the contract modified.
    void DatasetAfterPost() override;
    void DatasetAfterDelete() override;
    void LinesChanged();
    // The contract, its period and its currency on a new line.
    void FillNewLine(TpdFinEntAgreementPricing *line);

    TpdFinEntContract *m_contract = nullptr;
    QString m_filter;
    TFWPtr<TpdFinEntAgreementPricingList> m_lines;
    // The columns read-only by design, by field.
    QSet<QString> m_designedReadOnly;
    QList<QAction *> m_editColumns;
};

// The lines of services: the service picked from book 12034 brings its unit.
class TFrameFinEntAgrementPricingUslugi : public TFrameFinEntAgrementPricing
{
    Q_OBJECT

public:
    explicit TFrameFinEntAgrementPricingUslugi(QWidget *owner = nullptr);
    const TPDClass *GetPDObjectClass() const override;
    // "Добавить списком": one saved line for each service given.
    void AppendServices(const QList<TObjectID> &services);
    void ApplyClientType(bool supplier) override;
    // A new line filled in the grid but not posted: the service is picked
    // first.
    void aInsertExecute() override;

protected:
    // A cancelled new line unlocks what the lines lock.
    void DatasetAfterCancel() override;
};

// "Договор" with its list of goods ("Спецификация").
class TFormFinEntContractAgreementPricingDlg : public TFormFinEntContractNewDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntContractAgreementPricingDlg, TFormFinEntContractNewDlg)

public:
    explicit TFormFinEntContractAgreementPricingDlg(QWidget *owner = nullptr);

    void OpenEditing() override;
    // aX (Ctrl+Alt+P): the lines marked X shown or left out.
    void ToggleMarkedClick();
    QString LineFilter() const;
    TFrameFinEntAgrementPricing *LinesFrame() const { return m_lines; }
    void ApplyClientType() override;
    // The client type and the main contract locked while lines exist; the
    // counterparty while a main contract is set.
    void ApplyLineLocks();
    void ParentContractLeft() override;

protected:
    using TFrameMaker = std::function<TFrameFinEntAgrementPricing *(QWidget *page)>;
    TFormFinEntContractAgreementPricingDlg(QWidget *owner, const TFrameMaker &makeFrame);

    TFrameFinEntAgrementPricing *m_lines = nullptr;

private:
    bool m_showMarked = false;
};

// "Спецификация": the contract with its service lines.
class TFormFinEntContractNewDlgUslugi : public TFormFinEntContractAgreementPricingDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinEntContractNewDlgUslugi, TFormFinEntContractAgreementPricingDlg)

public:
    explicit TFormFinEntContractNewDlgUslugi(QWidget *owner = nullptr);

    // The lines' page always shown, the appendices' never; the print
    // details for administrators.
    void OpenEditing() override;
    // "Добавить списком" (Ctrl+Ins): services picked from their book.
    void AddListClick();
    TFrameFinEntAgrementPricingUslugi *Lines() const;
};

void RegisterServiceContractForms();
