#pragma once

// What the shell's browsers of registered items ask of the document-flow
// engine, which the engine installs when its module starts.

#include <QList>
#include <QPair>
#include <QSet>
#include <QString>

class TDMSession;
class TPDClass;

// One entry of a procedure registry of the document-flow engine.
struct TKorvelProcEntry
{
    QString Name;
    QString Caption;
    const TPDClass *PDClass = nullptr;
    QString Revision;
};

// What the browsers need of the document-flow engine, which is built above
// the shell: the engine fills it when its module starts. Without it there are
// no procedures, no data forms and nothing counts as used by a process.
class IKorvelFlowRegistry
{
public:
    virtual ~IKorvelFlowRegistry() = default;
    // The entries of the procedure registry of a kind (0 export, 3 open,
    // 4 close, 5 import, 7 create, 9 check, 10 update-document), in
    // registration order; empty for any other kind.
    virtual QList<TKorvelProcEntry> Procedures(int kind) = 0;
    // The domain class whose records a data form (a document journal or a
    // document dialog) shows; empty for any other form.
    virtual QString DataFormPDClass(const QString &formClassName) = 0;
    // The dialog classes and the document classes named by business
    // processes, upper-cased.
    virtual QSet<QString> ProcessForms(TDMSession *session) = 0;
    virtual QSet<QString> ProcessDocClasses(TDMSession *session) = 0;
    // The procedure names (upper-cased) and kinds of every outgoing
    // procedure entry of the processes.
    virtual QSet<QPair<QString, int>> ProcessEntries(TDMSession *session) = 0;
};

void SetKorvelFlowRegistry(IKorvelFlowRegistry *registry);
IKorvelFlowRegistry *KorvelFlowRegistry();
