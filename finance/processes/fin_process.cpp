#include "processes/fin_process.h"

#include "db/db_schema.h"
#include "finance_schema.h"
#include "fw_variant.h"
#include "nsi/ref_nsi.h"
#include "sql/sql_object.h"
#include "sql/sql_session.h"

namespace {

const QString CrLf = QStringLiteral("\r\n");

// The text after the prefix; a line without it gives an empty text.
QString AfterPrefix(const QStringList &lines, int index, const QString &prefix)
{
    if (index < 0 || index >= lines.size() || !lines.at(index).startsWith(prefix))
        return QString();
    return lines.at(index).mid(prefix.size());
}

double KodOfText(const QString &text)
{
    bool ok = false;
    const double kod = Variant::ToFloat(text.trimmed(), &ok);
    return ok ? kod : 0;
}

} // namespace

QString TpdFinProcessIn::TypeCalcShortName()
{
    if (TypeCalcId().isNull())
        return QString();
    return MapperInterface<IDMFinProcessIn>(this)->TypeCalcShortName(TypeCalcId());
}

void TpdFinProcessIn::SetTypeCalcShortName(const QString &value)
{
    if (Loading() || Copying())
        return;
    if (value.isEmpty()) {
        SetTypeCalcId(TObjectID());
        return;
    }
    if (value == TypeCalcShortName())
        return;
    SetTypeCalcId(MapperInterface<IDMFinProcessIn>(this)->TypeCalcByKod(KodOfText(value)));
}

void TpdFinProcessIn::SaveExtraText(QString &text)
{
    inherited::SaveExtraText(text);
    QVariant kod;
    if (!TypeCalcId().isNull())
        kod = MapperInterface<IDMFinProcessIn>(this)->TypeCalcKod(TypeCalcId());
    text += FinTypeCalcLinePrefix + Variant::ToString(kod.isValid() ? Variant::ToFloat(kod) : 0.0) + CrLf;
    const QString article = ArticleID().isNull() || !Article() ? QString() : Article()->Kod();
    text += FinArticleLinePrefix + article + CrLf;
}

void TpdFinProcessIn::LoadExtraText(const QStringList &lines, int &index)
{
    inherited::LoadExtraText(lines, index);
    const QString typeText = AfterPrefix(lines, index, FinTypeCalcLinePrefix);
    const TObjectID typeId = MapperInterface<IDMFinProcessIn>(this)->TypeCalcByKod(KodOfText(typeText));
    if (typeId.isNull() && typeText != QStringLiteral("0"))
        throw Exception(QStringLiteral("Тип расчета ") + typeText + QStringLiteral(" не найден"));
    SetTypeCalcId(typeId);
    ++index;

    const QString articleText = AfterPrefix(lines, index, FinArticleLinePrefix);
    if (articleText.isEmpty()) {
        SetArticleID(TObjectID());
    } else {
        auto article = MakeOwned(TFWObject::Create<TpdArticle>(GetSession()));
        if (!article->LoadByKeyValue(articleText))
            throw Exception(QStringLiteral("Статья ") + articleText + QStringLiteral(" не найден"));
        SetArticleID(article->GetID());
    }
    ++index;
}

// --- mapper ---

TSQLpdFinProcessIn::TSQLpdFinProcessIn(TDMSession *session) : TSQLpdProcessIn(session)
{
    const QMetaObject *pd = &TpdFinProcessIn::staticMetaObject;
    // The types' table belongs to the accounting operation types, which may
    // come with a later module: the column keeps no foreign key of its own.
    CreateSyncedParam(pd, QStringLiteral("TypeCalcId"), 0, 0, QString(), QStringLiteral("type_calc_id"));
    CreateSyncedParam(pd, QStringLiteral("ArticleID"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
}

TObjectID TSQLpdFinProcessIn::TypeCalcByKod(double kod)
{
    const QVariant id =
        SelectValue(this, QStringLiteral("select first 1 type_calc_id from fin_type_calc where kod = :kod"),
                    {{QStringLiteral("kod"), kod}});
    return id.isValid() && !id.isNull() ? IDFromValue(id) : TObjectID();
}

QVariant TSQLpdFinProcessIn::TypeCalcKod(TObjectID id)
{
    return SelectValue(this, QStringLiteral("select kod from fin_type_calc where type_calc_id = :id"),
                       {{QStringLiteral("id"), IDValue(id)}});
}

QString TSQLpdFinProcessIn::TypeCalcShortName(TObjectID id)
{
    return Variant::ToString(
        SelectValue(this, QStringLiteral("select short_name from fin_type_calc where type_calc_id = :id"),
                    {{QStringLiteral("id"), IDValue(id)}}));
}

void RegisterFinanceProcesses()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterPDClass(TpdFinProcessIn::Class(), TpdFinProcessIn::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinProcessIn::Class(), TSQLpdFinProcessIn::Class());
    RegisterSchemaScript(QStringLiteral("finance.processes"), FinanceBooksOrder + 10, QStringLiteral(R"sql(
ALTER TABLE flow_process_in ADD type_calc_id NUMERIC(18,0);
ALTER TABLE flow_process_in ADD fin_article_id NUMERIC(18,0);
ALTER TABLE flow_process_in ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
)sql"));
}
