/*
 * Builds the three journals of blank documents: their columns, the lists they load for the working
 * period and their administrative menu items. Each constructor binds the list controller to a
 * document and list class, shapes the grid and adds the items; the nested behaviour then supplies
 * the list or the condition for a load. FormShow hides the items from users without the repair
 * right, and the commands test that right again before they write. RegisterBsoJournals hands over
 * the schema scripts once per run of the program and registers the form classes, which may be
 * taken out and registered again.
 */
#include "journals/bso_journals.h"

#include "blanks_schema.h"
#include "db/db_schema.h"
#include "docs/bso_doc.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "gen2/bso_new.h"
#include "grid/grid_view.h"
#include "journals/bso_convert.h"
#include "journals/bso_process_seed.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_services.h"
#include "reference_pickers.h"
#include "script/script_functions.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <QAction>
#include <QMenu>

namespace {

const QString InCaption = QStringLiteral("Поступление БСО");
const QString OutCaption = QStringLiteral("Выбытие БСО");
const QString NewCaption = QStringLiteral("Движение БСО");
const QString MoneyFormat = QStringLiteral("#,###.##");
// The processes' reference book and its list of one domain class.
constexpr int ProcessBook = 6032;
constexpr int ProcessByClassList = 19;
// The first-generation receipt list built for the working period.
constexpr int PeriodList = 11;
// The balloon's information icon.
constexpr int InfoIcon = 1;

// A designed column. The field is the key under which the grid is searched, so captions may
// repeat; the caption holds UTF-8 and the field Latin-1.
struct TJournalColumn
{
    const char *caption;
    const char *field;
    bool visible;
    // Makes the column a number shown with MoneyFormat; the first-generation counts use it too.
    // False leaves kind and format as they are.
    bool money;
    int band;
};

// The administrator's sub-menu of a journal's popup menu.
QMenu *AdminMenu(TFormBaseCxGrid *journal)
{
    // Looked up by object name. When the popup menu has no such entry, the items go into the menu
    // itself.
    QMenu *admin = journal->MainMenu()->findChild<QMenu *>(QStringLiteral("btAdmin"));
    return admin ? admin : journal->MainMenu();
}

// The journal owns the action and is the context of the connection, so both end with it and a
// handler may capture the form's this. Handlers run inside Guarded.
QAction *AddItem(TFormBaseCxGrid *journal, QMenu *menu, const char *name, const QString &caption,
                 std::function<void()> handler)
{
    auto *action = new QAction(caption, journal);
    action->setObjectName(QString::fromLatin1(name));
    QObject::connect(action, &QAction::triggered, journal, [handler = std::move(handler)] { Guarded(handler); });
    menu->addAction(action);
    return action;
}

} // namespace

// --- shared ---

bool BsoJournal::MayRepair(TFormBaseCxGrid *journal)
{
    IListServices &services = ListServices();
    return services.IsAdministrator() || services.IsTreeNodeAdmin(journal->ListNode());
}

// FormShow only sets the visibility of the items; the commands call this as they start, so the
// right is judged at that moment too.
void BsoJournal::RequireRepairRight(TFormBaseCxGrid *journal)
{
    if (!MayRepair(journal))
        throw Exception(QStringLiteral("Недостаточно прав для выполнения операции"));
}

// Tests the right, lets the user pick the process, then converts document by document. The callers
// treat zero as nothing to reload.
int BsoJournal::ConvertSelected(TFormFlowcxDoc *journal, const QString &pdClass, bool receipt)
{
    RequireRepairRight(journal);
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = ProcessByClassList;
    params.FilterValue = pdClass;
    params.ReadOnly = true;
    params.AutoCommit = true;
    params.Session = journal->GetSession();
    if (!SelectFromReferenceBook(ProcessBook, params))
        return 0;
    // The key may come as a list, whose first element counts. An empty list yields an invalid
    // value, which the next test treats like no choice.
    QVariant picked = params.KeyValue;
    if (picked.typeId() == QMetaType::QVariantList)
        picked = picked.toList().value(0);
    if (!picked.isValid() || picked.isNull())
        return 0;
    const TObjectID process = StrToID(picked.toString());
    TDMSession *session = journal->GetSession();
    int converted = 0;
    journal->ListController().ForEachSelected(
        QVariant(), false,
        [&](TPDObject *object, const QVariant &) {
            auto *old = dynamic_cast<TpdBSODoc *>(object);
            if (!old)
                return;
            // The converter hands over ownership, and this pointer frees the document at the end
            // of the pass; the balloon text has to be built before that.
            TFWPtr<TpdBSODocNew> doc(ConvertBsoDoc(session, old, process, receipt));
            ShowTrayHint(ConvertHintTitle(receipt), ConvertHintText(doc.get()), InfoIcon);
            ++converted;
        },
        false);
    // The converter writes without committing, so this one commit covers the whole selection; an
    // exception that leaves the loop goes past it.
    session->Commit();
    return converted;
}

