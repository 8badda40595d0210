/*
 * Builds and runs the card of one order: a head bound to the document's dataset, a tab with the
 * lines grid and a tab with the payment sums. The constructor creates and wires the editors, and
 * OpenEditing later moves the grid onto its tab and sets what depends on the edit mode and the
 * user's rights. A typed name goes through a lookup to an id, the id is set on the order, and
 * HeadChanged marks the order modified and redraws the head. Saving passes the checks of
 * CheckBeforeSave first.
 */
#include "orders/cd_fin_order_dlg.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_console.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "orders/fin_order.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "staff/ref_employes_lookup.h"
#include "staff/ref_pdr.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

// The cast is unchecked, so the box must already carry a QFormLayout as its layout; with another
// layout or none the result can't be used.
QFormLayout *Rows(QWidget *box)
{
    return static_cast<QFormLayout *>(box->layout());
}

// The form layout installs itself on the group when constructed with it, which is what lets
// Rows(group) work for the caller straight away.
QGroupBox *AddGroup(QWidget *head, const QString &caption)
{
    auto *group = new QGroupBox(caption, head);
    new QFormLayout(group);
    Rows(head)->addRow(group);
    return group;
}

// The parent owns the editor. The object name identifies the widget, while the field name binds it
// to a column of the dataset; the two are independent.
template<class E>
E *FieldEdit(QWidget *parent, TDataSet *data, const char *name, const char *field)
{
    auto *edit = new E(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->SetDataSource(data);
    edit->SetDataField(QString::fromLatin1(field));
    return edit;
}

// An editor bound to two fields of the head: it displays the name field, and the id field is the
// one a pick from the book concerns. Both names must match the fields of the order's head.
TqrbDBButtonEdit *PickEdit(QWidget *parent, TDataSet *data, const char *name, int book, const char *idField,
                           const char *field, const char *refresh)
{
    auto *edit = FieldEdit<TqrbcxDBButtonEdit>(parent, data, name, field);
    edit->SelectTreeNum = book;
    edit->SetSelectFieldID(QString::fromLatin1(idField));
    edit->SetSelectFieldRefresh(QString::fromLatin1(refresh));
    return edit;
}

// A button of an editor that is no reference pick.
QAction *PlainButton(QLineEdit *edit, const char *name, const QString &hint)
{
    auto *button = new QAction(hint, edit);
    button->setObjectName(QString::fromLatin1(name));
    button->setToolTip(hint);
    button->setIconText(QStringLiteral("…"));
    edit->addAction(button, QLineEdit::TrailingPosition);
    return button;
}

} // namespace

