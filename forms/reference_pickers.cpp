/*
 * Lets the user choose records from numbered reference books and puts the chosen key into dataset
 * fields, looks up an ID by a text value, and opens referenced records for editing. A book number
 * leads to a tree node, the node to a form class, and SelectWithFormClass runs the form if it is a
 * grid list form. TSelectParams carries the request down and brings the choice back in KeyValue.
 * The forms themselves are reached through the IReferenceFormServices given to
 * SetReferenceFormServices, which must happen before the first book lookup.
 */
#include "reference_pickers.h"
#include "fw_ptr.h"

#include "form_base.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_pdobject.h"
#include "fw_variant.h"

namespace {

IReferenceFormServices *&ServicesSlot()
{
    static IReferenceFormServices *services = nullptr;
    return services;
}

const QString CxGridClass = QStringLiteral("TFormBaseCxGrid");
const QString DBGridClass = QStringLiteral("TFormBaseDBGrid");
const QString DataFormClass = QStringLiteral("TFormBaseDB");
const QString Nsi2Class = QStringLiteral("TFormBaseNSI2");

bool IsListFormClass(const TFormClass &formClass)
{
    return FormClassInherits(formClass, DBGridClass) || FormClassInherits(formClass, CxGridClass);
}

// Marked noreturn so that code after a failed test can rely on the node or form class being
// present.
[[noreturn]] void RaiseBookUnavailable(int bookNum, const QString &suffix = QString())
{
    throw Exception(QStringLiteral("Недоступен справочник №") + QString::number(bookNum) + suffix);
}

// The first element of a multi-selection, the value itself otherwise.
QVariant FirstValue(const QVariant &value)
{
    if (Variant::IsArray(value)) {
        const QVariantList items = value.toList();
        // For example {12, 15} gives 12, and an empty selection gives null.
        return items.isEmpty() ? QVariant() : items.first();
    }
    return value;
}

// Writes the current values of the named fields back onto themselves, or
// reopens the dataset for "1" keeping what was entered and chosen.
void RefreshAfterPick(TDataSet *dataSet, const QString &refreshField, bool relocate)
{
    if (refreshField.isEmpty())
        return;
    // The marker is the whole text "1"; other text is read as field names separated by semicolons.
    if (refreshField != QLatin1String("1")) {
        for (const QString &name : refreshField.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            TField *field = dataSet->FieldByName(name.trimmed());
            field->SetAsVariant(field->AsVariant());
        }
        return;
    }
    // The choice stays an unsaved change of the record, as if typed: the
    // dialog around it reports it on OK, and a Cancel leaves nothing stored.
    ReopenKeepingEntered(dataSet, relocate);
}

// The node and list-form class of a book for the field pickers. strict: a
// node without a loadable form is an error too.
const TFormClass *PickerFormClass(int bookNum, const QString &filterName, bool strict, TFormTreeNode *&node)
{
    node = ReferenceFormServices().FindTreeNode(bookNum, filterName);
    if (!node) {
        if (filterName.isEmpty())
            RaiseBookUnavailable(bookNum);
        RaiseBookUnavailable(bookNum, QStringLiteral(" Фильтр ") + filterName);
    }
    const TFormClass *formClass = FindTreeFormClass(node);
    // A node without a form is let through to non-strict callers as null, while a missing node has
    // raised above in both modes.
    if (!formClass && strict)
        RaiseBookUnavailable(bookNum);
    return formClass;
}

// The list-form class of a by-key or filtered picker: a TFormBaseNSI2 book is
// chosen again by the filter text as settings name.
const TFormClass *FilteredFormClass(int bookNum, const QString &filterText, TFormTreeNode *&node)
{
    // The first lookup ignores the filter and serves to learn the kind of form. For a
    // TFormBaseNSI2 book the second may give another node, and node is overwritten so that it
    // matches the returned class.
    const TFormClass *formClass = PickerFormClass(bookNum, QString(), false, node);
    if (formClass && FormClassInherits(*formClass, Nsi2Class)) {
        formClass = PickerFormClass(bookNum, filterText, false, node);
    }
    return formClass && IsListFormClass(*formClass) ? formClass : nullptr;
}

TSelectParams PickerParams(TDMSession *session, TFormTreeNode *node, const QString &keyField, const QVariant &value,
                           int listNum, const QVariant &filterValue, const QString &title, bool readOnly)
{
    TSelectParams params;
    params.KeyField = keyField;
    params.KeyValue = value;
    params.TreeNode = node;
    params.ListNumber = listNum;
    params.FilterValue = filterValue;
    params.Caption = title;
    params.ReadOnly = readOnly;
    params.Session = session;
    return params;
}

// Several fields (";") filter by the list of their values, in their order.
QVariant FilterFromField(TDataSet *dataSet, const QString &filterValueField)
{
    if (filterValueField.isEmpty())
        return QVariant();
    const QStringList names = filterValueField.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // One name gives the plain value, so "OrgID" filters by 5 while "OrgID;Year" filters by the
    // list {5, 2020}.
    if (names.size() == 1)
        return dataSet->FieldByName(names.first().trimmed())->AsVariant();
    QVariantList values;
    for (const QString &name : names)
        values << dataSet->FieldByName(name.trimmed())->AsVariant();
    return values;
}

// Reads the key fields, picks, writes the chosen values (one per target
// field) and refreshes with relocation; true when a value was chosen and a
// refresh field was named.
bool PickByKey(TDataSet *dataSet, const TFormClass *formClass, TFormTreeNode *node, const QString &keyField,
               const QString &targetField, const QString &refreshField, TSelectParams params)
{
    if (!formClass)
        return false;
    // The current values are passed in the order of targetField, so keyField has to name its keys
    // in that same order.
    const QStringList targets = targetField.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    QVariantList current;
    for (const QString &name : targets)
        current.append(dataSet->FieldByName(name.trimmed())->AsVariant());
    params.KeyField = keyField;
    params.KeyValue = current.size() == 1 ? current.first() : QVariant(current);
    params.TreeNode = node;
    if (!SelectWithFormClass(formClass, params))
        return false;
    // With targets "A;B" a result of {7, 9} sets A to 7 and B to 9. With the single target A the
    // same list is a multi-selection, and 7 alone is written.
    const QVariantList chosen = targets.size() > 1 && params.KeyValue.metaType().id() == QMetaType::QVariantList
                                    ? params.KeyValue.toList()
                                    : QVariantList{FirstValue(params.KeyValue)};
    // Editing starts after the choice, so a cancelled picker leaves the dataset in the state it
    // had.
    if (!dataSet->IsEditing())
        dataSet->Edit();
    // The shorter list ends the loop: targets without a value keep what they hold.
    for (int i = 0; i < targets.size() && i < chosen.size(); ++i)
        dataSet->FieldByName(targets.at(i).trimmed())->SetAsVariant(chosen.at(i));
    RefreshAfterPick(dataSet, refreshField, true);
    return !refreshField.isEmpty();
}

} // namespace