namespace {

// Shapes the designed columns (adding those the journal has none of).
void DesignColumns(TGridView *grid, const QList<TJournalColumn> &columns,
                   const std::function<int(const QString &caption, const QString &field)> &add)
{
    for (const TJournalColumn &c : columns) {
        const QString field = QString::fromLatin1(c.field);
        // Only a field the grid does not have is added, and add has to return the index of the new
        // column, since it is read back at once.
        int index = grid->FindColumn(field);
        if (index < 0)
            index = add(QString::fromUtf8(c.caption), field);
        TGridColumn column = grid->Column(index);
        column.Caption = QString::fromUtf8(c.caption);
        column.Visible = c.visible;
        column.Band = c.band;
        if (c.money) {
            column.Kind = TGridColumnKind::Number;
            column.Format = MoneyFormat;
        }
        grid->UpdateColumn(index, column);
    }
}

} // namespace

// --- receipts ---

class TFormBsoDocIn::TBehaviour : public TFormBehaviour<TFormBsoDocIn, TFormFlowcxDoc::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // Only PeriodList is answered here, with receipts bounded by both ends of the working period;
    // another number goes to the inherited lists.
    TPDList *CreateNumberedList() override
    {
        if (List().ListNumber != PeriodList)
            return TFormFlowcxDoc::TBehaviour::CreateNumberedList();
        return TpdBsoDocInList::CreateByFilter(List().Session(), WhereCondition(), GetDateWPeriodBegin(),
                                               GetDateWPeriodEnd());
    }
};

TFormBsoDocIn::TFormBsoDocIn(QWidget *owner) : TFormFlowDoc2(owner)
{
    setWindowTitle(InCaption);
    ListController().SetObjectClass(&TpdBSODocIn::Class());
    ListController().SetListClass(&TpdBsoDocInList::Class());
    ListController().ListNumber = PeriodList;
    DesignColumns(Grid(),
                  {{"Идентификатор", "ID", true, false, 0},
                   {"Входящий номер", "NumIn", true, false, 0},
                   {"Входящая дата", "DatIn", true, false, 0},
                   {"Внутренний номер", "NumReg", true, false, 0},
                   {"Внутренняя дата", "DatReg", true, false, 0},
                   {"Поставщик", "NameIn", true, false, 0},
                   {"Получатель", "NameOut", true, false, 0},
                   {"Кол-во БСО", "PCount", true, true, 0},
                   {"Валюта", "CurrencyKod", true, false, 0},
                   {"Сумма в валюте", "PSumCur", true, true, 0},
                   {"Сумма в НДЕ", "PSumNde", true, true, 0},
                   {"Бизнес процесс", "FlowProcessName", true, false, 0},
                   {"Сумма НДС в валюте", "PSumNdsCur", false, true, 0},
                   {"Сумма НДС в НДЕ", "PSumNdsNde", false, true, 0},
                   {"Сумма в валюте с НДС", "PSumWithNdsCur", false, true, 0},
                   {"Сумма в НДЕ с НДС", "PSumWithNdsNde", false, true, 0},
                   {"Тип документа", "DocTypeName", false, false, 0},
                   {"Пользователь", "Owner", false, false, 0},
                   {"Время изменения", "ChangeTime", false, false, 0}},
                  [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); });
    // The process offered must be of class TpdBSODocNew. The journal reloads only when at least
    // one document was converted, so not after a cancelled pick.
    m_convert = AddItem(this, AdminMenu(this), "miConvertNew", QStringLiteral("Сформировать новое БСО"), [this] {
        if (BsoJournal::ConvertSelected(this, QStringLiteral("TpdBSODocNew"), true))
            RefreshExecute(true);
    });
}

