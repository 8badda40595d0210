// The finance settings on an embedded database: the stored texts each read
// gives, the texts each write stores, the user's own value before the common
// one, the accounts and articles served from the session value cache, and
// the constants catalogue a new installation lists them in.

#include "accounts/acc_fixture.h"

#include "fw_dm.h"
#include "articles/fin_article.h"
#include "settings/fin_settings.h"
#include "settings/fw_report_info.h"
#include "shell_session.h"

#include <functional>

namespace {

class FinSettings : public AccTest
{
protected:
    // A stored constant of the logged-in user (own) or common to all.
    void Store(const QString &code, const QString &value, bool own = false)
    {
        static int id = 100;
        Direct(QStringLiteral("insert into constants (id, Kod, Indication, user_id, fvalue, is_encoded) "
                              "values (%1, '%2', %3, %4, '%5', 0)")
                   .arg(++id)
                   .arg(code)
                   .arg(own ? 1 : 0)
                   .arg(own ? QStringLiteral("901") : QStringLiteral("null"))
                   .arg(value));
    }

    // Removed by another connection, after the session's own writes.
    void Forget(const QString &code)
    {
        session->Commit();
        Direct(QStringLiteral("delete from constants where Kod = '%1'").arg(code));
    }

    // A new session's start: the constants read afresh, the values cache empty.
    void LogIn()
    {
        ObjectCacheClear();
        LoadSessionConstants(session);
    }

    // The common value another connection reads after the session commits;
    // null when there is no row.
    QVariant Common(const QString &code)
    {
        session->Commit();
        return Scalar(QStringLiteral("select fvalue from constants where Kod = '%1' and Indication = 0").arg(code));
    }
};

struct ReadCase
{
    const char *code;
    const char *stored; // nullptr: no row
    std::function<QVariant()> read;
    QVariant expected;
};

} // namespace

// Each kind of stored text reads as its key's type; a missing, empty or
// unreadable value gives the default.
TEST_F(FinSettings, StoredTextsReadAsTypedValuesOrTheDefault)
{
    auto flag = [this] { return QVariant(GetAutoDistrib(session)); };
    auto period = [this] { return QVariant(GetKassirPeriod(session)); };
    auto tax = [this] { return QVariant(GetTaxCirculating(session)); };
    auto lineType = [this] { return QVariant(IDToStr(GetNdsTypeLinePd(session))); };
    auto process = [this] { return QVariant(IDToStr(GetFinMoneyDocSalary(session))); };
    auto date = [this] { return QVariant(GetKassirDate(session).value()); };
    const double feb5 = TDateTime::fromDate(QDate(2026, 2, 5)).value();
    const ReadCase cases[] = {
        {"AUTO_DISTRIB", "-1", flag, true},
        {"AUTO_DISTRIB", "1", flag, true},
        {"AUTO_DISTRIB", " 2 ", flag, true},
        {"AUTO_DISTRIB", "True", flag, true},
        {"AUTO_DISTRIB", "true", flag, true},
        {"AUTO_DISTRIB", "0", flag, false},
        {"AUTO_DISTRIB", "False", flag, false},
        {"AUTO_DISTRIB", "yes", flag, false},
        {"AUTO_DISTRIB", "0.5", flag, false},
        {"AUTO_DISTRIB", nullptr, flag, false},
        {"KASSIR_PERIOD", "3", period, int(kpMonth)},
        {"KASSIR_PERIOD", "м", period, int(kpDay)},
        {"KASSIR_PERIOD", nullptr, period, 0},
        {"TAX_CIRCULATING", "12.5", tax, 12.5},
        {"TAX_CIRCULATING", "12,5", tax, 12.5},
        {"TAX_CIRCULATING", "-0,25", tax, -0.25},
        {"TAX_CIRCULATING", "1 000,5", tax, 0.0},
        {"TAX_CIRCULATING", "много", tax, 0.0},
        {"NDS_TYPE_LINE_PD", "12.7", lineType, "13"},
        {"NDS_TYPE_LINE_PD", "12.2", lineType, "12"},
        {"NDS_TYPE_LINE_PD", "15", lineType, "15"},
        {"NDS_TYPE_LINE_PD", "x", lineType, "0"},
        {"FIN_MONEY_DOC_SALARY", "44", process, "44"},
        {"FIN_MONEY_DOC_SALARY", nullptr, process, "0"},
        {"KASSIR_DATA", "05.02.2026", date, feb5},
        {"KASSIR_DATA", "5.2.2026", date, feb5},
        {"KASSIR_DATA", "не дата", date, 0.0},
    };
    for (const ReadCase &c : cases) {
        SCOPED_TRACE(std::string(c.code) + " = " + (c.stored ? c.stored : "(none)"));
        Forget(c.code);
        if (c.stored)
            Store(c.code, QString::fromUtf8(c.stored));
        LogIn();
        EXPECT_EQ(c.read(), c.expected);
    }
}

