#pragma once

// The registries of named business-process procedures. A process never points
// at code: each of its procedure entries names a procedure, and the engine
// finds it by that name in the registry of the entry's kind, which every
// module fills when it starts. Each kind has a fixed call contract; a module's
// procedure of another shape does not compile into its registry.

#include "fw_types.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <vector>

class TDMSession;
class TSessionContext;
class TPDObject;
class TPDList;
class TPDClass;
class TpdFlowDoc;
class TpdProcessOut;

// One registered procedure. Proc holds the procedure of the registry's own
// contract; only that registry casts it back.
struct TFlowItem
{
    void (*Proc)() = nullptr;
    QString Caption;
    const TPDClass *PDClass = nullptr;
    QString Revision;
};

// A registry of one procedure kind: names in registration order, each with
// its item; names compare without regard to letter case.
class TFlowProcFactory
{
public:
    virtual ~TFlowProcFactory();

    const QStringList &Names() const { return m_names; }
    const TFlowItem *Item(int index) const { return m_items.at(index).get(); }
    // The class name shown in the access messages.
    virtual const char *ClassName() const { return "TFlowProcFactory"; }

    // Nothing ever registers into the base registry, but it has its single
    // instance like every kind.
    static TFlowProcFactory *AccessInstance(int request);
    static TFlowProcFactory *Instance() { return AccessInstance(1); }
    // Refuses: registries are reached through Instance only.
    [[noreturn]] static void Create();

    // The index of the first name equal to name (letter case ignored), -1 for none.
    int IndexOf(const QString &name) const;
    // Takes the procedure of that name out when its module stops; nothing
    // for a name the registry does not have.
    void Unregister(const QString &name);

protected:
    TFlowProcFactory() = default;
    // Appends the procedure; a name the registry already has is refused.
    void RegisterItem(const QString &name, void (*proc)(), const QString &caption, const TPDClass *pdClass,
                      const QString &revision);
    // The procedure of the first entry of that name; raises the not-found
    // message when there is none.
    void (*FindItem(const QString &name) const)();

    // The shared instance handling of every registry class: request 0 the
    // current instance, 1 the same created on first use, 2 forgets (and frees) it.
    template<class R>
    static R *Access(std::unique_ptr<R> &slot, int request);

private:
    QStringList m_names;
    std::vector<std::unique_ptr<TFlowItem>> m_items;
};

[[noreturn]] void RaiseIllegalInstanceRequest(int request);
[[noreturn]] void RaiseInstanceOnly(const char *className);

template<class R>
R *TFlowProcFactory::Access(std::unique_ptr<R> &slot, int request)
{
    switch (request) {
    case 0: return slot.get();
    case 1:
        if (!slot)
            slot.reset(new R);
        return slot.get();
    case 2: slot.reset(); return nullptr;
    default: RaiseIllegalInstanceRequest(request);
    }
}

// A registry of one contract. Sig is the procedure's function type.
template<class Self, class Sig>
class TFlowProcFactoryOf : public TFlowProcFactory
{
public:
    using TProc = Sig *;

    static Self *AccessInstance(int request) { return Access(Slot(), request); }
    static Self *Instance() { return AccessInstance(1); }
    [[noreturn]] static void Create() { RaiseInstanceOnly(Self::StaticClassName()); }
    const char *ClassName() const override { return Self::StaticClassName(); }

    void RegisterProc(const QString &name, TProc proc, const QString &caption = QString(),
                      const TPDClass *pdClass = nullptr, const QString &revision = QString())
    {
        RegisterItem(name, reinterpret_cast<void (*)()>(proc), caption, pdClass, revision);
    }
    TProc FindProc(const QString &name) const { return reinterpret_cast<TProc>(FindItem(name)); }

protected:
    // Runs the named procedure with the caller's arguments as they are; its
    // exceptions reach the caller unchanged.
    template<class... A>
    decltype(auto) Run(const QString &name, A &&...args) const
    {
        return FindProc(name)(std::forward<A>(args)...);
    }

private:
    static std::unique_ptr<Self> &Slot()
    {
        static std::unique_ptr<Self> slot;
        return slot;
    }
};

// --- the contracts ---
using TFlowExportProc = TObjectID(TDMSession *session, const QString &info, TPDObject *doc, TObjectID docID,
                                  TObjectID targetID, TpdProcessOut *processOut);
using TFlowOpenProc = void(TpdFlowDoc *doc, bool &abort, TObjectID processInID);
using TFlowCloseProc = bool(TpdFlowDoc *doc, bool &abort, TObjectID processInID);
// The procedures given no session or document are given the context they run in.
using TFlowImportProc = void(const TSessionContext &context, TObjectID docID, TObjectID processInID);
using TFlowCreateProc = void(const TSessionContext &context, TpdFlowDoc *&doc, bool &abort, TObjectID docID,
                             TObjectID processInID);
using TFlowCheckProc = bool(TDMSession *session, QString &messages, const QString &info, TObjectID docID,
                            TpdFlowDoc *doc, TpdProcessOut *processOut, bool quiet);