std::unique_ptr<TListBehaviour> TFormBsoDocIn::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormBsoDocIn::FormShow()
{
    // Opened without automatic commit, the journal only shows.
    if (!ListController().AutoCommit())
        SetReadOnly(true);
    // The item follows the rights alone, not the read-only state set above.
    m_convert->setVisible(BsoJournal::MayRepair(this));
    TFormFlowDoc2::FormShow();
}

// --- disposals ---

class TFormBsoDocOut::TBehaviour : public TFormBehaviour<TFormBsoDocOut, TFormFlowcxDoc::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // Every load builds the disposals of the working period anew.
    TPDList *CreateDefaultList() override
    {
        return TpdBsoDocOutList::CreateByFilter(List().Session(), WhereCondition(), GetDateWPeriodBegin(),
                                                GetDateWPeriodEnd());
    }
    // A numbered load gives the same list, so a list number makes no difference in this journal.
    TPDList *CreateNumberedList() override { return CreateDefaultList(); }
};

TFormBsoDocOut::TFormBsoDocOut(QWidget *owner) : TFormFlowDoc2(owner)
{
    setWindowTitle(OutCaption);
    ListController().SetObjectClass(&TpdBSODocOut::Class());
    ListController().SetListClass(&TpdBsoDocOutList::Class());
    DesignColumns(Grid(),
                  {{"Идентификатор", "ID", true, false, 0},
                   {"Внутренний номер", "NumReg", true, false, 0},
                   {"Внутренняя дата", "DatReg", true, false, 0},
                   {"Поставщик", "NameIn", true, false, 0},
                   {"Получатель", "NameOut", true, false, 0},
                   {"Кол-во БСО", "PCount", true, true, 0},
                   {"Сумма в НДЕ", "PSumNde", true, true, 0},
                   {"Бизнес процесс", "FlowProcessName", true, false, 0},
                   {"Тип документа", "DocTypeName", false, false, 0},
                   {"Пользователь", "Owner", false, false, 0},
                   {"Время изменения", "ChangeTime", false, false, 0}},
                  [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); });
    QMenu *admin = AdminMenu(this);
    // Both conversions of a disposal pass false for receipt and differ only in the class of the
    // process offered: movement here, write-off below.
    m_convertMove = AddItem(this, admin, "miConvertMove", QStringLiteral("Создать БСО новное перемещение"), [this] {
        if (BsoJournal::ConvertSelected(this, QStringLiteral("TpdBSODocMoveNew"), false))
            RefreshExecute(true);
    });
    m_convertOut = AddItem(this, admin, "miConvertOut", QStringLiteral("Создать БСО новное списание"), [this] {
        if (BsoJournal::ConvertSelected(this, QStringLiteral("TpdBSODocOutNew"), false))
            RefreshExecute(true);
    });
    // Goes into the popup menu itself, not the administrators' sub-menu, so only FormShow keeps it
    // from other users' sight.
    m_packDates = AddItem(this, MainMenu(), "miPackDates", QStringLiteral("skript"), [this] { RepairPackDates(); });
}

std::unique_ptr<TListBehaviour> TFormBsoDocOut::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormBsoDocOut::FormShow()
{
    if (!ListController().AutoCommit())
        SetReadOnly(true);
    const bool admin = BsoJournal::MayRepair(this);
    // One answer applies to all three items; a new administrative item has to join this list to be
    // hidden as well.
    for (QAction *item : {m_convertMove, m_convertOut, m_packDates})
        item->setVisible(admin);
    TFormFlowDoc2::FormShow();
}

// Public, so it can be called without the menu item; the right is therefore tested here first. The
// repair commits by itself, and the journal reloads whatever number it reports.
void TFormBsoDocOut::RepairPackDates()
{
    BsoJournal::RequireRepairRight(this);
    RepairBsoPackDates(GetSession());
    RefreshExecute(true);
}

// --- second generation ---

