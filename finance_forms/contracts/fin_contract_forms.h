#pragma once

// Contracts: the hierarchical list "Основания" (12003) with contracts as
// folders of their appendices, the card of one contract and the filter
// frame that collects contracts for reports and journals.

#include "filter/frame_base_filter.h"
#include "list/form_base_db_grid.h"
#include "nsi/ref_nsi_dlg.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QLineEdit;
class QToolButton;
class TFormBaseParent;
class TOperationsDlg;
class TpdContract;

class TFormFinContractParented : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormFinContractParented, TFormBaseDBGrid)

public:
    explicit TFormFinContractParented(QWidget *owner = nullptr);
    ~TFormFinContractParented() override;
    static int GetTreeID() { return 12003; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TFormBaseParent *Folders() const { return m_folders.get(); }
    // The opener's filter value.
    QVariant ListFilterValue() const;
    // The condition a list number adds; empty for a number the list does not know.
    static QString NumberedCondition(TDMSession *session, int listNumber, const QVariant &filter);

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void FormShow() override;

private:
    class TBehaviour;
    TOperationsDlg *Operations();

    std::unique_ptr<TFormBaseParent> m_folders;
    std::unique_ptr<TOperationsDlg> m_operations;
};

// The counterparty of the card: its name, typed text looked up among the
// organisations, a pick button and a button that opens the organisation's card.
class TContractOrgLine : public QWidget
{
    Q_OBJECT

public:
    explicit TContractOrgLine(QWidget *parent = nullptr);
    QLineEdit *Edit() const { return m_edit; }
    QToolButton *PickButton() const { return m_pick; }
    QToolButton *CardButton() const { return m_card; }
    void SetText(const QString &text);
    void SetReadOnly(bool readOnly);
    // Whether the text differs from what was last shown.
    bool Typed() const;

    std::function<void()> OnPick;
    std::function<void()> OnCard;
    std::function<void(const QString &text)> OnTyped;

private:
    QLineEdit *m_edit;
    QToolButton *m_pick;
    QToolButton *m_card;
    QString m_shown;
};

class TFormFinContractParentedDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinContractParentedDlg, TFormNsiDlg)

public:
    explicit TFormFinContractParentedDlg(QWidget *owner = nullptr);
    static int GetTreeID() { return 12003; }
    static QString GetPackageName() { return QStringLiteral("sprstd_fin_.bpl"); }
    static QString GetRevision() { return TFormNsiDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TContractOrgLine *OrgLine() const { return m_org; }
    TpdContract *Contract() const;

    void OpenEditing() override;
    void AfterOpenEditing() override;
    // Refused with "Организация не заполнена." without a counterparty.
    bool ValidateInput() override;

    void PickOrg();
    void OpenOrgCard();
    void TypeOrgName(const QString &text);

protected:
    // Enter presses OK (the contents keep their line breaks).
    bool ControlKey(QKeyEvent *event) override;

private:
    void ShowOrg();

    QPointer<TContractOrgLine> m_org;
};

// Collects contracts; each shows its full name.
class TFinFrameContract : public TFrameBaseFilter
{
    Q_OBJECT

public:
    explicit TFinFrameContract(QWidget *parent = nullptr);

    const TPDListClass &GetPDListClass() const override;
    const TPDClass &GetPDObjectClass() const override;
    int GetTreeID() const override { return 12003; }
    QString GetKeyFieldName() const override { return QStringLiteral("contract_id"); }
    QString GetDisplayText(TPDObject *record) const override;
};

// The forms in the form and dialog registries; safe to call again.
void RegisterContractForms();
