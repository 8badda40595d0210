/*
 * Handles the export queue records, the export, import and document logs, and tools that make or
 * delete a document's accounting entries and test text conditions. The log records look up process
 * names and addresses through the process entry they refer to, and give an empty text when it is
 * gone. The entry tools call procedures by fixed names through the export and open factories, and
 * making entries starts by deleting the former ones.
 */
#include "document/flow_pd_export.h"

#include "document/flow_pd_doc.h"
#include "model/flow_registry.h"
#include "fw_pdlist.h"
#include "fw_ptr.h"
#include "fw_variant.h"
#include "shell_session.h"
#include "shell_users.h"
#include "script/shared_data.h"

// A name's position is its change type index, so the empty strings at 2 and 7 hold their places.
// Inserting or removing a name would shift the meaning of the later ones.
QStringList FlowDocLogChangeNames()
{
    return {QStringLiteral("Добавление"),
            QStringLiteral("Изменение"),
            QString(),
            QStringLiteral("Копирование"),
            QStringLiteral("Закрытие"),
            QStringLiteral("Открытие"),
            QStringLiteral("Удаление"),
            QString(),
            QStringLiteral("Импорт"),
            QStringLiteral("Печать"),
            QStringLiteral("Экспорт"),
            QStringLiteral("Оплата"),
            QStringLiteral("Печать чека"),
            QStringLiteral("Аннулирование")};
}

namespace {
// The name of the process owning an entry; empty when the entry is gone.
QString OwnerProcessName(TpdProcessOut *entry)
{
    if (!entry || !entry->HasID())
        return QString();
    TpdProcessIn *process = entry->GetProcessIn();
    return process && process->HasID() ? process->Name() : QString();
}

// A referenced record saved before the record that points at it.
void SaveLoaded(TPDObject *ref)
{
    // A reference that was not loaded is null and is skipped. The callers pass the members, not
    // the accessors, so saving a log does not load a record just to save it.
    if (ref && ref->HasID())
        ref->Save();
}
} // namespace

// --- export queue ---

QString TpdExport::ProcessOutName()
{
    return ProcessOutID().isNull() ? QString() : OwnerProcessName(ProcessOut());
}

TpdExportList *TpdExportList::CreateByDoc(TFWObject *owner, TObjectID docID)
{
    return TPDList::CreateByFilter<TpdExportList>(owner, QStringLiteral("doc_id = ") + IDToStr(docID),
                                                  &TpdExport::Class());
}

// --- export log ---

QString TpdExportLog::ProcessOutName()
{
    return ProcessOutID().isNull() ? QString() : OwnerProcessName(ProcessOut());
}

QString TpdExportLog::Address()
{
    if (ProcessOutID().isNull())
        return QString();
    TpdProcessOut *entry = ProcessOut();
    return entry->HasID() ? entry->Address() : QString();
}

void TpdExportLog::Save()
{
    TSaveScope scope(GetSession());
    SaveLoaded(m_processOut);
    SaveLoaded(m_export);
    inherited::Save();
    scope.Done();
}

// --- import log ---

void TpdImportLog::Save()
{
    TSaveScope scope(GetSession());
    SaveLoaded(m_processIn);
    SaveLoaded(m_import);
    inherited::Save();
    scope.Done();
}

// --- document log ---

TPickObject *TpdFlowDocLog::ChangeType()
{
    if (!m_changeType)
        m_changeType = TPickObject::CreateWithNames(this, FlowDocLogChangeNames());
    return m_changeType;
}

void TpdFlowDocLog::AddForDoc(TpdFlowDoc *doc, int changeType, const QString &info)
{
    // Without a process, or with one that is not logged, nothing is written and the caller is not
    // told.
    if (doc->FlowProcessInID().isNull() || !doc->FlowProcessIn()->IsLoged())
        return;
    TFWPtr<TpdFlowDocLog> log(TFWObject::Create<TpdFlowDocLog>(doc->GetSession()));
    log->SetUserName(FlowCurrentUserName());
    log->SetDocId(doc->GetID());
    log->SetDat(TDateTime::Now());
    log->ChangeType()->SetValueIndex(changeType);
    log->SetStatus(int(doc->ProcessStatusID().toInt()));
    log->SetInfo(info);
    log->SetTableName(doc->GetDMObject()->TableName().toUpper());
    log->Save();
}

