/*
 * Compares the session's SQL mappers with its database and lays out the proposed changes as rows
 * of a list. SyncTableStructure supplies the proposals; the code here collects them in plain
 * records, drops repeats, sorts by kind and only then creates the row objects. A row's kind lives
 * in its pick object, whose index is a TDbUpdateKind value.
 */
#include "db_update/shell_db_update_diff.h"

#include "fw_ptr.h"
#include "shell_register.h"
#include "sql/sql_object3.h"
#include "sql/sql_session.h"

#include <QSet>

#include <algorithm>

// A name's position is its TDbUpdateKind value, so the order must follow the enum: dukNewColumn is
// 2 and shows as "3. ...".
QStringList DbUpdateKindNames()
{
    return {QStringLiteral("1. Добавление таблицы"), QStringLiteral("2. Изменение типа"),
            QStringLiteral("3. Добавление колонки"), QStringLiteral("4. Добавление ссылки")};
}

// Created on first use and then kept, so the kind set through it is the one Kind() reads.
TPickObject *TpdKorvelDBUpdate::TypeObject()
{
    if (!m_typeObject)
        m_typeObject = TPickObject::CreateWithNames(this, DbUpdateKindNames());
    return m_typeObject;
}

int TpdKorvelDBUpdate::Kind()
{
    return TypeObject()->ValueIndex();
}

TpdKorvelDBUpdateList *TpdKorvelDBUpdateList::CreateEmpty(TDMSession *session)
{
    return TPDList::CreateFromDM<TpdKorvelDBUpdateList>(session, nullptr, &TpdKorvelDBUpdate::Class());
}

TpdKorvelDBUpdateList *TpdKorvelDBUpdateList::CreateDifferences(TDMSession *session)
{
    TFWPtr<TpdKorvelDBUpdateList> list(CreateEmpty(session));
    if (!session || !session->RunsSQL())
        return list.release();
    // The loop below sees only mappers the session already holds, so they are all requested first.
    for (const TPDClass *pdClass : GetPDClassList())
        session->GetDMObjectForClass(pdClass, true);

    struct TRow
    {
        int number;
        int kind;
        QString table;
        QString statement;
        QString info;
    };
    QList<TRow> rows;
    QSet<QString> taken;
    TSparseStringArray<TDMObject> &mappers = session->GetDMObjects();
    for (int i = 0; i < mappers.GetCount(); ++i) {
        auto *mapper = dynamic_cast<TSQLObject3 *>(mappers.GetItem(i));
        if (!mapper)
            continue;
        QStringList ddl, info;
        mapper->SQLSession()->SyncTableStructure(mapper, &ddl, &info);
        for (int k = 0; k < ddl.size(); ++k) {
            const QString &proposal = ddl.at(k);
            if (proposal.isEmpty())
                continue;
            // "2ALTER TABLE T ..." gives kind 2 and the statement "ALTER TABLE T ...";
            // digitValue() is -1 for a character that is no digit, which counts as 0.
            const int kind = proposal.at(0).digitValue();
            QString statement = proposal.mid(1);
            if (taken.contains(statement))
                continue;
            taken.insert(statement);
            if (!statement.trimmed().endsWith(QLatin1Char(';')))
                statement += QLatin1Char(';');
            statement.replace(QStringLiteral(";;"), QStringLiteral(";"));
            // The number is given before sorting: kinds found as 2, 0, 1 end up as rows numbered
            // 2, 3, 1. A missing info entry gives an empty text.
            rows.append({int(rows.size()) + 1, kind < 0 ? 0 : kind, mapper->GetTableName(), statement, info.value(k)});
        }
    }
    std::stable_sort(rows.begin(), rows.end(), [](const TRow &a, const TRow &b) { return a.kind < b.kind; });
    for (const TRow &row : rows) {
        auto *item = static_cast<TpdKorvelDBUpdate *>(list->Append());
        // The running number of collection identifies the row.
        item->SetID(TObjectID::fromInt(row.number));
        item->SetTable(row.table);
        item->SetSql(row.statement);
        item->SetInfo(row.info);
        item->TypeObject()->SetValueIndex(row.kind);
    }
    return list.release();
}

void RegisterShellDbUpdateClasses()
{
    ListShellClass(TpdKorvelDBUpdate::Class(), TpdKorvelDBUpdate::GetClassCaption());
}
