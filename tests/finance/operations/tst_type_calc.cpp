/*
 * Checks how calculation types own their balance settings, how a setting keeps its formulas and
 * its debit or credit side, and how rules tie processes to settings. The fixture's helpers build a
 * saved type and settings inside its list; the tests then change these objects and compare what
 * they show with what the tables hold. Several tests commit before they use raw SQL or read an
 * object again by its identifier, so that the check meets stored rows. The type's identifier links
 * the parts: a setting takes it from the list it is in, and deleting, copying and moving are
 * checked by it.
 */
#include "accounts/acc_fixture.h"

#include "operations/fin_balance_rule.h"
#include "operations/fin_type_calc.h"

class TypeCalcTest : public AccTest
{
protected:
    // Name and description are built from the short name, so a test can predict them: "ПР" gives
    // "Операция ПР" and "Описание ПР". The type is saved but not committed.
    TpdFinTypeCalc *NewType(double kod, const QString &shortName)
    {
        auto *type = New<TpdFinTypeCalc>();
        type->SetKod(kod);
        type->SetShortName(shortName);
        type->SetName(QStringLiteral("Операция ") + shortName);
        type->SetInfo(QStringLiteral("Описание ") + shortName);
        type->Save();
        return type;
    }

    // A setting appended to the type's list and saved.
    TpdBalanceSetting *AddSetting(TpdFinTypeCalc *type, const QString &shortName, const QString &sr, const QString &ob)
    {
        // Creating the setting with the type's list as its owner is what ties it to the type; no
        // identifier is set by hand.
        auto *setting = TFWObject::Create<TpdBalanceSetting>(type->BalanceSettingList());
        setting->SetShortName(shortName);
        setting->SetFormulaSr(sr);
        setting->SetFormulaOb(ob);
        setting->Save();
        return setting;
    }

    // Counts stored rows and not the items of a loaded list, so callers commit their changes
    // first.
    int SettingRows(TObjectID typeId)
    {
        return Scalar(QStringLiteral("select count(*) from fin_balance_setting where type_calc_id = %1")
                          .arg(IDToStr(typeId)))
            .toInt();
    }
};

