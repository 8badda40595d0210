#pragma once

// The service contract's dialogs: "Договор" (the pages of the registration,
// the finance contract's terms and the print details) and its card
// "Карточка договора" with the checks of its OK.

#include "form_base_db.h"
#include "frames/frame_base_cx_grid.h"
#include "fw_ptr.h"

#include <functional>

class QPushButton;
class QTabWidget;
class TpdFinEntContract;
class TpdFinEntAgreementPricingList;
class TqrbDBButtonEdit;
class TqrbDBEdit;
class TqrbDBPickEdit;
class TFrameOrgParams;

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
    // "Открыть файл".
    void OpenFileClick();
    // "Печать": saved first outside view mode (asking whether to print a
    // contract that cannot be saved), then printed by its process.
    void PrintClick();

    // "Реквизиты контрагента": the counterparty's parameter values shown again.
    void ShowOrgParams();
    TFrameOrgParams *OrgParams() const { return m_orgParams; }

    QTabWidget *Pages() const { return m_pages; }
    TqrbDBButtonEdit *OrgEdit() const { return m_org; }
    QPushButton *PrintButton() const { return m_print; }

protected:
    // A labelled row of a page.
    QWidget *AddRow(QWidget *page, const QString &caption, QWidget *editor);
    TqrbDBEdit *AddEdit(QWidget *page, const QString &caption, const QString &field);
    QWidget *AddDate(QWidget *page, const QString &caption, const QString &field);
    TqrbDBButtonEdit *AddPicker(QWidget *page, const QString &caption, const QString &field, int book,
                                const QString &idField);
    QWidget *Page(const QString &caption) const;

    QTabWidget *m_pages = nullptr;
    TFrameOrgParams *m_orgParams = nullptr;
    TqrbDBButtonEdit *m_org = nullptr;
    TqrbDBPickEdit *m_reason = nullptr;
    QPushButton *m_print = nullptr;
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
    void aInsertExecute();

protected:
    TpdFinEntContract *m_contract = nullptr;
    QString m_filter;
    TFWPtr<TpdFinEntAgreementPricingList> m_lines;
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
};

// "Договор" with its specification of goods.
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

    // "Добавить списком" (Ctrl+Ins): services picked from their book.
    void AddListClick();
    TFrameFinEntAgrementPricingUslugi *Lines() const;
};

void RegisterServiceContractForms();
