/*
 * Sets up the list of orders: its classes, columns, actions and the SQL condition that filters it.
 * The list behaviour adds the journal's MarkedCondition to the inherited condition, so the flag
 * flipped by ToggleMarkedExecute decides which rows are read. The same flag decides whether
 * MarkExecute may write. Both bulk actions pass a small step to RunOnSelectedOrders, which applies
 * it to an order and saves that order.
 */
#include "orders/cd_fin_order_journal.h"

#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "orders/fin_order.h"
#include "shell_session.h"

#include <QAction>
#include <QMenu>

// The orders of the node's processes; marked ones only in the X view.
class TFormFinOrder::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    explicit TBehaviour(TFormFinOrder *journal) : TFormFlowcxDoc::TBehaviour(journal), m_journal(journal) {}

    QString WhereCondition() override
    {
        // The journal's part starts with " and ", so it can only extend a base condition that is
        // not empty. The call is virtual, so a derived journal's own MarkedCondition is used here.
        return TFormFlowcxDoc::TBehaviour::WhereCondition() + m_journal->MarkedCondition();
    }

private:
    TFormFinOrder *m_journal;
};

namespace {

QAction *NewJournalAction(TFormFinOrder *journal, const char *name, const QString &caption, const QKeySequence &keys,
                          std::function<void()> handler)
{
    auto *action = new QAction(caption, journal);
    action->setObjectName(QString::fromLatin1(name));
    action->setShortcut(keys);
    // Limits the shortcut to the journal and its child widgets, so the same keys pressed in
    // another window do not reach this action.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    journal->addAction(action);
    // The connection keeps its own copy of the handler, and naming the journal as context ends the
    // connection when the journal is destroyed.
    QObject::connect(action, &QAction::triggered, journal, [handler = std::move(handler)] { Guarded(handler); });
    return action;
}

} // namespace

TFormFinOrder::TFormFinOrder(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Заказ"));
    ListController().SetObjectClass(&TpdFinOrder::Class());
    ListController().SetListClass(&TpdFinOrderList::Class());
    // The first pair spells out its type so that the braced pairs after it can follow it. Captions
    // hold Cyrillic text and need fromUtf8; field paths are plain ASCII.
    for (const auto &[caption, field] : {std::pair{"№", "Num"},
                                         {"Дата", "Dat"},
                                         {"Дата окончания", "DatEnd"},
                                         {"Название", "Org.Name"},
                                         {"Код организации", "OrgID"},
                                         {"Договор", "Contract.ContractName"},
                                         {"Скидка %", "Discount"},
                                         {"Сумма", "PSumPrice"},
                                         {"Сумма скидки", "PSumDiscount"},
                                         {"К оплате", "PSumOpl"},
                                         {"Примечание", "Rem"},
                                         {"Тел.", "ClientPhone"},
                                         {"К сроку", "DatPlan"},
                                         {"Выполнен", "DatFakt"},
                                         {"Выдано", "DatSettling"},
                                         {"Долг", "PSumDolg"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));

    QAction *view = NewJournalAction(this, "aX", QStringLiteral("aX"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P),
                                     [this] { ToggleMarkedExecute(); });
    view->setVisible(false);
    QAction *mark = NewJournalAction(this, "ToX", QStringLiteral("ToX"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_X),
                                     [this] { MarkExecute(); });
    mark->setVisible(false);
    QAction *settling =
        NewJournalAction(this, "pmSettling", QStringLiteral("Выдано"), QKeySequence(), [this] { SettlingExecute(); });
    if (MainMenu())
        MainMenu()->addAction(settling);
    for (QAction *action : {view, mark, settling})
        m_actions.insert(action->objectName(), action);
}

std::unique_ptr<TListBehaviour> TFormFinOrder::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormFinOrder::MarkedCondition() const
{
    // In SQL "x = 0" is not true for a null x, so without the second test orders that were never
    // marked would vanish from the list. The brackets keep the "or" from loosening the conditions
    // before it.
    return m_showMarked ? QString() : QStringLiteral(" and ( x = 0 or x is null ) ");
}

void TFormFinOrder::ToggleMarkedExecute()
{
    m_showMarked = !m_showMarked;
    RefreshExecute(true);
}

void TFormFinOrder::RunOnSelectedOrders(const std::function<void(TpdFinOrder *order)> &step)
{
    if (ListIsEmpty())
        return;
    // A document of another class throws instead of being skipped. Steps only set fields, because
    // the save follows here.
    RunOnSelected([&step](TpdFlowDoc *doc) {
        auto *order = dynamic_cast<TpdFinOrder *>(doc);
        if (!order)
            throw Exception(QStringLiteral("Документ не является заказом"));
        step(order);
        order->Save();
    });
}

void TFormFinOrder::MarkExecute()
{
    if (!m_showMarked)
        return;
    RunOnSelectedOrders([](TpdFinOrder *order) { order->SetX(1); });
}

void TFormFinOrder::SettlingExecute()
{
    // The working date is read once, so all orders of one run get the same day.
    const TDateTime day = GetDateWork();
    RunOnSelectedOrders([day](TpdFinOrder *order) { order->SetDatSettling(day); });
}

void RegisterFinOrderJournal()
{
    if (!FindFormClass(TFormFinOrder::Class().ClassName()))
        RegisterFormClass(TFormFinOrder::Class(), QStringLiteral("Заказ"));
}
