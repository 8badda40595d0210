/*
 * Keeps process-wide registries of form classes, one each for forms, reference-book dialogs,
 * document dialogs and reports, and finds the class that shows a task-tree node. Registering
 * stores only the address of a class object, so that object has to outlive its entry. Captions
 * live apart from the classes, as text lines keyed by class name. A node's class comes from an
 * override set for its number, then from the form registry, and last from the node's module, whose
 * start-up routine registers classes. A module has to be in the module table before it is loaded
 * by name.
 */
#include "form_registry.h"

#include "form_services.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

// ---------------------------------------------------------------------------
// Registries

void TFormClassRegistry::Register(const TFormClass &formClass, const QString &caption)
{
    // Held from the check to the append, so two threads cannot both pass the check for one name;
    // Find and SetCaption take the recursive lock again.
    QMutexLocker locker(&m_lock);
    if (Find(formClass.ClassName()))
        throw EFilerError(QStringLiteral("Класс %1 уже зарегистрирован").arg(formClass.ClassName()));
    m_classes.append(&formClass);
    // With an empty caption this drops a line left by an earlier registration of the same name.
    SetCaption(formClass.ClassName(), caption);
}

void TFormClassRegistry::Unregister(const TFormClass &formClass, bool dropCaption)
{
    QMutexLocker locker(&m_lock);
    // The dialog registries drop the caption; the form registry keeps it, so Caption still answers
    // for an unregistered class.
    if (dropCaption)
        SetCaption(formClass.ClassName(), QString());
    m_classes.removeAll(&formClass);
}

