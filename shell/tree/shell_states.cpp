/*
 * Handles the states of records, the icons and the registers of data exchange. The three GetForNsi
 * lookups go through FirstOfQuery to find the state that a new, imported or copied record of a
 * tree number starts in. The mapper constructors tie properties to table columns, while icons read
 * and write their two columns by hand. CheckDeleteImported is asked before a record is deleted and
 * clears its import entries. RegisterShellStates makes the classes and their tables known.
 */
#include "../public/shell_states.h"

#include "fw_user_dialogs.h"
#include "shell_register.h"
#include "shell_schema.h"
#include "sql/sql_files.h"
#include "sql/sql_session.h"

const QString StateDeleteTitle = QStringLiteral("Удаление");
const QString StateDeleteRefused = QStringLiteral("Удаление запрещено");
const QString StateEditTitle = QStringLiteral("Редактирование");
const QString StateEditRefused = QStringLiteral("Редактирование запрещено");
const QString StateCopyTitle = QStringLiteral("Копирование");
const QString StateCopyRefused = QStringLiteral("Копирование запрещено");
const QString StateChangeTitle = QStringLiteral("Изменение состояния");
const QString StateChangeRefused = QStringLiteral("Изменение состояния запрещено");

// --- record states ---

QStringList TpdCondition::TypeConditionNames()
{
    // The position in this list is the number stored in type_condition: 1 is the deleted state, 4
    // the imported one. StateIconIndex and the initial states count the same way, so a kind put in
    // between would change the meaning of stored rows.
    return {QStringLiteral("Нет"),          QStringLiteral("Удален"),      QStringLiteral("Добавление"),
            QStringLiteral("Копирование"),  QStringLiteral("Импортирован"), QStringLiteral("Распечатан"),
            QStringLiteral("Экспортирован")};
}

QStringList TpdCondition::TypeObjectNames()
{
    // Stored by position as well, in type_object; the initial states write 2 for a reference book.
    return {QStringLiteral("Документ"), QStringLiteral("Линия документа"), QStringLiteral("Справочник")};
}

TPickObject *TpdCondition::TypeCondition()
{
    // Made on the first call and kept, so a choice set in it is still there on the next call.
    if (!m_typeCondition)
        m_typeCondition = TPickObject::CreateWithNames(this, TypeConditionNames());
    return m_typeCondition;
}

TPickObject *TpdCondition::TypeObject()
{
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateWithNames(this, TypeObjectNames());
    return m_typeObject;
}

TpdCondition *TpdCondition::FirstOfQuery(TDMSession *session, int treeNum, const QString &queryName)
{
    // The list stays with the session: the state is handed to every record
    // the caller inserts and must outlive this call.
    TPDList *list = TPDList::CreateBySQLFile<TpdConditionList>(session, &TpdCondition::Class(), treeNum,
                                                               QStringLiteral("TreeNum"), queryName);
    // Finding no state is a normal answer, given as null after the empty list is freed. A filled
    // list must not be freed here, since the returned state is its first item.
    if (list->GetCount() == 0) {
        list->Free();
        return nullptr;
    }
    return static_cast<TpdCondition *>(list->GetItem(0));
}

TpdCondition *TpdCondition::GetForNsiInsert(TDMSession *session, int treeNum)
{
    return FirstOfQuery(session, treeNum, QStringLiteral("CreateForNsiInsert"));
}

TpdCondition *TpdCondition::GetForNsiImport(TDMSession *session, int treeNum)
{
    return FirstOfQuery(session, treeNum, QStringLiteral("CreateForNsiImport"));
}

TpdCondition *TpdCondition::GetForNsiCopy(TDMSession *session, int treeNum)
{
    return FirstOfQuery(session, treeNum, QStringLiteral("CreateForNsiCopy"));
}

