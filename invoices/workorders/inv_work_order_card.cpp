/*
 * Shows a work order as a card with its lines in a grid and a tree of works beside it. Works come
 * in from the tree, through the line card, or from the works' book, straight into the lines. Both
 * ways save the order first, because a line needs the order's ID, and both end in LinesChanged,
 * which reads the lines again and renews the sum. In view mode the tree is hidden and lines open
 * only for viewing. Applying the card may write the order's text file and dates the undated lines
 * before the base card does its part.
 */
#include "workorders/inv_work_order_card.h"

#include "contracts/inv_contract_forms.h"
#include "dataset/pd_list_dataset.h"
#include "editors/qrb_base.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "form_ref_grid.h"
#include "form_registry.h"
#include "forms/inv_card_parts.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "list/list_services.h"
#include "reference_pickers.h"
#include "rs_storage.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_object.h"
#include "sql/sql_session.h"
#include "workorders/inv_work_order.h"
#include "workorders/inv_work_order_line_dlg.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QStyle>
#include <QSplitter>
#include <QTreeWidget>

namespace {

// Set on the works only. A group row gives an empty string for this role, which is how WorkClicked
// tells the two apart.
constexpr int WorkIdRole = Qt::UserRole + 1;
// The tree's width when none was kept.
constexpr int DefaultTreeWidth = 200;

} // namespace

// The lines are edited in the line card; a line posted or deleted in the
// grid gives the order its sum anew.
class TFormFinEntOrderDlg::TBehaviour : public TFormBehaviour<TFormFinEntOrderDlg, TFormFlowCxDocNumDatDlg::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    void EditRecord() override { Owner().EditCurrentLine(emEdit); }

    void InsertRecord(bool copy) override
    {
        TpdFinEntOrder *order = Owner().WorkOrder();
        // This message only reminds the user; the insertion goes on to the base either way.
        if (order && order->PdrId().isNull())
            FormMessage(QStringLiteral("Сообщение"), QStringLiteral("Заполните подразделение"));
        TFormFlowCxDocNumDatDlg::TBehaviour::InsertRecord(copy);
    }
};

TFormFinEntOrderDlg::TFormFinEntOrderDlg(QWidget *owner) : TFormFinOrderDlg(owner)
{
    // The works stand right of everything the order shows.
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvRaboty"));
    m_tree->setHeaderHidden(true);
    m_split = new QSplitter(Qt::Horizontal, this);
    m_split->setObjectName(QStringLiteral("splRaboty"));
    if (auto *box = qobject_cast<QBoxLayout *>(layout())) {
        // The index is taken before the removal, as it could not be found afterwards. The splitter
        // then stands where the client area stood and takes its stretch.
        const int at = box->indexOf(ClientArea());
        box->removeWidget(ClientArea());
        box->insertWidget(at, m_split, 1);
    }
    // The order of these two calls fixes the indexes: 0 is the client area, 1 the tree. The
    // stretch factors, TreeWidth and SetTreeWidth all count on it.
    m_split->addWidget(ClientArea());
    m_split->addWidget(m_tree);
    m_split->setStretchFactor(0, 1);
    // Stretch 0 lets the tree keep its width when the card is resized, while the order's side
    // takes up the difference.
    m_split->setStretchFactor(1, 0);
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { Guarded([this, item] { WorkClicked(item); }); });

    if (auto *group = qobject_cast<QGroupBox *>(OrgEdit()->parentWidget()))
        group->setTitle(QStringLiteral("Организация"));
    // The client's employee from the people's book, filtered by the client.
    EmployeeEdit()->SelectPDListNum = PeopleList;
    auto *employeeCard = new QAction(QStringLiteral("Карточка сотрудника"), EmployeeEdit());
    employeeCard->setObjectName(QStringLiteral("btEmployesCard"));
    employeeCard->setIconText(QStringLiteral("…"));
    EmployeeEdit()->addAction(employeeCard, QLineEdit::TrailingPosition);
    connect(employeeCard, &QAction::triggered, this, [this] { Guarded([this] { OpenEmployeeCard(); }); });
    auto *openFile = new QAction(QStringLiteral("Открыть файл"), FolderEdit());
    openFile->setObjectName(QStringLiteral("btOpenFile"));
    openFile->setIconText(QStringLiteral("▶"));
    FolderEdit()->addAction(openFile, QLineEdit::TrailingPosition);
    connect(openFile, &QAction::triggered, this, [this] { Guarded([this] { OpenFolderFile(); }); });
    // The date done and the urgent mark.
    if (auto *rows = qobject_cast<QFormLayout *>(PanelHead()->layout())) {
        // The row belongs to the base card, so its label is looked up through the field, and a
        // card without that field is left as it is.
        if (QWidget *done = PanelHead()->findChild<QWidget *>(QStringLiteral("edDatFakt")))
            if (auto *label = qobject_cast<QLabel *>(rows->labelForField(done)))
                label->setText(QStringLiteral("Сделано"));
    }
    auto *extra = new TqrbcxDBCheckEdit(PanelHead());
    extra->setObjectName(QStringLiteral("cbExtra"));
    extra->setText(QStringLiteral("Срочно"));
    extra->SetDataSource(DatasetHead());
    extra->SetDataField(QStringLiteral("Extra"));
    AddHeadRow(QString(), extra);

    // A line posted or deleted in the grid: the order's sum anew.
    TDataSet *lines = ListController().Dataset();
    for (TDataSet::TDataSetNotify *event : {&lines->AfterPost, &lines->AfterDelete}) {
        // The handler set earlier is copied before it is replaced, and the new one calls it first.
        // Without the copy the base's own work after a post or delete would be lost.
        TDataSet::TDataSetNotify previous = *event;
        *event = [this, previous](TDataSet *dataSet) {
            if (previous)
                previous(dataSet);
            if (TpdFinEntOrder *order = WorkOrder()) {
                // ShowHead comes after the sum, so the head shows the new value.
                order->RecalcPSumPrice();
                ShowHead();
            }
        };
    }
    OnViewRecord = [this] { EditCurrentLine(emView); };
}