TEST_F(TypeCalcTest, TheTablesAndCaptionsAreThere)
{
    EXPECT_EQ(StructureProposals(TpdFinTypeCalc::Class()), QStringList());
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdFinTypeCalc")),
              QStringLiteral("Типы финансовых расчётов (учетные операции)"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBalanceSetting")), QStringLiteral("Настройка формирования баланса"));
    EXPECT_EQ(GetPDClassCaption(QStringLiteral("TpdBalanceRule")), QStringLiteral("!"));
}

// Formulas are stored with Latin names and read back as typed; the longer
// names are replaced before "Сум", and case and other text are kept.
TEST_F(TypeCalcTest, FormulasAreTranslatedForStorageBothWays)
{
    struct Case
    {
        const char *shown, *stored;
    };
    // "СумНДССумУч" has two names with nothing between them. Replacing "Сум" first would leave
    // "psumНДС" there, hence the longest names go first. "сум" in small letters is not a name and
    // passes through.
    const Case toStorage[] = {
        {"Сум-СумНДС", "psum-psumnds"},
        {"СумУч*2+Сум", "psumuch*2+psum"},
        {"СумНДССумУч", "psumndspsumuch"},
        {"Tax1+Tax4-сум", "Tax1+Tax4-сум"},
        {"", ""},
    };
    for (const Case &c : toStorage)
        EXPECT_EQ(TSQLBalanceSetting::FormulaToStorage(QString::fromUtf8(c.shown)), QString::fromUtf8(c.stored))
            << c.shown;
    // The way back has the same trap: with "psum" replaced first, "psumuch" would become "Сумuch".
    // "PSUM" in capitals stays as it is.
    const Case fromStorage[] = {
        {"Сум*0.2", "psum*0.2"},
        {"СумУч-СумНДС", "psumuch-psumnds"},
        {"PSUM+Tax2", "PSUM+Tax2"},
    };
    for (const Case &c : fromStorage)
        EXPECT_EQ(TSQLBalanceSetting::FormulaFromStorage(QString::fromUtf8(c.stored)), QString::fromUtf8(c.shown))
            << c.stored;

    // Through the table: the columns hold the Latin text, the object the typed one.
    TpdFinTypeCalc *type = NewType(1, QStringLiteral("ОП"));
    TpdBalanceSetting *setting = AddSetting(type, QStringLiteral("Н1"), QStringLiteral("Сум-СумНДС"), QString());
    session->Commit();
    EXPECT_EQ(Scalar(QStringLiteral("select formula_sr from fin_balance_setting where balance_setting_id = %1")
                         .arg(IDToStr(setting->GetID())))
                  .toString(),
              QStringLiteral("psum-psumnds"));
    // Written past the object, so no setter runs and the stored side remains the debit that
    // AddSetting produced from the first formula alone.
    Direct(QStringLiteral("update fin_balance_setting set formula_ob = 'psum+Tax3' where balance_setting_id = %1")
               .arg(IDToStr(setting->GetID())));
    // The commit also drops cached copies, so the object below is built from the row just changed.
    session->Commit();
    TFWPtr<TpdBalanceSetting> read(TPDObject::CreateById<TpdBalanceSetting>(session, setting->GetID()));
    EXPECT_EQ(read->FormulaSr(), QStringLiteral("Сум-СумНДС"));
    EXPECT_EQ(read->FormulaOb(), QStringLiteral("Сум+Tax3"));
    // Loading keeps the stored side even though both formulas are filled now.
    EXPECT_EQ(read->TypeDK(), tdkDebet);
}

TEST_F(TypeCalcTest, TheSideFollowsTheFormulasOnAnIdleObject)
{
    struct Case
    {
        const char *sr, *ob;
        TTypeDK side;
    };
    // One filled formula decides the side: the first gives debit, the second credit. With both or
    // neither filled there is no side.
    const Case cases[] = {
        {"Сум", "", tdkDebet},
        {"", "Сум", tdkCredit},
        {"Сум", "СумНДС", tdkNone},
        {"", "", tdkNone},
    };
    for (const Case &c : cases) {
        TFWPtr<TpdBalanceSetting> setting(TFWObject::Create<TpdBalanceSetting>(session));
        // The side and the second formula start with other values, so the result has to come from
        // the last two setters. For "Сум" and an empty second formula, both are filled for a
        // moment, which means no side, and clearing the second one then gives debit.
        setting->SetTypeDK(tdkCredit);
        setting->SetFormulaOb(QStringLiteral("x"));
        setting->SetFormulaSr(QString::fromUtf8(c.sr));
        setting->SetFormulaOb(QString::fromUtf8(c.ob));
        EXPECT_EQ(setting->TypeDK(), c.side) << c.sr << " / " << c.ob;
    }
    TFWPtr<TpdBalanceSetting> loading(TFWObject::Create<TpdBalanceSetting>(session));
    // While the loading flag is up, a formula setter must leave the side alone, or reading a row
    // would overwrite its stored side. Lowering the flag does not work the side out afterwards
    // either.
    loading->SetLoading(true);
    loading->SetFormulaSr(QStringLiteral("Сум"));
    loading->SetLoading(false);
    EXPECT_EQ(loading->TypeDK(), tdkNone);
}

// Settings belong to their type: they take its identifier, show its texts,
// go with it when it is deleted, and follow an imported copy.
TEST_F(TypeCalcTest, SettingsBelongToTheirType)
{
    TpdFinTypeCalc *type = NewType(7, QStringLiteral("ПР"));
    TpdBalanceSetting *first = AddSetting(type, QStringLiteral("Д"), QStringLiteral("Сум"), QString());
    EXPECT_EQ(first->TypeCalcID(), type->GetID());
    EXPECT_EQ(first->DocShortName(), QStringLiteral("ПР"));
    EXPECT_EQ(first->TypeCalcName(), QStringLiteral("Операция ПР"));
    EXPECT_EQ(first->DocKod(), 7);

    // In the list the owner's identifier wins over a stray one.
    first->SetTypeCalcID(TObjectID::fromInt(424242));
    // The flag is lowered so that the check below can see it raised again by the getter alone:
    // reading the type's identifier puts the owner's back in place of 424242 and marks the setting
    // as changed.
    first->SetModified(false);
    EXPECT_EQ(first->TypeCalcID(), type->GetID());
    EXPECT_TRUE(first->GetModified());

    AddSetting(type, QStringLiteral("К"), QString(), QStringLiteral("Сум"));
    session->Commit();
    EXPECT_EQ(SettingRows(type->GetID()), 2);

    // Read apart from the list: the type comes by its identifier.
    TFWPtr<TpdBalanceSetting> alone(TPDObject::CreateById<TpdBalanceSetting>(session, first->GetID()));
    EXPECT_EQ(alone->DocInfo(), QStringLiteral("Описание ПР"));
    TFWPtr<TpdFinTypeCalc> reread(TPDObject::CreateById<TpdFinTypeCalc>(session, type->GetID()));
    ASSERT_EQ(reread->BalanceSettingList()->GetCount(), 2);

    // An imported copy in another database is stored with settings that
    // point at it there.
    TSDSession *other = OpenOtherDatabase();
    TFWPtr<TpdFinTypeCalc> copy(TFWObject::Create<TpdFinTypeCalc>(other));
    // No Save follows: CopyFrom itself has to give the copy an identifier and store it together
    // with its settings, since they are looked up in the other database right after the commit.
    copy->CopyFrom(reread.get(), true, true);
    ASSERT_TRUE(copy->HasID());
    other->Commit();
    TFWPtr<TpdBalanceSettingList> copied(TpdBalanceSettingList::CreateByTypeCalc(other, copy->GetID()));
    ASSERT_EQ(copied->GetCount(), 2);
    QStringList sides;
    // The type's short name is shown beside the setting's own. It can appear only if the setting
    // points at the type in this database, not at the identifier it had in the first one.
    for (int i = 0; i < copied->GetCount(); ++i)
        sides << copied->Item(i)->ShortName() + QLatin1Char(':') + copied->Item(i)->DocShortName();
    // Sorted because the test does not depend on the order in which the list returns its settings.
    sides.sort();
    EXPECT_EQ(sides, QStringList({"Д:ПР", "К:ПР"}));

    // Kept before the deletion, for the row counts that follow it.
    const TObjectID typeId = type->GetID();
    reread->Delete();
    session->Commit();
    EXPECT_EQ(SettingRows(typeId), 0);
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from fin_type_calc where type_calc_id = %1").arg(IDToStr(typeId)))
                  .toInt(),
              0);
}

