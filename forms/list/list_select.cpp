/*
 * Connects the reference pickers to the list forms. Requests to select, edit or look up a record
 * arrive at one service object, which copies the request into form parameters and creates or
 * delegates to a form of the given class. Lookups go through a finder that keeps a hidden form
 * alive between calls, while single edits use a form that lives for one call.
 * InstallListFormServices has to run before the pickers can reach this object.
 */
#include "list_select.h"

#include "form_base_cx_grid.h"
#include "form_base_db_grid.h"
#include "form_dialogs.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "fw_ptr.h"
#include "list_params.h"

#include <QWidget>

namespace {

// A list form created, not shown, to look values up: the form's own
// FindByValue and AddNotFoundValue answer, so every book decides what a typed
// value means for each of its list numbers.
class TListFinder : public IReferenceFinder
{
public:
    TListFinder(const TFormClass &formClass, const TSelectParams &select)
    {
        m_params.KeyField = QStringLiteral("ID");
        m_params.TreeNode = select.TreeNode;
        m_params.ListNumber = select.ListNumber;
        m_params.FilterValue = select.FilterValue;
        m_params.Session = select.Session;
        m_params.AutoCommit = false;
        m_params.MultiSelect = false;
        // The form receives the address of m_params, so the parameters are filled in first. A null
        // result means the class gave no data form, and the finder is not built at all.
        m_form.reset(TFormBaseDB::CreateWithParams(formClass, &m_params, QStringLiteral("DEF")));
        if (!m_form)
            throw Exception(formClass.ClassName() + QStringLiteral(" не является формой данных"));
        // The unique_ptr owns the form; if a close deleted it as well, it would be destroyed
        // twice.
        m_form->setAttribute(Qt::WA_DeleteOnClose, false);
    }

    QList<TObjectID> FindByValue(int listNumber, const QVariant &value) override
    {
        // The found list is held just for this call, and its IDs are copied out before it is
        // released. A null list gives an empty result, the same as a list with no rows.
        const TFWPtr<TPDList> found(m_form->FindByValue(listNumber, value));
        QList<TObjectID> result;
        if (!found)
            return result;
        for (int i = 0; i < found->GetCount(); ++i)
            result << found->GetItem(i)->GetID();
        return result;
    }

    TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extraValue) override
    {
        return m_form->AddNotFoundValue(value, extraValue);
    }

private:
    // Declared before m_form so that it is destroyed after it: the form holds the address of these
    // parameters.
    TParamsCxGrid m_params;
    std::unique_ptr<TFormBaseDB> m_form;
};

} // namespace

TFormTreeNode *TListReferenceFormServices::FindTreeNode(int num, const QString &filterName)
{
    // Without installed form services the answer is null, so callers have to allow for a missing
    // node.
    IFormServices *services = FormServices();
    Q_UNUSED(filterName);
    return services ? services->FindTreeNodeByNum(num) : nullptr;
}

bool TListReferenceFormServices::SelectRecordEx(const TFormClass &formClass, TSelectParams &params)
{
    // The older generation picks with its own parameters (one row unless asked).
    if (FormClassInherits(formClass, QStringLiteral("TFormBaseDBGrid")))
        return TFormBaseDBGrid::SelectRecordEx(formClass, params.KeyField, params.KeyValue, params.TreeNode,
                                               params.ListNumber, params.FilterValue, params.Caption, params.ReadOnly,
                                               params.MultiSelect, params.Condition, params.Session, params.AutoCommit,
                                               params.FilterObject);
    return TFormBaseCxGrid::SelectRecordEx(formClass, params.KeyField, params.KeyValue, params.TreeNode,
                                           params.ListNumber, params.FilterValue, params.Caption, params.ReadOnly,
                                           params.MultiSelect, params.Condition, params.Session, params.AutoCommit,
                                           params.FilterObject);
}

std::unique_ptr<IReferenceFinder> TListReferenceFormServices::CreateFinder(const TFormClass &formClass,
                                                                           const TSelectParams &params)
{
    return std::make_unique<TListFinder>(formClass, params);
}

const TPDClass *TListReferenceFormServices::GetPDObjectClass(const TFormClass &formClass)
{
    // A temporary form is created just to be asked for its object class and is destroyed on
    // return. A form that is not a grid list gives null.
    std::unique_ptr<TFormBase> form(formClass.CreateKeyed(nullptr, TempForCaptionKey));
    auto *list = qobject_cast<TFormBaseCxGrid *>(form.get());
    return list ? list->ListController().ObjectClass() : nullptr;
}

void TListReferenceFormServices::EditInListForm(const TFormClass &formClass, TFormTreeNode *node,
                                                TPDObject *object)
{
    // Declared before the form, so the parameters outlive the form that was given their address.
    TParamsCxGrid params;
    params.TreeNode = node;
    params.MultiSelect = false;
    // The list works where the record it edits lives.
    params.Session = object->SessionOrNull();
    std::unique_ptr<TFormBaseDB> created(TFormBaseDB::CreateWithParams(formClass, &params, QStringLiteral("DEF")));
    // The cast leaves ownership with created, so a form of the wrong class is still freed when the
    // exception is thrown.
    auto *form = qobject_cast<TFormBaseCxGrid *>(created.get());
    if (!form)
        throw Exception(formClass.ClassName() + QStringLiteral(" не является списком"));
    form->setAttribute(Qt::WA_DeleteOnClose, false);
    form->SetTreeNode(node);
    form->EditSingleObject(object);
}

int TListReferenceFormServices::ExecuteEditDialog(const TFormClass &dialogClass, TPDObject *object, int editMode,
                                                  const QVariant &value)
{
    TParamsEdit params;
    params.EditObject = object;
    params.EditMode = editMode;
    params.ParamValue = value;
    // The leading :: is needed: without it the name would resolve to this method, which takes
    // other arguments.
    return ::ExecuteEditDialog(dialogClass, &params);
}

void TListReferenceFormServices::MarkDialogModified(QWidget *widget)
{
    // The search starts at the widget itself and climbs its parents; the nearest data form is
    // marked and outer ones are left alone. A null widget, or one outside such a form, changes
    // nothing.
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<TFormBaseDB *>(w)) {
            dialog->MarkModified();
            return;
        }
    }
}

bool TListReferenceFormServices::Confirm(const QString &text)
{
    // Any answer other than Yes counts as a refusal.
    return FormAsk(QStringLiteral("Вопрос"), text, TMsgKind::Confirmation, mbYes | mbNo) == mrYes;
}

void InstallListFormServices()
{
    // Static, because the pointer handed over on the next line must stay valid after this function
    // returns.
    static TListReferenceFormServices services;
    SetReferenceFormServices(&services);
}
