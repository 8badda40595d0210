/*
 * Stores the two service books and sets them up in a database: received services as a tree with
 * hierarchical codes, rendered services as a flat list. The mapper constructors tie object
 * properties to table columns, and the select methods open queries whose rows are then fetched
 * into objects. A lookup by code goes from LoadByKod through SelectByKod to FetchObject.
 * RegisterServiceBooks joins the classes, mappers, table scripts and tree nodes, so it has to run
 * before the registry or the factory can serve these books.
 */
#include "services/fin_raboty.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "nsi/ref_nsi_books.h"
#include "shell_session.h"

#include "sql/sql_session.h"
#include "txt/fw_codepage.h"

#include <algorithm>

// The later of the two separators wins, so mixed codes work: in "3.1:07" the colon at index 3
// beats the point at index 1, and the tail "07" gives 7. Without a separator both searches give
// -1, so the cut starts at 0 and the whole code is parsed.
int KodTail(const QString &kod)
{
    const qsizetype cut = std::max(kod.lastIndexOf(QLatin1Char(':')), kod.lastIndexOf(QLatin1Char('.')));
    bool ok = false;
    const int tail = kod.mid(cut + 1).trimmed().toInt(&ok);
    return ok ? tail : 0;
}

QString NextChildKodOf(TpdObjectParented *folder, const QString &folderKod)
{
    TpdObjectParentedList *children = folder->GetChildren();
    // An empty folder starts from 1, so its first child gets 02.
    int last = children->GetCount() == 0 ? 1 : 0;
    // A child without a numeric tail adds 0 and cannot lower the maximum. Gaps are not refilled:
    // under folder "1", tails 2 and 5 give "1:06".
    for (int i = 0; i < children->GetCount(); ++i)
        last = std::max(last, KodTail(Variant::ToString(children->GetItem(i)->GetKeyValue())));
    // The width of 2 is a minimum: 9 becomes "09", while 100 stays "100".
    const QString number = QStringLiteral("%1").arg(last + 1, 2, 10, QLatin1Char('0'));
    return folderKod.isEmpty() ? number : folderKod + QLatin1Char(':') + number;
}

QString TpdRaboty::NextChildKod()
{
    return NextChildKodOf(this, m_kod);
}

bool TpdRaboty::LoadByKod(const QString &kod)
{
    // The select must come first: it opens the query on this object's mapper, and FetchObject then
    // reads the found row into the object and supplies the result.
    MapperInterface<IDMRaboty>(this)->SelectByKod(kod);
    return GetDMInterface()->FetchObject(this);
}

TSQLRaboty::TSQLRaboty(TDMSession *session) : TSQLObject3(session)
{
    const QMetaObject *pd = &TpdRaboty::staticMetaObject;
    // The text sizes repeat the column widths of the table script below (20 for kod, 250 for
    // Name), so change both together.
    CreateSyncedParam(pd, QStringLiteral("Kod"), 0, 20, QString(), QStringLiteral("kod"));
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 250, QString(), QStringLiteral("Name"));
    CreateSyncedParam(pd, QStringLiteral("ShortName"), 0, 20, QString(), QStringLiteral("short_name"));
    CreateSyncedParam(pd, QStringLiteral("Sign"), 0, 9, QString(), QStringLiteral("znak"));
    CreateSyncedParam(pd, QStringLiteral("EDIZID"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ediz_id"));
    CreateSyncedParam(pd, QStringLiteral("TypeZap"), 0, 9, QString(), QStringLiteral("type_zap"));
    // The parent refers to the same table, which is what makes the book a tree.
    CreateSyncedParam(pd, QStringLiteral("ParentId"), 0, 0, QStringLiteral("FIN_RABOTY"), QStringLiteral("parent_id"));
    CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 32, QString(), QStringLiteral("owner"));
    CreateSyncedParam(pd, QStringLiteral("ChangeTime"), 0, 0, QString(), QStringLiteral("Changetime"));
}

void TSQLRaboty::SelectChildren(const QString &condition, TObjectID parentId)
{
    // With no condition "0=0" stands in, so the "and" that follows has a left operand. The
    // brackets keep an "or" inside the condition from escaping the parent filter.
    const QString where = condition.isEmpty() ? QStringLiteral("0=0") : QStringLiteral("(") + condition + ")";
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where ") + where + QStringLiteral(" and") +
                   ParentCondition(parentId) + QStringLiteral(" order by kod"),
               {});
}

