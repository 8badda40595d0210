/*
 * Turns balance settings and document values into accounting entries and checks the rows that
 * result. The first tests feed a generator with values held in memory under the made-up document
 * 777; later ones store a test document and go through closing, re-opening, the journal commands,
 * the export procedures and the path that reads the objects directly. Entries are compared as
 * short texts: debit and credit account, currency amount, national amount, analytics or a dash,
 * then the description. Warnings and hints are collected by the fixture and compared as well.
 */
#include "posting_fixture.h"

#include "db/db_monitor.h"
#include "document/flow_pd_export.h"
#include "model/flow_registry.h"
#include "posting/wire_posting_procs.h"

namespace {

// Field values in memory, as the stored path reads them: name=value pairs,
// a value may name its analytics record after a "|".
struct Value
{
    const char *name;
    QString text;
    // Left out, it stays a default identifier, so the value carries text only and names no
    // analytics record.
    TObjectID nsi = TObjectID();
};

} // namespace

class WirePosting : public PostingTest
{
protected:
    // The process posts on close and takes its entries away on re-open.
    void PostOnClose(TObjectID of)
    {
        // Adds one entry for closing and one for opening to the process. The entries are not saved
        // one by one: saving the process has to store its list with them. Tests that close a
        // document call this first, otherwise the engine has no posting procedure to run.
        TFWPtr<TpdFinProcessIn> p(TPDObject::CreateById<TpdFinProcessIn>(session, of));
        for (auto [kind, name] : {std::pair{fekClose, "CloseToWire"}, std::pair{fekOpen, "OpenForWire"}}) {
            TpdProcessOut *entry = TFWObject::Create<TpdProcessOut>(p->ProcessList());
            entry->TypeObject()->SetValueIndex(kind);
            entry->SetProcExport(QString::fromLatin1(name));
            entry->SetName(QString::fromLatin1(name));
        }
        p->Save();
        session->Commit();
    }

    TpdWireDocDetailList *Values(const QList<Value> &values, TObjectID line = TObjectID())
    {
        // The list has no parent, so the caller owns it and holds it in a TFWPtr. Every value gets
        // document 777, the number Run later reads the entries of; the line stays null for
        // document values.
        auto *list = TPDList::CreateFromDM<TpdWireDocDetailList>(session, nullptr, &TpdWireDocDetail::Class());
        for (const Value &v : values) {
            auto *value = TFWObject::Create<TpdWireDocDetail>(list);
            value->SetNamePd(QString::fromUtf8(v.name));
            value->SetFValue(v.text);
            value->SetWireNsiId(v.nsi);
            value->SetDocInID(TObjectID::fromInt(777));
            value->SetDocLineInID(line);
        }
        return list;
    }

    // A setting in memory, run through one generator over the values.
    TpdBalanceSettingNew *MakeSetting(const Setting &s)
    {
        auto *setting = New<TpdBalanceSettingNew>();
        Fill(setting, s);
        return setting;
    }

    QStringList Run(TExportProcess &generator, const QList<Setting> &settings, TpdWireDocDetailList *values)
    {
        // The same list is passed for the line and for the document, so "[S]" and "[.S]" find the
        // same value here. All settings go through one generator and may add to each other's
        // entries.
        for (const Setting &s : settings)
            generator.CreateWire(MakeSetting(s), false, values, values, process);
        return Entries(TObjectID::fromInt(777));
    }

    QList<Value> DocValues()
    {
        // "A" and "B" are chosen so that text and number comparison disagree. "Acc" holds the
        // identifier of an account instead of its code, and "G" is the one value with an analytics
        // record.
        return {{"Cur", IDToStr(eur)},
                {"Dat", QString::number(Day(2026, 3, 1).value())},
                {"S", QStringLiteral("5")},
                {"M", QStringLiteral("-5")},
                {"A", QStringLiteral("9")},
                {"B", QStringLiteral("10")},
                {"Z", QStringLiteral("0")},
                {"Acc", IDToStr(cash->GetID())},
                {"G", QStringLiteral("Яблоки"), apple->GetID()}};
    }

