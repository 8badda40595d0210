#pragma once

// The card of a service order "Заказ": the client (an organisation and its
// employee, or a private person's name and phone on "Расчет"), the planned
// date and time, the attached file, the price and discount, the employee who
// took the order and his department, and the amounts due, paid and owed.
// The order's lines stand on the page "Работы" when the order kind has any.
// A card saves only with the receiving employee and the planned date unless
// it switches that requirement off. Cards of derived orders (the work
// orders) build on it through the hooks below.

#include "journal/flow_card.h"

class QCheckBox;
class QPushButton;
class QTabWidget;
class TpdFinOrder;
class TqrbDBButtonEdit;
class TqrbDBEdit;
class TEmployesLookupEdit;

class TFormFinOrderDlg : public TFormFlowCxDocNumDatDlg
{
    Q_OBJECT
    FORM_CLASS(TFormFinOrderDlg, TFormFlowCxDocNumDatDlg)

public:
    explicit TFormFinOrderDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QStringLiteral("fin_.bpl"); }
    static QString GetRevision() { return TFormFlowCxDocNumDatDlg::GetRevision() + QStringLiteral("$Revision:1.1$"); }
    static constexpr int OrgBook = 6001;
    static constexpr int OrgNameList = 9;
    static constexpr int PeopleBook = 6038;
    static constexpr int PeopleOrgList = 2;
    static constexpr int EmployesBook = 6039;
    static constexpr int EmployesPdrList = 14;
    // The constant naming the folder the file dialog starts in.
    static constexpr char FileDirConstant[] = "FIN_ORDER_DLG_FILE_DIR";

    // --- hooks of derived cards, in their order ---
    // Whether the order kind has lines to show on "Работы".
    virtual bool HasOrderLines();
    // After the department changed (the department editor's exit).
    virtual void PdrChanged() {}
    // The card's own checks before the base save.
    virtual void CheckBeforeSave();
    // The discount by sum of the order ("Применить").
    virtual void ApplyDiscount();

    TpdFinOrder *Order() const;
    // The receiving employee and the planned date are required to save.
    bool RequiresReceiver() const { return m_requireReceiver; }
    void SetRequiresReceiver(bool value) { m_requireReceiver = value; }

    void OpenEditing() override;
    bool ApplyChanges() override;
    bool RefreshLinesOnOpen() override { return HasOrderLines(); }

    // "Файл": a file chosen in the dialog becomes the order's file.
    void FolderButtonClick();
    // A name typed into the organisation, the employee or the receiving
    // employee resolved in its book.
    void OrgTyped(const QString &name);
    void EmployeeTyped(const QString &name);
    void MemberTyped(const QString &name);
    // Leaving the organisation: the private client's fields locked by an
    // organisation or an employee.
    void OrgExit();
    // "Применить".
    void DiscountClick();
    // Ctrl+Alt+P: the X check box shown or hidden.
    void ToggleXExecute();
    // The lines' owner and change time shown to the node's administrators only.
    void ShowOwnerColumns();

    QTabWidget *Pages() const { return m_pages; }
    TqrbDBButtonEdit *OrgEdit() const { return m_org; }
    TqrbDBButtonEdit *EmployeeEdit() const { return m_employee; }
    TEmployesLookupEdit *MemberEdit() const { return m_member; }
    TqrbDBButtonEdit *FolderEdit() const { return m_folder; }
    TqrbDBEdit *ClientNameEdit() const { return m_clientName; }
    TqrbDBEdit *ClientPhoneEdit() const { return m_clientPhone; }
    TqrbDBEdit *DiscountSumEdit() const { return m_discountSum; }
    QCheckBox *XCheck() const { return m_x; }
    QPushButton *DiscountButton() const { return m_discountButton; }

protected:
    // The node's administrators (and the program's) see more and may edit more.
    bool IsNodeAdmin();
    // The head editors show the order anew and it counts as changed.
    void HeadChanged();

private:
    TqrbDBButtonEdit *m_org = nullptr;
    TqrbDBButtonEdit *m_employee = nullptr;
    TEmployesLookupEdit *m_member = nullptr;
    TqrbDBButtonEdit *m_folder = nullptr;
    TqrbDBEdit *m_pdr = nullptr;
    TqrbDBEdit *m_clientName = nullptr;
    TqrbDBEdit *m_clientPhone = nullptr;
    TqrbDBEdit *m_discountSum = nullptr;
    QCheckBox *m_x = nullptr;
    QPushButton *m_discountButton = nullptr;
    QTabWidget *m_pages = nullptr;
    bool m_requireReceiver = true;
    bool m_xToggle = false;
    bool m_linesPlaced = false;
};

// The card in the registry of document cards; safe to call again.
void RegisterFinOrderDlg();