const TFormClass *TFormClassRegistry::Find(const QString &name) const
{
    QMutexLocker locker(&m_lock);
    for (const TFormClass *c : m_classes) {
        if (c->ClassName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    }
    return nullptr;
}

QList<const TFormClass *> TFormClassRegistry::Classes() const
{
    QMutexLocker locker(&m_lock);
    // Returns a copy, so the caller can walk it after the lock is released.
    return m_classes;
}

QString TFormClassRegistry::Caption(const QString &className) const
{
    QMutexLocker locker(&m_lock);
    // The equals sign is part of the key: without it TForm would also match the line
    // "TFormBase=...".
    const QString prefix = className + QLatin1Char('=');
    for (const QString &line : m_captions) {
        if (line.startsWith(prefix, Qt::CaseInsensitive))
            return line.mid(prefix.size());
    }
    return QString();
}

void TFormClassRegistry::SetCaption(const QString &className, const QString &caption)
{
    QMutexLocker locker(&m_lock);
    const QString prefix = className + QLatin1Char('=');
    for (int i = 0; i < m_captions.size(); ++i) {
        if (m_captions[i].startsWith(prefix, Qt::CaseInsensitive)) {
            if (caption.isEmpty())
                m_captions.removeAt(i);
            else
                m_captions[i] = prefix + caption;
            return;
        }
    }
    if (!caption.isEmpty())
        m_captions.append(prefix + caption);
}

QStringList TFormClassRegistry::CaptionLines() const
{
    QMutexLocker locker(&m_lock);
    return m_captions;
}

QList<QPair<const TFormClass *, QString>> TFormClassRegistry::BrowseCaptions()
{
    QMutexLocker locker(&m_lock);
    QList<QPair<const TFormClass *, QString>> result;
    // The loop walks the live list, so ReadCaption must not register or unregister a class here.
    for (const TFormClass *formClass : std::as_const(m_classes)) {
        QString caption = Caption(formClass->ClassName());
        if (caption.isEmpty()) {
            // An empty caption read here is not stored, so the next call reads it from the class
            // again.
            caption = formClass->ReadCaption();
            SetCaption(formClass->ClassName(), caption);
        }
        result.append({formClass, caption});
    }
    return result;
}

// ---------------------------------------------------------------------------
// Form classes

TFormClassRegistry &FormClassRegistry()
{
    // Built on the first call, so classes can register from static initialisers of other source
    // files in whatever order those run.
    static TFormClassRegistry registry;
    return registry;
}

void RegisterFormClass(const TFormClass &formClass, const QString &caption)
{
    FormClassRegistry().Register(formClass, caption);
}

void UnRegisterFormClass(const TFormClass &formClass)
{
    FormClassRegistry().Unregister(formClass, false);
}

const TFormClass *FindFormClass(const QString &className)
{
    return FormClassRegistry().Find(className);
}

void RaiseFormClassNotFound(const QString &className)
{
    throw EClassNotFound(QStringLiteral("Класс %1 не найден").arg(className));
}

const TFormClass &GetFormClass(const QString &className)
{
    const TFormClass *c = FindFormClass(className);
    if (!c)
        RaiseFormClassNotFound(className);
    return *c;
}

// ---------------------------------------------------------------------------
// Dialogs

namespace {

// Serves both dialog registries; quiet turns an empty name and an unknown class alike into null
// instead of an exception.
const TFormClass *findDialog(const TFormClassRegistry &registry, const QString &className, bool quiet)
{
    if (className.isEmpty()) {
        if (quiet)
            return nullptr;
        throw Exception(QStringLiteral("Не подвязана диалоговая форма."));
    }
    const TFormClass *c = registry.Find(className);
    if (!c && !quiet)
        throw Exception(QStringLiteral("Форма ") + className + QStringLiteral(" не найдена \n")
                        + QStringLiteral("или не загружена соответствующая библиотека."));
    return c;
}

} // namespace

TFormClassRegistry &DialogFormRegistry()
{
    static TFormClassRegistry registry;
    return registry;
}

void RegisterDialogForm(const TFormClass &formClass, const QString &caption)
{
    DialogFormRegistry().Register(formClass, caption);
}

const TFormClass *FindDialogForm(const QString &className, bool quiet)
{
    return findDialog(DialogFormRegistry(), className, quiet);
}

void UnregisterDialogForm(const TFormClass &formClass)
{
    DialogFormRegistry().Unregister(formClass, true);
}

TFormClassRegistry &DocDialogFormRegistry()
{
    static TFormClassRegistry registry;
    return registry;
}

void RegisterDocDialogForm(const TFormClass &formClass, const QString &caption)
{
    DocDialogFormRegistry().Register(formClass, caption);
}

const TFormClass *FindDocDialogForm(const QString &className, bool quiet)
{
    return findDialog(DocDialogFormRegistry(), className, quiet);
}

void UnregisterDocDialogForm(const TFormClass &formClass)
{
    DocDialogFormRegistry().Unregister(formClass, true);
}

// ---------------------------------------------------------------------------
// Reports

TFormClassRegistry &ReportFormRegistry()
{
    static TFormClassRegistry registry;
    return registry;
}

void RegisterReportForm(const TFormClass &formClass, const QString &caption)
{
    ReportFormRegistry().Register(formClass, caption);
}

const TFormClass *FindReportForm(const QString &className)
{
    return ReportFormRegistry().Find(className);
}

void RaiseReportClassNotFound(const QString &className)
{
    throw EClassNotFound(QStringLiteral("Класс %1 не найден").arg(className));
}

const TFormClass &GetReportForm(const QString &className)
{
    const TFormClass *c = FindReportForm(className);
    if (!c)
        RaiseReportClassNotFound(className);
    return *c;
}

// ---------------------------------------------------------------------------
// Modules

namespace {

struct Module
{
    QString name;
    FormModuleStartup startup;
};

QList<Module> &moduleTable()
{
    static QList<Module> table;
    return table;
}

// Loaded names, upper-cased, with their handles.
QList<QPair<QString, int>> &loadedList()
{
    static QList<QPair<QString, int>> list;
    return list;
}

// Cuts the last extension: "forms.dll" gives "forms", while a name whose only dot comes first,
// such as ".dll", stays whole.
QString baseName(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

// Runs the start-up routine of the first table entry that fits, by full name or with both
// extensions cut, so "a.bpl" finds "a.dll". The handle is the table position plus one, which keeps
// 0 free for "not loaded".
int startModule(const QString &name)
{
    QList<Module> &table = moduleTable();
    for (int i = 0; i < table.size(); ++i) {
        if (table[i].name.compare(name, Qt::CaseInsensitive) == 0
            || baseName(table[i].name).compare(baseName(name), Qt::CaseInsensitive) == 0) {
            // A module without a start-up routine still counts as started.
            if (table[i].startup)
                table[i].startup();
            return i + 1;
        }
    }
    throw Exception(QStringLiteral("Не могу загрузить модуль %1").arg(name));
}

} // namespace

void RegisterFormModule(const QString &name, FormModuleStartup startup)
{
    moduleTable().append({name, std::move(startup)});
}

int FindLoadedLibrary(const QString &name)
{
    // The last matching entry wins: "a,b" is stored twice under its whole name, and the handle
    // given is that of b, as LoadFormLibrary returned.
    int handle = 0;
    for (const auto &[loaded, h] : std::as_const(loadedList())) {
        if (loaded.compare(name, Qt::CaseInsensitive) == 0)
            handle = h;
    }
    return handle;
}

int LoadFormLibrary(const QString &fileName)
{
    if (FindLoadedLibrary(fileName))
        throw EFilerError(QStringLiteral("Библиотека %1 уже зарегистрирована").arg(fileName));
    int handle = 0;
    const QStringList names = fileName.contains(QLatin1Char(',')) ? fileName.split(QLatin1Char(','))
                                                                  : QStringList{fileName};
    for (const QString &raw : names) {
        const QString name = raw.trimmed();
        if (name.isEmpty())
            continue;
        // Recorded only after the start-up returns, so a name whose routine throws at once can be
        // tried again.
        handle = startModule(name);
        loadedList().append({fileName.toUpper(), handle});
    }
    return handle;
}

namespace {

struct TNodeClasses
{
    QMutex lock;
    QHash<int, const TFormClass *> classes;
};

TNodeClasses &nodeClasses()
{
    static TNodeClasses nodes;
    return nodes;
}

} // namespace

void SetTreeNodeFormClass(int num, const TFormClass *formClass)
{
    TNodeClasses &nodes = nodeClasses();
    QMutexLocker locker(&nodes.lock);
    if (formClass)
        nodes.classes.insert(num, formClass);
    else
        nodes.classes.remove(num);
}

const TFormClass *TreeNodeFormClass(int num)
{
    TNodeClasses &nodes = nodeClasses();
    QMutexLocker locker(&nodes.lock);
    // A number without an override gives null, the hash's default value.
    return nodes.classes.value(num);
}

const TFormClass *FindTreeFormClass(const TFormTreeNode *node)
{
    if (!node)
        return nullptr;
    if (const TFormClass *c = TreeNodeFormClass(node->Num()))
        return c;
    if (const TFormClass *c = FindFormClass(node->Form()))
        return c;
    if (node->Dll().isEmpty())
        return nullptr;
    // The class may have been registered by the start-up just run, so the look-up is repeated; it
    // gives null if it still is missing.
    LoadFormLibrary(node->Dll());
    return FindFormClass(node->Form());
}
