#pragma once

// Business processes and their procedure entries: which procedure creates a
// kind of document, which sequence numbers it, and which named procedures
// run when it is checked, changed, closed, re-opened, printed or exported.

#include "model/flow_books.h"
#include "settings/ref_sequences.h"
#include "shell_states.h"
#include "shell_tree.h"
#include "shell_users.h"

#include <functional>

class TpdProcessOut;
class TpdProcessOutList;
class TXmlNode;

// Kinds of a procedure entry (TypeObject).
enum TFlowEntryKind
{
    fekExport = 0,
    fekDialog = 1,
    fekPDClass = 2,
    fekOpen = 3,
    fekClose = 4,
    fekImport = 5,
    fekForm = 6,
    fekCreate = 7,
    fekPrint = 8,
    fekCheck = 9,
    fekUpdateDoc = 10
};

QStringList FlowEntryKindNames();
QStringList FlowCheckOperationNames();

// What the engine knows of a data form (the journal of a kind of documents,
// or a document's dialog): the domain class of its records. The document journals enter themselves
// when their module starts; a form registered without it is no data form.
void RegisterDataForm(const QString &formClassName, const QString &pdClassName);
// The domain class name of a registered data form; empty for any other form.
QString DataFormPDClass(const QString &formClassName);

class TpdProcessIn : public TpdBaseNsi
{
    Q_GADGET
    FW_PD_CLASS(TpdProcessIn, TpdBaseNsi)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString PDSClass READ PDSClass WRITE SetPDSClass)
    Q_PROPERTY(QString Form READ Form WRITE SetForm)
    Q_PROPERTY(QString FormSettings READ FormSettings WRITE SetFormSettings)
    Q_PROPERTY(QString ProcCreate READ ProcCreate WRITE SetProcCreate)
    Q_PROPERTY(QString ProcImport READ ProcImport WRITE SetProcImport)
    Q_PROPERTY(TObjectID SequenceID READ SequenceID WRITE SetSequenceID)
    Q_PROPERTY(TpdSequences *Sequence READ Sequence)
    Q_PROPERTY(QString SequenceName READ SequenceName)
    Q_PROPERTY(TObjectID TaskID READ TaskID WRITE SetTaskID)
    Q_PROPERTY(TpdTask *Task READ Task)
    Q_PROPERTY(QString TaskKod READ TaskKod)
    Q_PROPERTY(QString TaskName READ TaskName)
    Q_PROPERTY(QString TaskShortName READ TaskShortName)
    Q_PROPERTY(TObjectID TreeID READ TreeID WRITE SetTreeID)
    Q_PROPERTY(TpdTree *Tree READ Tree)
    Q_PROPERTY(int TreeNum READ TreeNum WRITE SetTreeNum)
    Q_PROPERTY(TObjectID FlowTypeId READ FlowTypeId WRITE SetFlowTypeId)
    Q_PROPERTY(TpdFlowType *FlowType READ FlowType)
    Q_PROPERTY(QString FlowTypeName READ FlowTypeName)
    Q_PROPERTY(QString FlowTypeShortName READ FlowTypeShortName)
    Q_PROPERTY(int IsLoged READ IsLoged WRITE SetIsLoged)
    Q_PROPERTY(int NotClose READ NotClose WRITE SetNotClose)
    Q_PROPERTY(int IsMarkDelete READ IsMarkDelete WRITE SetIsMarkDelete)
    Q_PROPERTY(int IsAuto READ IsAuto WRITE SetIsAuto)
    Q_PROPERTY(TpdProcessOutList *ProcessList READ ProcessList)
    Q_PROPERTY(TpdProcessOutList *ProcessOutList READ ProcessOutList)
    Q_PROPERTY(TpdProcessOutList *ProcessOpenList READ ProcessOpenList)
    Q_PROPERTY(TpdProcessOutList *ProcessCloseList READ ProcessCloseList)
    Q_PROPERTY(TpdProcessOutList *ProcessPrintList READ ProcessPrintList)
    Q_PROPERTY(TpdProcessOutList *ProcessCheckList READ ProcessCheckList)
    Q_PROPERTY(TpdProcessOutList *ProcessUpdateList READ ProcessUpdateList)