void TSQLRaboty::SelectGroups(const QString &condition)
{
    // Folders are the rows with type_zap 1; items, which SelectByKod looks for, have 0.
    OpenSelect(this,
               GetSelectAllSQL() + QStringLiteral(" where type_zap = 1") +
                   (condition.isEmpty() ? QString() : QStringLiteral(" and (") + condition + ")"),
               {});
}

void TSQLRaboty::SelectByKod(const QString &kod)
{
    // Both sides are upper-cased, the column by the database and the parameter here, so the
    // comparison ignores letter case.
    OpenSelect(this, GetSelectAllSQL() + QStringLiteral(" where upper(kod) = :kod and type_zap = 0"),
               {{QStringLiteral("kod"), UpperCp1251(kod)}});
}

TdmFinUslugi::TdmFinUslugi(TDMSession *session)
    : TdmBaseNsi(session, QStringLiteral("fin_uslugi"), QStringLiteral("fin_uslugi_id"),
                 &TpdFinUslugi::staticMetaObject)
{
    const QMetaObject *pd = &TpdFinUslugi::staticMetaObject;
    CreateSyncedParam(pd, QStringLiteral("Name"), 0, 500, QString(), QStringLiteral("name"));
    CreateSyncedParam(pd, QStringLiteral("EdIzId"), 0, 0, QStringLiteral("EDIZ"), QStringLiteral("ediz_id"));
    // Scale comes before size: 6 and 18 match the NUMERIC(18,6) column percent_nds.
    CreateSyncedParam(pd, QStringLiteral("PercentNDS"), 6, 18, QString(), QStringLiteral("percent_nds"));
}

namespace {

// The received services' tree (created once, whichever module brought it
// first in an older database) and the flat book of rendered services.
const char ServiceTablesScript[] = R"sql(
CREATE TABLE fin_Raboty (
  fin_Raboty_id NUMERIC(18,0) NOT NULL,
  kod VARCHAR(20),
  Name VARCHAR(250),
  short_name VARCHAR(20),
  znak NUMERIC(9,0),
  ediz_id NUMERIC(18,0),
  type_zap NUMERIC(9,0),
  parent_id NUMERIC(18,0),
  owner VARCHAR(32),
  Changetime TIMESTAMP,
  PRIMARY KEY (fin_Raboty_id));
ALTER TABLE fin_Raboty ADD FOREIGN KEY (ediz_id) REFERENCES ediz;
ALTER TABLE fin_Raboty ADD FOREIGN KEY (parent_id) REFERENCES fin_Raboty;
CREATE INDEX fin_Raboty_parent ON fin_Raboty (parent_id);
)sql";

} // namespace

void RegisterServiceBooks()
{
    RegisterPDClass(TpdRaboty::Class(), TpdRaboty::GetClassCaption());
    RegisterPDClass(TpdFinUslugi::Class(), TpdFinUslugi::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdRaboty::Class(), TSQLRaboty::Class());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinUslugi::Class(), TdmFinUslugi::Class());
    // The foreign key on fin_uslugi is appended last because its table must exist by then. Both
    // books refer to ediz, so that table has to be created by an earlier script.
    RegisterSchemaScript(
        QStringLiteral("finance.services"), FinanceBooksOrder + 30,
        QString::fromUtf8(ServiceTablesScript) +
            NsiTableScript(QStringLiteral("fin_uslugi"), QStringLiteral("fin_uslugi_id"), QStringLiteral(R"sql(
  name VARCHAR(500),
  ediz_id NUMERIC(18,0),
  percent_nds NUMERIC(18,6))sql")) +
            QStringLiteral("ALTER TABLE fin_uslugi ADD FOREIGN KEY (ediz_id) REFERENCES ediz;\n"));
    const QString library = QString::fromLatin1(FinanceLibrary);
    // Each node's identifier is the negated GetTreeNodeID, for example -12063 for received
    // services, and the positive number is passed along with the form name. The titles tell the
    // books apart, since both classes have the same caption.
    RegisterSchemaScript(QStringLiteral("finance.services.tree"), FinanceBooksDataOrder,
                         TreeNodeInsertSQL(-TpdRaboty::GetTreeNodeID(), ReferenceBooksFolderID,
                                           QStringLiteral("Полученные услуги"), library,
                                           QStringLiteral("TFormFinRaboty"), TpdRaboty::GetTreeNodeID(), 50) +
                             TreeNodeInsertSQL(-TpdFinUslugi::GetTreeNodeID(), ReferenceBooksFolderID,
                                               QStringLiteral("Оказанные услуги"), library,
                                               QStringLiteral("TFormFinUslugi"), TpdFinUslugi::GetTreeNodeID(), 51));
}
