// The blank books on a new database: the type's code and range rules, the
// keys of the four tables, the initial document types and nodes, and the
// BSO settings with their question.

#include "bso_fixture.h"

#include "settings/bso_settings.h"
#include "form_constants.h"
#include "sql/sql_session.h"
#include "session/shell_constants.h"

namespace {

using BsoBooks = BsoTest;

// Runs the blank books against the fixture's database session: objects are created and saved
// through their classes, committed, then read back by identifier, by key or with a plain query.
// The type's own rules are checked in memory, with the loading flag switching them off. Table
// declarations are compared with the real tables by asking the session which changes it would
// still make. The settings tests depend on an order: write, commit, tell the constants store, and
// only then read.
TEST_F(BsoBooks, TypeCodeJoinsSymbolAndAirlineOnlyWhileIdle)
{
    auto type = MakeOwned(New<TpdBSOType>());
    type->SetCodeSim(QStringLiteral("MCO 2к"));
    type->SetKodAvia(QStringLiteral("555"));
    EXPECT_EQ(type->Kod(), QStringLiteral("MCO 2к/555"));
    // Under the loading flag a new airline code is stored without rebuilding the joined code.
    // Clearing the flag does not rebuild it either, so Kod() still ends in 555 although the
    // airline was set to 777.
    type->SetLoading(true);
    type->SetKodAvia(QStringLiteral("777"));
    type->SetLoading(false);
    EXPECT_EQ(type->Kod(), QStringLiteral("MCO 2к/555"));
}

TEST_F(BsoBooks, StartNumberPastTheRangeIsRefusedAndLeavesTheType)
{
    auto type = MakeOwned(New<TpdBSOType>());
    // Both setters round to the nearest whole number: 100.4 becomes 100 and 50.6 becomes 51.
    type->SetEndNum(100.4);
    type->SetStartNum(50.6);
    EXPECT_EQ(type->EndNum(), 100);
    EXPECT_EQ(type->StartNum(), 51);
    try {
        type->SetStartNum(101);
        // FAIL leaves the test at once, so a setter that returns normally never gets as far as the
        // checks below.
        FAIL() << "a start past the range was taken";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Закончился диапазон бланков!"));
    }
    // The check comes before the assignment, so the refused 101 leaves the earlier 51 in place.
    // The end itself still counts as inside the range, which is why 100 is accepted next.
    EXPECT_EQ(type->StartNum(), 51);
    type->SetStartNum(100);
    EXPECT_EQ(type->StartNum(), 100);
    // Reading a stored row never refuses.
    type->SetLoading(true);
    type->SetStartNum(101);
    type->SetLoading(false);
    EXPECT_EQ(type->StartNum(), 101);
}

TEST_F(BsoBooks, EachBookLoadsByIdentifierAndByKey)
{
    auto type = MakeOwned(NewType(42, QStringLiteral("MCO"), QStringLiteral("555")));
    auto form = MakeOwned(New<TpdBSOForm>());
    form->SetKod(QStringLiteral("F1"));
    form->SetName(QStringLiteral("Бланк А"));
    form->Save();
    auto reason = MakeOwned(New<TpdReasonWOff>());
    reason->SetKod(QStringLiteral("R1"));
    reason->SetName(QStringLiteral("Порча"));
    reason->Save();
    session->Commit();

    auto byId = MakeOwned(TPDObject::CreateById<TpdBSOType>(session, type->GetID()));
    EXPECT_EQ(byId->Kod(), QStringLiteral("MCO/555"));
    // The type's key is a number, yet the lookup takes it as text here and as an integer three
    // lines on. A key without a row gives an object that has no identifier, not a null pointer.
    auto byCode = MakeOwned(TPDObject::CreateByKeyValue<TpdBSOType>(session, QStringLiteral("42")));
    EXPECT_EQ(byCode->GetID(), type->GetID());
    EXPECT_EQ(byCode->GetKeyValue().toInt(), 42);
    EXPECT_FALSE(MakeOwned(TPDObject::CreateByKeyValue<TpdBSOType>(session, 43))->HasID());

    EXPECT_EQ(MakeOwned(TPDObject::CreateById<TpdBSOForm>(session, form->GetID()))->Name(), QStringLiteral("Бланк А"));
    EXPECT_EQ(MakeOwned(TPDObject::CreateByKeyValue<TpdBSOForm>(session, QStringLiteral("F1")))->GetID(),
              form->GetID());
    EXPECT_EQ(MakeOwned(TPDObject::CreateById<TpdReasonWOff>(session, reason->GetID()))->Name(),
              QStringLiteral("Порча"));
    EXPECT_EQ(MakeOwned(TPDObject::CreateByKeyValue<TpdReasonWOff>(session, QStringLiteral("R1")))->GetID(),
              reason->GetID());
    // The test never creates this document type; it has to come with the new database.
    auto docType = MakeOwned(TPDObject::CreateById<TpdBsoDocType>(session, TObjectID::fromInt(-7)));
    EXPECT_EQ(docType->Name(), QStringLiteral("Списание БСО по номерам"));
    EXPECT_EQ(MakeOwned(TPDObject::CreateByKeyValue<TpdBsoDocType>(session, QStringLiteral("-7")))->GetID(),
              TObjectID::fromInt(-7));
    // The owner and change time the type declares twice are one column each.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from rdb$relation_fields where rdb$relation_name = 'BSO_TYPE'"
                                    " and rdb$field_name in ('OWNER', 'CHANGETIME')"))
                  .toInt(),
              2);
}