public:
    static QString GetClassCaption() { return QStringLiteral("Бизнес-процессы"); }
    static int GetTreeNodeID() { return 6032; }

    // A new process loaded by code (letter case ignored); without an
    // identifier when none has it.
    static TpdProcessIn *CreateByKod(TDMSession *session, const QString &kod);

    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString PDSClass() const { return m_pdsClass; }
    void SetPDSClass(const QString &value) { SetStringValue(m_pdsClass, value); }
    QString Form() const { return m_form; }
    void SetForm(const QString &value) { SetStringValue(m_form, value); }
    QString FormSettings() const { return m_formSettings; }
    void SetFormSettings(const QString &value) { SetStringValue(m_formSettings, value); }
    QString ProcCreate() const { return m_procCreate; }
    void SetProcCreate(const QString &value) { SetStringValue(m_procCreate, value); }
    QString ProcImport() const { return m_procImport; }
    void SetProcImport(const QString &value) { SetStringValue(m_procImport, value); }

    TObjectID SequenceID() const { return ObjectIDDef(m_sequence, m_sequenceID); }
    void SetSequenceID(TObjectID value) { SetRefIDValue(SyncRefID(m_sequenceID, m_sequence), m_sequence, value); }
    TpdSequences *Sequence() { return GetRefObject(m_sequence, m_sequenceID); }
    QString SequenceName() { return SequenceID().isNull() ? QString() : Sequence()->Name(); }
    TObjectID TaskID() const { return ObjectIDDef(m_task, m_taskID); }
    void SetTaskID(TObjectID value) { SetRefIDValue(SyncRefID(m_taskID, m_task), m_task, value); }
    TpdTask *Task() { return GetRefObject(m_task, m_taskID); }
    QString TaskKod() { return TaskID().isNull() ? QString() : Task()->Kod(); }
    QString TaskName() { return TaskID().isNull() ? QString() : Task()->Name(); }
    QString TaskShortName() { return TaskID().isNull() ? QString() : Task()->ShortName(); }
    TObjectID TreeID() const { return ObjectIDDef(m_tree, m_treeID); }
    // A new node also sets the node number; an empty process takes its
    // class, name and code from the node.
    virtual void SetTreeID(TObjectID value);
    TpdTree *Tree() { return GetRefObject(m_tree, m_treeID); }
    int TreeNum() const { return m_treeNum; }
    // Finds the node of that number ("Узел дерева N" + "не найден" when none).
    virtual void SetTreeNum(int value);
    TObjectID FlowTypeId() const { return ObjectIDDef(m_flowType, m_flowTypeId); }
    void SetFlowTypeId(TObjectID value) { SetRefIDValue(SyncRefID(m_flowTypeId, m_flowType), m_flowType, value); }
    TpdFlowType *FlowType() { return GetRefObject(m_flowType, m_flowTypeId); }
    QString FlowTypeName() { return FlowTypeId().isNull() ? QString() : FlowType()->Name(); }
    QString FlowTypeShortName() { return FlowTypeId().isNull() ? QString() : FlowType()->ShortName(); }
    int IsLoged() const { return m_isLoged; }
    void SetIsLoged(int value) { SetIntegerValue(m_isLoged, value); }
    int NotClose() const { return m_notClose; }
    void SetNotClose(int value) { SetIntegerValue(m_notClose, value); }
    int IsMarkDelete() const { return m_isMarkDelete; }
    void SetIsMarkDelete(int value) { SetIntegerValue(m_isMarkDelete, value); }
    int IsAuto() const { return m_isAuto; }
    void SetIsAuto(int value) { SetIntegerValue(m_isAuto, value); }

    // The entry lists, loaded on first read with every entry (disabled ones
    // included) the current user may see.
    TpdProcessOutList *ProcessList() { return EntryList(0, -1); }
    TpdProcessOutList *ProcessOutList() { return EntryList(1, fekExport); }
    TpdProcessOutList *ProcessOpenList() { return EntryList(2, fekOpen); }
    TpdProcessOutList *ProcessCloseList() { return EntryList(3, fekClose); }
    TpdProcessOutList *ProcessPrintList() { return EntryList(4, fekPrint); }
    TpdProcessOutList *ProcessCheckList() { return EntryList(5, fekCheck); }
    TpdProcessOutList *ProcessUpdateList() { return EntryList(6, fekUpdateDoc); }

    // 1 when another process has this one's code (letter case ignored).
    int CountSameKod();

    // --- file forms ---
    // The text block of the process: "Key=value" lines ending with CR LF.
    void SaveToText(bool addBlankLine, QString &text);
    // Reads one block from lines[index], index ending past it. With a node
    // given the block belongs to it; without, a block whose code exists
    // updates that process.
    void LoadFromText(const QStringList &lines, int &index, TObjectID treeID);
    // Lines a process kind adds to the text block; none here.
    virtual void SaveExtraText(QString &text) { Q_UNUSED(text); }
    virtual void LoadExtraText(const QStringList &lines, int &index)
    {
        Q_UNUSED(lines);
        Q_UNUSED(index);
    }
    // A "process" element appended to parent, and read back.
    void SaveToXml(const TXmlNode &parent);
    void LoadFromXml(const TXmlNode &node, TObjectID treeID);

    bool LoadByKeyValue(const QVariant &value) override;
    // The referenced task, sequence and type first, then the entries, then the process.
    void Save() override;
    // The entries first, then the process.
    void Delete() override;
    void Load(TObjectID id) override;
    bool GetPropertyCaption(const QString &name, QString &caption) const override;