TdmFlowCondition::TdmFlowCondition(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    // Sizes repeat the column widths of table flow_condition, 9 digits or 250 characters. A column
    // name is given where it differs from the property name by more than case, as tree_num does
    // from TreeNum.
    const QMetaObject *pd = &TpdCondition::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("TreeNum"), 0, 9, QString(), QStringLiteral("tree_num"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("Code"), 0, 250);
    // The dotted path goes through the pick object to its chosen position, so the column holds a
    // number and not the caption.
    CreateSyncedParam(pd, QStringLiteral("TypeCondition.ValueIndex"), 0, 9, QString(),
                      QStringLiteral("type_condition"));
    CreateSyncedParam(pd, QStringLiteral("TypeObject.ValueIndex"), 0, 9, QString(), QStringLiteral("type_object"));
    CreateSyncedParam(pd, QStringLiteral("IsAuto"), 0, 9, QString(), QStringLiteral("is_auto"));
    CreateSyncedParam(pd, QStringLiteral("IsBlocked"), 0, 9, QString(), QStringLiteral("is_blocked"));
    CreateSyncedParam(pd, QStringLiteral("IsCanDel"), 0, 9, QString(), QStringLiteral("is_can_del"));
    CreateSyncedParam(pd, QStringLiteral("IsCanOpen"), 0, 9, QString(), QStringLiteral("is_can_open"));
    CreateSyncedParam(pd, QStringLiteral("IsTreeAdmin"), 0, 9, QString(), QStringLiteral("is_tree_admin"));
    CreateSyncedParam(pd, QStringLiteral("IconIndex"), 0, 9, QString(), QStringLiteral("icon_index"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 250);
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
}

// --- icons ---

void TpdIcon::SetIcon(const QByteArray &value)
{
    // Setting the same bytes again must not mark the icon modified.
    if (m_icon == value)
        return;
    m_icon = value;
    SetModified(true);
}

void TSQLpdIcon::OpenAll()
{
    // The order carries meaning: a state's IconIndex is a position among the icons, not an
    // identifier. The initial identifiers start at -100, so among them the folder is at 0, the
    // form at 1 and the deleted state at 2.
    RunSQL(GetSelectAllSQL() + QStringLiteral(" order by icon_id "), nullptr, QString(), nullptr);
}

void TSQLpdIcon::ReadFields(TPDObject *object)
{
    auto *icon = static_cast<TpdIcon *>(object);
    icon->SetIcon(ReadPicture(QStringLiteral("icon")));
    icon->SetDescription(ReadString(QStringLiteral("description")));
}

void TSQLpdIcon::WriteFields(TPDObject *object)
{
    auto *icon = static_cast<TpdIcon *>(object);
    WritePicture(QStringLiteral("icon"), icon->Icon());
    WriteString(QStringLiteral("description"), icon->Description());
}

// --- exchange registers ---

TdmSysExportFrom::TdmSysExportFrom(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdSysExportFrom::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32);
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 18);
    CreateSyncedParam(pd, QStringLiteral("Dat"));
    CreateSyncedParam(pd, QStringLiteral("OrgKod"), 0, 250, QString(), QStringLiteral("org_kod"));
    CreateSyncedParam(pd, QStringLiteral("IdTo"), 0, 18, QString(), QStringLiteral("id_to"));
    CreateSyncedParam(pd, QStringLiteral("IdFrom"), 0, 18, QString(), QStringLiteral("id_from"));
    CreateSyncedParam(pd, QStringLiteral("TableName"), 0, 250, QString(), QStringLiteral("table_name"));
    CreateSyncedParam(pd, QStringLiteral("RecType"), 0, 9, QString(), QStringLiteral("rec_type"));
}

TdmSysExportTo::TdmSysExportTo(TDMSession *session) : TSQLCheckedMapper<TSQLObject3>(session)
{
    const QMetaObject *pd = &TpdSysExportTo::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Num"), 0, 18);
    CreateSyncedParam(pd, QStringLiteral("OrgKod"), 0, 250, QString(), QStringLiteral("org_kod"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32);
    CreateSyncedParam(pd, QStringLiteral("Dat"));
}

// Returns true when the caller may go on: the record has no import entry, or its entries were
// removed. The record itself is not deleted here. False means the user declined, and then no entry
// has been removed.
bool CheckDeleteImported(TDMSession *session, const QString &tableName, int recType, bool quiet, TObjectID id)
{
    const QVariantList values{id.toDouble(), tableName, recType};
    // Names and values pair by position. The check and the removal share them, so both act on the
    // same record.
    const QVariantList names{QStringLiteral("ID"), QStringLiteral("TABLENAME"), QStringLiteral("REC_TYPE")};
    TPDList *rows = TPDList::CreateBySQLFile<TpdSysExportFromList>(session, &TpdSysExportFrom::Class(), values,
                                                                   names, QStringLiteral("CheckIsImported"));
    const bool imported = rows->GetCount() > 0;
    rows->Free();
    if (!imported)
        return true;
    if (!quiet) {
        const QString question = recType == ImportedReference
                                     ? QStringLiteral("Запись используется при импорте. Удалить?")
                                     : QStringLiteral("Документ был загружен. Удалить?");
        // No is the preset button, and any answer other than Yes counts as a refusal. With quiet
        // set the question is skipped and the entries are removed at once.
        if (AskUser(QStringLiteral("Предупреждение"), question, TMsgKind::Warning, mbYes | mbNo, mbNo) != mrYes)
            return false;
    }
    OpenClassSQLFile(session, &TpdSysExportFrom::Class(), nullptr, values, names, QStringLiteral("DeleteImported"));
    return true;
}

void RegisterShellStates()
{
    // RegisterShellClass lists a class only when it has a caption. Icons are therefore not listed
    // here, while the two exchange registers get separate calls with an empty caption.
    RegisterShellClass(TpdCondition::Class(), TdmFlowCondition::Class(), TpdCondition::GetClassCaption());
    RegisterShellClass(TpdIcon::Class(), TSQLpdIcon::Class(), QString());
    RegisterShellClass(TpdSysExportFrom::Class(), TdmSysExportFrom::Class(), QString());
    ListShellClass(TpdSysExportFrom::Class(), QString());
    RegisterShellClass(TpdSysExportTo::Class(), TdmSysExportTo::Class(), QString());
    ListShellClass(TpdSysExportTo::Class(), QString());
    RegisterShellStatesSchema();
}
