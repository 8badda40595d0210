#pragma once

#include "form_class.h"
#include "fw_errors.h"

#include <QList>
#include <QRecursiveMutex>
#include <QStringList>

#include <functional>

// A class registered twice, a module loaded twice.
class EFilerError : public Exception
{
public:
    using Exception::Exception;
};

// A class asked for by name that nobody registered.
class EClassNotFound : public Exception
{
public:
    using Exception::Exception;
};

// A process-wide list of form classes with a caption list of "name=caption"
// lines. Every operation takes the registry's own lock (again, on the same
// thread, for look-ups made during a registration).
class TFormClassRegistry
{
public:
    // Refuses a class whose name is registered with "Класс %s уже зарегистрирован".
    void Register(const TFormClass &formClass, const QString &caption);
    void Unregister(const TFormClass &formClass, bool dropCaption);
    // The first class whose name equals name without regard to case.
    const TFormClass *Find(const QString &name) const;
    QList<const TFormClass *> Classes() const;

    QString Caption(const QString &className) const;
    // An empty caption removes the line.
    void SetCaption(const QString &className, const QString &caption);
    QStringList CaptionLines() const;
    // What the browser of registered classes lists: every class with its
    // caption. A class registered without one gets the caption of a
    // temporary form of it, written back into the caption list.
    QList<QPair<const TFormClass *, QString>> BrowseCaptions();

    QRecursiveMutex &Lock() const { return m_lock; }

private:
    mutable QRecursiveMutex m_lock;
    QList<const TFormClass *> m_classes;
    QStringList m_captions;
};

// Form classes opened from the task tree or by name.
TFormClassRegistry &FormClassRegistry();
void RegisterFormClass(const TFormClass &formClass, const QString &caption);
// The caption line stays.
void UnRegisterFormClass(const TFormClass &formClass);
const TFormClass *FindFormClass(const QString &className);
// As FindFormClass; a missing class raises "Класс %s не найден".
const TFormClass &GetFormClass(const QString &className);
[[noreturn]] void RaiseFormClassNotFound(const QString &className);

// Record dialogs of reference books opened by class name.
TFormClassRegistry &DialogFormRegistry();
void RegisterDialogForm(const TFormClass &formClass, const QString &caption);
// An empty name raises "Не подвязана диалоговая форма." and a missing class
// "Форма <name> не найдена ..." unless quiet, which gives nullptr.
const TFormClass *FindDialogForm(const QString &className, bool quiet = false);
void UnregisterDialogForm(const TFormClass &formClass);

// Record dialogs of documents, named by the business process.
TFormClassRegistry &DocDialogFormRegistry();
void RegisterDocDialogForm(const TFormClass &formClass, const QString &caption);
const TFormClass *FindDocDialogForm(const QString &className, bool quiet = false);
void UnregisterDocDialogForm(const TFormClass &formClass);

// Report forms.
TFormClassRegistry &ReportFormRegistry();
void RegisterReportForm(const TFormClass &formClass, const QString &caption);
const TFormClass *FindReportForm(const QString &className);
const TFormClass &GetReportForm(const QString &className);
[[noreturn]] void RaiseReportClassNotFound(const QString &className);

// Modules that hold form classes. The program lists its modules in a table
// (name and start-up routine, which registers the module's classes); a task
// tree node names the module of its form, which is started the first time it
// is asked for. Nothing is loaded from a path named by configuration.
using FormModuleStartup = std::function<void()>;
void RegisterFormModule(const QString &name, FormModuleStartup startup);
// Starts the named module (or each of a comma-separated list) and returns its
// handle; a name already loaded raises "Библиотека %s уже зарегистрирована", a
// name missing from the table raises "Не могу загрузить модуль %s".
int LoadFormLibrary(const QString &fileName);
// Handle of a loaded name (compared without regard to case), 0 when none.
int FindLoadedLibrary(const QString &name);
// The form class of a node, starting the node's module when the class is missing.
// A class set for the node's number (see SetTreeNodeFormClass) comes first.
const TFormClass *FindTreeFormClass(const TFormTreeNode *node);

// A module that shows a node of another module in a form of its own sets the
// class for the node's number while it is loaded; null gives the node back
// the class its row names.
void SetTreeNodeFormClass(int num, const TFormClass *formClass);
const TFormClass *TreeNodeFormClass(int num);
