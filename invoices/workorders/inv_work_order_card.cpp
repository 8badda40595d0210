#include "workorders/inv_work_order_card.h"

#include "dataset/pd_list_dataset.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "forms/inv_card_parts.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_session.h"
#include "workorders/inv_work_order.h"

#include <QHBoxLayout>
#include <QTreeWidget>

namespace {

constexpr int WorkIdRole = Qt::UserRole + 1;

} // namespace

TFormFinEntOrderDlg::TFormFinEntOrderDlg(QWidget *owner) : TFormFinOrderDlg(owner)
{
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("tvRaboty"));
    m_tree->setHeaderHidden(true);
    if (auto *box = qobject_cast<QBoxLayout *>(layout()))
        box->addWidget(m_tree);
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item) { Guarded([this, item] { WorkClicked(item); }); });
    TDataSet *lines = ListController().Dataset();
    lines->BeforeInsert = [this](TDataSet *) {
        TpdFinEntOrder *order = WorkOrder();
        if (order && order->PdrId().isNull())
            FormMessage(QStringLiteral("Сообщение"), QStringLiteral("Заполните подразделение"));
    };
}

TpdFinEntOrder *TFormFinEntOrderDlg::WorkOrder() const
{
    return dynamic_cast<TpdFinEntOrder *>(Order());
}

void TFormFinEntOrderDlg::ApplyDiscount()
{
    if (TpdFinEntOrder *order = WorkOrder())
        order->ApplyDiscountBySum();
}

void TFormFinEntOrderDlg::SetLineDocumentID()
{
    auto *rows = dynamic_cast<TPDListDataset *>(ListController().Dataset());
    auto *line = rows ? dynamic_cast<TpdFinEntAccountsLine *>(rows->GetCurrentObject()) : nullptr;
    if (line && WorkOrder())
        line->SetFinOrderId(WorkOrder()->GetID());
}

void TFormFinEntOrderDlg::OpenEditing()
{
    TFormFinOrderDlg::OpenEditing();
    TpdFinEntOrder *order = WorkOrder();
    if (!order)
        return;
    BuildLineColumns();
    if (GetEditMode() == emCopy)
        order->SetModified(true);
    m_tree->setVisible(GetEditMode() != emView);
    if (GetEditMode() != emView)
        FillWorksTree();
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
    const bool admin = ListServices().IsTreeNodeAdmin(ListNode());
    for (const char *field : {"RegDat", "Employes.Name"}) {
        const int index = Grid()->FindColumn(QString::fromLatin1(field));
        if (index >= 0)
            Grid()->SetColumnVisible(index, admin);
    }
}

void TFormFinEntOrderDlg::FillWorksTree()
{
    m_tree->clear();
    m_lastClicked = nullptr;
    TDMSession *session = GetSession();
    const bool admin = ListServices().IsTreeNodeAdmin(ListNode());
    // The macro is the program's own text, not the user's.
    const QString isReg = admin ? QString() : QStringLiteral(" and is_reg=1 ");
    std::unique_ptr<TSQLQuery> rows = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinEntRaboty::Class(), rows.get(), QVariantList{isReg},
                     QVariantList{QStringLiteral("IsReg")}, QStringLiteral("GetAllTypes"), nullptr);
    QTreeWidgetItem *group = nullptr;
    QString kod;
    for (rows->First(); !rows->Eof(); rows->Next()) {
        const QString rowKod = rows->FieldByName(QStringLiteral("kod"))->AsString();
        if (!group || rowKod != kod) {
            kod = rowKod;
            group = new QTreeWidgetItem(m_tree, QStringList{kod});
        }
        auto *item = new QTreeWidgetItem(group, QStringList{rows->FieldByName(QStringLiteral("name"))->AsString()});
        item->setData(0, WorkIdRole, rows->FieldByName(QStringLiteral("id"))->AsString());
    }
    bool ok = false;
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
    if (!chosen || id.isEmpty() || GetEditMode() == emView)
        return;
    AddWork(StrToID(id));
}

void TFormFinEntOrderDlg::AddWork(TObjectID work)
{
    TpdFinEntOrder *order = WorkOrder();
    if (!order || work.isNull())
        return;
    order->Save();
    TFWPtr<TpdFinEntAccountsLine> line(TFWObject::Create<TpdFinEntAccountsLine>(GetSession()));
    line->SetFinOrderId(order->GetID());
    line->SetFinEntRabotyId(work);
    line->SetKol(1);
    line->Save();
    order->FreeLinesCache();
    order->RecalcPSumPrice();
    order->SetModified(true);
    RefreshLines(false);
    ShowHead();
}

bool TFormFinEntOrderDlg::ApplyChanges()
{
    if (TpdFinEntOrder *order = WorkOrder()) {
        if (order->ProcessStatusID() == TObjectID::fromInt(1))
            order->WriteOrderFile();
        if (!order->MemberID().isNull()) {
            TpdFinEntAccountsLineList *lines = order->GetAccountsLines();
            for (int i = 0; i < lines->GetCount(); ++i) {
                TpdFinEntAccountsLine *line = lines->Item(i);
                if (line->RegDat().value() > 0)
                    continue;
                line->SetRegDat(order->DatFakt());
                line->SetEmployesId(order->MemberID());
                line->Save();
            }
        }
    }
    return TFormFinOrderDlg::ApplyChanges();
}

TFormFinEntOrderDlg2::TFormFinEntOrderDlg2(QWidget *owner) : TFormFinEntOrderDlg(owner)
{
    setWindowTitle(QStringLiteral("Заказ на месте"));
    SetRequiresReceiver(false);
}

void RegisterWorkOrderCards()
{
    if (!FindDocDialogForm(TFormFinEntOrderDlg::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntOrderDlg::Class(), QString());
    if (!FindDocDialogForm(TFormFinEntOrderDlg2::Class().ClassName(), true))
        RegisterDocDialogForm(TFormFinEntOrderDlg2::Class(), QStringLiteral("Заказ на месте"));
}