protected:
    TpdProcessIn() = default;

private:
    TpdProcessOutList *EntryList(int slot, int kind);
    void DropEntryLists();
    // Sets the node and its number without taking anything from the node.
    void StoreTree(TpdTree *node);
    // The class and name of the node's data form into PDSClass and Name.
    void TakeFormFacts(TpdTree *node);
    // The header values both file forms share; value(key) gives the text of
    // a key, empty when the file has none.
    void ReadHeader(const std::function<QString(const QString &)> &value, TObjectID treeID);
    // Deletes the stored entries of those kinds (the current user's).
    void DeleteEntries(const QList<int> &kinds);
    // A new entry of the process, filled by fill and saved.
    TObjectID AppendEntry(int kind, const std::function<void(TpdProcessOut *)> &fill);

    QString m_name;
    QString m_pdsClass;
    QString m_form;
    QString m_formSettings;
    QString m_procCreate;
    QString m_procImport;
    TObjectID m_sequenceID;
    TpdSequences *m_sequence = nullptr;
    TObjectID m_taskID;
    TpdTask *m_task = nullptr;
    TObjectID m_treeID;
    TpdTree *m_tree = nullptr;
    int m_treeNum = 0;
    TObjectID m_flowTypeId;
    TpdFlowType *m_flowType = nullptr;
    int m_isLoged = 0;
    int m_notClose = 0;
    int m_isMarkDelete = 0;
    int m_isAuto = 0;
    TpdProcessOutList *m_lists[7] = {};
};

class TpdProcessInList : public TTypedPDList<TpdProcessIn>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdProcessInList, TPDList)

