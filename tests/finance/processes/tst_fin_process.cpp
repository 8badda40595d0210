// Finance business processes on an embedded database: the two settings in
// their columns, the short-name setter, and the text lines written after the
// engine's own and read into a second database.

#include "db/db_error.h"
#include "db/db_schema.h"
#include "fin_fixture.h"
#include "processes/fin_process.h"
#include "txt/fw_codepage.h"

namespace {

// Operation types with codes 5 and 7.5 in every database the fixture makes;
// the table is made here only while no module makes it.
void RegisterTypeRows()
{
    // The script of an earlier call must go before the search below. Left in place, its own CREATE
    // TABLE would set made, and the script registered anew would insert rows into a table that
    // nothing creates.
    UnregisterSchemaScripts(QStringLiteral("test.fin_type_calc"));
    bool made = false;
    for (const TSchemaScript &script : SchemaScripts())
        made = made || script.text.contains(QStringLiteral("CREATE TABLE fin_type_calc"), Qt::CaseInsensitive);
    QString text;
    if (!made)
        text += QStringLiteral("CREATE TABLE fin_type_calc (type_calc_id NUMERIC(18,0) NOT NULL PRIMARY KEY, "
                               "name VARCHAR(250), short_name VARCHAR(20), kod NUMERIC(18,6));\n");
    text += QStringLiteral("INSERT INTO fin_type_calc (type_calc_id, name, short_name, kod) "
                           "VALUES (901, 'Продажа', 'ПРОД', 5);\n"
                           "INSERT INTO fin_type_calc (type_calc_id, name, short_name, kod) "
                           "VALUES (902, 'Оплата', 'ОПЛ', 7.5);\n");
    RegisterSchemaScript(QStringLiteral("test.fin_type_calc"), 990, text);
}

// Fixture for the process tests. The type rows go in as a schema script, so the second database a
// test opens holds them as well, under the same identifiers.
class FinProcess : public FinTest
{
protected:
    void RegisterModules() override
    {
        // The base goes first: RegisterTypeRows searches the scripts registered so far, and a
        // table script added after it would be overlooked and the table created twice.
        FinTest::RegisterModules();
        RegisterTypeRows();
    }

    // Only the identifier outlives the call; the article object itself is released on return. A
    // session is passed to put the article into the second database.
    TObjectID NewArticle(const QString &kod, TDMSession *in = nullptr)
    {
        auto article = MakeOwned(New<TpdArticle>(in));
        article->SetKod(kod);
        article->SetName(QStringLiteral("Статья ") + kod);
        article->Save();
        return article->GetID();
    }

    // The process comes back already saved, so its GetID() can be used at once. The result is a
    // plain pointer that the tests use without wrapping it in MakeOwned.
    TpdFinProcessIn *NewFinProcess(const QString &kod, TDMSession *in = nullptr)
    {
        auto *process = New<TpdFinProcessIn>(in);
        process->SetKod(kod);
        process->SetName(QStringLiteral("Процесс ") + kod);
        process->SetPDSClass(QStringLiteral("TpdPay"));
        process->Save();
        return process;
    }