// Every write stores the common value in its form, and a new session reads
// each value back.
TEST_F(FinSettings, WritesStoreTheCommonFormsAndReadBack)
{
    LogIn();
    const TDateTime date = TDateTime::fromDate(QDate(2026, 3, 1));
    SetAutoDistrib(session, true);
    SetKassirUseMol(session, false);
    SetBankByOrg(session, true);
    SetAddParamDog(session, true);
    SetAddParamPril(session, true);
    SetOstByStatus(session, true);
    SetUseDifNum(session, true);
    SetKassirDate(session, date);
    SetKassirPeriod(session, kpDecade);
    SetNdsTypeLinePd(session, StrToID(QStringLiteral("21.6")));
    SetPatternNum(session, 17);
    SetTaxCirculating(session, 3.25);
    SetFinMoneyDocOut(session, TObjectID::fromInt(31));
    SetFinMoneyDocIn(session, TObjectID::fromInt(32));
    SetFinMoneyDocSalary(session, TObjectID::fromInt(33));
    SetFinEntRoundOrder(session, 2);

    const QList<QPair<QString, QString>> stored = {
        {"AUTO_DISTRIB", "-1"},       {"KASSIR_USE_MOL", "0"},       {"BANK_BY_ORG", "-1"},
        {"ADD_PARAM_DOG", "-1"},      {"ADD_PARAM_PRIL", "-1"},      {"OST_BY_STATUS", "-1"},
        {"USE_DIF_NUM", "-1"},        {"KASSIR_DATA", "01.03.2026"}, {"KASSIR_PERIOD", "2"},
        {"NDS_TYPE_LINE_PD", "22"},   {"PATTERN_NUM", "17"},         {"TAX_CIRCULATING", "3.25"},
        {"FIN_MONEY_DOC_OUT", "31"},  {"FIN_MONEY_DOC_IN", "32"},    {"FIN_MONEY_DOC_SALARY", "33"},
        {"FIN_ENT_ROUND_ORDER", "2"},
    };
    for (const auto &[code, text] : stored)
        EXPECT_EQ(Common(code).toString(), text) << code.toStdString();
    EXPECT_EQ(Scalar("select count(*) from constants where Indication <> 0").toInt(), 0) << "never a user's own";

    LogIn();
    EXPECT_TRUE(GetAutoDistrib(session));
    EXPECT_FALSE(GetKassirUseMol(session));
    EXPECT_TRUE(GetBankByOrg(session));
    EXPECT_TRUE(GetAddParamDog(session));
    EXPECT_TRUE(GetAddParamPril(session));
    EXPECT_TRUE(GetOstByStatus(session));
    EXPECT_TRUE(GetUseDifNum(session));
    EXPECT_EQ(GetKassirDate(session), date);
    EXPECT_EQ(GetKassirPeriod(session), kpDecade);
    EXPECT_EQ(GetNdsTypeLinePd(session), TObjectID::fromInt(22));
    EXPECT_EQ(GetPatternNum(session), 17);
    EXPECT_DOUBLE_EQ(GetTaxCirculating(session), 3.25);
    EXPECT_EQ(GetFinMoneyDocOut(session), TObjectID::fromInt(31));
    EXPECT_EQ(GetFinMoneyDocIn(session), TObjectID::fromInt(32));
    EXPECT_EQ(GetFinMoneyDocSalary(session), TObjectID::fromInt(33));
    EXPECT_EQ(GetFinEntRoundOrder(session), 2);

    // Switching off is stored as 0 and reads as off; the empty date removes
    // the value, which reads as the empty date.
    SetUseDifNum(session, false);
    SetKassirDate(session, TDateTime());
    EXPECT_EQ(Common("USE_DIF_NUM").toString(), "0");
    EXPECT_TRUE(Common("KASSIR_DATA").isNull());
    LogIn();
    EXPECT_FALSE(GetUseDifNum(session));
    EXPECT_EQ(GetKassirDate(session), TDateTime());
}