public:
    static TpdProcessInList *CreateByTaskKod(TFWObject *session, double taskKod);
    static TpdProcessInList *CreateByTreeNum(TFWObject *session, int treeNum);
    static TpdProcessInList *CreateByPDClass(TFWObject *session, const QString &pdClass);
    static TpdProcessInList *CreateByClassAndForm(TFWObject *session, const QString &pdClass, const QString &form);
    // classNames: the class names themselves (not quoted); treeNum 0: every node.
    static TpdProcessInList *CreateByClassesAndTree(TFWObject *session, const QStringList &classNames, int treeNum);
    // extra: a further condition written by the program, never by a user.
    static TpdProcessInList *CreateByTreeClassForm(TFWObject *session, int treeNum, const QString &pdClass,
                                                   const QString &form, const QString &extra = QString());
    static TpdProcessInList *CreateForService(TFWObject *session, int mode, TObjectID bsoFormID,
                                              TObjectID outOperationTypeID, TObjectID operationTypeID);

protected:
    TpdProcessInList() = default;
};

class TpdProcessOut : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdProcessOut, TPDObject)
    Q_PROPERTY(TObjectID ProcessInID READ ProcessInID WRITE SetProcessInID)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(QString ProcExport READ ProcExport WRITE SetProcExport)
    Q_PROPERTY(TPickObject *TypeObject READ TypeObject)
    Q_PROPERTY(TPickObject *TypeCheck READ TypeCheck)
    Q_PROPERTY(QString KodNextProcess READ KodNextProcess WRITE SetKodNextProcess)
    Q_PROPERTY(int InExt READ InExt WRITE SetInExt)
    Q_PROPERTY(int NotStartAntiExport READ NotStartAntiExport WRITE SetNotStartAntiExport)
    Q_PROPERTY(TObjectID PDAddressID READ PDAddressID WRITE SetPDAddressID)
    Q_PROPERTY(TpdFlowAddress *PDAddress READ PDAddress)
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString FileName READ FileName WRITE SetFileName)
    Q_PROPERTY(QString FilePath READ FilePath WRITE SetFilePath)
    Q_PROPERTY(QString Info READ Info WRITE SetInfo)
    Q_PROPERTY(int Disable READ Disable WRITE SetDisable)
    Q_PROPERTY(int CloseDoc READ CloseDoc WRITE SetCloseDoc)
    Q_PROPERTY(QString OrgKod READ OrgKod WRITE SetOrgKod)
    Q_PROPERTY(TObjectID CheckProcID READ CheckProcID WRITE SetCheckProcID)
    Q_PROPERTY(TpdProcessOut *CheckProc READ CheckProc)
    Q_PROPERTY(TObjectID UserGroupID READ UserGroupID WRITE SetUserGroupID)
    Q_PROPERTY(TpdUserGroup *UserGroup READ UserGroup)
    Q_PROPERTY(TObjectID ConditionID READ ConditionID WRITE SetConditionID)
    Q_PROPERTY(TpdCondition *Condition READ Condition)