TpdFlowDocLogList *TpdFlowDocLogList::CreateByDoc(TFWObject *owner, TObjectID docID, const QString &tableName)
{
    // Apostrophes in the table name are doubled to keep the literal whole. The name is compared as
    // given, while the log is written with upper-case names, so callers should pass it in upper
    // case.
    return TPDList::CreateByFilter<TpdFlowDocLogList>(
        owner,
        QStringLiteral("doc_id = ") + IDToStr(docID) + QStringLiteral(" and table_name = '") +
            QString(tableName).replace(QLatin1Char('\''), QStringLiteral("''")) +
            QStringLiteral("' order by flow_doc_log_id"),
        &TpdFlowDocLog::Class());
}

QString FlowCurrentUserName()
{
    TpdUserGroup *user = SessionUser();
    return user ? user->Name() : QString();
}

// --- entry tools ---

void TpdFlowTools::MakeEntries(TpdFlowDoc *doc, const QString &info)
{
    const TObjectID status = doc->ProcessStatusID();
    // Tested before DeleteEntries, so a refused document keeps its entries and status.
    if (status == FlowStatus::InWork || status == FlowStatus::Imported)
        throw Exception(QStringLiteral("С документом не завершена работа.Невозможно сформировать проводки"));
    DeleteEntries(doc);
    // No process entry stands behind this export, hence the null last argument; the target is the
    // document's own process.
    TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportNew"), doc->GetSession(), info, doc,
                                                  doc->GetID(), doc->FlowProcessInID(), nullptr);
    ShowTrayHint(QStringLiteral("Формирование проводок"), QStringLiteral("Проводки успешно сформированы"), 1);
}

void TpdFlowTools::DeleteEntries(TpdFlowDoc *doc)
{
    // Posted falls back to Closed before the procedure runs; any other status is kept.
    if (doc->ProcessStatusID() == FlowStatus::Posted)
        doc->SetProcessStatusID(FlowStatus::Closed);
    bool abort = false;
    TFlowOpenFactory::Instance()->RunOpenProc(QStringLiteral("OpenForWire"), doc, abort, doc->FlowProcessInID());
    doc->Save();
    ShowTrayHint(QStringLiteral("Удаление проводок"), QStringLiteral("Проводки успешно удалены"), 1);
}

// Tests a property of obj against a condition such as "[NumStr]=A1;B*". With the value "B7" the
// item A1 fails, B* finds "B" and the result is true; with "!=" it would be false. An empty
// condition is met by every object.
bool TpdFlowTools::MatchCondition(const QString &condition, TFWObject *obj)
{
    if (condition.isEmpty())
        return true;
    const int open = condition.indexOf(QLatin1Char('['));
    const int close = condition.indexOf(QLatin1Char(']'));
    const QString path = open >= 0 && close > open ? condition.mid(open + 1, close - open - 1) : QString();
    const QString value = Variant::ToString(GetPropValueByPath(obj, path));

    // "!=" is looked for first, because its "=" would otherwise pass for equality: in "[A]!=5"
    // both forms yield "5", and only this test keeps the negation. Spaces after the sign remain
    // part of the expected text.
    const int notEqual = condition.indexOf(QStringLiteral("!="));
    const bool negate = notEqual >= 0;
    QString expected;
    if (negate) {
        expected = condition.mid(notEqual + 2);
    } else {
        const int equal = condition.indexOf(QLatin1Char('='));
        expected = equal >= 0 ? condition.mid(equal + 1) : QString();
    }

    bool match = false;
    const QStringList items = expected.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // "[A]=" leaves no items and is met by an empty value.
    if (items.isEmpty()) {
        match = expected == value;
    } else {
        for (const QString &item : items) {
            const int star = item.indexOf(QLatin1Char('*'));
            // An item starting with "*" has nothing to look for.
            if (star < 0 ? item == value : star > 0 && value.contains(item.left(star))) {
                match = true;
                break;
            }
        }
    }
    return negate ? !match : match;
}
