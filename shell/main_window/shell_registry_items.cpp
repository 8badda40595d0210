/*
 * Turns what the program has registered into lists of TpdKorvelObject rows. The list-making Create
 * methods pass a fill function to MakeList, which makes the list, runs the fill and hands the
 * result to the caller. The fill functions walk the form registries, the domain class list or the
 * procedures, skip what the filter or the not-in-use rule excludes and add rows through
 * AppendItem. Use of plain forms is read from the task tree, use of the other kinds from the flow
 * registry. SetKorvelFlowRegistry therefore has to run first: without it no procedure is listed.
 */
#include "main_window/shell_registry_items.h"

#include "form_base.h"
#include "form_base_db.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "reference_pickers.h"
#include "shell_register.h"
#include "../public/shell_tree.h"

#include <QMutexLocker>

namespace {

// Shared by the fill functions and not owned here. It stays null until SetKorvelFlowRegistry is
// called, so its users test it before each use.
IKorvelFlowRegistry *g_flowRegistry = nullptr;

const QString NoTable = QStringLiteral("Нет таблицы");

// The caption of a registered class: the registry's caption list, else a
// temporary form whose caption the list keeps for the next time; "Error"
// when no form of the class can be made. The caller holds the registry's lock.
QString RegistryCaption(TFormClassRegistry &registry, const TFormClass &formClass)
{
    QString caption = registry.Caption(formClass.ClassName());
    if (!caption.isEmpty())
        return caption;
    try {
        std::unique_ptr<TFormBase> form(formClass.CreateKeyed(nullptr, TempForCaptionKey));
        caption = form->windowTitle();
    } catch (...) {
        // The failure is not stored in the caption list, so the next listing tries to make the
        // form again.
        return QStringLiteral("Error");
    }
    registry.SetCaption(formClass.ClassName(), caption);
    return caption;
}

// The name of the domain class tied to a form, as the flow registry knows it; empty without a flow
// registry.
QString DataFormClassName(const QString &formClassName)
{
    return g_flowRegistry ? g_flowRegistry->DataFormPDClass(formClassName) : QString();
}

// The form classes some task-tree node opens, upper-cased.
QSet<QString> TreeForms(TDMSession *session)
{
    QSet<QString> forms;
    TFWPtr<TPDList> nodes(
        TPDList::CreateByFilter<TpdTreeList>(session, QStringLiteral("form is not null"), &TpdTree::Class()));
    // Names are trimmed and upper-cased because FillForms looks them up by the upper-cased class
    // name: a node holding " TFormAbc " is found as "TFORMABC".
    for (int i = 0; i < nodes->GetCount(); ++i)
        forms.insert(static_cast<TpdTree *>(nodes->GetItem(i))->Form().trimmed().toUpper());
    return forms;
}

// Adds a row and gives it its ID, kind and name. The index is the item's position in its source
// registry, not in the list, so skipped items leave gaps: if only positions 0 and 2 pass the
// checks, the rows get the IDs 0 and 2.
TpdKorvelObject *AppendItem(TpdKorvelObjectList *list, int index, int kind, const QString &name)
{
    auto *item = static_cast<TpdKorvelObject *>(list->Append());
    item->SetID(TObjectID::fromInt(index));
    item->TypeObject()->SetValueIndex(kind);
    item->SetName(name);
    return item;
}

// Lists the descendants of TFormBase. With onlyJournals a form must have a non-zero tree number
// and also descend from TFormFlowDoc; with notInUse it must not be opened by a task-tree node.
void FillForms(TpdKorvelObjectList *list, TDMSession *session, bool onlyJournals, bool notInUse)
{
    // The tree is read before the registry is locked, so the lock is not held during this query.
    const QSet<QString> used = notInUse ? TreeForms(session) : QSet<QString>();
    TFormClassRegistry &registry = FormClassRegistry();
    // Held to the end of the loop: RegistryCaption requires the lock, and the class pointers come
    // from this registry.
    QMutexLocker locker(&registry.Lock());
    const QList<const TFormClass *> classes = registry.Classes();
    for (int i = 0; i < classes.size(); ++i) {
        const TFormClass &formClass = *classes.at(i);
        if (!formClass.InheritsFrom(TFormBase::Class()))
            continue;
        if (onlyJournals &&
            (formClass.GetTreeID() == 0 || !FormClassInherits(formClass, QStringLiteral("TFormFlowDoc"))))
            continue;
        if (notInUse && used.contains(formClass.ClassName().toUpper()))
            continue;
        TpdKorvelObject *item = AppendItem(list, i, kkForm, formClass.ClassName());
        item->SetClassRef(&formClass, nullptr);
        item->SetLibraryName(formClass.GetPackageName());
        item->SetTreeNum(formClass.GetTreeID());
        item->SetVersion(KorvelVersionText(formClass.GetRevision()));
        const QString pdClass = DataFormClassName(formClass.ClassName());
        item->SetPDClass(pdClass);
        // A form without a domain class or mapper gets an empty table here, whereas FillDialogs
        // shows the NoTable text in that case.
        item->SetTable(MapperTableOf(session, FindPDClass(pdClass)));
        item->SetInfo(RegistryCaption(registry, formClass));
    }
}

// The dialogs and report forms: the classes of a registry that descend from
// baseName, kept by their data-form class and the use rule.
void FillRegistryForms(TpdKorvelObjectList *list, TDMSession *session, TFormClassRegistry &registry, int kind,
                       const QString &baseName, const TPDClass *filter,
                       const std::function<bool(const QString &)> &used, const QString &noTable)
{
    QMutexLocker locker(&registry.Lock());
    const QList<const TFormClass *> classes = registry.Classes();
    for (int i = 0; i < classes.size(); ++i) {
        const TFormClass &formClass = *classes.at(i);
        if (!FormClassInherits(formClass, baseName))
            continue;
        const QString pdName = DataFormClassName(formClass.ClassName());
        const TPDClass *pdClass = FindPDClass(pdName);
        // PDClassesRelated is false for a null class, so once a filter is given, forms with no
        // known domain class drop out as well.
        if (filter && !PDClassesRelated(filter, pdClass))
            continue;
        // An empty function means no use check, which is how the callers pass notInUse as false.
        if (used && used(formClass.ClassName()))
            continue;
        TpdKorvelObject *item = AppendItem(list, i, kind, formClass.ClassName());
        item->SetClassRef(&formClass, pdClass);
        item->SetLibraryName(formClass.GetPackageName());
        item->SetTreeNum(formClass.GetTreeID());
        item->SetVersion(KorvelVersionText(formClass.GetRevision()));
        item->SetPDClass(pdName);
        const QString table = MapperTableOf(session, pdClass);
        item->SetTable(table.isEmpty() ? noTable : table);
        item->SetInfo(RegistryCaption(registry, formClass));
    }
}

void FillDialogs(TpdKorvelObjectList *list, TDMSession *session, const TPDClass *filter, bool notInUse)
{
    // Without a flow registry the set is empty and notInUse excludes nothing. The lookup below
    // upper-cases the form name, so ProcessForms has to supply upper-cased names.
    const QSet<QString> used = notInUse && g_flowRegistry ? g_flowRegistry->ProcessForms(session) : QSet<QString>();
    // The lambda refers to the local set by reference; this holds because FillRegistryForms calls
    // it only before returning and does not keep it.
    FillRegistryForms(list, session, DocDialogFormRegistry(), kkDialog, QStringLiteral("TFormBaseDB"), filter,
                      notInUse ? std::function<bool(const QString &)>(
                                     [&](const QString &name) { return used.contains(name.toUpper()); })
                               : nullptr,
                      NoTable);
}

void FillReports(TpdKorvelObjectList *list, TDMSession *session, const TPDClass *filter, bool notInUse)
{
    // Entries are pairs of upper-cased name and kind, so a procedure that shares a report's name
    // does not mark the report as used.
    const QSet<QPair<QString, int>> used =
        notInUse && g_flowRegistry ? g_flowRegistry->ProcessEntries(session) : QSet<QPair<QString, int>>();
    FillRegistryForms(list, session, ReportFormRegistry(), kkReport, QStringLiteral("TFormBaseReport"), filter,
                      notInUse ? std::function<bool(const QString &)>([&](const QString &name) {
                          return used.contains({name.toUpper(), int(kkReport)});
                      })
                               : nullptr,
                      QString());
}

void FillPDClasses(TpdKorvelObjectList *list, TDMSession *session, const TPDClass *filter, bool notInUse)
{
    // Documents are told by their base class, found by name: until a module
    // registers it nothing counts as a document.
    const TPDClass *documentBase = FindPDClass(QStringLiteral("TpdFlowDoc"));
    const QSet<QString> used =
        notInUse && g_flowRegistry ? g_flowRegistry->ProcessDocClasses(session) : QSet<QString>();
    const QList<const TPDClass *> classes = GetPDClassList();
    for (int i = 0; i < classes.size(); ++i) {
        const TPDClass *pdClass = classes.at(i);
        if (!pdClass->InheritsFrom(TPDObject::Class()))
            continue;
        if (filter && !PDClassesRelated(filter, pdClass))
            continue;
        // With notInUse only documents can remain: a class must descend from TpdFlowDoc and be
        // absent from the used set. While TpdFlowDoc is not registered, the result is empty.
        if (notInUse &&
            (!documentBase || !pdClass->InheritsFrom(*documentBase) || used.contains(pdClass->ClassName().toUpper())))
            continue;
        TpdKorvelObject *item = AppendItem(list, i, kkPDClass, pdClass->ClassName());
        item->SetClassRef(nullptr, pdClass);
        item->SetPDClass(pdClass->ClassName());
        QString caption;
        {
            // The list caption is asked of an instance, so a sample object is made in the session
            // just for that; the block ends its life before the row is completed.
            TFWPtr<TPDObject> sample(pdClass->Create(session));
            caption = sample->GetListCaption();
        }
        // A class whose sample gives no list caption falls back to the caption registered under
        // its class name.
        item->SetInfo(caption.isEmpty() ? GetPDClassCaption(pdClass->ClassName()) : caption);
        item->SetVersion(GetRevisionNumber(*pdClass));
        const QString table = MapperTableOf(session, pdClass);
        item->SetTable(table.isEmpty() ? NoTable : table);
    }
}

void FillProcedures(TpdKorvelObjectList *list, TDMSession *session, int kind, bool notInUse, const TPDClass *filter)
{
    if (!g_flowRegistry)
        return;
    const QSet<QPair<QString, int>> used =
        notInUse ? g_flowRegistry->ProcessEntries(session) : QSet<QPair<QString, int>>();
    // This order decides the order of the rows when kind is -1. Forms, dialogs, domain classes and
    // reports are not procedure kinds, so asking for one of those gives an empty list.
    for (const int factoryKind : {kkOpen, kkClose, kkImport, kkExport, kkCreate, kkCheck, kkUpdateDoc}) {
        if (kind != -1 && kind != factoryKind)
            continue;
        const QList<TKorvelProcEntry> entries = g_flowRegistry->Procedures(factoryKind);
        for (int i = 0; i < entries.size(); ++i) {
            const TKorvelProcEntry &entry = entries.at(i);
            if (entry.PDClass) {
                if (filter && !PDClassesRelated(filter, entry.PDClass))
                    continue;
                if (notInUse && used.contains({entry.Name.toUpper(), factoryKind}))
                    continue;
            } else if (filter) {
                // A procedure tied to no domain class cannot be related to a filter, so it is
                // listed only when no filter is given.
                continue;
            }
            TpdKorvelObject *item = AppendItem(list, i, factoryKind, entry.Name);
            item->SetClassRef(nullptr, entry.PDClass);
            item->SetInfo(entry.Caption);
            item->SetVersion(KorvelVersionText(entry.Revision));
            if (entry.PDClass) {
                item->SetPDClass(entry.PDClass->ClassName());
                item->SetTable(MapperTableOf(session, entry.PDClass));
            }
        }
    }
}

TpdKorvelObjectList *NewList(TDMSession *session)
{
    return TPDList::CreateFromDM<TpdKorvelObjectList>(session, nullptr, &TpdKorvelObject::Class());
}

// The smart pointer holds the list while fill runs, so an exception from a registry or the
// database does not leak it. Only release() at the end passes ownership to the caller.
template<class Fill>
TpdKorvelObjectList *MakeList(TDMSession *session, Fill fill)
{
    TFWPtr<TpdKorvelObjectList> list(NewList(session));
    fill(list.get());
    list->First();
    return list.release();
}

} // namespace

