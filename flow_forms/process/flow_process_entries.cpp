/*
 * Provides two grid forms over a process's entries, the pickers that open them modally, and their
 * registration with the form registry and the task tree. The first form offers the entries of one
 * process and kind, and limits what users who are not administrators see and change. The second
 * works in two modes: as a dialog on a process it edits the entry list held by that process's
 * working copy, and as a numbered list it offers the export entries for selection. The pickers
 * pass process and kind through the filter value, so its layout must match what each form's list
 * creation reads.
 */
#include "process/flow_process_entries.h"

#include "dataset/pd_list_dataset.h"
#include "model/flow_process.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "form_services.h"
#include "grid/grid_model.h"
#include "grid/grid_view.h"
#include "list/grid_builders.h"
#include "list/list_services.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_object.h"
#include "sql/sql_session.h"
#include "fw_unit_of_work.h"

#include <QAction>
#include <QLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QTabBar>
#include <QToolBar>

namespace {

// These captions serve both as window titles and as the names under which the forms are registered
// and placed in the tree.
const QString EntriesCaption = QStringLiteral("Процедуры");
const QString ExportCaption = QStringLiteral("Экспорт");

// The grid finds its data by field name, so the names passed here must match the entry's fields;
// the code below also looks columns up by them.
void AddColumn(TGridView *grid, const QString &caption, const QString &field, TGridColumnKind kind, bool visible,
               bool readOnly = false)
{
    TGridColumn column;
    column.Caption = caption;
    column.FieldName = field;
    column.Kind = kind;
    column.Visible = visible;
    column.ReadOnly = readOnly;
    column.Tag = DesignedColumnTag;
    grid->AddColumn(column);
}

} // namespace

// --- TFormFlowProcessOut ---

TFormFlowProcessOut::TFormFlowProcessOut(QWidget *owner) : TFormBaseCxGrid(owner)
{
    ListController().SetObjectClass(&TpdProcessOut::Class());
    ListController().SetListClass(&TpdProcessOutList::Class());
    setWindowTitle(EntriesCaption);
    setCursor(Qt::PointingHandCursor);
    setToolTip(QStringLiteral("Щелкните дважды по строке для отправки на печать выбранной формы"));
    setWindowFlags((windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowContextHelpButtonHint)) |
                   Qt::WindowSystemMenuHint);
    // A band is added only when the grid has none, so a grid that already comes with one does not
    // get a second.
    TGridView *grid = Grid();
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand());
    grid->SetShowBands(false);
    using K = TGridColumnKind;
    AddColumn(grid, QStringLiteral("Примечание"), QStringLiteral("Name"), K::Text, true);
    AddColumn(grid, QStringLiteral("Выкл."), QStringLiteral("Disable"), K::Check, true);
    // The columns from here on are created hidden, so their fields belong to the grid without
    // taking room in the default view.
    AddColumn(grid, QStringLiteral("Идентификатор"), QStringLiteral("ID"), K::Number, false, true);
    AddColumn(grid, QStringLiteral("Тип"), QStringLiteral("TypeObject.Name"), K::Text, false, true);
    AddColumn(grid, QStringLiteral("Процедура"), QStringLiteral("ProcExport"), K::Text, false);
    AddColumn(grid, QStringLiteral("Путь"), QStringLiteral("FilePath"), K::Text, false);
    AddColumn(grid, QStringLiteral("Info"), QStringLiteral("Info"), K::Text, false);
}

// Either right is enough: administering the whole system or just this list's node. The answer
// decides three things: whether switched-off entries are listed, whether the list can be changed,
// and whether an entry can be switched off.
bool TFormFlowProcessOut::UserIsAdministrator() const
{
    return ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(ListNode());
}

