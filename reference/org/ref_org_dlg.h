#pragma once

// The organisation card: the head with name, country, city and the
// administrator's fields; the tree of groups with a check per group; the
// parameter values of the organisation's groups with their editors,
// mandatory and unique checks; the code composed on saving.

#include "fw_ptr.h"
#include "nsi/ref_nsi_dlg.h"
#include "reference_pickers.h"

#include <functional>
#include <memory>

class QTableWidget;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class TpdOrg;
class TpdOrgTree;
class TpdOrgTreeRefList;
class TDMSession;
class TpdOrgParamsAndTreeList;
class TpdOrgParamsValues;
class TOrgBankPage;
class TFramePeople;

// Picks a record of a reference book (TSelectParams as for
// SelectFromReferenceBook, which is the default); tests replace it.
using TOrgReferencePick = std::function<bool(int bookNum, TSelectParams &params)>;
void SetOrgReferencePick(TOrgReferencePick pick);
bool OrgReferencePick(int bookNum, TSelectParams &params);
// The reference pick of a value row whose parameter names a book and a field
// ("6001;Name"): Fvalue and FvalueID of the chosen record; false when the
// parameter has no such setting or nothing was chosen. A setting whose book
// is no number, or without a field, raises.
bool PickOrgParamValue(TpdOrgParamsValues *value, TDMSession *session);

class TFormOrgDlg : public TFormNsiDlg
{
    Q_OBJECT
    FORM_CLASS(TFormOrgDlg, TFormNsiDlg)

public:
    explicit TFormOrgDlg(QWidget *owner = nullptr);
    ~TFormOrgDlg() override;

    static int GetTreeID() { return 6001; }
    static QString GetRevision() { return TFormNsiDlg::GetRevision() + QStringLiteral("$Revision:1.9$"); }

    // Texts of the card.
    static const QString MandatoryTitle; // "Заполните обязательные поля"

    TpdOrg *Org() const;
    QTreeWidget *GroupTree() const { return m_groupTree; }
    QTableWidget *ParamGrid() const { return m_paramGrid; }
    // The administrator's page: every open value row with its lock.
    QTableWidget *AdminGrid() const { return m_adminGrid; }
    // Closes (stamping the user) or reopens a value row; administrators only.
    void SetValueLocked(int row, bool locked);
    // Deletes a value row (administrators only, not a locked one); false when
    // it is not allowed.
    bool DeleteValueRow(int row);
    QTabWidget *Pages() const { return m_pages; }
    // The page of the organisation's people, shown when one of its groups
    // keeps people.
    TFramePeople *PeopleFrame() const { return m_peopleFrame; }
    TpdOrgTreeRefList *TreeRefs() const { return m_refs.get(); }
    // The page of the organisation's bank accounts.
    TOrgBankPage *BankPage() const { return m_bankPage.get(); }

    // The tree item of a group (null when not shown) and whether it is checked.
    QTreeWidgetItem *GroupItem(TObjectID treeId) const;
    bool IsGroupChecked(TObjectID treeId) const;
    // The check box of a group changed by the user (see the tree's handler).
    void ToggleGroup(TObjectID treeId);
    // The parameter row of a code (-1 when none) and its editor's text.
    int ParamRow(const QString &code) const;
    QString ParamText(const QString &code) const;
    void SetParamText(const QString &code, const QString &text);
    // Whether a row is marked as a missing mandatory value.
    bool IsRowRequiredError(int row) const;
    // The reference pick of a value row's button.
    void PickValue(int row);

    void OpenEditing() override;
    void AfterOpenEditing() override;
    bool ApplyChanges() override;

private:
    void BuildHead();
    void CountryLeft();
    void OpenOrganisation();
    void BuildGroupTree();
    void AddChildren(QTreeWidgetItem *parentItem, TpdOrgTree *node, bool admin, const QStringList &userGroups);
    QList<QTreeWidgetItem *> AllItemsBelowRoot() const;
    void SetChecked(QTreeWidgetItem *item, bool checked);
    TpdOrgTree *NodeOf(QTreeWidgetItem *item) const;
    void GroupItemChanged(QTreeWidgetItem *item, int column);
    void SyncReferences();
    TpdOrgParamsAndTreeList *Attachments();
    void AddMissingValues();
    void RemoveSurplusValues();
    void BuildParamRows();
    void BuildAdminRows();
    QWidget *CreateEditor(TpdOrgParamsValues *value, bool readOnly);
    void SetRowStyle(int row, bool error);
    void ValueEdited(int row);
    void RecomputeComposites(int editedRow);
    void CloseWithAbort();
    bool CheckMandatory();
    bool CheckUnique();
    // Shows the bank-accounts page when a referenced group keeps accounts and
    // the people page when one keeps people (never hides them again).
    void ShowGroupPages();

    QLineEdit *m_nameEdit = nullptr;
    QTreeWidget *m_groupTree = nullptr;
    QTabWidget *m_pages = nullptr;
    QTableWidget *m_paramGrid = nullptr;
    QTableWidget *m_adminGrid = nullptr;
    TFWPtr<TpdOrgTreeRefList> m_refs;
    TFWPtr<TpdOrgTree> m_root;
    QTreeWidgetItem *m_rootItem = nullptr;
    TFWPtr<TpdOrgParamsAndTreeList> m_attachments;
    // The value rows in grid order.
    QList<TpdOrgParamsValues *> m_rowValues;
    bool m_building = false;
    std::unique_ptr<TOrgBankPage> m_bankPage;
    TFramePeople *m_peopleFrame = nullptr;
};

void RegisterOrgDialogs();