std::unique_ptr<TListBehaviour> TFormFinEntOrderDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TpdFinEntOrder *TFormFinEntOrderDlg::WorkOrder() const
{
    // Null when there is no order or it is of another class, so callers test the result before
    // using it.
    return dynamic_cast<TpdFinEntOrder *>(Order());
}

TpdFinEntAccountsLine *TFormFinEntOrderDlg::CurrentLine() const
{
    auto *rows = dynamic_cast<TPDListDataset *>(ListController().Dataset());
    // The line belongs to the dataset's list. LinesChanged deletes that list, so the pointer must
    // not be used after it.
    return rows && rows->Active() ? dynamic_cast<TpdFinEntAccountsLine *>(rows->GetCurrentObject()) : nullptr;
}

void TFormFinEntOrderDlg::ApplyDiscount()
{
    if (TpdFinEntOrder *order = WorkOrder())
        order->ApplyDiscountBySum();
}

void TFormFinEntOrderDlg::SetLineDocumentID()
{
    TpdFinEntAccountsLine *line = CurrentLine();
    if (line && WorkOrder())
        line->SetFinOrderId(WorkOrder()->GetID());
}

bool TFormFinEntOrderDlg::KeepControlEditable(const QString &controlName) const
{
    TpdFinOrder *order = Order();
    // In status 1, or without an order, no control is named as an exception. In other statuses the
    // two controls below are.
    if (!order || order->ProcessStatusID() == TObjectID::fromInt(1))
        return false;
    return controlName == QLatin1String("cbX") || controlName == QLatin1String("edRem");
}

void TFormFinEntOrderDlg::OpenEditing()
{
    TFormFinOrderDlg::OpenEditing();
    TpdFinEntOrder *order = WorkOrder();
    if (!order)
        return;
    BuildLineColumns();
    const int mode = GetEditMode();
    if (mode != emView)
        if (auto *discount = PanelHead()->findChild<TqrbDBEdit *>(QStringLiteral("edDiscount")))
            discount->SetReadOnly(IsNodeAdmin());
    // A copy counts as changed from the start, even if the user edits nothing in it.
    if (mode == emCopy)
        order->SetModified(true);
    m_tree->setVisible(mode != emView);
}

