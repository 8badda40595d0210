/*
 * Shows the inventory documents as a journal whose rows depend on the task-tree node it was opened
 * from and on a switch for marked documents, those with X = 1. The behaviour class joins the base
 * condition, the node's processes and the mark filter into one SQL condition and creates the list
 * with it. Toggling the switch changes that condition and refreshes the list, and marked rows that
 * then appear are painted grey. The action and the painting are free functions that take the form
 * and a callback, so other forms can use them too.
 */
#include "journal/tmc_journal.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "doc/tmc_doc.h"
#include "form_registry.h"
#include "form_services.h"
#include "grid/grid_view.h"
#include "shell_session.h"

#include <QAction>
#include <QColor>
#include <QMenu>

class TFormTmcDoc::TBehaviour : public TFormFlowcxDoc::TBehaviour
{
public:
    explicit TBehaviour(TFormTmcDoc *journal) : TFormFlowcxDoc::TBehaviour(journal), m_journal(journal) {}

    // The routed journal's condition may name the node's processes already.
    QString WhereCondition() override
    {
        // With no node ProcessCondition is empty, and contains() is true for an empty string, so
        // nothing is added. Otherwise the check keeps the same process filter from standing in the
        // condition twice.
        QString condition = TFormFlowcxDoc::TBehaviour::WhereCondition();
        const QString processes = m_journal->ProcessCondition();
        if (!condition.contains(processes))
            condition += processes;
        return condition + m_journal->MarkedCondition();
    }

    TPDList *CreateDefaultList() override
    {
        return TpdTmcDocList::CreateInWorkPeriod(List().Session(), WhereCondition());
    }

private:
    TFormTmcDoc *m_journal;
};

TFormTmcDoc::TFormTmcDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Документы ТМС"));
    ListController().SetObjectClass(&TpdTmcDoc::Class());
    ListController().SetListClass(&TpdTmcDocList::Class());
    // The first entry spells out std::pair so that the list's element type can be deduced; the
    // bare braces after it rely on that.
    for (const auto &[caption, field] : {std::pair{"Бизнес-процесс", "FlowProcessName"},
                                         {"Поставщик", "SupplierName"},
                                         {"Получатель", "RecipientName"},
                                         {"Договор", "ContractName"},
                                         {"Владелец", "Owner"},
                                         {"Изменен", "ChangeTime"},
                                         {"Вал.", "Currency.Kod"},
                                         {"Сумма в валюте", "PSumTotal"},
                                         {"Дата", "Dat"},
                                         {"№", "NumStr"},
                                         {"№ рег.", "NumReg"},
                                         {"Дата рег.", "DatReg"},
                                         {"Примечание", "Rem"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    if (QAction *copy = ListAction(TListAction::Copy))
        copy->setVisible(true);

    QAction *marked = NewMarkedAction(this, [this] { ToggleMarkedExecute(); });
    m_actions.insert(marked->objectName(), marked);

    ShowMarkedRowsGrey(this, [this](int row) { return MarkedRow(row); });
}

std::unique_ptr<TListBehaviour> TFormTmcDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormTmcDoc::ProcessCondition() const
{
    // A form opened without a tree node gets no process filter. A filter node with no parent falls
    // back to its own ID.
    TFormTreeNode *node = ListNode();
    if (!node)
        return QString();
    // A filter node copies a list node: the processes are the list node's.
    TFormTreeNode *processNode = !node->FilterName().isEmpty() && node->Parent() ? node->Parent() : node;
    return TpdTmcDocList::GetTreeCondition(ListController().Session(), processNode->ID());
}

QString TFormTmcDoc::MarkedCondition() const
{
    // The brackets are needed because "or" binds more loosely than "and": without them a row with
    // a null x would pass whatever the conditions before it say. The text opens with "and", so it
    // can only follow another condition.
    return m_showMarked ? QString() : QStringLiteral(" and ( x = 0 or x is null ) ");
}

void TFormTmcDoc::ToggleMarkedExecute()
{
    // The flag has to change before the refresh, as MarkedCondition reads it when the condition is
    // built.
    m_showMarked = !m_showMarked;
    RefreshExecute(true);
}

bool TFormTmcDoc::MarkedRow(int sourceRow) const
{
    TPDListDataset *dataset = ListController().Dataset();
    TPDList *rows = dataset ? dataset->PDList() : nullptr;
    // The painting callback may ask about a row while there is no dataset or the list is shorter
    // than the grid expects; such rows count as unmarked.
    if (!rows || sourceRow < 0 || sourceRow >= rows->GetCount())
        return false;
    auto *doc = dynamic_cast<TpdTmcDoc *>(rows->GetItem(sourceRow));
    return doc && doc->X() == 1;
}

QAction *NewMarkedAction(QWidget *form, std::function<void()> toggle)
{
    auto *marked = new QAction(QStringLiteral("aX"), form);
    marked->setObjectName(QStringLiteral("aX"));
    marked->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_P));
    marked->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    marked->setVisible(false);
    form->addAction(marked);
    // The form is both the action's parent and the connection's context, so both end with it. The
    // toggle runs through Guarded, like the stock sheet's account button.
    QObject::connect(marked, &QAction::triggered, form, [toggle = std::move(toggle)] { Guarded(toggle); });
    return marked;
}

void ShowMarkedRowsGrey(TFormBaseCxGrid *form, std::function<bool(int sourceRow)> marked)
{
    const auto paint = [form, marked] {
        form->Grid()->SetRowColors([marked](int row) -> QPair<QColor, QColor> {
            if (marked(row))
                return {QColor::fromRgb(0xE4, 0xE4, 0xE4), QColor()};
            return {};
        });
    };
    paint();
    // The earlier handler is copied before the field is overwritten, and it runs first, so calls
    // to this function stack up instead of replacing what was set. The colours are then set again
    // for the new dataset.
    auto previous = form->ListController().OnGridDataSetChanged;
    form->ListController().OnGridDataSetChanged = [previous, paint](TDataSet *dataSet) {
        if (previous)
            previous(dataSet);
        paint();
    };
}

void RegisterTmcJournal()
{
    // The flag covers the node's script alone; the form class is looked up by name on each call.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        RegisterSchemaScript(QStringLiteral("inventory.journal"), InventoryDataOrder,
                             TreeNodeInsertSQL(-13010, InventoryFolderID, QStringLiteral("Документы ТМС"),
                                               QString::fromLatin1(InventoryLibrary), QStringLiteral("TFormTmcDoc"),
                                               13010, 10));
    }
    if (!FindFormClass(TFormTmcDoc::Class().ClassName()))
        RegisterFormClass(TFormTmcDoc::Class(), QStringLiteral("Документы ТМС"));
}