class TFormFlowProcessOut::TBehaviour : public TFormBehaviour<TFormFlowProcessOut, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // List 1: the entries of the filter value's (process, kind), switched-on
    // ones only for users who administer neither all nor the node.
    TPDList *CreateNumberedList() override;
    // Switches the current entry off instead of deleting it.
    void DeleteRecords() override;
};

std::unique_ptr<TListBehaviour> TFormFlowProcessOut::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormFlowProcessOut::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber != 1)
        return TListBehaviour::CreateNumberedList();
    // The filter value holds the process first and the kind second, while CreateByKind takes them
    // the other way round. A filter of (500, 2) opened by an ordinary user becomes kind 2, process
    // 500, switched-on entries only. Without parameters the list is empty and both values fall
    // back to their defaults.
    const QVariantList values = List().Params() ? List().Params()->FilterValue.toList() : QVariantList();
    return TpdProcessOutList::CreateByKind(List().Session(), values.value(1).toInt(), IDFromValue(values.value(0)),
                                           !Owner().UserIsAdministrator());
}

void TFormFlowProcessOut::TBehaviour::DeleteRecords()
{
    // Entries are switched off here, never removed; only by administrators.
    if (List().ViewOnly || Owner().IsReadOnly() || !Owner().UserIsAdministrator())
        return;
    auto *entry = dynamic_cast<TpdProcessOut *>(List().CurrentObject());
    if (!entry)
        return;
    // Any answer other than Yes, including closing the question, leaves the entry untouched.
    if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Выключить процедуру?"), TMsgKind::Confirmation, mbYes | mbNo,
                mbNo) != mrYes)
        return;
    RunSave(List().Session(), List().AutoCommit(), [entry] {
        entry->SetDisable(1);
        entry->Save();
    });
    // The row is read again after the save so that the grid shows the stored state. Only
    // administrators get this far, and their list includes switched-off entries.
    List().Dataset()->ReloadCurrent();
}

void TFormFlowProcessOut::FormShow()
{
    TFormBaseCxGrid::FormShow();
    if (ListSet())
        ListSet()->hide();
    if (ToolButtonsPanel())
        ToolButtonsPanel()->hide();
    // Other users can still choose an entry but not change it. Their list has no switched-off
    // entries, so the column would show the same value in each row.
    if (!UserIsAdministrator()) {
        SetViewOnly(true);
        // The column is searched for by field name because its position may differ from the order
        // of creation; a negative index means the grid has no such column.
        const int column = Grid()->FindColumn(QStringLiteral("Disable"));
        if (column >= 0)
            Grid()->RemoveColumn(column);
    }
    // The list shows no filter row: a filter kept in a saved layout could be
    // neither seen nor undone here, and would hide entries from the choice.
    if (QAction *filter = Action(QStringLiteral("aFilter")))
        filter->setChecked(false);
    Grid()->Model()->ClearFilters();
}

// --- TFormFlowProcessInOutDlg ---

QString TFormFlowProcessInOutDlg::GetRevision()
{
    // The markers are stripped after both parts are joined, so the base's text is cleaned by the
    // same pass; this class's own part comes out as "1.0".
    QString text = TFormBaseCxGridDlg::GetRevision() + QStringLiteral("$Revision:1.0$");
    text.remove(QRegularExpression(QStringLiteral("revision:"), QRegularExpression::CaseInsensitiveOption));
    text.remove(QLatin1Char('$'));
    return text;
}

