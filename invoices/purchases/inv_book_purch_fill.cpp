/*
 * Fills a purchases book with copies of stored purchase lines. The source user is checked first,
 * so a refusal leaves the book untouched. A query then gives the identifiers of the source lines,
 * and each is loaded, copied into a new line and saved.
 */
#include "purchases/inv_book_purch_fill.h"

#include "db/db_sqltext.h"
#include "fw_ptr.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"

#include <memory>

int FillBookFromSource(TpdFinEntBookPurchasesDoc *book)
{
    if (book->ShemaID().isNull())
        throw Exception(QStringLiteral("Укажите пользователя!"));
    const QString linkName = book->Shema()->NsiFilter1().trimmed();
    // The name reaches the server as the name of a database user: only a
    // plain name is taken.
    if (!IsSQLName(linkName))
        throw Exception(QStringLiteral("Имя пользователя \"") + linkName +
                        QStringLiteral("\" не является допустимым именем базы данных"));
    // The query and the new lines refer to the book by identifier, so a new book must be saved
    // first.
    if (!book->HasID())
        book->Save();
    const QVariant docID = QVariant::fromValue(book->GetID());
    const QVariant dat = QVariant::fromValue(book->Dat());
    TSQLParams params;
    params.SetValue(QStringLiteral("DocID"), docID);
    params.SetValue(QStringLiteral("Dat"), dat);
    params.SetValue(QStringLiteral("LinkName"), linkName);
    // The query of the book's class gives the source lines' identifiers.
    TDMSession *session = book->GetSession();
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdFinEntBookPurchasesDoc::Class(), query.get(), QVariantList{docID, dat, linkName},
                     QVariantList{QStringLiteral("DocID"), QStringLiteral("Dat"), QStringLiteral("LinkName")},
                     QStringLiteral("CreateBookReport"), &params);
    // All identifiers are collected and the query closed before any line is written.
    QList<TObjectID> sources;
    for (query->First(); !query->Eof(); query->Next())
        sources << IDFromValue(query->FieldByName(QStringLiteral("fin_book_purch_line_id"))->AsVariant());
    query->Close();
    for (TObjectID id : sources) {
        TFWPtr<TpdFinEntBookPurchasesDocLine> from(TPDObject::CreateById<TpdFinEntBookPurchasesDocLine>(session, id));
        auto *line = static_cast<TpdFinEntBookPurchasesDocLine *>(book->GetLines()->Append());
        line->Assign(from.get());
        // Set after Assign, so that the copy belongs to this book whatever the source brought.
        line->SetDocId(book->GetID());
        line->Save();
    }
    book->SetModified(true);
    // Lines are only appended: 3 existing lines and 5 sources leave 8, and the answer is 5.
    return int(sources.size());
}