class TFormBsoDocNew::TBehaviour : public TFormBehaviour<TFormBsoDocNew, TFormFlowcxDoc::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // Joins the inherited condition, that of the tree node and the period. The node part is
    // appended as it comes, so GetTreeCondition has to bring its own connective, and the text
    // before the final " and " must not be empty.
    QString WhereCondition() override
    {
        QString condition = TFormFlowcxDoc::TBehaviour::WhereCondition();
        // Without a node, or when the session's mapper for the class is not a TdmBsoDocNew, the
        // node part is left out.
        if (TFormTreeNode *node = Owner().ListNode()) {
            if (auto *dm = dynamic_cast<TdmBsoDocNew *>(List().Session()->GetDMObjectForClass(&TpdBSODocNew::Class())))
                condition += dm->GetTreeCondition(node->ID());
        }
        return condition + QStringLiteral(" and ") +
               FilterByPeriod(QStringLiteral("dat_reg"), GetDateWPeriodBegin(), GetDateWPeriodEnd());
    }
};

TFormBsoDocNew::TFormBsoDocNew(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(NewCaption);
    ListController().SetObjectClass(&TpdBSODocNew::Class());
    ListController().SetListClass(&TpdBSODocNewList::Class());
    TGridView *grid = Grid();
    // The bands come first, because the columns below refer to them by position, from 0 for
    // "Документ" to 3 for "Получатель".
    grid->SetBands({TGridBand{QStringLiteral("Документ")}, TGridBand{QStringLiteral("Описание документа")},
                    TGridBand{QStringLiteral("Поставщик")}, TGridBand{QStringLiteral("Получатель")}});
    // The status, process and state columns stand in the band "Документ".
    for (const char *field : {"ProcessStatusID", "FlowProcessName", "ConditionID"}) {
        const int index = grid->FindColumn(QString::fromLatin1(field));
        if (index < 0)
            continue;
        TGridColumn column = grid->Column(index);
        column.Band = 0;
        grid->UpdateColumn(index, column);
    }
    // Captions repeat between supplier and recipient; field and band tell them apart, such as
    // PdrSrc.Name in band 2 and PdrTgt.Name in band 3.
    DesignColumns(grid,
                  {{"Номер", "NumReg", true, false, 0},
                   {"Дата", "DatReg", true, false, 0},
                   {"ID", "ID", true, false, 1},
                   {"Кол-во", "PCount", true, false, 1},
                   {"Сумма", "PSum", true, false, 1},
                   {"Подразделение", "PdrSrc.Name", true, false, 2},
                   {"МОЛ", "MolSrc.Name", true, false, 2},
                   {"Организация", "Src", true, false, 2},
                   {"Подразделение", "PdrTgt.Name", true, false, 3},
                   {"МОЛ", "MolTgt.Name", true, false, 3},
                   {"Организация", "Tgt", true, false, 3}},
                  [this](const QString &caption, const QString &field) { return AddDesignedColumn(caption, field); });
    m_repair = AddItem(this, AdminMenu(this), "miRepairPeriod", QStringLiteral("Запустить чинилку по периоду"),
                       [this] { RepairPeriod(); });
}

std::unique_ptr<TListBehaviour> TFormBsoDocNew::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormBsoDocNew::FormShow()
{
    m_repair->setVisible(BsoJournal::MayRepair(this));
    TFormFlowcxDoc2::FormShow();
}

// Only the beginning of the working period bounds the run; its end is not passed on. The repair
// commits on its own before the journal reloads.
void TFormBsoDocNew::RepairPeriod()
{
    BsoJournal::RequireRepairRight(this);
    RepairBsoNewDocs(GetSession(), GetDateWPeriodBegin());
    RefreshExecute(true);
}

// --- registration ---