// A stored setting moved into another type's list is saved with that type.
TEST_F(TypeCalcTest, ASettingMovedToAnotherTypeIsSavedThere)
{
    TpdFinTypeCalc *from = NewType(8, QStringLiteral("ИЗ"));
    TpdFinTypeCalc *to = NewType(9, QStringLiteral("В"));
    TpdBalanceSetting *moved = AddSetting(from, QStringLiteral("Д"), QStringLiteral("Сум"), QString());
    AddSetting(from, QStringLiteral("К"), QString(), QStringLiteral("Сум"));
    session->Commit();
    // The setting has to be unchanged at this point, or the flag checked after the move would
    // prove nothing.
    ASSERT_FALSE(moved->GetModified());
    // Changing the owner is the whole move: the identifier follows the new list. Saving the
    // setting alone is then enough to carry its row over, leaving one row with either type.
    moved->SetParent(to->BalanceSettingList());
    EXPECT_EQ(moved->TypeCalcID(), to->GetID());
    EXPECT_TRUE(moved->GetModified());
    moved->Save();
    session->Commit();
    EXPECT_EQ(SettingRows(from->GetID()), 1);
    EXPECT_EQ(SettingRows(to->GetID()), 1);
}

TEST_F(TypeCalcTest, TypesAreFoundByTheirCodeAsANumber)
{
    // The type with code 0 is there to be found by keys that are not numbers.
    NewType(0, QStringLiteral("НОЛЬ"));
    NewType(12.5, QStringLiteral("ДРОБЬ"));
    struct Case
    {
        QVariant key;
        const char *shortName;
    };
    // A key is taken as a number as a whole, and text that is not one counts as 0. So "1' or
    // '1'='1" finds the type with code 0 and is not read as 1.
    for (const Case &c : {Case{QStringLiteral("12.5"), "ДРОБЬ"}, Case{12.5, "ДРОБЬ"},
                          Case{QStringLiteral("не число"), "НОЛЬ"}, Case{QStringLiteral("1' or '1'='1"), "НОЛЬ"}}) {
        TFWPtr<TpdFinTypeCalc> found(TFWObject::Create<TpdFinTypeCalc>(session));
        EXPECT_TRUE(found->LoadByKeyValue(c.key)) << c.shortName;
        EXPECT_EQ(found->ShortName(), QString::fromUtf8(c.shortName));
    }
    TFWPtr<TpdFinTypeCalc> found(TFWObject::Create<TpdFinTypeCalc>(session));
    // Looked up before a type with code 3 is made in the next line, so nothing may be found. That
    // type then gives its key as "3", without decimals.
    EXPECT_FALSE(found->LoadByKeyValue(QStringLiteral("3")));
    EXPECT_EQ(NewType(3, QStringLiteral("Т"))->GetKeyValue().toString(), QStringLiteral("3"));
}