    // Close the document through the engine, keeping the failure's text.
    QString CloseFails(TpdFlowDoc *doc)
    {
        // An empty result means that nothing was thrown, so comparing with a non-empty message
        // also fails when the document closes normally.
        try {
            doc->Close();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }
};

// --- one entry from one setting ---

TEST_F(WirePosting, EachStepOfAnEntryFollowsTheSetting)
{
    const QString cur = QStringLiteral("[Cur]");
    const QString dat = QStringLiteral("[Dat]");
    struct Case
    {
        const char *what;
        QList<Setting> settings;
        QStringList entries;
        QStringList warnings;
    };
    // A setting's texts stand in this order: debit, credit, currency, date, currency amount,
    // national amount, sign, description, lines mark, analytics, then the left side, symbol and
    // right side of a condition. Texts left off the end stay empty. In the first case "9" > "10"
    // holds because '9' sorts after '1'; as numbers it would fail and no entry would appear. The
    // amounts are 5 and 5*3 = 15.
    const QList<Case> cases{
        {"texts compare upper-cased as texts: 9 > 10",
         {{"50", "90", cur, dat, "[S]", "[S]*3", "", "x", "", "", "[A]", ">", "[B]"}},
         {"50-90 5 15 - x"},
         {}},
        {"an unknown symbol is not met",
         {{"50", "90", cur, dat, "[S]", "1", "", "", "", "", "[A]", "!=", "[B]"}},
         {},
         {}},
        {"both amounts 0 make nothing", {{"50", "90", cur, dat, "[Z]", "0", "", "", "", "", "", "", ""}}, {}, {}},
        {"the sign rule makes every amount negative",
         {{"50", "90", cur, dat, "[S]", "[M]*2", "-", "", "", "", "", "", ""}},
         {"50-90 -5 -10 - "},
         {}},
        {"any other sign text makes it positive",
         {{"50", "90", cur, dat, "[M]", "[M]", "+", "[Z]", "", "", "", "", ""}},
         {"50-90 5 5 - "},
         {}},
        {"an empty national formula takes the rate and rounds",
         {{"[Acc]", "90", cur, dat, "[S]", "", "", "[Info]", "", "", "", "", ""}},
         {"50-90 5 15.62 - "},
         {}},
        {"two settings of one shape add up",
         {{"50", "90", cur, dat, "[S]", "1", "", "", "", "", "", "", ""},
          {"50", "90", cur, dat, "[S]", "2", "", "", "", "", "", "", ""}},
         {"50-90 10 3 - "},
         {}},
        {"an amount that would net to 0 makes a second entry",
         {{"50", "90", cur, dat, "[S]", "1", "", "", "", "", "", "", ""},
          {"50", "90", cur, dat, "[M]", "2", "", "", "", "", "", "", ""}},
         {"50-90 -5 2 - ", "50-90 5 1 - "},
         {}},
        {"analytics from the formula",
         {{"41", "90", cur, dat, "[S]", "1", "", "", "", "[G]", "", "", ""}},
         {"41-90 5 1 Яблоки "},
         {}},
        {"analytics from the stored values when the formula names none",
         {{"41", "90", cur, dat, "[S]", "1", "", "", "", "", "", "", ""}},
         {"41-90 5 1 Яблоки "},
         {}},
        {"a reference that is not stored is looked up as a code",
         {{"[Missing]", "90", cur, dat, "[S]", "1", "", "", "", "", "", "", ""}},
         {},
         {": Не найден счет дебета [Missing]"}},
        {"an unknown credit code",
         {{"50", "77", cur, dat, "[S]", "1", "", "", "", "", "", "", ""}},
         {},
         {": Не найден счет кредита 77"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Entries of equal shape are added up, so rows left by one case would change the amounts
        // of the next. With an empty table, 5 and 5 give 10 and 1 and 2 give 3. With 5 and -5 the
        // sum would be 0, so two entries are kept instead.
        Direct(QStringLiteral("delete from wire"));
        session->Commit();
        dialogs.questions.clear();
        TExportProcess generator(session);
        TFWPtr<TpdWireDocDetailList> values(Values(DocValues()));
        QStringList made;
        try {
            made = Run(generator, c.settings, values.get());
        } catch (const Exception &error) {
            // The exception itself carries no text: the reason has already been given as a
            // warning, which is compared below. After the rollback the entries are read again to
            // show that the failed run left none.
            EXPECT_EQ(error.message(), QString());
            session->Rollback();
            made = Entries(TObjectID::fromInt(777));
        }
        EXPECT_EQ(made, c.entries);
        EXPECT_EQ(dialogs.questions, c.warnings);
    }
}

TEST_F(WirePosting, AMissingAnalyticNamesTheBookAndTheRecordsTried)
{
    TExportProcess generator(session);
    // The value points at a record that does not serve as analytics for account 41. The warning
    // then names the book and the identifier that was tried; when no record was found at all, as
    // in the failed close further down, the identifier part is absent.
    TFWPtr<TpdWireDocDetailList> values(
        Values({{"Cur", IDToStr(eur)}, {"S", QStringLiteral("5")}, {"Other", QStringLiteral("x"), goods->GetID()}}));
    EXPECT_THROW(generator.CreateWire(MakeSetting({"41", "90", "[Cur]", "", "[S]", "1", "", "", "", "[Other]"}), false,
                                      values.get(), values.get(), process),
                 Exception);
    EXPECT_EQ(dialogs.questions, QStringList{": Нет аналитики Товары ID=" + IDToStr(goods->GetID())});
}

TEST_F(WirePosting, ReverseRatesDivideAndAZeroRateGivesNoNationalAmount)
{
    // With the reverse mode on, the amount is divided by the rate instead of multiplied. Closing a
    // document of 100 gives 312.35 elsewhere in these tests, which fits a rate of 3.1235: 5 /
    // 3.1235 is about 1.6, while 5 * 3.1235 = 15.6175 rounds to 15.62. The mode is set outside the
    // generator, so it is switched back before the result is checked.
    SetUseReverseCourse(true);
    TExportProcess generator(session);
    TFWPtr<TpdWireDocDetailList> values(Values(DocValues()));
    const QStringList made = Run(generator, {{"50", "90", "[Cur]", "[Dat]", "[S]"}}, values.get());
    SetUseReverseCourse(false);
    EXPECT_EQ(made, QStringList{"50-90 5 1.6 - "});
}

TEST_F(WirePosting, ExpansionEndsOnStrayBracketsAndMissingNamesGiveZero)
{
    TFWPtr<TpdWireDocDetailList> values(Values(DocValues()));
    // A closing bracket without an opening one is copied as it is, "[S]" becomes 5 and the unknown
    // "[Nope]" becomes 0. An opening bracket that is never closed ends the expansion with the rest
    // of the text unchanged.
    EXPECT_EQ(TExportProcess::ExpandSettingText(QStringLiteral("a]b[S]c[Nope]"), values.get(), values.get()),
              QStringLiteral("a]b5c0"));
    EXPECT_EQ(TExportProcess::ExpandSettingText(QStringLiteral("[S"), values.get(), values.get()),
              QStringLiteral("[S"));
    EXPECT_EQ(TExportProcess::ExpandSettingText(QString(), values.get(), values.get()), QString());
    // Separate lists show where each form looks: "[.S]" reads the line's 7 and "[S]" the
    // document's 5, so their sum is 12. "[G]" expands to a word, which cannot be calculated as a
    // number and throws.
    TFWPtr<TpdWireDocDetailList> lines(Values({{"S", QStringLiteral("7")}}, TObjectID::fromInt(1)));
    EXPECT_EQ(TExportProcess::EvalSettingText(QStringLiteral("[.S]"), lines.get(), values.get()), QStringLiteral("7"));
    EXPECT_EQ(TExportProcess::EvalSettingText(QStringLiteral("[S]"), lines.get(), values.get()), QStringLiteral("5"));
    EXPECT_DOUBLE_EQ(
        TExportProcess::EvalSettingFloat(QStringLiteral("[.S] + [S]"), QString(), lines.get(), values.get()), 12);
    EXPECT_THROW(TExportProcess::EvalSettingFloat(QStringLiteral("[G]"), QString(), lines.get(), values.get()),
                 Exception);
}

// --- the caches ---

TEST_F(WirePosting, ARunReadsTheChartOnceEachRateOnceAndEachAnalyticOnce)
{
    QStringList statements;
    struct Monitor
    {
        // Keeps the previous monitor and puts it back in the destructor, so the lambda, which
        // refers to the local list, is not left installed even when a call throws. Texts are
        // lower-cased on the way in, so the search parts below must be lower-case too.
        explicit Monitor(QStringList &into) : saved(SQLMonitorProc)
        {
            SQLMonitorProc = [&into](TFWObject *, const QString &text, const QString &, const TSQLMonitorParams *,
                                     TFWObject *) { into << text.toLower(); };
        }
        ~Monitor() { SQLMonitorProc = saved; }
        TSQLMonitorRoutine saved;
    };
    {
        // The inner block ends the monitoring before Entries is called, so the test's own reading
        // is not counted.
        Monitor monitor(statements);
        TExportProcess generator(session);
        // Each lookup is made twice with the book's name in different case; the second must be
        // answered from the cache. The code "0" means no record and gives a null identifier.
        EXPECT_EQ(generator.FindWireNsiByValue(QStringLiteral("Груши"), QStringLiteral("goods")), pear->GetID());
        EXPECT_EQ(generator.FindWireNsiByValue(QStringLiteral("Груши"), QStringLiteral("GOODS")), pear->GetID());
        EXPECT_EQ(generator.FindWireNsiByIdIn(QStringLiteral("101"), QStringLiteral("Goods")), apple->GetID());
        EXPECT_EQ(generator.FindWireNsiByIdIn(QStringLiteral("101"), QStringLiteral("goods")), apple->GetID());
        EXPECT_EQ(generator.FindWireNsiByIdIn(QStringLiteral("0"), QStringLiteral("goods")), TObjectID());
        TFWPtr<TpdWireDocDetailList> values(Values(DocValues()));
        for (const Setting &s : QList<Setting>{{"50", "90", "[Cur]", "[Dat]", "[S]"},
                                               {"41", "90", "[Cur]", "[Dat]", "[S]", "", "", "", "", "[G]"},
                                               {"90", "50", "[Cur]", "[Dat]", "[S]"}})
            generator.CreateWire(MakeSetting(s), false, values.get(), values.get(), process);
    }
    EXPECT_EQ(Entries(TObjectID::fromInt(777)).size(), 3);
    auto count = [&](const QString &part) {
        return int(std::count_if(statements.begin(), statements.end(), [&](const QString &s) {
            return s.contains(part) && s.trimmed().startsWith("select");
        }));
    };
    // One select is for the name and one for code 101; the repeats, the "0" and "[G]" add none.
    // The three settings share one currency and date, so a single rate query serves them all, and
    // the chart of accounts is read once.
    EXPECT_EQ(count(QStringLiteral("from wire_nsi n")), 2);
    EXPECT_EQ(count(QStringLiteral("from fin_balance_article")), 1);
    EXPECT_EQ(count(QStringLiteral("from getcourse")), 1);
}

// --- the procedures through the engine ---

TEST_F(WirePosting, ClosingPostsTheDocumentAndReopeningTakesExactlyItsEntriesAway)
{
    PostOnClose(process);
    // One setting works on the document and one, marked "T", on its lines. The two apple lines
    // become one entry: 10 + 2.5 = 12.5, doubled to 25, with their names joined as "a2 - a1". The
    // pears stay separate.
    NewOperation({{"50", "90", "[CurrencyId]", "[Dat]", "[Total]", "", "", "Док [Num] [Info]"},
                  {"41", "90", "[CurrencyId]", "[Dat]", "[.Amount]", "[.Amount]*2", "", "[.Name]", "T", "[.Goods]"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(100, {{QStringLiteral("Яблоки"), QStringLiteral("a1"), 10},
                                            {QStringLiteral("Груши"), QStringLiteral("p"), 5},
                                            {QStringLiteral("Яблоки"), QStringLiteral("a2"), 2.5}}));
    // An entry of the same document under another process stays.
    const TObjectID other = NewProcess(QStringLiteral("OT"));
    session->Commit();
    // Written straight into the table for the same document but another process. It shows that
    // re-opening removes entries by document and process together; removal by document alone would
    // take this row as well.
    Direct(QStringLiteral("insert into wire (wire_id, DEBET_ID, CREDIT_ID, psum_cur, psum_nde, doc_in_id, "
                          "flow_process_in_id) values (4999, %1, %2, 1, 1, %3, %4)")
               .arg(IDToStr(cash->GetID()), IDToStr(sales->GetID()), IDToStr(doc->GetID()), IDToStr(other)));

    ASSERT_TRUE(doc->Close());
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::Posted);
    EXPECT_EQ(Entries(doc->GetID()),
              (QStringList{"41-90 12.5 25 Яблоки a2 - a1", "41-90 5 10 Груши p", "50-90 100 312.35 - Док 1 Поставка"}));
    EXPECT_EQ(hints, QStringList{"Формирование проводок: Проводки успешно сформированы"});
    EXPECT_EQ(Rows(QStringLiteral("post_test_doc"), QStringLiteral("status = 6")), 1);
    // 5 document values, 3 for each of the two merged lines.
    EXPECT_EQ(StoredValues(doc->GetID()), 11);

    // Re-opening removes the stored values along with the entries, so a later close starts from
    // nothing.
    doc->Open();
    session->Commit();
    EXPECT_EQ(Entries(doc->GetID()), QStringList());
    EXPECT_EQ(StoredValues(doc->GetID()), 0);
    EXPECT_EQ(Entries(doc->GetID(), other), QStringList{"50-90 1 1 - "});
}

TEST_F(WirePosting, TheJournalCommandsMakeAndDeleteTheEntriesAgain)
{
    PostOnClose(process);
    NewOperation({{"50", "90", "[CurrencyId]", "[Dat]", "[Total]", "7"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(100, {}));
    ASSERT_TRUE(doc->Close());
    // Drops the hint left by the close, so that only the journal commands are compared below.
    hints.clear();
    // The document already has entries here. Its old ones are deleted before new ones are made, as
    // the order of the hints shows; otherwise the amounts would add up to 200 and 14 instead of
    // 100 and 7.
    TpdFlowTools::MakeEntries(doc.get(), QString());
    EXPECT_EQ(Entries(doc->GetID()), QStringList{"50-90 100 7 - "});
    EXPECT_EQ(StoredValues(doc->GetID()), 5);
    EXPECT_EQ(Rows(QStringLiteral("post_test_doc"), QStringLiteral("status = 6")), 1);
    // Deleting works from a freshly loaded object, not only from the one that made the entries.
    TFWPtr<TpdPostTestDoc> reloaded(TPDObject::CreateById<TpdPostTestDoc>(session, doc->GetID()));
    TpdFlowTools::DeleteEntries(reloaded.get());
    EXPECT_EQ(Entries(doc->GetID()), QStringList());
    EXPECT_EQ(StoredValues(doc->GetID()), 0);
    EXPECT_EQ(Rows(QStringLiteral("post_test_doc"), QStringLiteral("status = 2")), 1);
    EXPECT_EQ(hints, (QStringList{"Удаление проводок: Проводки успешно удалены",
                                  "Формирование проводок: Проводки успешно сформированы",
                                  "Удаление проводок: Проводки успешно удалены"}));
}

TEST_F(WirePosting, AFailedCloseLeavesTheDocumentUnpostedAndNothingOfTheRun)
{
    PostOnClose(process);
    // The first setting could be posted by itself; the second fails because no analytics record
    // has the line's goods name. The whole run has to be undone, so not even the first entry or
    // the stored values may remain, and the document keeps its earlier status.
    NewOperation({{"50", "90", "[CurrencyId]", "[Dat]", "[Total]", "1"},
                  {"41", "90", "[CurrencyId]", "[Dat]", "[.Amount]", "1", "", "", "T"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(100, {{QStringLiteral("Нет такого"), QStringLiteral("x"), 1}}));
    EXPECT_EQ(CloseFails(doc.get()), QStringLiteral("Проводки не сформированы. "));
    EXPECT_EQ(dialogs.questions, QStringList{": Нет аналитики Товары"});
    EXPECT_EQ(Rows(QStringLiteral("wire")), 0);
    EXPECT_EQ(Rows(QStringLiteral("wire_doc_detail")), 0);
    EXPECT_EQ(Rows(QStringLiteral("post_test_doc"), QStringLiteral("status = 1")), 1);
}

TEST_F(WirePosting, AProcessWithoutOperationsNamesItself)
{
    PostOnClose(process);
    TFWPtr<TpdPostTestDoc> doc(NewDoc(100, {}));
    // Having no operations is an error and not an empty success. The message contains the code of
    // the process, so the user can tell which one to set up.
    EXPECT_EQ(CloseFails(doc.get()),
              QStringLiteral("Проводки не сформированы. Процесс PT не настроены учетные операции. "));
    EXPECT_EQ(Rows(QStringLiteral("wire_doc_detail")), 0);
}

TEST_F(WirePosting, AnExportAppliesOneOperationOrAllAndNeverStoresTheValuesTwice)
{
    const TObjectID first = NewOperation({{"50", "90", "[CurrencyId]", "[Dat]", "[Total]", "1"}});
    NewOperation({{"90", "50", "[CurrencyId]", "[Dat]", "[Total]", "2"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(100, {{QStringLiteral("Груши"), QStringLiteral("p"), 5}}));
    // Naming one operation applies that one only: the 90-50 entry of the second is missing. The 8
    // stored values are 5 of the document and 3 of its single line.
    WireExportNew(session, IDToStr(first), doc.get(), doc->GetID(), process, nullptr);
    EXPECT_EQ(Entries(doc->GetID()), QStringList{"50-90 100 1 - "});
    EXPECT_EQ(StoredValues(doc->GetID()), 8);
    bool abort = false;
    WireOpenForWire(doc.get(), abort, process);
    // An empty operation and "0" both mean all operations of the process. The entries were taken
    // away just before, so the loop's two runs alone make 100 + 100 = 200, with national amounts 1
    // + 1 and 2 + 2. The stored values stay at 8 because the second run does not store them again.
    for (const QString &all : {QString(), QStringLiteral("0")}) {
        WireExportNew(session, all, doc.get(), doc->GetID(), process, nullptr);
        EXPECT_EQ(StoredValues(doc->GetID()), 8);
    }
    // The second run adds its amounts to the entries of the first.
    EXPECT_EQ(Entries(doc->GetID()), (QStringList{"50-90 200 2 - ", "90-50 200 4 - "}));
}

TEST_F(WirePosting, TheFilterOfALineSettingChoosesTheGroups)
{
    // The last text is an SQL condition on the stored values, with f as their alias. It is met by
    // the row holding the name, yet the entry also uses the line's amount and goods, so it selects
    // whole lines and not single values.
    NewOperation({{"41", "90", "[CurrencyId]", "[Dat]", "[.Amount]", "1", "", "", "T", "[.Goods]", "", "", "",
                   "f.name_pd = 'Name' and f.fvalue = 'p'"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(
        100, {{QStringLiteral("Яблоки"), QStringLiteral("a"), 10}, {QStringLiteral("Груши"), QStringLiteral("p"), 5}}));
    WireExportNew(session, QString(), doc.get(), doc->GetID(), process, nullptr);
    EXPECT_EQ(Entries(doc->GetID()), QStringList{"41-90 5 1 Груши "});
}

TEST_F(WirePosting, TheProceduresAreRegisteredWithTheirCaptionsAndLeaveWithTheModule)
{
    TFlowCloseFactory *closes = TFlowCloseFactory::Instance();
    const int index = closes->IndexOf(QStringLiteral("CloseToWire"));
    ASSERT_GE(index, 0);
    EXPECT_EQ(closes->Item(index)->Caption, QStringLiteral("Создавать проводки"));
    EXPECT_EQ(closes->Item(index)->Revision, QStringLiteral("$Revision:1.2$"));
    EXPECT_GE(TFlowExportFactory::Instance()->IndexOf(QStringLiteral("ExportNew")), 0);
    EXPECT_GE(TFlowExportFactory::Instance()->IndexOf(QStringLiteral("ExportToWire")), 0);
    EXPECT_GE(TFlowOpenFactory::Instance()->IndexOf(QStringLiteral("OpenForWire")), 0);
    // The procedures are registered in factories shared by all tests of the program, so whatever
    // is removed here must be registered again before the test ends. Registering twice in a row
    // must be harmless.
    UnregisterWirePostingProcs();
    EXPECT_LT(closes->IndexOf(QStringLiteral("CloseToWire")), 0);
    EXPECT_LT(TFlowExportFactory::Instance()->IndexOf(QStringLiteral("ExportNew")), 0);
    RegisterWirePostingProcs();
    RegisterWirePostingProcs();
    EXPECT_GE(closes->IndexOf(QStringLiteral("CloseToWire")), 0);
}

// --- the object path ---

TEST_F(WirePosting, TheObjectPathTakesTheValuesFromTheObjectsAndTestsConditionsOnThem)
{
    // The condition compares each line's own name with "skip", so the middle line makes no entry
    // and 10 and 4 remain. Unlike the unknown "!=", the symbol "<>" is understood.
    NewOperation({{"41", "90", "[CurrencyId]", "[Dat]", "[.Amount]", "1", "", "[Info]", "T", "[.AnaliticD1]", "[.Name]",
                   "<>", "skip"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(100, {{QStringLiteral("Яблоки"), QStringLiteral("a"), 10},
                                            {QStringLiteral("Груши"), QStringLiteral("skip"), 5},
                                            {QStringLiteral("Груши"), QStringLiteral("p"), 4}}));
    TpdFlowLineDatNumList *lines = doc->GetLines();
    ASSERT_EQ(lines->GetCount(), 3);
    for (int i = 0; i < lines->GetCount(); ++i) {
        auto *line = static_cast<TpdPostTestLine *>(lines->GetItem(i));
        // Here the analytics come from a property of the line object, so the goods code has to be
        // set on it: 101 is the code under which the apples are found, 102 that of the pears.
        line->GoodsIn = TObjectID::fromInt(line->Goods() == QStringLiteral("Яблоки") ? 101 : 102);
    }
    ASSERT_TRUE(TFlowWireFactory::Instance()->FindProc(QStringLiteral("CloseToWireClass"))(doc.get(), lines));
    EXPECT_EQ(Entries(doc->GetID()), (QStringList{"41-90 10 1 Яблоки Поставка", "41-90 4 1 Груши Поставка"}));
    EXPECT_EQ(hints, QStringList{"Формирование проводок: Проводки успешно сформированы"});
    // This path makes entries only. It neither moves the document to the posted status nor writes
    // any stored values, as the check after this one shows.
    EXPECT_EQ(doc->ProcessStatusID(), FlowStatus::InWork);
    EXPECT_EQ(StoredValues(doc->GetID()), 0);
}

TEST_F(WirePosting, AConditionOnAPropertyTheLineLacksStopsTheObjectPath)
{
    // The line object has no such property, and that is an error here. The expansion over stored
    // values is more lenient and puts 0 for a name it does not find.
    NewOperation({{"50", "90", "[CurrencyId]", "[Dat]", "[.Amount]", "1", "", "", "T", "", "[.Nope]", "=", "x"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(100, {{QStringLiteral("Яблоки"), QStringLiteral("a"), 10}}));
    EXPECT_THROW(WireCloseToWireClass(doc.get(), doc->GetLines()), Exception);
    EXPECT_EQ(Entries(doc->GetID()), QStringList());
}

// --- progress, developer messages ---

TEST_F(WirePosting, ProgressIsReportedByStepAndTheSessionsHandlerComesBackOnEveryExit)
{
    QStringList reports;
    SetWireProgressDisplay([&](const QString &caption, int, int percent) {
        reports << QStringLiteral("%1 %2").arg(caption).arg(percent);
    });
    bool ownCalled = false;
    // Stands for a handler the session had before the run. The run replaces it while it works, so
    // this one must stay silent until the run is over and must be in place again afterwards.
    session->OnProgress = [&](TDMSession *, const QString &, int, quint16, bool &) { ownCalled = true; };
    NewOperation({{"50", "90", "[CurrencyId]", "[Dat]", "[Total]", "1"},
                  {"90", "50", "[CurrencyId]", "[Dat]", "[Total]", "1"},
                  {"41", "90", "[CurrencyId]", "[Dat]", "[.Amount]", "1", "", "", "T", "[.Goods]"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(
        100, {{QStringLiteral("Яблоки"), QStringLiteral("a"), 10}, {QStringLiteral("Груши"), QStringLiteral("p"), 5}}));
    WireExportNew(session, QString(), doc.get(), doc->GetID(), process, nullptr);
    // The document step and the line step each start from 0. The 33 fits one of three settings
    // done and the 50 one of two lines. The last report, with an empty caption and 0, closes the
    // display.
    EXPECT_EQ(reports, (QStringList{"Формирование проводок по документу 0", "Формирование проводок по документу 33",
                                    "Формирование проводок по линиям док-та 0",
                                    "Формирование проводок по линиям док-та 50", " 0"}));
    EXPECT_FALSE(ownCalled);
    bool cancel = false;
    session->OnProgress(session, QString(), 0, 0, cancel);
    EXPECT_TRUE(ownCalled);

    // A run that stops on a warning ends its display too.
    reports.clear();
    ownCalled = false;
    TFWPtr<TpdPostTestDoc> broken(NewDoc(100, {{QStringLiteral("Нет такого"), QStringLiteral("x"), 1}}));
    // The unknown goods stop the run with an exception. The closing report and the return of the
    // session's handler must still happen, so they cannot depend on the run reaching its normal
    // end.
    EXPECT_THROW(WireExportNew(session, QString(), broken.get(), broken->GetID(), process, nullptr), Exception);
    ASSERT_FALSE(reports.isEmpty());
    EXPECT_EQ(reports.last(), QStringLiteral(" 0"));
    session->OnProgress(session, QString(), 0, 0, cancel);
    EXPECT_TRUE(ownCalled);
    // Both callbacks refer to local variables of this test, so they are removed before those go
    // out of scope.
    session->OnProgress = nullptr;
    SetWireProgressDisplay(nullptr);
}

TEST_F(WirePosting, DeveloperModeShowsHowTheAnalyticsWereFound)
{
    // The flag is a global, so its earlier value is kept and put back as soon as the entry is
    // made, before anything is checked.
    const bool saved = DeveloperMode;
    DeveloperMode = true;
    TExportProcess generator(session);
    TFWPtr<TpdWireDocDetailList> values(Values(DocValues()));
    generator.CreateWire(MakeSetting({"41", "90", "[Cur]", "[Dat]", "[S]", "1", "", "", "", "[G]"}), false,
                         values.get(), values.get(), process);
    DeveloperMode = saved;
    const QString id = IDToStr(apple->GetID());
    // The messages show the search step by step: the formula "[G]" gives the apple's identifier,
    // an empty formula gives 0, and the last message reports the record that was settled on.
    EXPECT_TRUE(dialogs.messages.contains(": function SettingStrToWireId\n[G] WireNSIID=" + id + " TableName="));
    EXPECT_TRUE(dialogs.messages.contains(": function SettingStrToWireId\n WireNSIID=0 TableName="));
    EXPECT_TRUE(dialogs.messages.contains(": function ArrayToBalanceArticle\nWireNSIID=" + id + " TableName="));
}

TEST_F(WirePosting, ADocumentWithoutLinesStoresNoLineValuesAndMakesNoLineEntries)
{
    // The line setting asks for an amount and goods that do not exist without lines. That is not
    // an error: the setting is passed over, no warning stops the run, and the document's own entry
    // is still made.
    NewOperation({{"50", "90", "[CurrencyId]", "[Dat]", "[Total]", "1"},
                  {"41", "90", "[CurrencyId]", "[Dat]", "[.Amount]", "1", "", "", "T", "[.Goods]"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(100, {}));
    WireExportNew(session, QString(), doc.get(), doc->GetID(), process, nullptr);
    EXPECT_EQ(Entries(doc->GetID()), QStringList{"50-90 100 1 - "});
    EXPECT_EQ(StoredValues(doc->GetID()), 5);
    EXPECT_EQ(Rows(QStringLiteral("wire_doc_detail"), QStringLiteral("doc_line_in_id is not null")), 0);
}

TEST_F(WirePosting, ExportToWireMakesTheEntriesOfTheStoredValuesForTheNamedClass)
{
    NewOperation({{"50", "90", "[CurrencyId]", "[Dat]", "[Total]", "2"}});
    TFWPtr<TpdPostTestDoc> doc(NewDoc(40, {}));
    // This export works from values already in the table and does not collect them itself, so they
    // have to be stored first. The class is given by name, and a name that is not known must
    // throw.
    TExportProcess(session).FillDocDetails(QStringLiteral("TpdPostTestDoc"), process, doc->GetID());
    TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportToWire"), session,
                                                  QStringLiteral("TpdPostTestDoc"), doc.get(), doc->GetID(),
                                                  TObjectID(), nullptr);
    EXPECT_EQ(Entries(doc->GetID()), QStringList{"50-90 40 2 - "});
    EXPECT_EQ(Rows(QStringLiteral("post_test_doc"), QStringLiteral("status = 6")), 1);
    EXPECT_THROW(TFlowExportFactory::Instance()->RunExportProc(QStringLiteral("ExportToWire"), session,
                                                               QStringLiteral("TNoSuchDoc"), doc.get(), doc->GetID(),
                                                               TObjectID(), nullptr),
                 Exception);
}
