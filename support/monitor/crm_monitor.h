#pragma once

// The CRM monitor: everything the house knows about one counterparty in one
// window (its jobs, the runs of business processes for it, its parameters,
// people, contracts, money control, money documents and bank accounts, and
// the lists the counterparty is chosen from), one page at a time, switched
// by a side bar; and the filter bar the module adds to the main window.

#include "form_base_db.h"
#include "fw_ptr.h"

#include <QPointer>

#include <memory>

class QLineEdit;
class QMainWindow;
class QPushButton;
class QTabWidget;
class TCrmSideBar;
class TFormBase;
class TFormBaseBookmark;
class TFormBaseCxGrid;
class TFrameBankParams;
class TFrameCrmContacts;
class TFrameFinContract;
class TFrameFlowMonitor;
class TFrameMoneyControl;
class TFrameMoneyDoc2;
class TFrameOrgParams2;
class TOrgRowsBinding;
class TParamsCxGrid;
class TpdOrg;

class TFormCrmMonitor : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormCrmMonitor, TFormBaseDB)

public:
    // The pages in their order.
    enum TPage
    {
        pgContacts,
        pgMonitor,
        pgParams,
        pgPeople,
        pgContracts,
        pgBalance,
        pgMoney,
        pgAccounts,
        pgOrgs
    };

    explicit TFormCrmMonitor(QWidget *owner = nullptr);
    ~TFormCrmMonitor() override;
    static int GetTreeID() { return 12092; }
    static QString GetPackageName() { return QStringLiteral("fin_ent_.bpl"); }
    static QString GetRevision() { return TFormBaseDB::GetRevision() + QStringLiteral("$Revision:1.0$"); }
    // The job views of the monitor: the folder's bookmark file.
    static QString BookmarkFileBase();

    TCrmSideBar *SideBar() const { return m_sideBar; }
    QTabWidget *Pages() const { return m_pages; }
    int CurrentPage() const;
    QLineEdit *SearchField() const { return m_search; }
    QLineEdit *ParamFilterField() const { return m_paramFilter; }
    TFrameCrmContacts *Contacts() const { return m_contacts; }
    TFrameFlowMonitor *FlowMonitor() const { return m_flow; }
    TFrameOrgParams2 *Params() const { return m_params; }
    TFrameFinContract *Contracts() const { return m_contracts; }
    TFrameMoneyControl *MoneyControl() const { return m_balance; }
    TFrameMoneyDoc2 *MoneyDocs() const { return m_money; }
    TFrameBankParams *Accounts() const { return m_accounts; }
    TFormBaseCxGrid *OrgList() const;
    TFormBaseCxGrid *PeopleList() const;
    TFormBaseBookmark *Bookmarks() const { return m_bookmarks.get(); }

    // The counterparty (0: none) and its organisation object (null: none).
    TObjectID Counterparty() const;
    TpdOrg *CounterpartyOrg() const { return m_org.get(); }
    // The editing actions of the parameter, bank-account and contract
    // frames are on.
    bool EditingEnabled() const { return m_editing; }

    // A side-bar item by its tag.
    void SideBarClick(int tag);
    void ShowPage(int page);
    // The search field's button: an organisation from book 6001.
    void PickCounterparty();
    // Enter in the search field: the typed name looked up in book 6001.
    void SearchTyped(const QString &text);
    // Loads and shows the organisation as the counterparty (0 clears it).
    void ChooseCounterparty(TObjectID orgId);
    // "Применить", "Очистить", "Обновить".
    void ApplyClick();
    void ClearClick();
    void RefreshAll();
    // The parameter filter: picked from book 6056, cleared by Delete.
    void PickParamFilter();
    void SetParamFilter(TObjectID paramId, const QString &name);
    void ClearParamFilter();

protected:
    void FormShow() override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    bool ControlKey(QKeyEvent *event) override;

private:
    QWidget *AddPage(const QString &name, const QString &caption);
    void BuildTopPanel(QWidget *panel);
    void BuildSideBar();
    void BuildFrames();
    void AttachBookmarks();
    void EmbedLists();
    TFormBaseCxGrid *EmbedList(int page, const TFormClass &formClass, int bookNum,
                               std::unique_ptr<TParamsCxGrid> &params);
    void ShowCounterparty();
    void SetEditingEnabled(bool on);
    void ApplyMonitorLine();
    void InsertContract();
    void ShowListPage(int page, TFormBaseCxGrid *list);

    TCrmSideBar *m_sideBar = nullptr;
    QTabWidget *m_pages = nullptr;
    QLineEdit *m_search = nullptr;
    QPushButton *m_apply = nullptr;
    QPushButton *m_clear = nullptr;
    QPushButton *m_refresh = nullptr;
    QLineEdit *m_paramFilter = nullptr;
    TFrameCrmContacts *m_contacts = nullptr;
    TFrameFlowMonitor *m_flow = nullptr;
    TFrameOrgParams2 *m_params = nullptr;
    TFrameFinContract *m_contracts = nullptr;
    TFrameMoneyControl *m_balance = nullptr;
    TFrameMoneyDoc2 *m_money = nullptr;
    TFrameBankParams *m_accounts = nullptr;
    std::unique_ptr<TOrgRowsBinding> m_contractRows;
    std::unique_ptr<TOrgRowsBinding> m_balanceRows;
    std::unique_ptr<TOrgRowsBinding> m_moneyRows;
    std::unique_ptr<TOrgRowsBinding> m_accountRows;
    // The embedded lists live on their pages; their parameters outlive them.
    std::unique_ptr<TParamsCxGrid> m_orgParams;
    std::unique_ptr<TParamsCxGrid> m_peopleParams;
    QPointer<TFormBase> m_orgList;
    QPointer<TFormBase> m_peopleList;
    std::unique_ptr<TFormBaseBookmark> m_bookmarks;
    TFWPtr<TpdOrg> m_org;
    bool m_editing = false;
    bool m_shown = false;
};

// The "Фильтр" bar of the main window with the static "Организация" and the
// button "Обновить", which refreshes the open list windows; shown when the
// user's constant "BAR_Фильтр" is on. A main window without that bar gets
// nothing.
void ShowBarCrm(QMainWindow *mainWindow);

// The monitor's registration, its task-tree node and the filter bar; safe
// to call again.
void RegisterCrmMonitor();