// Only the pointer is stored, so the registry must outlive its use here or be replaced by null
// first. Null brings back the behaviour without a flow registry.
void SetKorvelFlowRegistry(IKorvelFlowRegistry *registry)
{
    g_flowRegistry = registry;
}

IKorvelFlowRegistry *KorvelFlowRegistry()
{
    return g_flowRegistry;
}

// The order must match the values of TKorvelKind, because AppendItem selects the name by that
// number: kkReport is 8 and picks the ninth entry, "Печатная форма". A new kind needs its name at
// the same position.
QStringList KorvelKindNames()
{
    return {QStringLiteral("Процедура экспорта"),
            QStringLiteral("Диалоговая форма"),
            QStringLiteral("PD класс"),
            QStringLiteral("Процедура открытия"),
            QStringLiteral("Процедура закрытия"),
            QStringLiteral("Процедура импорта"),
            QStringLiteral("Форма"),
            QStringLiteral("Процедура создания"),
            QStringLiteral("Печатная форма"),
            QStringLiteral("Процедура проверки"),
            QStringLiteral("Процедура изменения")};
}

QString KorvelVersionText(const QString &revision)
{
    return GetRevisionNumber(revision);
}

// Inheritance counts in both directions, so a filter keeps a class's ancestors and descendants,
// but not siblings that merely share a base. A null on either side gives false.
bool PDClassesRelated(const TPDClass *a, const TPDClass *b)
{
    return a && b && (a->InheritsFrom(*b) || b->InheritsFrom(*a));
}