public:
    // The owning process's identifier while the entry sits in its list.
    TObjectID ProcessInID() const;
    void SetProcessInID(TObjectID value) { SetIDValue(m_processInID, value); }
    // The process owning the list of the entry, else the one of ProcessInID.
    TpdProcessIn *GetProcessIn();
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }
    QString ProcExport() const { return m_procExport; }
    void SetProcExport(const QString &value) { SetStringValue(m_procExport, value); }
    TPickObject *TypeObject();
    TPickObject *TypeCheck();
    int Kind() { return TypeObject()->ValueIndex(); }
    QString KodNextProcess() const { return m_kodNextProcess; }
    void SetKodNextProcess(const QString &value) { SetStringValue(m_kodNextProcess, value); }
    int InExt() const { return m_inExt; }
    void SetInExt(int value) { SetIntegerValue(m_inExt, value); }
    int NotStartAntiExport() const { return m_notStartAntiExport; }
    void SetNotStartAntiExport(int value) { SetIntegerValue(m_notStartAntiExport, value); }
    TObjectID PDAddressID() const { return ObjectIDDef(m_address, m_addressID); }
    void SetPDAddressID(TObjectID value) { SetRefIDValue(SyncRefID(m_addressID, m_address), m_address, value); }
    TpdFlowAddress *PDAddress() { return GetRefObject(m_address, m_addressID); }
    QString Address() { return PDAddressID().isNull() ? QString() : PDAddress()->Adres(); }
    // Loads the address by its text; an unknown one aborts silently, an
    // empty text clears the reference.
    void SetAddress(const QString &value);
    QString FileName() const { return m_fileName; }
    void SetFileName(const QString &value) { SetStringValue(m_fileName, value); }
    QString FilePath() const { return m_filePath; }
    void SetFilePath(const QString &value) { SetStringValue(m_filePath, value); }
    QString Info() const { return m_info; }
    void SetInfo(const QString &value) { SetStringValue(m_info, value); }
    int Disable() const { return m_disable; }
    void SetDisable(int value) { SetIntegerValue(m_disable, value); }
    int CloseDoc() const { return m_closeDoc; }
    void SetCloseDoc(int value) { SetIntegerValue(m_closeDoc, value); }
    QString OrgKod() const { return m_orgKod; }
    void SetOrgKod(const QString &value) { SetStringValue(m_orgKod, value); }
    TObjectID CheckProcID() const { return ObjectIDDef(m_checkProc, m_checkProcID); }
    void SetCheckProcID(TObjectID value) { SetRefIDValue(SyncRefID(m_checkProcID, m_checkProc), m_checkProc, value); }
    TpdProcessOut *CheckProc() { return GetRefObject(m_checkProc, m_checkProcID); }
    TObjectID UserGroupID() const { return ObjectIDDef(m_userGroup, m_userGroupID); }
    void SetUserGroupID(TObjectID value) { SetRefIDValue(SyncRefID(m_userGroupID, m_userGroup), m_userGroup, value); }
    TpdUserGroup *UserGroup() { return GetRefObject(m_userGroup, m_userGroupID); }
    TObjectID ConditionID() const { return ObjectIDDef(m_condition, m_conditionID); }
    void SetConditionID(TObjectID value) { SetRefIDValue(SyncRefID(m_conditionID, m_condition), m_condition, value); }
    TpdCondition *Condition() { return GetRefObject(m_condition, m_conditionID); }

    // The address first, when it is loaded and stored.
    void Save() override;

    // The process of KodNextProcess as found when the entries of a process
    // were read (TpdProcessOutList::CreateByKind), in the same statement;
    // null when none has that code. Not stored and not kept by a copy.
    TObjectID FoundNextProcessID() const { return m_foundNextProcessID; }
    void SetFoundNextProcessID(TObjectID value) { m_foundNextProcessID = value; }
    // The name and log flag of the entry's own process as the same read found
    // them (the document log names the process); not stored, not copied.
    QString FoundProcessName() const { return m_foundProcessName; }
    bool FoundProcessIsLoged() const { return m_foundProcessIsLoged; }
    void SetFoundProcess(const QString &name, bool isLoged)
    {
        m_foundProcessName = name;
        m_foundProcessIsLoged = isLoged;
    }

protected:
    TpdProcessOut() = default;

private:
    TObjectID m_processInID;
    TObjectID m_foundNextProcessID;
    QString m_foundProcessName;
    bool m_foundProcessIsLoged = false;
    QString m_name;
    QString m_procExport;
    TPickObject *m_typeObject = nullptr;
    TPickObject *m_typeCheck = nullptr;
    QString m_kodNextProcess;
    int m_inExt = 0;
    int m_notStartAntiExport = 0;
    TObjectID m_addressID;
    TpdFlowAddress *m_address = nullptr;
    QString m_fileName;
    QString m_filePath;
    QString m_info;
    int m_disable = 0;
    int m_closeDoc = 0;
    QString m_orgKod;
    TObjectID m_checkProcID;
    TpdProcessOut *m_checkProc = nullptr;
    TObjectID m_userGroupID;
    TpdUserGroup *m_userGroup = nullptr;
    TObjectID m_conditionID;
    TpdCondition *m_condition = nullptr;
    TpdProcessIn *m_processIn = nullptr;
};

