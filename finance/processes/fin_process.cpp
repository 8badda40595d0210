/*
 * Extends the engine's process with two optional references, an operation type and a financial
 * article, each kept as an identifier and loaded as an object when asked for. Text export appends
 * one line for each after the base class's lines, and import reads them back in the same order,
 * turning codes into identifiers. The mapper ties both identifiers to columns of the process
 * table, and the registration at the end supplies the script that adds those columns.
 */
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
    // With the prefix "Article=", the line "Article=12" gives "12". An index outside the list
    // gives an empty text as well, so a caller cannot tell a missing line from one with no value.
    if (index < 0 || index >= lines.size() || !lines.at(index).startsWith(prefix))
        return QString();
    return lines.at(index).mid(prefix.size());
}

} // namespace

TObjectID TpdFinProcessIn::TypeCalcIdOfKey(const QString &key)
{
    // The lookup uses a temporary object that is released on return, so only the identifier leaves
    // this method and the process's own loaded type is untouched.
    auto type = MakeOwned(TFWObject::Create<TpdFinTypeCalc>(GetSession()));
    return type->LoadByKeyValue(key.trimmed()) && type->HasID() ? type->GetID() : TObjectID();
}

TpdFinTypeCalc *TpdFinProcessIn::StoredTypeCalc()
{
    // The identifier is tested first, so a process without a type loads nothing. HasID then rules
    // out an identifier whose record was not found.
    return TypeCalcId().isNull() || !TypeCalc()->HasID() ? nullptr : TypeCalc();
}

QString TpdFinProcessIn::TypeCalcShortName()
{
    TpdFinTypeCalc *type = StoredTypeCalc();
    return type ? type->ShortName() : QString();
}

QString TpdFinProcessIn::TypeCalcName()
{
    TpdFinTypeCalc *type = StoredTypeCalc();
    return type ? type->Name() : QString();
}

QString TpdFinProcessIn::ArticleName()
{
    return ArticleID().isNull() || !Article()->HasID() ? QString() : Article()->Name();
}

void TpdFinProcessIn::SetTypeCalcShortName(const QString &value)
{
    // While the object is being loaded or copied the text is ignored, since TypeCalcId is a
    // property of its own that carries the reference.
    if (Loading() || Copying())
        return;
    if (value.isEmpty()) {
        SetTypeCalcId(TObjectID());
        return;
    }
    // The getter gives the short name but the lookup below expects a code. Without this return,
    // writing back the unchanged text would search for it as a code and could clear the type.
    if (value == TypeCalcShortName())
        return;
    // A code that no type has gives a null identifier, so the type is cleared without an error,
    // unlike in LoadExtraText.
    SetTypeCalcId(TypeCalcIdOfKey(value));
}

void TpdFinProcessIn::SaveExtraText(QString &text)
{
    inherited::SaveExtraText(text);
    TpdFinTypeCalc *type = StoredTypeCalc();
    // A process without a type is written as "TypeCalc=0", the one text that the import accepts
    // when no type is found.
    text += FinTypeCalcLinePrefix + Variant::ToString(type ? type->Kod() : 0.0) + CrLf;
    const QString article = ArticleID().isNull() || !Article() ? QString() : Article()->Kod();
    text += FinArticleLinePrefix + article + CrLf;
}

void TpdFinProcessIn::LoadExtraText(const QStringList &lines, int &index)
{
    // The base class must read first, as it writes first, and leave index on the type line.
    inherited::LoadExtraText(lines, index);
    const QString typeText = AfterPrefix(lines, index, FinTypeCalcLinePrefix);
    const TObjectID typeId = TypeCalcIdOfKey(typeText);
    // The lookup has already been tried, so "0" means no type only when no type has that code. An
    // empty text, as from a missing line, stops the import here.
    if (typeId.isNull() && typeText != QStringLiteral("0"))
        throw Exception(QStringLiteral("Тип расчета ") + typeText + QStringLiteral(" не найден"));
    SetTypeCalcId(typeId);
    ++index;

    const QString articleText = AfterPrefix(lines, index, FinArticleLinePrefix);
    // An empty article is valid and clears the reference, matching what SaveExtraText writes for a
    // process without one.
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
    // The column names here must match those added by the script in RegisterFinanceProcesses.
    CreateSyncedParam(pd, QStringLiteral("TypeCalcId"), 0, 0, QStringLiteral("FIN_TYPE_CALC"),
                      QStringLiteral("type_calc_id"));
    CreateSyncedParam(pd, QStringLiteral("ArticleID"), 0, 0, QStringLiteral("FIN_ARTICLE"),
                      QStringLiteral("fin_article_id"));
}

void RegisterFinanceProcesses()
{
    static bool registered = false;
    if (registered)
        return;
    // Later calls return above, so the script is registered once from here; adding the same
    // columns twice would fail in the database.
    registered = true;
    RegisterPDClass(TpdFinProcessIn::Class(), TpdFinProcessIn::GetClassCaption());
    TSQLObjectFactory::Instance()->RegisterClasses(TpdFinProcessIn::Class(), TSQLpdFinProcessIn::Class());
    // After the operation types' tables, which the new column references.
    RegisterSchemaScript(QStringLiteral("finance.processes"), FinanceBooksOrder + 20, QStringLiteral(R"sql(
ALTER TABLE flow_process_in ADD type_calc_id NUMERIC(18,0);
ALTER TABLE flow_process_in ADD fin_article_id NUMERIC(18,0);
ALTER TABLE flow_process_in ADD FOREIGN KEY (type_calc_id) REFERENCES fin_type_calc;
ALTER TABLE flow_process_in ADD FOREIGN KEY (fin_article_id) REFERENCES fin_article;
)sql"));
}