// The user's own value wins over the common one, also after a write of the
// common value; plain reads see the session's list at every call.
TEST_F(FinSettings, TheUsersOwnValueWinsOverTheCommonOne)
{
    Store("AUTO_DISTRIB", "0");
    Store("AUTO_DISTRIB", "True", true);
    Store("KASSIR_USE_ACC", "1", true);
    LogIn();
    EXPECT_TRUE(GetAutoDistrib(session));
    EXPECT_TRUE(GetKassirUseAcc(session));

    SetAutoDistrib(session, false);
    EXPECT_EQ(Common("AUTO_DISTRIB").toString(), "0");
    EXPECT_TRUE(GetAutoDistrib(session)) << "the own value still wins";

    SetKassirPeriod(session, kpWeek);
    EXPECT_EQ(GetKassirPeriod(session), kpWeek) << "a plain read is not cached";
}

// An account key is loaded once per session and kept; a write reloads the
// object callers hold; a write without an account changes nothing.
TEST_F(FinSettings, AccountKeysAreServedFromTheSessionCache)
{
    TpdBalanceArticle *vat = NewAccount("6811", "НДС к уплате");
    TpdBalanceArticle *vatIn = NewAccount("1810", "НДС к вычету");
    Store("FIN_BALANCE_NDS", IDToStr(vat->GetID()));
    LogIn();

    TpdBalanceArticle *first = GetFinBalanceNds(session);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Kod(), "6811");
    session->Commit();
    Direct(QStringLiteral("update fin_balance_article set Kod = '6812' where balance_article_id = %1")
               .arg(IDToStr(vat->GetID())));
    TpdBalanceArticle *second = GetFinBalanceNds(session);
    EXPECT_EQ(second, first);
    EXPECT_EQ(second->Kod(), "6811") << "not loaded again in the session";

    SetFinBalanceNds(session, vatIn);
    EXPECT_EQ(GetFinBalanceNds(session), first) << "the object callers hold";
    EXPECT_EQ(first->GetID(), vatIn->GetID());
    EXPECT_EQ(first->Kod(), "1810");
    EXPECT_EQ(Common("FIN_BALANCE_NDS").toString(), IDToStr(vatIn->GetID()));

    SetFinBalanceNds(session, nullptr);
    EXPECT_EQ(Common("FIN_BALANCE_NDS").toString(), IDToStr(vatIn->GetID()));
    EXPECT_EQ(GetFinBalanceNds(session)->GetID(), vatIn->GetID());

    EXPECT_EQ(GetFinBalanceNds(nullptr), first) << "the program's session stands in";

    // The keys are cached apart; a missing one gives an empty object.
    TpdBalanceArticle *bank = GetBankBuchAccount(session);
    ASSERT_NE(bank, nullptr);
    EXPECT_FALSE(bank->HasID());
    EXPECT_NE(bank, first);
    SetBankBuchAccount(session, vat);
    EXPECT_EQ(bank->Kod(), "6812");
    EXPECT_FALSE(GetFinBalanceNdsIn(session)->HasID());
    SetFinBalanceNdsIn(session, vat);
    EXPECT_EQ(GetFinBalanceNdsIn(session)->GetID(), vat->GetID());

    // A new session reads the stored values afresh; a stored fraction is rounded.
    Forget("FIN_BALANCE_NDS_IN");
    Store("FIN_BALANCE_NDS_IN", IDToStr(vatIn->GetID()) + QStringLiteral(".4"));
    LogIn();
    EXPECT_EQ(GetFinBalanceNdsIn(session)->Kod(), "1810");
    EXPECT_EQ(GetBankBuchAccount(session)->Kod(), "6812");
}