TEST_F(BsoBooks, NewDatabaseTablesMatchTheMappersDeclarations)
{
    for (const TPDClass *pdClass :
         {&TpdBSOForm::Class(), &TpdBSOType::Class(), &TpdBsoDocType::Class(), &TpdReasonWOff::Class()}) {
        // The object is created only to reach the mapper of its class; no row is read or saved.
        auto object = MakeOwned(pdClass->Create(session));
        auto *mapper = dynamic_cast<TSQLObjectBase *>(object->GetDMObject());
        ASSERT_NE(mapper, nullptr);
        QStringList ddl;
        QStringList info;
        // The statements needed to bring the table in line with the mapper are collected in ddl,
        // so an empty list means that the two agree. When they differ, the failure message prints
        // the statements.
        static_cast<TSQLSession *>(session)->SyncTableStructure(mapper, &ddl, &info);
        EXPECT_TRUE(ddl.isEmpty()) << ddl.join(QLatin1Char('\n')).toStdString();
    }
    auto docType = MakeOwned(New<TpdBsoDocType>());
    QString caption;
    ASSERT_TRUE(docType->GetPropertyCaption(QStringLiteral("Name"), caption));
    EXPECT_EQ(caption, QStringLiteral("Наименование"));
}

TEST_F(BsoBooks, NewDatabaseHasTheDocumentTypesWithSequencesAndTheNodes)
{
    auto types = MakeOwned(TPDList::CreateAll<TpdBsoDocTypeList>(session, &TpdBsoDocType::Class()));
    QStringList ids;
    for (int i = 0; i < types->GetCount(); ++i) {
        TpdBsoDocType *type = types->Item(i);
        ids << IDToStr(type->GetID());
        EXPECT_FALSE(type->SequencesName().isEmpty()) << type->Name().toStdString();
    }
    // The sort is by text, and the minus sign comes before the digits, so "-1" to "-8" stand ahead
    // of "1" to "6" in the expected list.
    ids.sort();
    EXPECT_EQ(ids, (QStringList{"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8", "1", "2", "3", "4", "5", "6"}));
    // Each kind numbers from a sequence of its own.
    EXPECT_EQ(session->GetSequenceValue(QStringLiteral("BSO_DOC_TYPE_-3"), 1).toInt(), 1);
    // A node that is absent, hangs under another parent or names another dll drops out of the
    // count and leaves it below 3.
    EXPECT_EQ(Scalar(QStringLiteral("select count(*) from tree where num in (6047, 6025, 10007)"
                                    " and parent_id = -1001300 and dll = 'blanks'"))
                  .toInt(),
              3);
}

// Four settings cover four cases: BSO1 has a common value only, BSO2 has a common value and the
// user's own, BSO3 holds text that is no number, and BSO4 is not set.
TEST_F(BsoBooks, SettingsReadTheUsersOwnValueFirstAndZeroForText)
{
    const TObjectID common = NewFlowType(QStringLiteral("Поступление"), 1);
    const TObjectID own = NewFlowType(QStringLiteral("Свое"), 2);
    SetBSO1(session, common);
    SetBSO2(session, common);
    SetConstValue(QStringLiteral("BSO3"), QStringLiteral("не число"));
    SetUserConstValue(QStringLiteral("BSO2"), IDToStr(own));
    // The commit comes first and the store is told afterwards; the getters below run only once
    // both are done.
    session->Commit();
    ConstantsStore().Committed();
    EXPECT_EQ(GetBSO1(session), common);
    EXPECT_EQ(GetBSO2(session), own);
    EXPECT_TRUE(GetBSO3(session).isNull());
    EXPECT_TRUE(GetBSO4(session).isNull());
    EXPECT_EQ(Scalar(QStringLiteral("select fvalue from constants where kod = 'BSO1' and indication = 0")).toString(),
              IDToStr(common));
}

// Settings 1 to 4 are filled and 5 is left out, so a single gap is enough to bring up the
// question.
TEST_F(BsoBooks, SummaryQuestionOnlyWhenASettingIsMissingAndOnlyYesRuns)
{
    const TObjectID type = NewFlowType(QStringLiteral("Тип"), 1);
    for (int number = 1; number <= 4; ++number)
        SetBSOSetting(session, number, type);
    session->Commit();
    ConstantsStore().Committed();
    // The answers are used up in order, one for each question: No gives false, Yes gives true, and
    // Cancel counts as a refusal like No.
    dialogs.answers = {mrNo, mrYes, mrCancel};
    EXPECT_FALSE(ConfirmBsoSettings(session));
    EXPECT_TRUE(ConfirmBsoSettings(session));
    EXPECT_FALSE(ConfirmBsoSettings(session));
    ASSERT_EQ(dialogs.questions.size(), 3);
    EXPECT_TRUE(dialogs.questions.first().endsWith(
        QStringLiteral("\r\nНе выполнена настройка для БСО (константы).\r\n   Отчет будет неверным. Продолжить?")));
    SetBSO5(session, type);
    session->Commit();
    ConstantsStore().Committed();
    EXPECT_TRUE(ConfirmBsoSettings(session));
    // With the fifth setting filled the call returns true without asking, so the count stays at
    // the three earlier questions.
    EXPECT_EQ(dialogs.questions.size(), 3);
}

} // namespace
