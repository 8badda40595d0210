#include "list_select.h"

#include "form_base_cx_grid.h"
#include "form_dialogs.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"

#include <QWidget>

namespace {

// A list form created, not shown, to look values up. The base list form
// finds nothing by value and adds nothing; reference-book forms answer more.
class TListFinder : public IReferenceFinder
{
public:
    QList<TObjectID> FindByValue(int, const QVariant &) override { return {}; }
    TObjectID AddNotFoundValue(const QVariant &, const QVariant &) override { return TObjectID(); }
};

} // namespace

TFormTreeNode *TListReferenceFormServices::FindTreeNode(int num, const QString &filterName)
{
    IFormServices *services = FormServices();
    Q_UNUSED(filterName);
    return services ? services->FindTreeNodeByNum(num) : nullptr;
}

bool TListReferenceFormServices::SelectRecordEx(const TFormClass &formClass, TSelectParams &params)
{
    return TFormBaseCxGrid::SelectRecordEx(formClass, params.KeyField, params.KeyValue, params.TreeNode,
                                           params.ListNumber, params.FilterValue, params.Caption, params.ReadOnly,
                                           params.MultiSelect, params.Condition, params.Session, params.AutoCommit,
                                           params.FilterObject);
}

std::unique_ptr<IReferenceFinder> TListReferenceFormServices::CreateFinder(const TFormClass &,
                                                                           const TSelectParams &)
{
    return std::make_unique<TListFinder>();
}

const TPDClass *TListReferenceFormServices::GetPDObjectClass(const TFormClass &formClass)
{
    std::unique_ptr<TFormBase> form(formClass.CreateKeyed(nullptr, TempForCaptionKey));
    auto *list = qobject_cast<TFormBaseCxGrid *>(form.get());
    return list ? list->GetPDObjectClass() : nullptr;
}

void TListReferenceFormServices::EditInListForm(const TFormClass &formClass, TFormTreeNode *node,
                                                TPDObject *object)
{
    TParamsCxGrid params;
    params.TreeNode = node;
    params.MultiSelect = false;
    std::unique_ptr<TFormBaseDB> created(TFormBaseDB::CreateWithParams(formClass, &params, QStringLiteral("DEF")));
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
    return ::ExecuteEditDialog(dialogClass, &params);
}

void TListReferenceFormServices::MarkDialogModified(QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget()) {
        if (auto *dialog = qobject_cast<TFormBaseDB *>(w)) {
            dialog->MarkModified();
            return;
        }
    }
}

bool TListReferenceFormServices::Confirm(const QString &text)
{
    return FormAsk(QStringLiteral("Вопрос"), text, TMsgKind::Confirmation, mbYes | mbNo) == mrYes;
}

void InstallListFormServices()
{
    static TListReferenceFormServices services;
    SetReferenceFormServices(&services);
}