// The article keys give their identifier through the same cache: read once a
// session, set by a write with an object, untouched by a write without one.
TEST_F(FinSettings, ArticleKeysGiveTheCachedIdentifier)
{
    TpdBalanceArticle *stand = NewAccount("90", "Объект с идентификатором");
    Store("FIN_ARTICLE_NDS", "7.6");
    LogIn();
    EXPECT_EQ(GetFinArticleNdsId(session), TObjectID::fromInt(8));
    EXPECT_EQ(GetArticleBankKomId(session), TObjectID()) << "not set";
    EXPECT_EQ(GetFinArticleNdsInId(session), TObjectID());

    Forget("FIN_ARTICLE_NDS");
    Store("FIN_ARTICLE_NDS", "9");
    EXPECT_EQ(GetFinArticleNdsId(session), TObjectID::fromInt(8)) << "once per session";

    SetFinArticleNdsIn(session, stand);
    SetArticleBankKom(session, stand);
    SetFinArticleNds(session, nullptr);
    EXPECT_EQ(GetFinArticleNdsInId(session), stand->GetID());
    EXPECT_EQ(GetArticleBankKomId(session), stand->GetID());
    EXPECT_EQ(Common("ARTICLE_BANK_KOM").toString(), IDToStr(stand->GetID()));
    EXPECT_EQ(Common("FIN_ARTICLE_NDS").toString(), "9") << "no object, no write";
    EXPECT_EQ(GetFinArticleNdsId(session), TObjectID::fromInt(8));

    LogIn();
    EXPECT_EQ(GetFinArticleNdsId(session), TObjectID::fromInt(9));
    EXPECT_EQ(GetFinArticleNdsInId(session), stand->GetID());

    // The object read gives the stored article itself, from the same cache.
    auto *article = New<TpdArticle>();
    article->SetKod(QStringLiteral("07"));
    article->Save();
    SetArticleBankKom(session, article);
    EXPECT_EQ(GetArticleBankKom(session)->GetID(), article->GetID());
    EXPECT_EQ(GetArticleBankKom(session)->Kod(), QStringLiteral("07"));
    EXPECT_EQ(GetArticleBankKomId(session), article->GetID());
}

// The packed constants catalogue lists every key as a common setting of the
// finance group, with its label; a new database has none of them set.
TEST_F(FinSettings, ANewInstallationListsTheKeysInTheConstantsCatalogue)
{
    LogIn();
    TFWPtr<TpdReportInfoConstList> list(TpdReportInfoConstList::CreateFromFile(session, GetConstListFileName()));
    QMap<QString, TpdReportInfoConst *> byKey;
    for (int i = 0; i < list->GetCount(); ++i)
        byKey.insert(list->GetReportInfoConst(i)->NameEng(), list->GetReportInfoConst(i));

    const QList<QPair<QString, QString>> labels = {
        {"ARTICLE_BANK_KOM", "Учет комиссии банка"},
        {"AUTO_DISTRIB", "Разноска по умолчанию"},
        {"KASSIR_USE_ACC", "Учет по Р/сч"},
        {"KASSIR_USE_MOL", "Учет по МОЛам"},
        {"BANK_BY_ORG", "KodExp=TypeOrg"},
        {"KASSIR_DATA", "Начало операций"},
        {"KASSIR_PERIOD", "Период формирования"},
        {"ADD_PARAM_DOG", "В договорах"},
        {"ADD_PARAM_PRIL", "В приложениях"},
        {"OST_BY_STATUS", "Остатки по закрытым документам"},
        {"USE_DIF_NUM", "Вести раздельные нумераторы по валютам"},
        {"FIN_ARTICLE_NDS", "Выделять при выплатах"},
        {"FIN_ARTICLE_NDS_IN", "Выделять при поступлении"},
        {"FIN_BALANCE_NDS", "Счет НДС при выплатах"},
        {"FIN_BALANCE_NDS_IN", "Счет НДС при поступлении"},
        {"BANK_BUCH_ACCOUNT", "Счет комиссии банка"},
        {"NDS_TYPE_LINE_PD", "Соответствующие тип линии ПД"},
        {"PATTERN_NUM", "№ бизнес процесса - шаблона для банковской выписки"},
        {"TAX_CIRCULATING", "%оборотных налогов"},
        {"FIN_MONEY_DOC_OUT", "Поступление"},
        {"FIN_MONEY_DOC_IN", "Выплаты"},
        {"FIN_MONEY_DOC_SALARY", "Зарплата"},
        {"FIN_ENT_ROUND_ORDER", "Округление"},
    };
    for (const auto &[key, label] : labels) {
        SCOPED_TRACE(key.toStdString());
        TpdReportInfoConst *item = byKey.value(key);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->Name(), label);
        EXPECT_EQ(item->IsGlobal(), 1) << "a common constant";
        EXPECT_EQ(item->Task(), "Финансы");
        EXPECT_EQ(GetConstValue(key), QString()) << "empty in a new database";
    }
    EXPECT_EQ(byKey.value("AUTO_DISTRIB")->TypeObject()->GetName(), "Птичка");
    EXPECT_EQ(byKey.value("KASSIR_DATA")->TypeObject()->GetName(), "Дата");
    EXPECT_EQ(byKey.value("FIN_BALANCE_NDS")->Setting(), "12002,TpdBalanceArticle,Kod");
    EXPECT_EQ(byKey.value("FIN_ARTICLE_NDS")->Setting(), "12015,TpdArticle,Name");
}
