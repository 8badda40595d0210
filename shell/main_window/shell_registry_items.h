#pragma once

// What the running program has registered, as transient domain objects: the
// domain classes, forms, dialogs, report forms and business-process
// procedures of the loaded modules. The browsers of the administrator and the
// pickers of the node and process editors list them; nothing is stored.

#include "fw_dm.h"
#include "fw_typed_pdlist.h"
#include "../public/shell_flow_registry.h"
#include "../public/shell_session.h"

#include <QList>
#include <QPair>
#include <QSet>

class TFormClass;
class TPickObject;

// The kinds of registered items, by TypeObject's ValueIndex.
enum TKorvelKind
{
    kkExport = 0,
    kkDialog = 1,
    kkPDClass = 2,
    kkOpen = 3,
    kkClose = 4,
    kkImport = 5,
    kkForm = 6,
    kkCreate = 7,
    kkReport = 8,
    kkCheck = 9,
    kkUpdateDoc = 10
};

// The revision numbers of a revision text: every "$Revision:" and "$" removed.
QString KorvelVersionText(const QString &revision);

class TpdKorvelObject : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdKorvelObject, TPDObject)
    Q_PROPERTY(int TreeNum READ TreeNum WRITE SetTreeNum)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString PDClass READ PDClass WRITE SetPDClass)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(QString LibraryName READ LibraryName WRITE SetLibraryName)
    Q_PROPERTY(QString Version READ Version WRITE SetVersion)
    Q_PROPERTY(QString Table READ Table WRITE SetTable)

public:
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    int TreeNum() const { return m_treeNum; }
    void SetTreeNum(int value) { SetIntegerValue(m_treeNum, value); }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString PDClass() const { return m_pdClass; }
    void SetPDClass(const QString &value) { SetStringValue(m_pdClass, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    TPickObject *TypeObject();
    int Kind() { return TypeObject()->ValueIndex(); }
    QString LibraryName() const { return m_libraryName; }
    void SetLibraryName(const QString &value) { SetStringValue(m_libraryName, value); }
    QString Version() const { return m_version; }
    void SetVersion(const QString &value) { SetStringValue(m_version, value); }
    QString Table() const { return m_table; }
    void SetTable(const QString &value) { SetStringValue(m_table, value); }

    // The registered class the item describes (one of the two, or none for a procedure).
    const TFormClass *FormClassRef() const { return m_formClass; }
    const TPDClass *PDClassRef() const { return m_pdClassRef; }
    void SetClassRef(const TFormClass *formClass, const TPDClass *pdClass)
    {
        m_formClass = formClass;
        m_pdClassRef = pdClass;
    }

protected:
    TpdKorvelObject() = default;

private:
    int m_treeNum = 0;
    QString m_name;
    QString m_pdClass;
    QString m_info;
    TPickObject *m_typeObject = nullptr;
    QString m_libraryName;
    QString m_version;
    QString m_table;
    const TFormClass *m_formClass = nullptr;
    const TPDClass *m_pdClassRef = nullptr;
};

class TpdKorvelObjectList : public TTypedPDList<TpdKorvelObject>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdKorvelObjectList, TPDList)

public:
    // Each gives a new list in the session that the caller frees. filter: a
    // domain class whose relatives (descendants and ancestors) alone are
    // kept, none for all; notInUse: only what nothing uses.
    static TpdKorvelObjectList *CreateForms(TDMSession *session, bool onlyJournals, bool notInUse);
    static TpdKorvelObjectList *CreateDialogs(TDMSession *session, const TPDClass *filter, bool notInUse);
    static TpdKorvelObjectList *CreatePDClasses(TDMSession *session, const TPDClass *filter, bool notInUse);
    // kind -1: the procedures of every kind.
    static TpdKorvelObjectList *CreateProcedures(TDMSession *session, int kind, bool notInUse, const TPDClass *filter);
    static TpdKorvelObjectList *CreateReports(TDMSession *session, const TPDClass *filter, bool notInUse);
    // Domain classes, forms, dialogs, procedures and report forms, renumbered
    // by position.
    static TpdKorvelObjectList *CreateAllKinds(TDMSession *session, bool notInUse);

    // The caption of a form of the registered form class of that name, read
    // from a temporary instance; empty when there is none or it cannot be made.
    static QString GetFormCaption(const QString &className);

protected:
    TpdKorvelObjectList() = default;
};

// Whether either class descends from the other.
bool PDClassesRelated(const TPDClass *a, const TPDClass *b);
// The table of the mapper the session has for the class; empty when none.
QString MapperTableOf(TDMSession *session, const TPDClass *pdClass);

void RegisterShellRegistryItems();