void TFormFinEntOrderDlg::FormShow()
{
    TFormFinOrderDlg::FormShow();
    if (GetEditMode() == emView)
        return;
    FillWorksTree();
    // The width is restored after the base has shown the form, because it is worked out from the
    // splitter's real width.
    SetTreeWidth(rsStorage->ReadInteger(TreeWidthKey(), DefaultTreeWidth));
}

void TFormFinEntOrderDlg::rsPropSaverBeforeSave()
{
    TFormFinOrderDlg::rsPropSaverBeforeSave();
    // In a view card the tree is hidden, so the width kept from an editing card is not
    // overwritten. isVisibleTo asks about the tree's own state within the card, which holds even
    // if the card itself is already hidden.
    if (m_tree->isVisibleTo(this))
        rsStorage->WriteInteger(TreeWidthKey(), TreeWidth());
}

int TFormFinEntOrderDlg::TreeWidth() const
{
    return m_split->sizes().value(1);
}

void TFormFinEntOrderDlg::SetTreeWidth(int width)
{
    // A kept width of zero or less is ignored, and the splitter stays as Qt laid it out.
    if (width <= 0)
        return;
    // The layout is settled first; before that the splitter may still have a width that is not its
    // final one.
    if (QLayout *box = layout())
        box->activate();
    // With a splitter of 1005 and a handle of 5 there are 1000 to share, so a tree of 200 leaves
    // 800 for the order. In a very narrow card the order's side still asks for at least 1.
    const int total = m_split->width() - m_split->handleWidth();
    m_split->setSizes({qMax(total - width, 1), width});
}

void TFormFinEntOrderDlg::BuildLineColumns()
{
    LayCardLineColumns(
        Grid(), [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); },
        {QStringLiteral("Работы")},
        {{"Название работы", "FinEntRaboty.ShortName", 0, false},
         {"Ед. изм.", "FinEntRaboty.Ediz.NameShort", 0, true},
         {"Примечание", "Info", 0, false},
         {"Отп. цена", "Cost", 0, false},
         {"Кол-во", "Kol", 0, false},
         {"Сумма", "Psum", 0, true},
         {"Цена (прейск.)", "CostPrice", 0, true},
         {"Скидка", "Discount", 0, false},
         {"% НДС", "PercentNds", 0, false},
         {"Сумма НДС", "PsumNds", 0, true},
         {"Сумма с НДС", "PsumSNds", 0, true},
         {"Дата", "RegDat", 0, false},
         {"Сделал", "Employes.Name", 0, false}});
    // The date and the name of who did the work are shown to administrators only; the columns
    // exist for everyone and are just hidden.
    const bool admin = IsNodeAdmin();
    for (const char *field : {"RegDat", "Employes.Name"}) {
        const int index = Grid()->FindColumn(QString::fromLatin1(field));
        if (index >= 0)
            Grid()->SetColumnVisible(index, admin);
    }
    // The columns may be laid again when the card is reopened for editing, but the handlers are
    // connected once. A second connection would open the works' book twice for one click.
    if (m_columnsBound)
        return;
    m_columnsBound = true;
    // Who did the work, from the employees; the works from their book.
    const int employee = Grid()->FindColumn(QStringLiteral("Employes.Name"));
    if (employee >= 0)
        PickOnGridButton(this, employee, EmployesLineBook, QStringLiteral("EmployesId"),
                         QStringLiteral("Employes.Name"));
    const int work = Grid()->FindColumn(QStringLiteral("FinEntRaboty.ShortName"));
    if (work < 0)
        return;
    SetGridColumnKind(Grid(), work, TGridColumnKind::Button);
    connect(Grid(), &TGridView::columnButtonClicked, this, [this, work](int clicked, int) {
        // The signal comes for buttons of other columns too, so the index is compared, and a
        // read-only card ignores the click.
        if (clicked == work && !IsReadOnly())
            Guarded([this] { PickWorks(); });
    });
}