// Only builds and connects. No order is read here outside the handlers, so whatever depends on the
// loaded order or on the edit mode belongs in OpenEditing.
TFormFinOrderDlg::TFormFinOrderDlg(QWidget *owner) : TFormFlowCxDocNumDatDlg(owner)
{
    setWindowTitle(QStringLiteral("Заказ"));
    TDataSet *data = DatasetHead();
    QWidget *head = PanelHead();

    QGroupBox *client = AddGroup(head, QStringLiteral("Клиент"));
    m_org = PickEdit(client, data, "edOrgName", OrgBook, "OrgID", "Org.Name", "1");
    m_org->setToolTip(QStringLiteral("Организация"));
    Rows(client)->addRow(QStringLiteral("Организация"), m_org);
    // The pick refreshes the whole head; the order counts as changed.
    connect(m_org->Buttons().first(), &QAction::triggered, this, [this] { Guarded([this] { HeadChanged(); }); });
    connect(PlainButton(m_org, "btOrgCard", QStringLiteral("Карточка организации")), &QAction::triggered, this, [this] {
        Guarded([this] {
            TpdFinOrder *order = Order();
            if (!order || order->OrgID().isNull())
                return;
            EditObjectByDialogName(GetSession(), OrgBook, QStringLiteral("TFormOrgDlg"), order->OrgID());
            HeadChanged();
        });
    });
    // The typed name is resolved before OrgExit runs, because OrgExit decides from the order's ids
    // whether the client's name and phone can be typed. If the lookup throws, OrgExit is skipped.
    m_org->OnExit() = [this](QObject *) {
        Guarded([this] {
            OrgTyped(m_org->text());
            OrgExit();
        });
    };
    m_employee = PickEdit(client, data, "edEmployesName", PeopleBook, "EmployesID", "Employes.Name", "1");
    // The pick list is tied to the head's OrgID; EmployeeTyped uses the same list and passes the
    // order's organization with the name, so picking and typing search alike.
    m_employee->SelectPDListNum = PeopleOrgList;
    m_employee->SelectPDListValue = QStringLiteral("OrgID");
    m_employee->OnExit() = [this](QObject *) {
        Guarded([this] {
            EmployeeTyped(m_employee->text());
            OrgExit();
        });
    };
    Rows(client)->addRow(QStringLiteral("Сотрудник"), m_employee);
    auto *phone = FieldEdit<TqrbcxDBEdit>(client, data, "edEmployesPhone", "Employes.Telephone");
    phone->SetReadOnly(true);
    Rows(client)->addRow(QStringLiteral("Тел."), phone);

    QGroupBox *plan = AddGroup(head, QStringLiteral("К сроку"));
    Rows(plan)->addRow(QStringLiteral("Дата"), FieldEdit<TqrbcxDBDateEdit>(plan, data, "edDatPlan", "DatPlan"));
    Rows(plan)->addRow(QStringLiteral("Время"), FieldEdit<TqrbcxDBEdit>(plan, data, "edPlanTime", "PlanTime"));

    m_folder = FieldEdit<TqrbcxDBButtonEdit>(head, data, "edFolder", "Folder");
    // Its own button chooses a file, never a reference.
    for (QAction *button : m_folder->Buttons())
        button->disconnect(m_folder);
    connect(m_folder->Buttons().first(), &QAction::triggered, this,
            [this] { Guarded([this] { FolderButtonClick(); }); });
    AddHeadRow(QStringLiteral("Файл"), m_folder);

    m_x = new QCheckBox(QStringLiteral("X"), head);
    m_x->setObjectName(QStringLiteral("cbX"));
    // The clicked signal comes from the user and not from setChecked, so restoring the box here,
    // or setting it in OpenEditing, does not call SetX again. If X is 0 and the mark is refused,
    // the ticked box goes back to unticked.
    connect(m_x, &QCheckBox::clicked, this, [this](bool checked) {
        TpdFinOrder *order = Order();
        if (!order)
            return;
        // A refused mark leaves the box as the order has it.
        if (!Guarded([&] { order->SetX(checked ? 1 : 0); }))
            m_x->setChecked(order->X() == 1);
        ShowHead();
    });
    AddHeadRow(QString(), m_x);
    AddHeadRow(QStringLiteral("Примечание"), FieldEdit<TqrbcxDBMemo>(head, data, "edRem", "Rem"));
    AddHeadRow(QStringLiteral("Сумма"), FieldEdit<TqrbcxDBEdit>(head, data, "edPSumPrice", "PSumPrice"));
    AddHeadRow(QStringLiteral("Скидка %"), FieldEdit<TqrbcxDBEdit>(head, data, "edDiscount", "Discount"));
    AddHeadRow(QStringLiteral("Выполнен"), FieldEdit<TqrbcxDBDateEdit>(head, data, "edDatFakt", "DatFakt"));
    m_pdr = FieldEdit<TqrbcxDBEdit>(head, data, "edPdr", "Pdr.Name");
    m_pdr->SetReadOnly(true);
    m_pdr->OnExit() = [this](QObject *) { Guarded([this] { PdrChanged(); }); };
    AddHeadRow(QStringLiteral("Подразделение"), m_pdr);
    // Only those still employed may take an order; a typed name is looked
    // up among the department's employees.
    m_member = new TEmployesLookupEdit(head);
    m_member->setObjectName(QStringLiteral("edMemberName"));
    m_member->SetDataSource(data);
    m_member->SetDataFieldID(QStringLiteral("MemberID"));
    m_member->DataFieldName = QStringLiteral("Member.Name");
    m_member->SelectFilter = TEmployesLookupEdit::EmployedFilter();
    // The activated signal is sent for a user's choice, not when code changes the current item, so
    // filling the drop-down does not mark the order modified.
    connect(m_member, &QComboBox::activated, this, [this] {
        Guarded([this] {
            HeadChanged();
            PdrChanged();
        });
    });
    // This signal can also come when the text was not changed, for instance on leaving the field;
    // MemberTyped returns early when the name is still the one the order has.
    connect(m_member->lineEdit(), &QLineEdit::editingFinished, this,
            [this] { Guarded([this] { MemberTyped(m_member->lineEdit()->text()); }); });
    AddHeadRow(QStringLiteral("Принял"), m_member);

    m_pages = new QTabWidget(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcOrder"));
    // This page must stay the first tab: OpenEditing addresses it by index 0, both to put the grid
    // on it and to enable it. It gets its layout there too.
    m_pages->addTab(new QWidget(m_pages), QStringLiteral("Работы"));
    auto *payment = new QWidget(m_pages);
    new QFormLayout(payment);
    m_clientName = FieldEdit<TqrbcxDBEdit>(payment, data, "edClientName", "ClientName");
    Rows(payment)->addRow(QStringLiteral("Ф.И.О."), m_clientName);
    m_clientPhone = FieldEdit<TqrbcxDBEdit>(payment, data, "edClientPhone", "ClientPhone");
    Rows(payment)->addRow(QStringLiteral("Тел."), m_clientPhone);
    m_discountSum = FieldEdit<TqrbcxDBEdit>(payment, data, "edPSumDiscount", "PSumDiscount");
    Rows(payment)->addRow(QStringLiteral("Сумма"), m_discountSum);
    for (const auto &[caption, name, field] : {std::tuple{"Оплачено ", "edPSumPaid", "PSumPaid"},
                                               {"Долг", "edPSumDolg", "PSumDolg"},
                                               {"К оплате", "edPSumOpl", "PSumOpl"}}) {
        auto *sum = FieldEdit<TqrbcxDBEdit>(payment, data, name, field);
        // True for the debt alone, so of the three sums PSumPaid and PSumOpl are left editable and
        // PSumDolg is not.
        sum->SetReadOnly(QLatin1String(field) == QLatin1String("PSumDolg"));
        Rows(payment)->addRow(QString::fromUtf8(caption), sum);
    }
    m_discountButton = new QPushButton(QStringLiteral("Применить"), payment);
    m_discountButton->setObjectName(QStringLiteral("btDiscount"));
    connect(m_discountButton, &QPushButton::clicked, this, [this] { Guarded([this] { DiscountClick(); }); });
    Rows(payment)->addRow(m_discountButton);
    m_pages->addTab(payment, QStringLiteral("Расчет"));

    auto *toggle = new QAction(QStringLiteral("aX"), this);
    toggle->setObjectName(QStringLiteral("aX"));
    toggle->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    toggle->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // The shortcut works only once the action is added to a widget; with its context it then
    // answers while the focus is in this dialog or in one of its children.
    addAction(toggle);
    connect(toggle, &QAction::triggered, this, [this] { Guarded([this] { ToggleXExecute(); }); });

    // A line posted or deleted changes the order.
    TDataSet *lines = ListController().Dataset();
    for (TDataSet::TDataSetNotify *event : {&lines->AfterPost, &lines->AfterDelete}) {
        // The handler already installed is copied before the slot is overwritten, and captured by
        // value. Calling through the slot instead would make the new handler call itself without
        // end. The earlier handler runs first, so if it throws, the order is not marked.
        TDataSet::TDataSetNotify previous = *event;
        *event = [this, previous](TDataSet *dataSet) {
            if (previous)
                previous(dataSet);
            if (TpdFinOrder *order = Order())
                order->SetModified(true);
        };
    }
}

// Null when there is no document or when it is of another class, so callers test the result before
// using it.
TpdFinOrder *TFormFinOrderDlg::Order() const
{
    return dynamic_cast<TpdFinOrder *>(GetDocument());
}

bool TFormFinOrderDlg::HasOrderLines()
{
    TpdFinOrder *order = Order();
    return order && order->LineClass();
}

bool TFormFinOrderDlg::IsNodeAdmin()
{
    return ListServices().IsTreeNodeAdmin(ListNode());
}

// The common ending of a change to the head made from code: mark first, then redraw the editors
// from the order.
void TFormFinOrderDlg::HeadChanged()
{
    if (TpdFinOrder *order = Order())
        order->SetModified(true);
    ShowHead();
}

void TFormFinOrderDlg::OpenEditing()
{
    // The move is done once per dialog. A repeated opening must not insert the pages again or give
    // the first page a second layout.
    if (!m_linesPlaced) {
        m_linesPlaced = true;
        // The lines go onto "Работы" and the pages fill the card.
        if (auto *area = qobject_cast<QBoxLayout *>(ClientArea()->layout())) {
            // The grid's index is read while it is still in the area. With the grid at index 2,
            // the pages take 2 and push it to 3; adding it to the page's layout below then takes
            // it out of the area.
            area->insertWidget(area->indexOf(Grid()), m_pages, 1);
            auto *page = new QVBoxLayout(m_pages->widget(0));
            page->setContentsMargins(0, 0, 0, 0);
            page->addWidget(Grid());
        }
    }
    TFormFlowCxDocNumDatDlg::OpenEditing();
    // The drop-down shows the receiver from the open head; a name may be
    // typed into it unless the card only shows the order.
    m_member->Prepare();
    m_member->lineEdit()->setReadOnly(GetEditMode() == emView);
    TpdFinOrder *order = Order();
    if (!order)
        return;
    const int mode = GetEditMode();
    const bool view = mode == emView;
    m_discountButton->setEnabled(!view);
    m_pages->setTabEnabled(0, HasOrderLines());
    ShowOwnerColumns();
    if (mode == emAdd) {
        // Defaults are set for a new order only. An existing order keeps its own time and
        // department.
        order->SetPlanTime(QStringLiteral("16"));
        // The workstation's department, when it is one of the book.
        const TObjectID pdr = GetWorkstationPdrId();
        if (!pdr.isNull()) {
            TFWPtr<TpdPdr> department(TFWObject::Create<TpdPdr>(GetSession()));
            department->Load(pdr);
            // If the department's record was not found, an empty id is stored instead of the
            // workstation's. When the workstation has no department at all, this is not reached
            // and the order's value stays as it is.
            order->SetPdrId(department->HasID() ? department->GetID() : TObjectID());
        }
        order->SetModified(true);
        ShowHead();
        PdrChanged();
    }
    // The discounted sum can be edited only by an administrator of the node. In view mode the
    // editor's state is left as the base opening made it.
    if (!view)
        m_discountSum->SetReadOnly(!IsNodeAdmin());
    m_x->setChecked(order->X() == 1);
    // Comes last because the lock on the client's name and phone follows from the ids of the order
    // just opened.
    OrgExit();
}

void TFormFinOrderDlg::ShowOwnerColumns()
{
    const bool admin = IsNodeAdmin();
    for (const char *field : {"Owner", "ChangeTime"}) {
        const int index = Grid()->FindColumn(QString::fromLatin1(field));
        if (index < 0)
            continue;
        // This is a copy of the column, so the changed visibility takes effect only through
        // UpdateColumn. Columns missing from the grid were skipped above.
        TGridColumn column = Grid()->Column(index);
        column.Visible = admin;
        Grid()->UpdateColumn(index, column);
    }
}

// Refuses by throwing, the receiver before the date: with both missing, the user is told of the
// receiver first. When m_requireReceiver is off, neither is checked. A plan date whose value is
// zero or less counts as not given.
void TFormFinOrderDlg::CheckBeforeSave()
{
    TpdFinOrder *order = Order();
    if (!order || !m_requireReceiver)
        return;
    if (order->MemberID().isNull())
        throw Exception(QStringLiteral("Укажите кто принял заказ"));
    if (order->DatPlan().value() <= 0)
        throw Exception(QStringLiteral("Укажите дату выполнения заказа"));
}

// An exception from the check leaves before the base method is called, so a refused order does not
// reach the base's saving.
bool TFormFinOrderDlg::ApplyChanges()
{
    CheckBeforeSave();
    return TFormFlowCxDocNumDatDlg::ApplyChanges();
}

void TFormFinOrderDlg::FolderButtonClick()
{
    TpdFinOrder *order = Order();
    if (!order || GetEditMode() == emView)
        return;
    const QString folder = GetConstStr(QString::fromLatin1(FileDirConstant)).trimmed();
    const QString file = SelectOpenFileName(QStringLiteral("Все файлы|*.*"), folder);
    // A cancelled choice gives an empty name and must not wipe the file already stored.
    if (file.isEmpty())
        return;
    order->SetFolder(file);
    HeadChanged();
}

// Turns typed text into an organization id. Blank text is ignored rather than clearing the
// organization, and a name equal to the current one needs no lookup.
void TFormFinOrderDlg::OrgTyped(const QString &name)
{
    TpdFinOrder *order = Order();
    const QString typed = name.trimmed();
    if (!order || GetEditMode() == emView || typed.isEmpty())
        return;
    const TObjectID current = order->OrgID();
    if (!current.isNull() && typed == order->Org()->Name())
        return;
    const TObjectID id = ResolveReferenceID(GetSession(), OrgBook, OrgNameList, typed, current, QVariant(), false);
    // The same id came back, so nothing has changed: the redraw replaces the typed text with the
    // order's own name, and the order is not marked modified.
    if (id == current) {
        ShowHead();
        return;
    }
    order->SetOrgID(id);
    HeadChanged();
}

void TFormFinOrderDlg::EmployeeTyped(const QString &name)
{
    TpdFinOrder *order = Order();
    const QString typed = name.trimmed();
    if (!order || GetEditMode() == emView || typed.isEmpty())
        return;
    const TObjectID current = order->EmployesID();
    if (!current.isNull() && typed == order->Employes()->Name())
        return;
    // The list takes two values in this order, the typed name and the order's organization, so the
    // organization has to be settled before the employee is looked up.
    const TObjectID id = ResolveReferenceID(GetSession(), PeopleBook, PeopleOrgList,
                                            QVariantList{typed, IDToStr(order->OrgID())}, current, QVariant(), false);
    if (id == current) {
        ShowHead();
        return;
    }
    order->SetEmployesID(id);
    HeadChanged();
}

void TFormFinOrderDlg::MemberTyped(const QString &name)
{
    TpdFinOrder *order = Order();
    const QString typed = name.trimmed();
    if (!order || GetEditMode() == emView || typed.isEmpty())
        return;
    const TObjectID current = order->MemberID();
    if (!current.isNull() && typed == order->Member()->Name())
        return;
    // Works as for the client's employee, but the second value is the order's department, which
    // narrows the search to its staff.
    const TObjectID id = ResolveReferenceID(GetSession(), EmployesBook, EmployesPdrList,
                                            QVariantList{typed, IDToStr(order->PdrId())}, current, QVariant(), false);
    if (id == current) {
        ShowHead();
        return;
    }
    order->SetMemberID(id);
    // The drop-down shows the new employee without a trip to the database
    // until it is opened.
    if (m_member->ListIsPlaceholder())
        m_member->Prepare();
    HeadChanged();
    PdrChanged();
}

// The client's name and phone are for a customer outside the books: they open only when the order
// has neither organization nor employee and is not just viewed. Setting either id locks both
// fields; their text is not touched.
void TFormFinOrderDlg::OrgExit()
{
    TpdFinOrder *order = Order();
    const bool locked = !order || GetEditMode() == emView || !order->OrgID().isNull() || !order->EmployesID().isNull();
    m_clientName->SetReadOnly(locked);
    m_clientPhone->SetReadOnly(locked);
}

void TFormFinOrderDlg::ApplyDiscount()
{
    if (TpdFinOrder *order = Order())
        order->ApplyDiscountBySum();
}

void TFormFinOrderDlg::DiscountClick()
{
    ApplyDiscount();
    ShowHead();
}

// Flips the visibility of the box alone; the order's X value stays as it was.
void TFormFinOrderDlg::ToggleXExecute()
{
    m_xToggle = !m_xToggle;
    m_x->setVisible(m_xToggle);
}

// Looks the class up by name first, so repeated calls register the dialog once.
void RegisterFinOrderDlg()
{
    if (!FindDocDialogForm(TFormFinOrderDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinOrderDlg::Class(), QStringLiteral("Заказ"));
}