TFormFlowProcessInOutDlg::TFormFlowProcessInOutDlg(QWidget *owner) : TFormBaseCxGridDlg(owner)
{
    ListController().SetObjectClass(&TpdProcessOut::Class());
    ListController().SetListClass(&TpdProcessOutList::Class());
    setWindowTitle(ExportCaption);
    TGridView *grid = Grid();
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand());
    using K = TGridColumnKind;
    AddColumn(grid, QStringLiteral("Процедура "), QStringLiteral("ProcExport"), K::Button, true, true);
    AddColumn(grid, QStringLiteral("Адрес "), QStringLiteral("Address"), K::Button, true, true);
    AddColumn(grid, QStringLiteral("Код следующей операции"), QStringLiteral("KodNextProcess"), K::Text, true);
    AddColumn(grid, QStringLiteral("Примечание "), QStringLiteral("Name"), K::Text, true);
    AddColumn(grid, QStringLiteral("Внутренний"), QStringLiteral("InExt"), K::Check, true);
    // The handler gets a column index, which is turned into a field name so that moved columns
    // still reach the right picker. Guarded wraps the whole action, including exceptions raised
    // while the dataset goes into editing.
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        Guarded([&] {
            const QString field = Grid()->Column(column).FieldName;
            if (field == QLatin1String("ProcExport"))
                PickProcedure();
            else if (field == QLatin1String("Address"))
                PickAddress();
        });
    });

    // The button stays hidden until the numbered list is created, since exporting everything makes
    // sense only when entries are being selected, not while a process is edited.
    m_btnAll = new QPushButton(QStringLiteral("Экспорт всего"), ButtonPanel());
    m_btnAll->setObjectName(QStringLiteral("btnAll"));
    m_btnAll->setVisible(false);
    if (ButtonPanel() && ButtonPanel()->layout())
        ButtonPanel()->layout()->addWidget(m_btnAll);
    connect(m_btnAll, &QPushButton::clicked, this, [this] { Guarded([this] { ExportAllClick(); }); });

    // The handler already installed is kept and called first; replacing it outright would lose
    // whatever the list controller hooked in there.
    auto previousInsert = ListController().Dataset()->AfterInsert;
    ListController().Dataset()->AfterInsert = [this, previousInsert](TDataSet *data) {
        if (previousInsert)
            previousInsert(data);
        // A new entry is tied to its process at once, so the user never has to fill in the link,
        // which has no column in this grid.
        if (auto *entry = dynamic_cast<TpdProcessOut *>(ListController().Dataset()->GetCurrentObject()))
            entry->SetProcessInID(ProcessID());
    };
    // The check runs before a row is posted, and throwing keeps the row from being accepted. An
    // entry with InExt 0 and an empty address is refused; with InExt 1 the same empty address
    // passes.
    auto previousPost = ListController().Dataset()->BeforePost;
    ListController().Dataset()->BeforePost = [this, previousPost](TDataSet *data) {
        if (previousPost)
            previousPost(data);
        auto *entry = dynamic_cast<TpdProcessOut *>(ListController().Dataset()->GetCurrentObject());
        if (entry && entry->InExt() == 0 && entry->Address().isEmpty())
            throw Exception(QStringLiteral("Не заполнен адрес у внешней процедуры экспорта."));
    };
}

TFormFlowProcessInOutDlg::~TFormFlowProcessInOutDlg()
{
    // The process's own list belongs to the working copy.
    if (EditedProcess())
        ListController().AttachList(nullptr);
}

// The result selects the form's mode: a process when the dialog edits one, null when the form was
// opened as a list for selection. Callers must handle both.
TpdProcessIn *TFormFlowProcessInOutDlg::EditedProcess() const
{
    return dynamic_cast<TpdProcessIn *>(WorkingCopy());
}

// The edited process takes precedence over the filter value. In selection mode the filter value is
// the bare identifier, not a list as in the other form; without grid parameters the result is a
// default identifier.
TObjectID TFormFlowProcessInOutDlg::ProcessID() const
{
    if (TpdProcessIn *process = EditedProcess())
        return process->GetID();
    return GridParams() ? IDFromValue(GridParams()->FilterValue) : TObjectID();
}

class TFormFlowProcessInOutDlg::TBehaviour : public TFormBehaviour<TFormFlowProcessInOutDlg, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    // List 1: every export entry of the process the filter value names.
    TPDList *CreateNumberedList() override;
    // As a dialog on a process: the process's own export entries.
    void LoadList() override;
};