using TFlowUpdateDocProc = bool(TDMSession *session, const QVariant &params, const QString &info, TpdFlowDoc *doc,
                                TpdProcessOut *processOut);
using TFlowUpdateProc = bool(const TSessionContext &context, const QString &url, const QString &path,
                             const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError);
using TFlowWireProc = bool(TPDObject *obj, TPDList *list);

#define FLOW_FACTORY_NAME(name)                                                                                        \
    friend class TFlowProcFactory;                                                                                     \
                                                                                                                       \
public:                                                                                                                \
    static const char *StaticClassName()                                                                               \
    {                                                                                                                  \
        return #name;                                                                                                  \
    }                                                                                                                  \
                                                                                                                       \
private:                                                                                                               \
    name() = default;

class TFlowExportFactory : public TFlowProcFactoryOf<TFlowExportFactory, TFlowExportProc>
{
    FLOW_FACTORY_NAME(TFlowExportFactory)
public:
    TObjectID RunExportProc(const QString &name, TDMSession *session, const QString &info, TPDObject *doc,
                            TObjectID docID, TObjectID targetID, TpdProcessOut *processOut) const
    {
        return Run(name, session, info, doc, docID, targetID, processOut);
    }
};

class TFlowOpenFactory : public TFlowProcFactoryOf<TFlowOpenFactory, TFlowOpenProc>
{
    FLOW_FACTORY_NAME(TFlowOpenFactory)
public:
    void RunOpenProc(const QString &name, TpdFlowDoc *doc, bool &abort, TObjectID processInID) const
    {
        Run(name, doc, abort, processInID);
    }
};

class TFlowCloseFactory : public TFlowProcFactoryOf<TFlowCloseFactory, TFlowCloseProc>
{
    FLOW_FACTORY_NAME(TFlowCloseFactory)
public:
    bool RunCloseProc(const QString &name, TpdFlowDoc *doc, bool &abort, TObjectID processInID) const
    {
        return Run(name, doc, abort, processInID);
    }
};

class TFlowImportFactory : public TFlowProcFactoryOf<TFlowImportFactory, TFlowImportProc>
{
    FLOW_FACTORY_NAME(TFlowImportFactory)
public:
    void RunImportProc(const QString &name, const TSessionContext &context, TObjectID docID,
                       TObjectID processInID) const
    {
        Run(name, context, docID, processInID);
    }
};

class TFlowCreateFactory : public TFlowProcFactoryOf<TFlowCreateFactory, TFlowCreateProc>
{
    FLOW_FACTORY_NAME(TFlowCreateFactory)
public:
    void RunCreateProc(const QString &name, const TSessionContext &context, TpdFlowDoc *&doc, bool &abort,
                       TObjectID docID, TObjectID processInID) const
    {
        Run(name, context, doc, abort, docID, processInID);
    }
};

class TFlowCheckFactory : public TFlowProcFactoryOf<TFlowCheckFactory, TFlowCheckProc>
{
    FLOW_FACTORY_NAME(TFlowCheckFactory)
public:
    bool RunCheckProc(const QString &name, TDMSession *session, QString &messages, const QString &info, TObjectID docID,
                      TpdFlowDoc *doc, TpdProcessOut *processOut, bool quiet) const
    {
        return Run(name, session, messages, info, docID, doc, processOut, quiet);
    }
};

class TFlowUpdateDocFactory : public TFlowProcFactoryOf<TFlowUpdateDocFactory, TFlowUpdateDocProc>
{
    FLOW_FACTORY_NAME(TFlowUpdateDocFactory)
public:
    bool RunUpdateDocProc(const QString &name, TDMSession *session, const QVariant &params, const QString &info,
                          TpdFlowDoc *doc, TpdProcessOut *processOut) const
    {
        return Run(name, session, params, info, doc, processOut);
    }
};

class TFlowUpdateFactory : public TFlowProcFactoryOf<TFlowUpdateFactory, TFlowUpdateProc>
{
    FLOW_FACTORY_NAME(TFlowUpdateFactory)
public:
    bool RunUpdateProc(const QString &name, const TSessionContext &context, const QString &url, const QString &path,
                       const QString &params, TObjectID userGroupID, TObjectID mailExportID, int onlyError) const
    {
        return Run(name, context, url, path, params, userGroupID, mailExportID, onlyError);
    }
};

// Filled by the accounting-entries module; no engine operation runs it.
class TFlowWireFactory : public TFlowProcFactoryOf<TFlowWireFactory, TFlowWireProc>
{
    FLOW_FACTORY_NAME(TFlowWireFactory)
};

#undef FLOW_FACTORY_NAME

// The common constant IS_FIN_PROCESS_IN ("Использование финансов в бизнес
// процесах"), through the session's constant cache.
bool IsFinProcessIn(TDMSession *session);
void SetIsFinProcessIn(TDMSession *session, bool value);