void TFormFinEntOrderDlg::FillWorksTree()
{
    m_tree->clear();
    // clear() deletes the items, so the remembered one would point at freed memory. A new item at
    // the same address could then pass for one already chosen.
    m_lastClicked = nullptr;
    TDMSession *session = GetSession();
    // The macro is the program's own text, not the user's.
    const QString isReg = IsNodeAdmin() ? QString() : QStringLiteral(" and is_reg=1 ");
    std::unique_ptr<TSQLQuery> rows = session->CreateQuery();
    // Users who are not administrators get only the works with is_reg=1.
    OpenClassSQLFile(session, &TpdFinEntRaboty::Class(), rows.get(), QVariantList{isReg},
                     QVariantList{QStringLiteral("IsReg")}, QStringLiteral("GetAllTypes"), nullptr);
    QTreeWidgetItem *group = nullptr;
    QString kod;
    const QIcon groupIcon = style()->standardIcon(QStyle::SP_DirIcon);
    const QIcon workIcon = style()->standardIcon(QStyle::SP_FileIcon);
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString rowKod = rows->FieldByName(QStringLiteral("kod"))->AsString();
        // A new group starts whenever kod differs from the row before, so rows of one group must
        // come together. Rows A, A, B give two groups, while A, B, A would give three. The test
        // for a missing group covers a first row whose kod is empty.
        if (!group || rowKod != kod) {
            kod = rowKod;
            group = new QTreeWidgetItem(m_tree, QStringList{kod});
            group->setIcon(0, groupIcon);
        }
        auto *item = new QTreeWidgetItem(group, QStringList{rows->FieldByName(QStringLiteral("name"))->AsString()});
        item->setIcon(0, workIcon);
        item->setData(0, WorkIdRole, rows->FieldByName(QStringLiteral("id"))->AsString());
    }
    bool ok = false;
    // A setting of "10" gives 10 points; a missing one, text or "0" gives 8.
    const int size = GetUserOrConstStr(QStringLiteral("RABOTY_FONT")).toInt(&ok);
    QFont font = m_tree->font();
    font.setPointSize(ok && size > 0 ? size : 8);
    m_tree->setFont(font);
}

void TFormFinEntOrderDlg::WorkClicked(QTreeWidgetItem *item)
{
    // The first click chooses a work, a click on the chosen one adds it.
    const bool chosen = item == m_lastClicked;
    m_lastClicked = item;
    const QString id = item ? item->data(0, WorkIdRole).toString() : QString();
    // The chosen item stays remembered after an addition, so a third click on the same work adds
    // it once more. Clicking another work in between starts the count again.
    if (!chosen || id.isEmpty() || GetEditMode() == emView)
        return;
    AddWork(StrToID(id));
}

void TFormFinEntOrderDlg::AddWork(TObjectID work)
{
    TpdFinEntOrder *order = WorkOrder();
    if (!order || work.isNull())
        return;
    // A new order may have no ID until it is saved, and the line below has to point at it.
    order->Save();
    TFWPtr<TpdFinEntAccountsLine> line(TFWObject::Create<TpdFinEntAccountsLine>(GetSession()));
    line->SetFinOrderId(order->GetID());
    // The work's ID goes to the line card as its parameter, since the line itself knows only its
    // order so far. The lines are read again after the dialog whatever its outcome.
    ShowEditDialog(TFormFinOrderDlgDlg::Class(), line.get(), emAdd, IDToStr(work), ListNode());
    LinesChanged();
}

void TFormFinEntOrderDlg::EditCurrentLine(int mode)
{
    TpdFinEntAccountsLine *line = CurrentLine();
    // A row just inserted and not yet saved has no ID and cannot be opened in the line card.
    if (!line || !line->HasID())
        return;
    // A card opened for viewing turns any request into viewing, so a line cannot be changed
    // through it.
    if (GetEditMode() == emView)
        mode = emView;
    ShowEditDialog(TFormFinOrderDlgDlg::Class(), line, mode, QVariant(), ListNode());
    if (mode != emView)
        LinesChanged();
}