namespace {

// The first-generation kinds their journals offer in a new database: one
// process per kind with its numbering, its dialog and the invoice as its
// printed form.
QString FirstGenerationProcesses()
{
    // The order of the rows is part of the data: ids and codes are dealt out by position, from
    // -1301701 with BSO_OLD_1 to -1301712 with BSO_OLD_12. A kind put in the middle would renumber
    // those after it.
    const struct
    {
        // 6033 and 10002 repeat the GetTreeID values of the receipt and disposal journals and have
        // to stay equal to them, or the processes would point at another node.
        int node;
        const char *pdClass;
        const char *form;
        const char *name;
    } kinds[] = {
        {6033, "TpdBSODocInOrg", "TFormInDetailsOrg", "Поступление от организаций"},
        {6033, "TpdBSODocInPdr", "TFormInDetailsPdr", "Поступление БСО от подразделений"},
        {6033, "TpdBSODocInLievePdr", "TFormInDetailsLievePdr", "Начальные остатки по подразделениям"},
        {6033, "TpdBSODocInLieveOrg", "TFormInDetailsLieveOrg", "Начальные остатки по организациям"},
        {6033, "TpdBSODocInComPdr", "TFormInDetailsComPdr", "Оприходование на внутреннее подразделение"},
        {6033, "TpdBSODocInComOrg", "TFormInDetailsComOrg", "Оприходование на организацию"},
        {10002, "TpdBSODocOutPdr", "TFormOutDetailsPdr", "Внутреннее перемещение БСО"},
        {10002, "TpdBSODocOutOrg", "TFormOutDetailsOrg", "Перемещение БСО на организацию"},
        {10002, "TpdBSODocOutWOffPdr", "TFormOutDetailsWOffPdr", "Списание БСО с подразделения"},
        {10002, "TpdBSODocOutWOffOrg", "TFormOutDetailsWOffOrg", "Списание БСО с организации"},
        {10002, "TpdBSODocOutPdrOrg", "TFormOutDetailsPdrOrg", "Перемещение БСО с организации"},
        {10002, "TpdBSODocOutWOffByNum", "TFormOutWoffByNumDetails", "Списание БСО по номерам"},
    };
    QString sql;
    qint64 id = -1301701;
    int number = 1;
    // The empty argument is the close procedure, so these processes get no close entry, only a
    // printed form.
    for (const auto &kind : kinds)
        sql +=
            BsoProcessSeedSQL({id--, QStringLiteral("BSO_OLD_%1").arg(number++), QString::fromUtf8(kind.name),
                               QString::fromLatin1(kind.pdClass), QString::fromLatin1(kind.form), kind.node, QString(),
                               QStringLiteral("Приходно-расходная накладная"), QStringLiteral("TFormRepInvoice")});
    return sql;
}

} // namespace

void RegisterBsoJournals()
{
    // Outlives UnregisterBsoJournals, so a later registration brings back the forms without
    // handing over the scripts a second time.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        const QString library = QString::fromLatin1(BlanksLibrary);
        // The nodes use negated tree numbers, -6033, -10002 and -6018; the process rows carry the
        // first two as tree_id.
        RegisterSchemaScript(QStringLiteral("blanks.journals"), BlanksDataOrder,
                             TreeNodeInsertSQL(-TFormBsoDocIn::GetTreeID(), BlanksFolderID, InCaption, library,
                                               QStringLiteral("TFormBsoDocIn"), TFormBsoDocIn::GetTreeID(), 10) +
                                 TreeNodeInsertSQL(-TFormBsoDocOut::GetTreeID(), BlanksFolderID, OutCaption, library,
                                                   QStringLiteral("TFormBsoDocOut"), TFormBsoDocOut::GetTreeID(), 11) +
                                 TreeNodeInsertSQL(-TFormBsoDocNew::GetTreeID(), BlanksFolderID, NewCaption, library,
                                                   QStringLiteral("TFormBsoDocNew"), TFormBsoDocNew::GetTreeID(), 12));
        // One step further in the order than the nodes, which the process rows refer to.
        RegisterSchemaScript(QStringLiteral("blanks.journals.processes"), BlanksDataOrder + 1,
                             FirstGenerationProcesses());
    }
    const struct
    {
        const TFormClass *form;
        const QString &caption;
    } journals[] = {{&TFormBsoDocIn::Class(), InCaption},
                    {&TFormBsoDocOut::Class(), OutCaption},
                    {&TFormBsoDocNew::Class(), NewCaption}};
    // A class already in the registry is passed over, so a repeated call adds nothing.
    for (const auto &journal : journals)
        if (!FindFormClass(journal.form->ClassName()))
            RegisterFormClass(*journal.form, journal.caption);
}

void UnregisterBsoJournals()
{
    for (const TFormClass *form : {&TFormBsoDocIn::Class(), &TFormBsoDocOut::Class(), &TFormBsoDocNew::Class()})
        UnRegisterFormClass(*form);
}