    // Text that ends in a line break splits into one empty item too many: "a\r\nb\r\n" gives a, b
    // and an empty string. Only such trailing items are dropped, so the list size equals the
    // number of lines an import has to consume.
    static QStringList Block(const QString &text)
    {
        QStringList lines = text.split(QStringLiteral("\r\n"));
        while (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }

    // The import's refusal, or an empty text when it went through.
    static QString ImportError(TpdFinProcessIn *process, const QStringList &lines, int &index)
    {
        try {
            // The index belongs to the caller, so the position reached before a throw can still be
            // checked afterwards.
            process->LoadExtraText(lines, index);
        } catch (const Exception &e) {
            return e.message();
        }
        return QString();
    }

    // These must match the identifiers inserted by RegisterTypeRows: 901 has code 5, 902 has code
    // 7.5.
    static inline const TObjectID Sale = TObjectID::fromInt(901);
    static inline const TObjectID Payment = TObjectID::fromInt(902);
};

} // namespace

TEST_F(FinProcess, MapperAgreesWithTheSchema)
{
    EXPECT_EQ(StructureProposals(TpdFinProcessIn::Class()), QStringList());
}

TEST_F(FinProcess, SettingsComeBackFromTheirColumns)
{
    const TObjectID article = NewArticle(QStringLiteral("A-1"));
    TpdFinProcessIn *process = NewFinProcess(QStringLiteral("PAY"));
    process->SetTypeCalcId(Payment);
    process->SetArticleID(article);
    process->Save();

    // A second object is loaded by identifier, so the values compared come from storage and not
    // from the fields just set.
    auto back = MakeOwned(New<TpdFinProcessIn>());
    back->Load(process->GetID());
    EXPECT_EQ(back->TypeCalcId(), Payment);
    EXPECT_EQ(back->TypeCalcShortName(), QStringLiteral("ОПЛ"));
    EXPECT_EQ(back->ArticleID(), article);
    ASSERT_NE(back->Article(), nullptr);
    EXPECT_EQ(back->Article()->Kod(), QStringLiteral("A-1"));
}

// The short name is written as the type's code: empty clears, an unknown
// code or a text that is no number leaves no type, and the current short
// name changes nothing.
TEST_F(FinProcess, ShortNameIsTakenAsTheCode)
{
    struct Case
    {
        QString text;
        TObjectID before;
        TObjectID after;
    };
    // "ОПЛ" keeps Payment because it is the short name of the type already set. "ПРОД" is a real
    // short name too, but of the other type; it is then read as a code, is no number, and clears
    // the type instead of choosing Sale.
    const Case cases[] = {
        {QStringLiteral("5"), TObjectID(), Sale},       {QStringLiteral("7.5"), Sale, Payment},
        {QStringLiteral(""), Payment, TObjectID()},     {QStringLiteral("ОПЛ"), Payment, Payment},
        {QStringLiteral("ПРОД"), Payment, TObjectID()}, {QStringLiteral("6"), Sale, TObjectID()},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        auto process = MakeOwned(New<TpdFinProcessIn>());
        process->SetTypeCalcId(c.before);
        // The starting type has to be set before this call, since the setter compares the text
        // with the current short name.
        process->SetTypeCalcShortName(c.text);
        EXPECT_EQ(process->TypeCalcId(), c.after);
    }
    // While loading the setter is not a look-up.
    auto loading = MakeOwned(New<TpdFinProcessIn>());
    loading->SetLoading(true);
    // Outside loading the same text selects Sale, as the first case above shows.
    loading->SetTypeCalcShortName(QStringLiteral("5"));
    loading->SetLoading(false);
    EXPECT_TRUE(loading->TypeCalcId().isNull());
}

TEST_F(FinProcess, TextLinesFollowTheEngineLines)
{
    NewArticle(QStringLiteral("Ст\"ё"));
    TpdFinProcessIn *process = NewFinProcess(QStringLiteral("PAY"));
    QString bare;
    process->SaveToText(false, bare);
    // A process without settings still writes both lines.
    EXPECT_TRUE(bare.contains(QStringLiteral("\r\nProcCreate=\r\nProcImport=\r\nTypeCalc=0\r\nArticle=\r\n")))
        << bare.toStdString();

    auto article = MakeOwned(New<TpdArticle>());
    ASSERT_TRUE(article->LoadByKeyValue(QStringLiteral("Ст\"ё")));
    process->SetTypeCalcId(Payment);
    process->SetArticleID(article->GetID());
    QString text;
    process->SaveExtraText(text);
    // The quotation mark in the article code is written as it is, neither doubled nor escaped.
    EXPECT_EQ(ToCp1251(text), QByteArray("TypeCalc=7.5\r\nArticle=\xd1\xf2\"\xb8\r\n"));
}

TEST_F(FinProcess, TextReadIntoAnotherDatabase)
{
    NewArticle(QStringLiteral("A-1"));
    TpdFinProcessIn *process = NewFinProcess(QStringLiteral("PAY"));
    process->SetTypeCalcShortName(QStringLiteral("5"));
    process->SetArticleID(NewArticle(QStringLiteral("A-2")));
    process->Save();
    QString text;
    process->SaveToText(true, text);

    TSDSession *other = OpenOtherDatabase();
    // The article has to exist here before the import, which looks it up by code and refuses an
    // unknown one. Its identifier is this database's own, so the text cannot carry it over.
    const TObjectID otherArticle = NewArticle(QStringLiteral("A-2"), other);
    auto copy = MakeOwned(New<TpdFinProcessIn>(other));
    const QStringList lines = Block(text);
    int index = 0;
    copy->LoadFromText(lines, index, TObjectID());
    EXPECT_EQ(index, lines.size());

    // The test never saves the copy itself; it can be loaded here because LoadFromText has stored
    // it.
    auto back = MakeOwned(New<TpdFinProcessIn>(other));
    back->Load(copy->GetID());
    EXPECT_EQ(back->TypeCalcId(), Sale);
    EXPECT_EQ(back->ArticleID(), otherArticle);
    QString written;
    back->SaveToText(true, written);
    EXPECT_EQ(written, text);
}

// Each error names the text as read and changes the process no further; "0"
// and an empty article clear.
TEST_F(FinProcess, TextImportErrorsAndClearing)
{
    const TObjectID article = NewArticle(QStringLiteral("A-1"));
    struct Case
    {
        QStringList lines;
        QString error;
        TObjectID type;
        TObjectID article;
        int index;
    };
    // The index counts the lines accepted. In the last case TypeCalc=5 is taken, giving Sale and
    // index 1, and stays in force when the article is refused. In the case before it the first
    // line is not TypeCalc, so the code reads as empty and the message has two spaces.
    const Case cases[] = {
        {{"TypeCalc=0", "Article="}, QString(), TObjectID(), TObjectID(), 2},
        {{"TypeCalc=5", "Article=A-1"}, QString(), Sale, article, 2},
        {{"TypeCalc=6", "Article=A-1"}, QStringLiteral("Тип расчета 6 не найден"), Payment, article, 0},
        {{"TypeCalc=abc", "Article="}, QStringLiteral("Тип расчета abc не найден"), Payment, article, 0},
        {{"Article=A-1", "Article=A-1"}, QStringLiteral("Тип расчета  не найден"), Payment, article, 0},
        {{"TypeCalc=5", "Article=A-9'"}, QStringLiteral("Статья A-9' не найден"), Sale, article, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join('|').toStdString());
        auto process = MakeOwned(New<TpdFinProcessIn>());
        // Both settings start filled, so a clearing import and a refused one that leaves them
        // alone give different results.
        process->SetTypeCalcId(Payment);
        process->SetArticleID(article);
        int index = 0;
        EXPECT_EQ(ImportError(process.get(), c.lines, index), c.error);
        EXPECT_EQ(process->TypeCalcId(), c.type);
        EXPECT_EQ(process->ArticleID(), c.article);
        EXPECT_EQ(index, c.index);
    }
}

// The type is an object of the process, read once and read anew when the
// process takes another type.
TEST_F(FinProcess, TypeIsLoadedOnFirstUseAndFollowsTheIdentifier)
{
    auto process = MakeOwned(New<TpdFinProcessIn>());
    process->SetTypeCalcId(Sale);
    TpdFinTypeCalc *type = process->TypeCalc();
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type->Kod(), 5);
    EXPECT_EQ(type->Name(), QStringLiteral("Продажа"));
    // The same pointer shows that the second call did not load the type again. After the
    // identifier changes, the type is fetched anew and the old pointer is no longer used.
    EXPECT_EQ(process->TypeCalc(), type);
    process->SetTypeCalcId(Payment);
    EXPECT_EQ(process->TypeCalc()->ShortName(), QStringLiteral("ОПЛ"));
    EXPECT_EQ(process->TypeCalcShortName(), QStringLiteral("ОПЛ"));
    process->SetTypeCalcId(TObjectID());
    // Without a type the call still returns an object, one that has no identifier, so the test for
    // "no type" is HasID() and not a null pointer.
    EXPECT_FALSE(process->TypeCalc()->HasID());
    EXPECT_EQ(process->TypeCalcShortName(), QString());
}