// Stored without ownership; null unplugs the services, after which ReferenceFormServices raises.
void SetReferenceFormServices(IReferenceFormServices *services)
{
    ServicesSlot() = services;
}

IReferenceFormServices &ReferenceFormServices()
{
    if (!ServicesSlot())
        throw Exception(QStringLiteral("Справочники недоступны: формы списков не подключены"));
    return *ServicesSlot();
}

bool FormClassInherits(const TFormClass &formClass, const QString &className)
{
    // The walk starts at the class itself, so a class counts as inheriting from its own name; case
    // is ignored.
    for (const TFormClass *c = &formClass; c; c = c->ParentClass()) {
        if (c->ClassName().compare(className, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// --- Picker core ---------------------------------------------------------------------

bool SelectWithFormClass(const TFormClass *formClass, TSelectParams &params)
{
    // A class that isn't a list form gives false, the same answer as a cancelled choice.
    if (!formClass || !IsListFormClass(*formClass))
        return false;
    RequireSession(params.Session);
    return ReferenceFormServices().SelectRecordEx(*formClass, params);
}

bool SelectFromTreeNode(TSelectParams &params)
{
    const TFormClass *formClass = FindTreeFormClass(params.TreeNode);
    if (!formClass)
        return false;
    return SelectWithFormClass(formClass, params);
}

bool SelectFromReferenceBook(int bookNum, TSelectParams &params, const QString &filterName)
{
    // The node found replaces whatever TreeNode the caller set, and it decides the form. A missing
    // book raises here, but a node without a form gives false.
    TFormTreeNode *node = ReferenceFormServices().FindTreeNode(bookNum, filterName);
    if (!node)
        throw Exception(QStringLiteral("Не доступен справочник № ") + QString::number(bookNum));
    params.TreeNode = node;
    return SelectFromTreeNode(params);
}

// --- Field pickers ---------------------------------------------------------------------

void PickReferenceValue(TDMSession *session, TDataSet *dataSet, int bookNum, const QString &targetField,
                        const QString &refreshField, int listNum, const QString &filterValueField, const QString &title,
                        bool readOnly)
{
    // Book number 0 means that no book is assigned, so the call does nothing.
    if (bookNum == 0)
        return;
    TFormTreeNode *node = nullptr;
    // The strict lookup raises rather than returning null, which is why formClass is dereferenced
    // below without a test.
    const TFormClass *formClass = PickerFormClass(bookNum, QString(), true, node);
    if (!FormClassInherits(*formClass, DataFormClass))
        throw Exception(QStringLiteral("Некорректная форма справочника ") + formClass->ClassName());
    TSelectParams params =
        PickerParams(session, node, QStringLiteral("ID"), dataSet->FieldByName(targetField)->AsVariant(), listNum,
                     FilterFromField(dataSet, filterValueField), title, readOnly);
    if (!SelectWithFormClass(formClass, params))
        return;
    // targetField is one name here, not a list, so one record of a multi-selection is stored.
    WriteFieldValue(dataSet, targetField, FirstValue(params.KeyValue));
    RefreshAfterPick(dataSet, refreshField, false);
}

void PickReferenceValueFiltered(TDMSession *session, TDataSet *dataSet, int bookNum, const QString &targetField,
                                const QString &refreshField, int listNum, const QVariant &filterValue,
                                const QString &title, bool readOnly)
{
    if (bookNum == 0)
        return;
    TFormTreeNode *node = nullptr;
    // The filter's text picks the form, while the value itself, in its own type, goes into the
    // parameters.
    const TFormClass *formClass = FilteredFormClass(bookNum, Variant::ToString(filterValue), node);
    // Unlike PickReferenceValue, a book without a list form is passed over without an error.
    if (!formClass)
        return;
    TSelectParams params =
        PickerParams(session, node, QStringLiteral("ID"), dataSet->FieldByName(targetField)->AsVariant(), listNum,
                     filterValue, title, readOnly);
    if (!SelectWithFormClass(formClass, params))
        return;
    WriteFieldValue(dataSet, targetField, FirstValue(params.KeyValue));
    RefreshAfterPick(dataSet, refreshField, false);
}

bool PickReferenceValueByKey(TDMSession *session, TDataSet *dataSet, int bookNum, const QString &keyField,
                             const QString &targetField, const QString &refreshField, int listNum,
                             const QString &filterValueField, const QString &title, bool readOnly)
{
    if (bookNum == 0)
        return false;
    // Read before the form lookup because its text may select the form.
    const QVariant filterValue = FilterFromField(dataSet, filterValueField);
    TFormTreeNode *node = nullptr;
    const TFormClass *formClass = FilteredFormClass(bookNum, Variant::ToString(filterValue), node);
    // The key value is left null here: PickByKey fills it from the target fields.
    return PickByKey(dataSet, formClass, node, keyField, targetField, refreshField,
                     PickerParams(session, node, keyField, QVariant(), listNum, filterValue, title, readOnly));
}

bool PickReferenceValueByKeyText(TDMSession *session, TDataSet *dataSet, int bookNum, const QString &keyField,
                                 const QString &targetField, const QString &refreshField, int listNum,
                                 const QString &filterText, const QString &title, const QString &condition,
                                 bool readOnly)
{
    if (bookNum == 0)
        return false;
    TFormTreeNode *node = nullptr;
    const TFormClass *formClass = FilteredFormClass(bookNum, filterText, node);
    // Empty filter text is passed as null rather than as an empty string.
    TSelectParams params = PickerParams(session, node, keyField, QVariant(), listNum,
                                        filterText.isEmpty() ? QVariant() : QVariant(filterText), title, readOnly);
    params.Condition = condition;
    return PickByKey(dataSet, formClass, node, keyField, targetField, refreshField, params);
}

// --- Lookups -------------------------------------------------------------------------------

TObjectID ResolveReferenceValue(TDMSession *session, int bookNum, int listNum, const QVariant &value,
                                TObjectID defaultId, const QVariant &extraValue, bool addIfMissing)
{
    // A number, a null or an empty string is no search value and gives a null ID, even when
    // defaultId is set. The default is for a proper value that can't be resolved.
    const bool isText = value.metaType().id() == QMetaType::QString;
    if (!Variant::IsArray(value) && !(isText && !value.toString().isEmpty()))
        return TObjectID();
    if (bookNum == 0)
        return defaultId;
    IReferenceFormServices &services = ReferenceFormServices();
    TFormTreeNode *node = services.FindTreeNode(bookNum, QString());
    const TFormClass *formClass = node ? FindTreeFormClass(node) : nullptr;
    if (!formClass || !IsListFormClass(*formClass))
        return defaultId;
    TSelectParams params;
    params.TreeNode = node;
    params.ListNumber = listNum;
    params.FilterValue = value;
    params.Session = RequireSession(session);
    const std::unique_ptr<IReferenceFinder> finder = services.CreateFinder(*formClass, params);
    const QList<TObjectID> found = finder->FindByValue(listNum, value);
    // One match is taken without asking; two or more, say IDs 5 and 8, open the list filtered by
    // the same value for the user to choose.
    if (found.size() == 1)
        return found.first();
    if (found.size() > 1) {
        TSelectParams choice;
        choice.TreeNode = node;
        choice.ListNumber = listNum;
        choice.FilterValue = value;
        choice.AutoCommit = true;
        choice.Session = session;
        // Cancelling the choice gives the default and doesn't go on to add a record.
        if (!SelectFromTreeNode(choice))
            return defaultId;
        return IDFromValue(FirstValue(choice.KeyValue));
    }
    if (!addIfMissing)
        return defaultId;
    // The finder made for the search also adds the record, so it has to live until here.
    const TObjectID added = finder->AddNotFoundValue(value, extraValue);
    return added.isNull() ? defaultId : added;
}

TObjectID ResolveReferenceID(TDMSession *session, int bookNum, int listNum, const QVariant &value, TObjectID defaultId,
                             const QVariant &extraValue, bool addIfMissing)
{
    return ResolveReferenceValue(session, bookNum, listNum, value, defaultId, extraValue, addIfMissing);
}

namespace {

// The object of book bookNum with identifier id, loaded in the session.
TPDObject *LoadBookObject(TDMSession *session, const TFormClass &formClass, TObjectID id)
{
    // The form decides which object class its book holds. The result belongs to the caller; both
    // callers put it in a TFWPtr.
    const TPDClass *pdClass = ReferenceFormServices().GetPDObjectClass(formClass);
    if (!pdClass)
        throw Exception(QStringLiteral("Некорректная форма справочника ") + formClass.ClassName());
    return pdClass->CreateById(RequireSession(session), id);
}

} // namespace

void EditReferenceRecord(TDMSession *session, int bookNum, TObjectID id)
{
    // Tested before the lookup, so an empty reference is ignored even if the book is unavailable.
    if (id.isNull())
        return;
    TFormTreeNode *node = nullptr;
    const TFormClass *formClass = PickerFormClass(bookNum, QString(), true, node);
    TFWPtr<TPDObject> object(LoadBookObject(session, *formClass, id));
    // The object is freed when this function ends, so the form must not keep the pointer.
    ReferenceFormServices().EditInListForm(*formClass, node, object.get());
}

void EditReferenceRecordByID(TDMSession *session, int bookNum, TObjectID id)
{
    EditReferenceRecord(session, bookNum, id);
}

void EditObjectByDialogNameEx(TDMSession *session, int bookNum, const QString &dialogName, const QVariant &value,
                              TObjectID id)
{
    if (id.isNull())
        return;
    TFormTreeNode *node = nullptr;
    // The book's form serves here to find the object class; the dialog shown comes from
    // dialogName.
    const TFormClass *formClass = PickerFormClass(bookNum, QString(), true, node);
    const TFormClass *dialog = FindDialogForm(dialogName);
    TFWPtr<TPDObject> object(LoadBookObject(session, *formClass, id));
    ReferenceFormServices().ExecuteEditDialog(*dialog, object.get(), 1, value);
}

void EditObjectByDialogName(TDMSession *session, int bookNum, const QString &dialogName, TObjectID id)
{
    EditObjectByDialogNameEx(session, bookNum, dialogName, QVariant(), id);
}

// missing supplies the class and session, naming the text shown to the user. A null result covers
// refusal, a cancelled choice and an unsuitable class alike; the new record promised by the "No"
// answer isn't made here, so that is left to the caller.
TObjectID AskReferenceNotFound(const TPDObject *missing, const TPDObject *naming)
{
    if (!missing)
        return TObjectID();
    const TPDClass &pdClass = missing->GetClass();
    // The caption is looked up by class name, so the class has to be the one registered under that
    // name.
    if (FindPDClass(pdClass.ClassName()) != &pdClass)
        return TObjectID();
    const QString text = GetPDClassCaption(pdClass.ClassName()) + QLatin1Char(' ')
                         + (naming ? naming->GetDisplayText() : QString())
                         + QStringLiteral(" не найдена. Выбрать из справочника?") + QLatin1Char('\n')
                         + QStringLiteral("Да - открыть справочник?") + QLatin1Char('\n')
                         + QStringLiteral("Нет - завести новую запись автоматически");
    if (!ReferenceFormServices().Confirm(text))
        return TObjectID();
    TSelectParams params;
    params.AutoCommit = true;
    params.Session = missing->GetSession();
    if (!SelectFromReferenceBook(pdClass.GetTreeNodeID(), params))
        return TObjectID();
    return IDFromValue(FirstValue(params.KeyValue));
}

void InstallReferencePickHook()
{
    // The lambda captures nothing, so the hook can outlive whoever installed it; the form services
    // are needed when it is called, not now.
    ReferencePickHook = [](const TReferencePickArgs &args) {
        PickReferenceValue(args.Session, args.DataSet, args.SelectTreeNum, args.SelectFieldID, args.SelectFieldRefresh,
                           args.SelectPDListNum, args.SelectPDListValue, args.SelectTitle, args.SelectReadOnly);
    };
}

void RemoveReferencePickHook()
{
    ReferencePickHook = nullptr;
}