// A null session or class gives an empty name, so callers may pass the result of FindPDClass
// without testing it.
QString MapperTableOf(TDMSession *session, const TPDClass *pdClass)
{
    if (!session || !pdClass)
        return QString();
    TDMObject *mapper = session->GetDMObjectForClass(pdClass, true);
    return mapper ? mapper->GetTableName() : QString();
}

// Made on first use and kept for later calls. AppendItem calls this for each row, and Kind() reads
// the chosen index back from the same object.
TPickObject *TpdKorvelObject::TypeObject()
{
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateWithNames(this, KorvelKindNames());
    return m_typeObject;
}

TpdKorvelObjectList *TpdKorvelObjectList::CreateForms(TDMSession *session, bool onlyJournals, bool notInUse)
{
    return MakeList(session, [&](TpdKorvelObjectList *list) { FillForms(list, session, onlyJournals, notInUse); });
}

TpdKorvelObjectList *TpdKorvelObjectList::CreateDialogs(TDMSession *session, const TPDClass *filter, bool notInUse)
{
    return MakeList(session, [&](TpdKorvelObjectList *list) { FillDialogs(list, session, filter, notInUse); });
}

TpdKorvelObjectList *TpdKorvelObjectList::CreatePDClasses(TDMSession *session, const TPDClass *filter, bool notInUse)
{
    return MakeList(session, [&](TpdKorvelObjectList *list) { FillPDClasses(list, session, filter, notInUse); });
}