std::unique_ptr<TListBehaviour> TFormFlowProcessInOutDlg::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormFlowProcessInOutDlg::TBehaviour::CreateNumberedList()
{
    if (List().ListNumber != 1)
        return TListBehaviour::CreateNumberedList();
    // Creating this list is what turns the dialog into an export selection, so the button and the
    // OK caption are switched here rather than in the constructor.
    Owner().m_btnAll->setVisible(true);
    Owner().OkButton()->setText(ExportCaption);
    // The last argument is false for everyone, so switched-off entries are offered too, regardless
    // of the user's rights.
    return TpdProcessOutList::CreateByKind(List().Session(), fekExport, Owner().ProcessID(), false);
}

void TFormFlowProcessInOutDlg::TBehaviour::LoadList()
{
    if (TpdProcessIn *process = Owner().EditedProcess()) {
        // The grid works directly on the process's own list, without a copy, so edits made here
        // are already in the working copy before they are saved.
        List().AttachList(process->ProcessOutList());
        return;
    }
    TListBehaviour::LoadList();
}

void TFormFlowProcessInOutDlg::OpenEditing()
{
    TFormBaseCxGridDlg::OpenEditing();
    // The list is loaded again once the base has opened editing, because only then can the grid be
    // attached to the entries of the working copy.
    if (EditedProcess())
        ListController().LoadList();
}

bool TFormFlowProcessInOutDlg::ApplyChanges()
{
    if (TpdProcessIn *process = EditedProcess()) {
        // A row still being edited is posted first, otherwise its last changes would be missing
        // from the save. Posting runs the address check, so a refused row raises an exception
        // before SaveAll and before the base applies anything.
        if (ListController().Dataset()->IsEditing())
            ListController().Dataset()->Post();
        process->ProcessOutList()->SaveAll();
    }
    return TFormBaseCxGridDlg::ApplyChanges();
}

// Selecting all rows and then confirming takes the same path as a manual selection, so the caller
// receives the result in the same form.
void TFormFlowProcessInOutDlg::ExportAllClick()
{
    Grid()->SelectAll();
    btnOkClick();
}

void TFormFlowProcessInOutDlg::PickProcedure()
{
    auto *entry = dynamic_cast<TpdProcessOut *>(ListController().Dataset()->GetCurrentObject());
    if (!entry)
        return;
    IFormServices *services = FormServices();
    TFormTreeNode *node = services ? services->FindTreeNodeByNum(1003) : nullptr;
    if (!node) {
        FormAsk(QStringLiteral("Ошибка"), QStringLiteral("Не могу найти справочник Процедуры и классы - 1003"),
                TMsgKind::Error, mbYes);
        return;
    }
    // The picker needs the process's class for its filter. The edited process is used when there
    // is one; otherwise a copy is loaded, and this pointer keeps it alive until the function
    // returns.
    TFWPtr<TpdProcessIn> loaded;
    TpdProcessIn *process = EditedProcess();
    if (!process) {
        loaded.reset(TPDObject::CreateById<TpdProcessIn>(GetSession(), ProcessID()));
        process = loaded.get();
    }
    TSelectParams params;
    params.KeyField = QStringLiteral("Name");
    // The current procedure is passed in as the key, and the same field carries the chosen name
    // back.
    params.KeyValue = entry->ProcExport();
    params.Session = GetSession();
    params.AutoCommit = false;
    params.FilterValue = QVariantList{7, process->PDSClass()};
    params.ListNumber = 3;
    params.TreeNode = node;
    if (!SelectFromTreeNode(params))
        return;
    // Editing starts only after a confirmed choice, so cancelling does not leave the row in an
    // edited state. The value goes through the dataset field rather than straight into the entry,
    // which keeps it part of the row's pending edit.
    if (!ListController().Dataset()->IsEditing())
        ListController().Dataset()->Edit();
    ListController().Dataset()->FieldByName(QStringLiteral("ProcExport"))->SetAsVariant(params.KeyValue.toString());
}