// The line type and the accounts show their texts; an empty short name clears
// the reference, any other text changes nothing.
TEST_F(TypeCalcTest, ShortNameSettersOnlyClear)
{
    auto *lineType = New<TpdPrimaryDocArticle>();
    lineType->SetKod(1);
    lineType->SetShortName(QStringLiteral("ТОВ"));
    lineType->Save();
    auto *account = NewAccount(QStringLiteral("62"));
    account->SetShortName(QStringLiteral("Покуп"));
    account->Save();

    TFWPtr<TpdBalanceSetting> setting(TFWObject::Create<TpdBalanceSetting>(session));
    setting->SetPrimaryDocArticleID(lineType->GetID());
    setting->SetBalanceArticleSrID(account->GetID());
    setting->SetBalanceArticleObID(account->GetID());
    EXPECT_EQ(setting->PrimaryDocArticleShortName(), QStringLiteral("ТОВ"));
    EXPECT_EQ(setting->BalanceArticleSrShortName(), QStringLiteral("Покуп"));
    EXPECT_EQ(setting->BalanceArticleObKod(), QStringLiteral("62"));

    // The text differs from the stored short names, yet the references have to stay: these setters
    // do not search for a record by its name.
    setting->SetPrimaryDocArticleShortName(QStringLiteral("другое"));
    setting->SetBalanceArticleSrShortName(QStringLiteral("другое"));
    EXPECT_EQ(setting->PrimaryDocArticleID(), lineType->GetID());
    EXPECT_EQ(setting->BalanceArticleSrID(), account->GetID());

    setting->SetPrimaryDocArticleShortName(QString());
    setting->SetBalanceArticleSrShortName(QString());
    setting->SetBalanceArticleObShortName(QString());
    EXPECT_TRUE(setting->PrimaryDocArticleID().isNull());
    EXPECT_TRUE(setting->BalanceArticleSrID().isNull());
    EXPECT_TRUE(setting->BalanceArticleObID().isNull());
    // The code is read through the reference, so it goes empty together with it.
    EXPECT_EQ(setting->BalanceArticleSrKod(), QString());
}

// Rules are found by their process and show the process's name and the
// setting's short name, empty once either is gone.
TEST_F(TypeCalcTest, BalanceRulesBindProcessesToSettings)
{
    TpdProcessIn *process = NewProcess(QStringLiteral("77"), 0, QString(), QString());
    TpdFinTypeCalc *type = NewType(1, QStringLiteral("ОП"));
    TpdBalanceSetting *setting = AddSetting(type, QStringLiteral("НАСТР"), QStringLiteral("Сум"), QString());
    const auto bind = [&](TObjectID processId, TObjectID settingId) {
        auto *rule = New<TpdBalanceRule>();
        rule->SetProcessInID(processId);
        rule->SetBalanceSettingID(settingId);
        rule->Save();
        return rule->GetID();
    };
    const TObjectID kept = bind(process->GetID(), setting->GetID());
    // Neither identifier belongs to a process or setting made here. The rule is saved all the
    // same, and its texts have to come out empty instead of raising an error.
    const TObjectID orphan = bind(TObjectID::fromInt(987654), TObjectID::fromInt(987655));

    TFWPtr<TpdBalanceRuleList> rules(TpdBalanceRuleList::CreateByProcessIn(session, process->GetID()));
    // Asserted, since Item(0) is used right below. The count of one also shows that the orphan
    // rule, bound to another process, is left out.
    ASSERT_EQ(rules->GetCount(), 1);
    EXPECT_EQ(rules->Item(0)->GetID(), kept);
    EXPECT_EQ(rules->Item(0)->ProcessInName(), QStringLiteral("Процесс 77"));
    EXPECT_EQ(rules->Item(0)->BalanceSettingShortName(), QStringLiteral("НАСТР"));

    session->Commit();
    TFWPtr<TpdBalanceRule> gone(TPDObject::CreateById<TpdBalanceRule>(session, orphan));
    EXPECT_EQ(gone->ProcessInName(), QString());
    EXPECT_EQ(gone->BalanceSettingShortName(), QString());
}