// A type that a process names is refused before anything of it goes, in the
// program's words; the database refuses it too; free again, it goes.
TEST_F(FinProcess, ATypeNamedByAProcessIsNotDeleted)
{
    TpdFinProcessIn *process = NewFinProcess(QStringLiteral("PAY"));
    process->SetTypeCalcId(Payment);
    process->Save();
    auto type = MakeOwned(New<TpdFinTypeCalc>());
    type->Load(Payment);
    // This child row shows whether a refused deletion had already removed part of the type.
    auto *setting = TFWObject::Create<TpdBalanceSetting>(type->BalanceSettingList());
    setting->SetFormulaSr(QStringLiteral("Сум"));
    setting->Save();
    session->Commit();

    QString refusal;
    try {
        type->Delete();
    } catch (const Exception &e) {
        refusal = e.message();
    }
    EXPECT_EQ(refusal, QStringLiteral("Нельзя удалить, имеются ссылки: тип расчета указан в бизнес-процессе PAY"));
    // Committing after the refusal makes lasting anything Delete() had removed before it threw, so
    // the checks below would notice it.
    session->Commit();
    auto still = MakeOwned(New<TpdFinTypeCalc>());
    still->Load(Payment);
    EXPECT_TRUE(still->HasID());
    EXPECT_EQ(still->BalanceSettingList()->GetCount(), 1);
    // Plain SQL bypasses the check in Delete(), so this error comes from the database itself.
    EXPECT_THROW(RunCommitted(params, QStringLiteral("delete from fin_type_calc where type_calc_id = 902")), EDBError);

    process->SetTypeCalcId(TObjectID());
    // The cleared type must reach the process's row before the type can be deleted.
    process->Save();
    still->Delete();
    session->Commit();
    auto gone = MakeOwned(New<TpdFinTypeCalc>());
    // Loading a row that is gone does not throw; the object is just left without an identifier.
    gone->Load(Payment);
    EXPECT_FALSE(gone->HasID());
}