void TFormFlowProcessInOutDlg::PickAddress()
{
    if (!ListController().Dataset()->GetCurrentObject())
        return;
    // Here the row goes into editing before the picker opens, because the picker is handed the
    // dataset and the names of the two fields, identifier and text, that belong to the address.
    if (!ListController().Dataset()->IsEditing())
        ListController().Dataset()->Edit();
    PickReferenceValue(GetSession(), ListController().Dataset(), 1005, QStringLiteral("PDAddressID"),
                       QStringLiteral("Address"), 0, QString(), QString(), false);
}

// --- the pickers ---

bool PickManualExportsWithDialog(TDMSession *session, TObjectID processInID, QList<TObjectID> &picked)
{
    TSelectParams params;
    params.KeyField = QStringLiteral("ID");
    params.ListNumber = 1;
    // This form expects the bare process identifier as its filter value, which ProcessID reads
    // back when the list is created.
    params.FilterValue = processInID.toDouble();
    params.MultiSelect = true;
    params.Session = session;
    params.Caption = ExportCaption;
    if (!ReferenceFormServices().SelectRecordEx(TFormFlowProcessInOutDlg::Class(), params))
        return false;
    // The caller's list is cleared only after confirmation, so a cancelled dialog leaves it as it
    // was.
    picked.clear();
    // One selected row may come back as a plain value and several as a list; both are brought to a
    // list here. A plain 5 gives one identifier, while (5, null, 7) gives 5 and 7, since null ones
    // are dropped. The result can therefore be true with nothing picked.
    const QVariantList values =
        params.KeyValue.typeId() == QMetaType::QVariantList ? params.KeyValue.toList() : QVariantList{params.KeyValue};
    for (const QVariant &value : values) {
        if (const TObjectID id = IDFromValue(value); !id.isNull())
            picked << id;
    }
    return true;
}

// Offers the entries of one kind and returns the chosen entry's keyField value, so the caller
// decides whether it gets an identifier or another field. On cancel, picked is not touched.
bool PickProcessEntry(TDMSession *session, TObjectID processInID, int kind, const QString &keyField,
                      const QString &caption, QVariant &picked)
{
    TSelectParams params;
    params.KeyField = keyField;
    params.ListNumber = 1;
    // The order, process and then kind, is the one the form's CreateNumberedList reads for list
    // number 1.
    params.FilterValue = QVariantList{processInID.toDouble(), kind};
    params.Caption = caption;
    params.Session = session;
    if (!SelectFromReferenceBook(TFormFlowProcessOut::GetTreeID(), params))
        return false;
    picked = params.KeyValue;
    return true;
}

// Each class is looked up by name before it is registered, so calling this again does not register
// a form twice.
void RegisterProcessEntryForms()
{
    if (!FindFormClass(TFormFlowProcessOut::Class().ClassName()))
        RegisterFormClass(TFormFlowProcessOut::Class(), EntriesCaption);
    if (!FindFormClass(TFormFlowProcessInOutDlg::Class().ClassName()))
        RegisterFormClass(TFormFlowProcessInOutDlg::Class(), ExportCaption);
}

// Only builds the text of the statements for both nodes, under the same folder; running them is up
// to the caller. The class names come from the form classes themselves, so the tree and the
// registry refer to a form by the same name.
QString ProcessEntryNodesSQL(qint64 folderID)
{
    const QString package = QStringLiteral("flow_.bpl");
    return TreeNodeInsertSQL(-6110, folderID, EntriesCaption, package, TFormFlowProcessOut::Class().ClassName(), 6110,
                             6110) +
           TreeNodeInsertSQL(-6049, folderID, ExportCaption, package, TFormFlowProcessInOutDlg::Class().ClassName(),
                             6049, 6049);
}
