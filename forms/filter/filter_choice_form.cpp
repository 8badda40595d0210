/*
 * Lets the user adjust the records picked for one filter object in a modal list. Execute passes
 * the object, session and condition as parameters, and both the form and its list behaviour get
 * the object back through FilterObject(). The behaviour fills a working list from the object's
 * picks, adding and deleting change that list alone, and done() hands it back through
 * ReplacePicks. After a change the behaviour calls Reopen() so that the view follows the list.
 */
#include "filter_choice_form.h"

#include "filter_object.h"
#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "list/list_params.h"
#include "reference_pickers.h"

#include <QAction>

TFormBaseFilter::TFormBaseFilter(QWidget *owner) : TFormBaseCxGrid(owner)
{
    setWindowTitle(QStringLiteral("Выбор значений"));
}

void TFormBaseFilter::Execute(TFilterObject *object, TDMSession *session, const QString &condition)
{
    TParamsCxGrid params;
    params.FilterObject = object;
    params.Condition = condition;
    params.Session = session;
    params.ListNumber = 1;
    params.MultiSelect = false;
    params.AutoCommit = false;
    params.Caption = QStringLiteral("Выбор значений");
    ExecuteSelect(Class(), params);
}

// Null both when there are no parameters and when they carry an object of another type, so callers
// test the result before use.
TFilterObject *TFormBaseFilter::FilterObject() const
{
    TParamsCxGrid *params = GridParams();
    return params ? dynamic_cast<TFilterObject *>(params->FilterObject) : nullptr;
}

void TFormBaseFilter::InitWithParams(TParamsBase *params, const QString &key)
{
    TFormBaseCxGrid::InitWithParams(params, key);
    if (TFilterObject *object = FilterObject())
        AddDesignedColumn(QStringLiteral("Значение"), object->DisplayField());
    // The picks are edited here only by adding and removing.
    for (const char *name : {"aEdit", "aRefresh", "aCopy"}) {
        if (QAction *action = Action(QString::fromLatin1(name))) {
            action->setEnabled(false);
            action->setVisible(false);
            action->setProperty("tag", 1);
        }
    }
}

namespace {

class TFilterChoiceBehaviour : public TListBehaviour
{
public:
    explicit TFilterChoiceBehaviour(TFormBaseFilter *form) : TListBehaviour(form), m_choice(form) {}

    const TPDClass *ObjectClass() const override
    {
        TFilterObject *object = m_choice->FilterObject();
        return object ? object->PDClass() : nullptr;
    }

    TPDList *CreateNumberedList() override
    {
        TFilterObject *object = m_choice->FilterObject();
        if (!object)
            return nullptr;
        TPDList *list = TFWObject::Create<TPDList>(List().Session());
        list->LoadItems(object->PDClass(), nullptr);
        TPDList *picked = object->GetList();
        // The picks are copied record by record, so a deletion in the form leaves the object's own
        // list intact until done() replaces it.
        for (int i = 0; i < picked->GetCount(); ++i)
            list->Append()->CopyFrom(picked->GetItem(i), false, false);
        return list;
    }

    void InsertRecord(bool) override
    {
        TFilterObject *object = m_choice->FilterObject();
        TPDList *list = List().LoadedList();
        if (!object || !list)
            return;
        TSelectParams params;
        params.KeyField = QStringLiteral("ID");
        // GridParams() needs no test here: FilterObject() returned an object above, which it can
        // do only with parameters present.
        params.Condition = m_choice->GridParams()->Condition;
        params.MultiSelect = true;
        params.Session = List().Session();
        if (!SelectFromReferenceBook(object->TreeNum(), params, object->TreeFilterName()))
            return;
        for (const QString &text : PickedIDTexts(params.KeyValue)) {
            const TObjectID id = StrToID(text);
            // A record already in the list is skipped: with 5 and 7 listed, picking 7 and 9
            // appends just 9.
            if (!list->LocateByID(false, id))
                list->Append()->Load(id);
        }
        Reopen();
    }

    void EditRecord() override {}

    void DeleteRecords() override
    {
        TPDObject *current = List().CurrentObject();
        TPDList *list = List().LoadedList();
        if (!current || !list)
            return;
        if (FormAsk(QStringLiteral("Вопрос"), QStringLiteral("Удалить запис(и)ь?"), TMsgKind::Confirmation,
                    mbYes | mbNo, mbNo) != mrYes)
            return;
        // DeleteCurrent removes whatever record the list stands on, so it runs only after
        // LocateByID has found the right one.
        if (list->LocateByID(false, current->GetID()))
            list->DeleteCurrent();
        Reopen();
    }

private:
    TFormBaseFilter *m_choice;
};

} // namespace

std::unique_ptr<TListBehaviour> TFormBaseFilter::CreateBehaviour()
{
    return std::make_unique<TFilterChoiceBehaviour>(this);
}

void TFormBaseFilter::done(int result)
{
    // The result is not looked at, so cancelling does not drop the changes. If no list was loaded,
    // the object keeps its picks.
    if (TFilterObject *object = FilterObject(); object && ListController().LoadedList())
        object->ReplacePicks(ListController().LoadedList());
    TFormBaseCxGrid::done(result);
}
