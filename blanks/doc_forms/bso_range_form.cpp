/*
 * Runs a modal chooser in which the user picks packs and splits them for one document. SelectPacks
 * stores that document in a file-level pointer, creates the form and runs it; the behaviour class
 * reads the pointer when it builds the free-pack list, and the entry handlers read it when they
 * split. Typing a count or a range splits the current pack at once, during field validation, not
 * when the dialog is accepted. The result tells the caller only whether the dialog ended as saved.
 */
#include "doc_forms/bso_range_form.h"

#include "dataset/pd_list_dataset.h"
#include "docs/bso_doc.h"
#include "fw_errors.h"
#include "fw_variant.h"
#include "grid/grid_view.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_params.h"
#include "packs/bso_obj.h"
#include "shell_session.h"

#include <QAction>
#include <QScopeGuard>
#include <QToolBar>

namespace {

// The document of the chooser that is open; the grid handlers split for it.
TpdBSODoc *RangeDocument = nullptr;

} // namespace

TFormBsoRange::TFormBsoRange(QWidget *owner) : TFormBaseEQGrid(owner)
{
    setWindowTitle(QStringLiteral("Выбор пачек"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowMaximizeButtonHint);
    ListController().SetObjectClass(&TpdBSOObj::Class());
    ListController().SetListClass(&TpdBSOObjList::Class());

    TGridView *grid = Grid();
    struct Spec
    {
        const char *caption;
        const char *field;
        bool entry;
    };
    const Spec specs[] = {
        {"Тип бланков", "BSOTypeCodeSim", false}, {"Код а\\к", "KodAvia", false},
        {"Нач. номер", "StartNum", false},        {"Кол-во", "PCount", false},
        {"Кон. номер", "EndNum", false},          {"Выбрать кол-во", "ChouseCount", true},
        {"Выбрать диапазон", "Range", true},
    };
    for (const Spec &spec : specs) {
        const int column = AddDesignedColumn(QString::fromUtf8(spec.caption), QString::fromLatin1(spec.field));
        // Only the two entry columns stay editable; the other five describe the pack.
        grid->SetColumnReadOnly(column, !spec.entry, !spec.entry);
    }
}

TpdBSODoc *TFormBsoRange::Document()
{
    return RangeDocument;
}

// Returns true only when the dialog closes with erSaved. Cancelling, a failed form creation and a
// chooser that is already open all give false.
bool TFormBsoRange::SelectPacks(const QString &keyField, const QVariant &keyValue, TpdBSODoc *doc,
                                const QString &condition, const QVariant &filterValue, int listNumber, bool readOnly,
                                TDMSession *session)
{
    // One document pointer serves the whole file, so a nested call is refused before it can
    // redirect the open chooser's splits.
    if (RangeDocument)
        return false;
    TParamsDBGrid params;
    params.KeyField = keyField;
    params.KeyValue = keyValue;
    params.Condition = condition;
    params.FilterValue = filterValue;
    params.ListNumber = listNumber;
    params.ReadOnly = readOnly;
    params.Session = session;
    // The splits belong to the dialog's transaction: the chooser commits nothing.
    params.AutoCommit = false;
    RangeDocument = doc;
    // Clears the pointer on every way out, exceptions included; a leftover value would make each
    // later call return false. Being declared before the form's owner, the guard runs after the
    // form is destroyed.
    const auto forget = qScopeGuard([] { RangeDocument = nullptr; });
    std::unique_ptr<TFormBaseDB> created(
        TFormBaseDB::CreateWithParams(TFormBsoRange::Class(), &params, QStringLiteral("DEF"), session));
    auto *form = qobject_cast<TFormBsoRange *>(created.get());
    if (!form)
        return false;
    // The unique_ptr owns the form, so Qt must not delete it on close as well.
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->SetReadOnly(readOnly);
    form->ListController().ListNumber = listNumber;
    return form->exec() == erSaved;
}

// The handed condition as it is; list 1 lists the free packs of a range.
class TFormBsoRange::TBehaviour : public TFormBehaviour<TFormBsoRange, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    QString WhereCondition() override
    {
        TParamsCxGrid *params = List().Params();
        return params ? params->Condition : QString();
    }

    TPDList *CreateNumberedList() override
    {
        if (List().ListNumber != 1)
            return TListBehaviour::CreateNumberedList();
        TParamsCxGrid *params = List().Params();
        // The filter holds a text and two numbers in that order: {"123", 1000, 1050} asks for
        // "123" from 1000 to 1050. Missing entries read as an empty text or 0.
        const QVariantList filter = params ? params->FilterValue.toList() : QVariantList();
        return TpdBSOObjList::CreateFreeByRange(List().Session(), Variant::ToString(filter.value(0)), RangeDocument,
                                                filter.value(1).toDouble(), filter.value(2).toDouble());
    }

    void LoadList() override
    {
        TListBehaviour::LoadList();
        Owner().BindEntryFields();
        TDataSet *rows = List().GridDataSet();
        // Nothing to show: the chooser goes away at once.
        if (List().ListNumber == 1 && (!rows->Active() || rows->IsEmpty())) {
            TFormBsoRange *form = &Owner();
            // Queued so that the form closes from the event loop, not in the middle of loading.
            // SelectPacks then returns false, as after a cancel.
            QMetaObject::invokeMethod(
                form, [form] { form->done(erCancelled); }, Qt::QueuedConnection);
        }
    }

    void EditRecord() override
    {
        TpdBSOObj *pack = Owner().CurrentPack();
        // A pack without an ID skips the check; one with an ID can be edited only while
        // HasNoIssuedChildren holds.
        if (pack && pack->HasID() && !pack->HasNoIssuedChildren())
            throw Exception(QStringLiteral("По линии существует движение."));
        TListBehaviour::EditRecord();
    }

    // Packs are chosen here, never made or removed.
    void InsertRecord(bool copy) override { Q_UNUSED(copy); }
    void DeleteRecords() override {}
};