TpdKorvelObjectList *TpdKorvelObjectList::CreateProcedures(TDMSession *session, int kind, bool notInUse,
                                                           const TPDClass *filter)
{
    return MakeList(session, [&](TpdKorvelObjectList *list) { FillProcedures(list, session, kind, notInUse, filter); });
}

TpdKorvelObjectList *TpdKorvelObjectList::CreateReports(TDMSession *session, const TPDClass *filter, bool notInUse)
{
    return MakeList(session, [&](TpdKorvelObjectList *list) { FillReports(list, session, filter, notInUse); });
}

TpdKorvelObjectList *TpdKorvelObjectList::CreateAllKinds(TDMSession *session, bool notInUse)
{
    return MakeList(session, [&](TpdKorvelObjectList *list) {
        FillPDClasses(list, session, nullptr, notInUse);
        FillForms(list, session, false, notInUse);
        FillDialogs(list, session, nullptr, notInUse);
        FillProcedures(list, session, -1, notInUse, nullptr);
        FillReports(list, session, nullptr, notInUse);
        // The fill functions number rows by position in their own source, so IDs collide once the
        // lists are joined: a domain class and a form both at position 3 arrive with ID 3.
        // Renumbering by place in the joined list makes them unique, and it has to come after the
        // last fill.
        for (int i = 0; i < list->GetCount(); ++i)
            list->GetItem(i)->SetID(TObjectID::fromInt(i));
    });
}

// Unlike RegistryCaption this neither reads nor fills the registry's caption list, so each call
// makes a form, and a failure gives an empty text instead of "Error".
QString TpdKorvelObjectList::GetFormCaption(const QString &className)
{
    const TFormClass *formClass = FindFormClass(className);
    if (!formClass)
        return QString();
    try {
        std::unique_ptr<TFormBase> form(formClass->CreateKeyed(nullptr, TempForCaptionKey));
        return form->windowTitle();
    } catch (...) {
        return QString();
    }
}

void RegisterShellRegistryItems()
{
    ListShellClass(TpdKorvelObject::Class(), QString());
}