class TpdProcessOutList : public TTypedPDList<TpdProcessOut>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdProcessOutList, TPDList)

public:
    // The entries of one process the current user may see: kind -1 all, 0
    // outgoing (also those stored with no kind), else exactly that kind;
    // onlyEnabled leaves out switched-off entries.
    static TpdProcessOutList *CreateByKind(TFWObject *owner, int kind, TObjectID processInID, bool onlyEnabled);

protected:
    TpdProcessOutList() = default;
};

// --- mappers ---

class IdmProcessIn
{
public:
    virtual ~IdmProcessIn() = default;
    virtual void SelectByTreeNum(int treeNum) = 0;
    virtual void SelectByTaskKod(double taskKod) = 0;
    virtual void SelectForService(int mode, TObjectID bsoFormID, TObjectID outOperationTypeID,
                                  TObjectID operationTypeID) = 0;
    virtual void SelectByTreeClassForm(const QString &pdClass, const QString &form, int treeNum,
                                       const QString &extra) = 0;
    virtual void SelectByClassAndForm(const QString &pdClass, const QString &form) = 0;
    virtual void SelectByClassesAndTree(const QStringList &classNames, int treeNum) = 0;
    virtual void SelectByPDClass(const QString &pdClass) = 0;
    // Whether the process has entries of a user group the current user is
    // not in: those are out of the user's sight and reach.
    virtual bool HasHiddenEntries(TObjectID processInID) = 0;
};

class TSQLpdProcessIn : public TdmBaseNsi, public IdmProcessIn
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdProcessIn)

public:
    void SelectByTreeNum(int treeNum) override;
    void SelectByTaskKod(double taskKod) override;
    void SelectForService(int mode, TObjectID bsoFormID, TObjectID outOperationTypeID,
                          TObjectID operationTypeID) override;
    void SelectByTreeClassForm(const QString &pdClass, const QString &form, int treeNum, const QString &extra) override;
    void SelectByClassAndForm(const QString &pdClass, const QString &form) override;
    void SelectByClassesAndTree(const QStringList &classNames, int treeNum) override;
    void SelectByPDClass(const QString &pdClass) override;
    bool HasHiddenEntries(TObjectID processInID) override;

protected:
    explicit TSQLpdProcessIn(TDMSession *session);
};

class IdmProcessOut
{
public:
    virtual ~IdmProcessOut() = default;
    virtual void SelectByProcess(int typeObject, bool onlyEnabled, TObjectID processInID) = 0;
};

class TSQLpdProcessOut : public TSQLObject3, public IdmProcessOut
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdProcessOut)

public:
    QString GetTableName() override { return QStringLiteral("flow_process_out"); }
    QString GetIDFieldName() override { return QStringLiteral("id"); }
    void SelectByProcess(int typeObject, bool onlyEnabled, TObjectID processInID) override;

protected:
    explicit TSQLpdProcessOut(TDMSession *session);
    void ReadFields(TPDObject *object) override;
};

// A document status (1 in work .. 6 posted), the journals' caption of it.
class TpdProcessStatus : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdProcessStatus, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }

protected:
    TpdProcessStatus() = default;

private:
    QString m_name;
};

// The framework keeps ID, OWNER and CHANGETIME; the status has its name.
class TSQLpdProcessStatus : public TSQLObject
{
    Q_GADGET
    FW_DM_CLASS(TSQLpdProcessStatus)

public:
    QString GetTableName() override { return QStringLiteral("process_status"); }
    void ReadFields(TPDObject *object) override;
    void WriteFields(TPDObject *object) override;

protected:
    explicit TSQLpdProcessStatus(TDMSession *session);
};

void RegisterFlowProcesses();