std::unique_ptr<TListBehaviour> TFormBsoRange::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormBsoRange::FormShow()
{
    TFormBaseEQGrid::FormShow();
    for (const char *name : {"aInsert", "aDelete", "aCopy"})
        if (QAction *action = Action(QString::fromLatin1(name)))
            action->setEnabled(false);
    if (QAction *copy = Action(QStringLiteral("aCopy")))
        copy->setVisible(false);
    if (ToolButtonsPanel())
        ToolButtonsPanel()->hide();
    BindEntryFields();
}

// Called after each list load and again on show. Repeating it is harmless, because handlers are
// assigned, not added, and absent fields are skipped.
void TFormBsoRange::BindEntryFields()
{
    TDataSet *rows = ListController().GridDataSet();
    if (!rows || !rows->Active())
        return;
    for (const char *name : {"KodAvia", "StartNum", "PCount", "EndNum", "DatOut"})
        if (TField *field = rows->FindField(QString::fromLatin1(name)))
            field->SetReadOnly(true);
    if (TField *count = rows->FindField(QStringLiteral("ChouseCount"))) {
        // Text that is not a number converts to 0, which the handler ignores.
        count->OnValidate = [this](TField *, const QVariant &value) { ChouseCountValidate(value.toInt()); };
    }
    if (TField *range = rows->FindField(QStringLiteral("Range"))) {
        range->OnValidate = [this](TField *, const QVariant &value) { RangeValidate(Variant::ToString(value)); };
        // The stored range is the split's own text, not the one typed.
        range->OnChange = [this](TField *) {
            if (TpdBSOObj *pack = CurrentPack())
                pack->SetRange(m_applied);
        };
    }
}

TpdBSOObj *TFormBsoRange::CurrentPack() const
{
    return dynamic_cast<TpdBSOObj *>(ListController().CurrentObject());
}

// Zero means no choice and leaves the pack unsplit.
void TFormBsoRange::ChouseCountValidate(int count)
{
    TpdBSOObj *pack = CurrentPack();
    if (count == 0 || !pack || !RangeDocument)
        return;
    pack->SplitByCount(RangeDocument, count, GetOrgId());
    ShowSplit();
}

void TFormBsoRange::RangeValidate(const QString &text)
{
    TpdBSOObj *pack = CurrentPack();
    if (!pack || !RangeDocument)
        return;
    pack->SplitByRange(RangeDocument, text, GetOrgId());
    // Read after the split, since the pack's range may differ from the typed text; OnChange writes
    // this value back over what the field stored.
    m_applied = pack->Range();
    ShowSplit();
}

// Repaints the visible cells without reloading the list.
void TFormBsoRange::ShowSplit()
{
    // The row reads the pack: its "range" and "docoutid" show the split.
    Grid()->Table()->viewport()->update();
}