void TFormFinEntOrderDlg::PickWorks()
{
    TpdFinEntOrder *order = WorkOrder();
    TDataSet *rows = ListController().Dataset();
    if (!order || GetEditMode() == emView || !rows->Active())
        return;
    TSelectParams params;
    params.Session = GetSession();
    params.KeyField = QStringLiteral("ID");
    params.MultiSelect = true;
    if (!SelectFromReferenceBook(WorksBook, params))
        return;
    // One picked work may come back as a plain value, so it is wrapped into a list and the code
    // below handles both answers alike.
    const QVariantList picked =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList() : QVariantList{params.KeyValue};
    if (picked.isEmpty())
        return;
    order->Save();
    // The first picked work goes into the current row, replacing the work there, or into a new row
    // if the grid is empty. A row already being edited keeps what has been typed into it.
    if (rows->IsEmpty())
        rows->Insert();
    else if (!rows->IsEditing())
        rows->Edit();
    // The line knows its order before its work is priced by the order's terms.
    SetLineDocumentID();
    WriteFieldValue(rows, QStringLiteral("FinEntRabotyId"), picked.first());
    rows->Post();
    // The other works become lines of their own, made past the grid. Of three picked, the first
    // fills the row and two new lines are saved here.
    for (int i = 1; i < picked.size(); ++i) {
        TFWPtr<TpdFinEntAccountsLine> line(TFWObject::Create<TpdFinEntAccountsLine>(GetSession()));
        line->SetFinOrderId(order->GetID());
        line->SetFinEntRabotyId(IDFromValue(picked.at(i)));
        line->Save();
    }
    // The lines saved past the grid show up only after this rereading.
    LinesChanged();
    // The rereading has replaced the rows, so the grid starts over from the first one and opens it
    // for editing.
    rows->First();
    rows->Edit();
}

void TFormFinEntOrderDlg::LinesChanged()
{
    TpdFinEntOrder *order = WorkOrder();
    if (!order)
        return;
    // The grid lets go of the cached lines before they are read anew.
    TPDListDataset *rows = ListController().Dataset();
    rows->Close();
    rows->SetPDList(nullptr);
    // This deletes the list the grid was showing, so the dataset has to be closed and parted from
    // it first. The refresh below can then fetch a new one.
    order->FreeLinesCache();
    RefreshLines(false);
    // The sum has to follow the freeing of the cache, otherwise it would be added up from the old
    // lines.
    order->RecalcPSumPrice();
    order->SetModified(true);
    ShowHead();
}

void TFormFinEntOrderDlg::OpenFolderFile()
{
    TpdFinOrder *order = Order();
    if (order && !order->Folder().trimmed().isEmpty())
        OpenAttachment(order->Folder());
}

void TFormFinEntOrderDlg::OpenEmployeeCard()
{
    TpdFinOrder *order = Order();
    if (order && !order->EmployesID().isNull())
        EditReferenceRecordByID(GetSession(), PeopleBook, order->EmployesID());
}

bool TFormFinEntOrderDlg::ApplyChanges()
{
    if (TpdFinEntOrder *order = WorkOrder()) {
        // The file is written only in status 1. WriteOrderFile throws on a refused path or a
        // failed write, and then neither the lines nor the base card's changes are applied.
        if (order->ProcessStatusID() == TObjectID::fromInt(1))
            order->WriteOrderFile();
        if (!order->MemberID().isNull()) {
            TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
            for (int i = 0; i < lines->GetCount(); ++i) {
                TpdFinEntAccountsLine *line = lines->Item(i);
                if (line->RegDat().value() > 0)
                    continue;
                // The same rule as in SetDatFakt, applied again for lines added after the date was
                // set, which that setter did not see.
                line->SetRegDat(order->DatFakt());
                line->SetEmployesId(order->MemberID());
                line->Save();
            }
        }
    }
    // The base comes last, so the lines already have their dates and employee when it applies the
    // order.
    return TFormFinOrderDlg::ApplyChanges();
}

TFormFinEntOrderDlg2::TFormFinEntOrderDlg2(QWidget *owner) : TFormFinEntOrderDlg(owner)
{
    setWindowTitle(QStringLiteral("Заказ на месте"));
    // This variant differs from its parent in the title and in not requiring a receiver;
    // everything else is inherited.
    SetRequiresReceiver(false);
}

void RegisterWorkOrderCards()
{
    // The line card is registered along with the order cards, because AddWork and EditCurrentLine
    // open it by its class.
    RegisterFinOrderDlgDlg();
    // Looking the class up first lets this be called again without registering the card twice.
    if (!FindDocDialogForm(TFormFinEntOrderDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntOrderDlg::Class(), QString());
    if (!FindDocDialogForm(TFormFinEntOrderDlg2::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntOrderDlg2::Class(), QStringLiteral("Заказ на месте"));
}
