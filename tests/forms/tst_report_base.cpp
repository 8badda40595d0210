// The report form base: period check, owner condition, sessions, the common
// template variables and functions, and running a report by its class.
#include "dm_contract_tests.h"
#include "forms_fixture.h"
#include "form_registry.h"
#include "fw_words.h"
#include "list_fakes.h"
#include "mem_storage_traits.h"
#include "dataset/fw_mem_dataset.h"
#include "print/print_engine.h"
#include "print/print_functions.h"
#include "print_fixture.h"
#include "report/form_report_base.h"
#include "report_fakes.h"

namespace {

// A report form with a period of its own and a class-level entry.
class TReportWithPeriod : public TFormBaseReportBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TReportWithPeriod, TFormBaseReportBase)

public:
    explicit TReportWithPeriod(QWidget *owner = nullptr) : TFormBaseReportBase(owner)
    {
        // The registry test registers this class with an empty caption and expects this very title
        // back from BrowseCaptions and CaptionLines, so the text and those two expectations change
        // together.
        setWindowTitle(QStringLiteral("Оборотная ведомость"));
    }
    bool UsesPeriod() const override { return true; }
    // Its own template function; every other name goes on to the common ones.
    bool ReportUserFunction(const TPrintFunctionCall &call, QVariant &value) override
    {
        // False with value left alone means the name is not this form's, which lets
        // AnswerTemplateFunction go on to the common functions. The name is compared in upper
        // case, so Shout and SHOUT are the same function.
        if (call.name.toUpper() != QLatin1String("SHOUT"))
            return false;
        // The argument is computed here, when the function asks for it: for the row whose NAME is
        // "сидоров" Evaluate(0) gives that text and the result is "СИДОРОВ".
        value = call.Evaluate(0).toString().toUpper();
        return true;
    }
    // DatFrom and DatTo reach the template through these two getters, so a test sets the period
    // just by assigning from and to. The base class returns a zero date from both.
    TDateTime GetDateFrom() const override { return from; }
    TDateTime GetDateTo() const override { return to; }

    // Works as the class-level entry that the registry test reaches through GetReportFormClass.
    // The form it makes is gone when it returns, so what the test needs is left in the statics
    // runs and handed.
    static void ExecuteReport(const TReportFormClass &formClass, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *, const QString &templateFile, int reportKind, const QVariant &param,
                              const QString &, const QString &, const QString &, const QString &)
    {
        std::unique_ptr<TFormBase> form(formClass.CreateKeyed(nullptr, QStringLiteral("DEF")));
        // The cast holds only while formClass creates a TReportWithPeriod or a descendant of it;
        // the unique_ptr stays the owner.
        auto *report = static_cast<TReportWithPeriod *>(form.get());
        report->SetSessions(session);
        // The session is read back from the form instead of being copied from the argument, so the
        // test sees what SetSessions really set up.
        handed = report->GetSession();
        report->ReportKind = reportKind;
        report->AddDataReport = param;
        // Kind and parameter are also read back from the form. Key K1, modal, template Turnover,
        // kind 1 and parameter p give "K1 modal Turnover 1 p". The first arg call fills %1 to %3
        // in one pass, and the two after it take %4 and %5.
        runs << QStringLiteral("%1 %2 %3 %4 %5")
                    .arg(key.toString(), modal ? QStringLiteral("modal") : QStringLiteral("mdi"), templateFile)
                    .arg(report->ReportKind)
                    .arg(report->AddDataReport.toString());
    }

    TDateTime from, to;
    // Lines pile up here for the life of the process, so a test clears the list before it runs a
    // report.
    static inline QStringList runs;
    static inline TDMSession *handed = nullptr;
};

// A parked object that tells when it is freed.
class TParked : public TFWObject
{
public:
    // Shared by all objects of the class, because a freed object can no longer be asked. A test
    // sets it to zero before it parks the first one.
    static inline int freed = 0;

protected:
    void BeforeDestruction() override { ++freed; }
};

// Runs each test over in-memory storage with scripted dialogs and a ready TReportWithPeriod. SetUp
// points process-wide state (MainSession, the report values, the list hooks) at members of the
// fixture, and TearDown takes it back, so nothing global still refers to a fixture that is gone.
// Tests read the form through Variable and Function.
class ReportBaseTest : public StorageTest<MemStorage>, protected ListFormHooks
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        ASSERT_TRUE(dir.isValid());
        InstallListHooks(dir.path(), &answers);
        MainSession = session;
        // Installed by address, so the members filled in below are seen by every later lookup. The
        // object has to outlive its registration, which TearDown ends with a null.
        SetReportValues(&values);
        // These keys serve two kinds of names: CURRENTORG.OKPO names its key directly, while
        // CurrentMail, CurrentPhone and CurrentIATA stand for MAILADDRESS, PHONEFAX and KODAGENT.
        values.orgParams = {{QStringLiteral("OKPO"), QStringLiteral("123456")},
                            {QStringLiteral("MAILADDRESS"), QStringLiteral("Минск, ул. Кирова, 1")},
                            {QStringLiteral("PHONEFAX"), QStringLiteral("+375 17 200-00-00")},
                            {QStringLiteral("EMAIL"), QStringLiteral("office@example.by")},
                            {QStringLiteral("KODAGENT"), QStringLiteral("IATA-77")}};
        values.fullName = QStringLiteral("ООО \"Корвел\"");
        values.unn = QStringLiteral("190000001");
        values.user = QStringLiteral("ANNA");
        values.mol = QStringLiteral("Петров П.П.");
        values.boss = QStringLiteral("Иванов И.И.");
        values.bossPost = QStringLiteral("Директор");
        values.bookKeeper = QStringLiteral("Сидорова С.С.");
        values.dateWork = TDateTime::fromDate(QDate(2026, 3, 9));
        // 933 is the one known currency here. The tests rely on 840 being absent for their "no
        // such currency" cases, so adding it would break them.
        values.currencies = {{933, QStringLiteral("BYN")}};
        form.reset(
            static_cast<TReportWithPeriod *>(TReportWithPeriod::Class().CreateKeyed(nullptr, QStringLiteral("DEF"))));
    }
    void TearDown() override
    {
        // The form goes first, while the values, hooks and session it works with still exist.
        form.reset();
        // A test may have installed an evaluator that captures its local variables by reference.
        // Those are gone by now, so the evaluator must not stay behind for the next test.
        SetReportExpressionEvaluator(nullptr);
        SetReportValues(nullptr);
        MainSession = nullptr;
        RemoveListHooks();
        // Freed after MainSession has been cleared, so the global does not point at a freed
        // session, and before the storage below it is taken down.
        session->Free();
        StorageTest<MemStorage>::TearDown();
    }

    // The start value tells two outcomes apart: a name the form does not know leaves "untouched",
    // while a known name without a value gives an empty string.
    QVariant Variable(const QString &name, const QVariant &start = QStringLiteral("untouched"))
    {
        QVariant value = start;
        form->GetReportVariable(name, value);
        return value;
    }
    // Arguments are passed as expression text, not as values: "100 + 23.45" reaches the function
    // as 123.45. The third argument is left unset in every call, and "untouched" again marks a
    // name that nobody answered.
    QVariant Function(const QString &name, const QVariant &a1, const QVariant &a2 = QVariant())
    {
        QVariant value = QStringLiteral("untouched");
        form->CallReportFunction(name, a1, a2, QVariant(), value);
        return value;
    }

    QTemporaryDir dir;
    ScriptedDialogs answers;
    FakeReportValues values;
    std::unique_ptr<TReportWithPeriod> form;
};

TEST_F(ReportBaseTest, NewFormStartsWithoutKindOrSessionAndReadsFromTheSessionsItIsHanded)
{
    std::unique_ptr<TFormBase> created(TFormBaseReportBase::Class().CreateKeyed(nullptr, QStringLiteral("DEF")));
    auto *base = static_cast<TFormBaseReportBase *>(created.get());
    EXPECT_EQ(base->ReportKind, 0);
    EXPECT_EQ(base->windowTitle(), QStringLiteral("FormBaseReportBase"));
    EXPECT_FALSE(base->UsesPeriod());
    EXPECT_EQ(base->GetDateFrom().value(), 0);
    EXPECT_EQ(base->GetDateTo().value(), 0);
    EXPECT_EQ(base->GetSession(), nullptr) << "no session but the one handed";
    base->SetSessions(session);
    EXPECT_EQ(base->GetSession(), session);
    EXPECT_EQ(base->GetQuerySession(), session);
    TDMSession *own = Open(QStringLiteral("boris"));
    // A session assigned to the form itself wins over the handed one. Session and QuerySession are
    // resolved apart, so GetQuerySession still answers with the handed session until QuerySession
    // is set as well.
    base->Session = own;
    EXPECT_EQ(base->GetSession(), own);
    EXPECT_EQ(base->GetQuerySession(), session) << "each session falls back on its own";
    base->QuerySession = own;
    EXPECT_EQ(base->GetQuerySession(), own);
    EXPECT_FALSE(base->DataStale);
    base->InvalidateData();
    EXPECT_TRUE(base->DataStale);

    TParked::freed = 0;
    base->OwnedObject.reset(TFWObject::Create<TParked>(nullptr));
    // FormDestroy frees the parked object and empties the pointer, so the count is 1 and the form
    // can take another object. Destroying the form then frees the second one, which makes exactly
    // 2.
    base->FormDestroy();
    EXPECT_EQ(TParked::freed, 1);
    EXPECT_EQ(base->OwnedObject.get(), nullptr);
    base->OwnedObject.reset(TFWObject::Create<TParked>(nullptr));
    created.reset();
    EXPECT_EQ(TParked::freed, 2) << "closing the form frees what is parked";
    // The second session is freed last, after the form whose Session and QuerySession pointed at
    // it.
    own->Free();
}

TEST_F(ReportBaseTest, PeriodCheckRefusesMissingAndReversedDates)
{
    const double may1 = TDateTime::fromDate(QDate(2026, 5, 1)).value();
    const double may31 = TDateTime::fromDate(QDate(2026, 5, 31)).value();
    // A date of -1 stands for one not entered. The start date is checked first, so a row with both
    // missing reports status -1 and not -2. Equal dates pass: May 1 to May 1 gives status 10 and
    // no message, and just a start after the end is refused with -3.
    const struct
    {
        double from, to;
        bool ok;
        int status;
        const char *message;
    } cases[] = {
        {-1, may31, false, -1, "Не введена начальная дата"},
        {-1, -1, false, -1, "Не введена начальная дата"},
        {may1, -1, false, -2, "Не введена конечная дата"},
        {may31, may1, false, -3, "Начальная дата должна быть меньше конечной"},
        {may1, may31, true, 10, nullptr},
        {may1, may1, true, 10, nullptr},
    };
    for (const auto &c : cases) {
        // Emptied for each row, so the comparison below sees the messages of this one check. A row
        // without a message expects an empty list, which proves that an accepted period shows no
        // dialog.
        answers.messages.clear();
        EXPECT_EQ(form->CheckPeriod(TDateTime(c.from), TDateTime(c.to)), c.ok) << c.from << " " << c.to;
        EXPECT_EQ(form->PeriodStatus, c.status);
        const QStringList expected =
            c.message ? QStringList{QStringLiteral("Ошибка: ") + QString::fromUtf8(c.message)} : QStringList();
        EXPECT_EQ(answers.messages, expected);
    }
}

TEST_F(ReportBaseTest, OwnerConditionIsTheNodesOwnerFilter)
{
    // The answer depends on the node it is given, so the condition can only read "kind = 6114" if
    // the form passes on its own tree node; a null node would give "none".
    class NodeFilters : public FakeListServices
    {
    public:
        QString OwnerFilter(TFormTreeNode *node) override
        {
            return node ? QStringLiteral("0=0 and kind = ") + QString::number(node->Num()) : QStringLiteral("none");
        }
    } services;
    SetListServices(&services);
    FakeTreeNode node(5, 6114, nullptr);
    form->SetTreeNode(&node);
    QString condition;
    form->GetOwnerFilterSQL(condition);
    EXPECT_EQ(condition, QStringLiteral("0=0 and kind = 6114"));
    // The local services object dies with this test, so the fixture's own one is put back before
    // it goes out of scope.
    SetListServices(&listServices);
}

TEST_F(ReportBaseTest, VariablesAnswerTheCommonNamesOneAfterAnother)
{
    form->from = TDateTime::fromDate(QDate(2026, 1, 1));
    form->to = TDateTime::fromDate(QDate(2026, 1, 31));
    form->AddDataReport = QVariantList{1, QStringLiteral("два")};
    // The organisation prefix is matched without regard to case, and '.', '_' and 'X' all do as
    // the character between it and the parameter name. The plain names are matched exactly:
    // "currentuser" and "BOSSNAME" stay untouched. "CurrentOr" is one letter short of the prefix
    // and is unknown too.
    const std::pair<const char *, QVariant> cases[] = {
        {"CURRENTORG.OKPO", QStringLiteral("123456")},
        {"currentorg.okpo", QStringLiteral("123456")},
        {"CurrentOrg_OKPO", QStringLiteral("123456")},
        {"CurrentOrgXEMAIL", QStringLiteral("office@example.by")},
        {"CurrentOrg", QStringLiteral("ООО \"Корвел\"")},
        {"CurrentUser", QStringLiteral("ANNA")},
        {"CurrentMol", QStringLiteral("Петров П.П.")},
        {"CurrentMail", QStringLiteral("Минск, ул. Кирова, 1")},
        {"CurrentPhone", QStringLiteral("+375 17 200-00-00")},
        {"CurrentEMail", QStringLiteral("office@example.by")},
        {"CurrentUNN", QStringLiteral("190000001")},
        {"CurrentOKPO", QStringLiteral("123456")},
        {"CurrentIATA", QStringLiteral("IATA-77")},
        {"BossName", QStringLiteral("Иванов И.И.")},
        {"BossPost", QStringLiteral("Директор")},
        {"BookKeeperName", QStringLiteral("Сидорова С.С.")},
        {"DatFrom", QStringLiteral("01.01.2026")},
        {"DatTo", QStringLiteral("31.01.2026")},
        {"DateWork", QStringLiteral("09.03.2026")},
        {"AddDataReport", QVariantList{1, QStringLiteral("два")}},
        {"currentuser", QStringLiteral("untouched")},
        {"BOSSNAME", QStringLiteral("untouched")},
        {"Unknown", QStringLiteral("untouched")},
        {"CurrentOr", QStringLiteral("untouched")},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(Variable(QString::fromUtf8(name)), expected) << name;
}

TEST_F(ReportBaseTest, VariablesWithoutReferenceValuesAreEmpty)
{
    // With no reference values installed the known names still count as answered: they give an
    // empty text, not "untouched", and DateWork gives no date at all.
    SetReportValues(nullptr);
    EXPECT_EQ(Variable(QStringLiteral("CurrentOrg")), QString());
    EXPECT_EQ(Variable(QStringLiteral("CURRENTORG.OKPO")), QString());
    EXPECT_EQ(Variable(QStringLiteral("DateWork")), QString());
}

TEST_F(ReportBaseTest, FunctionsEvaluateTheirArgumentsWithTheScriptEngine)
{
    // Function names ignore case, and the argument may be a date expression or a quoted date text.
    // One month after January 31 is a day in February, so the third call answers "февраля".
    EXPECT_EQ(Function(QStringLiteral("MONTH"), QStringLiteral("EncodeDate(2026, 5, 15)")), QStringLiteral("мая"));
    EXPECT_EQ(Function(QStringLiteral("month"), QStringLiteral("'01.12.2025'")), QStringLiteral("декабря"));
    EXPECT_EQ(Function(QStringLiteral("Month"), QStringLiteral("IncMonth(EncodeDate(2026, 1, 31), 1)")),
              QStringLiteral("февраля"));
    // Both arguments are evaluated: 100 + 23.45 is the sum and 933 selects BYN. TOTEXTUSD takes
    // the same path with 900 + 33 as the code, but asks for the "en" wording.
    EXPECT_EQ(Function(QStringLiteral("ToText"), QStringLiteral("100 + 23.45"), QStringLiteral("933")),
              QStringLiteral("123.45 BYN ru"));
    EXPECT_EQ(Function(QStringLiteral("TOTEXTUSD"), QStringLiteral("10"), QStringLiteral("900 + 33")),
              QStringLiteral("10 BYN en"));
    // Code 0 and an unknown code give an empty text. The function was answered, so the value does
    // not stay "untouched".
    EXPECT_EQ(Function(QStringLiteral("ToText"), QStringLiteral("10"), QStringLiteral("0")), QString());
    EXPECT_EQ(Function(QStringLiteral("ToText"), QStringLiteral("10"), QStringLiteral("840")), QString())
        << "no such currency";
    EXPECT_EQ(Function(QStringLiteral("PSumToPSumName"), QStringLiteral("5"), QStringLiteral("933")),
              QStringLiteral("5BYN"));
    // The fraction is cut off, not rounded: 1234.99 is worded as 1234 and not as 1235. The check
    // after it makes sure the two sides do not match merely by both being empty.
    EXPECT_EQ(Function(QStringLiteral("IntToText"), QStringLiteral("1234.99"), QStringLiteral("933")),
              IntegerToWords(false, TObjectID::fromInt(1234)));
    EXPECT_FALSE(IntegerToWords(false, TObjectID::fromInt(1234)).isEmpty());
    EXPECT_EQ(Function(QStringLiteral("Unknown"), QStringLiteral("1")), QStringLiteral("untouched"));
}

TEST_F(ReportBaseTest, AnArgumentTheEvaluatorRefusesRaisesAndChangesNothing)
{
    QVariant value = QStringLiteral("untouched");
    EXPECT_FALSE(RaisedMessage([&] {
                     // The first argument is valid and the second is an unfinished expression. The
                     // error leaves the call before any result is stored, so value keeps its old
                     // text.
                     form->CallReportFunction(QStringLiteral("ToText"), QStringLiteral("10"), QStringLiteral("933 +"),
                                              QVariant(), value);
                 }).isEmpty());
    EXPECT_EQ(value, QStringLiteral("untouched"));

    QStringList evaluated;
    // Takes the place of the script engine and receives the argument text as written, brackets
    // included. It returns the date as a plain number, which MONTH accepts as well.
    SetReportExpressionEvaluator([&](const QString &text) {
        evaluated << text;
        if (text == QLatin1String("[Bad]"))
            throw Exception(QStringLiteral("Неизвестная переменная Bad"));
        return QVariant(TDateTime::fromDate(QDate(2026, 7, 4)).value());
    });
    EXPECT_EQ(Function(QStringLiteral("MONTH"), QStringLiteral("[Date]")), QStringLiteral("июля"));
    EXPECT_EQ(RaisedMessage([&] { Function(QStringLiteral("MONTH"), QStringLiteral("[Bad]")); }),
              QStringLiteral("Неизвестная переменная Bad"));
    // Two calls leave two entries, so each argument was evaluated once and the unset second and
    // third arguments were not sent to the evaluator.
    EXPECT_EQ(evaluated, (QStringList{QStringLiteral("[Date]"), QStringLiteral("[Bad]")}));
}

TEST_F(ReportBaseTest, ATemplatesFunctionsGoToTheFormThenToTheCommonOnesThenToTheModules)
{
    TMemDataset ds;
    ds.AddFieldDef(QStringLiteral("NAME"), TFieldType::String, 20);
    ds.AddFieldDef(QStringLiteral("SUMMA"), TFieldType::Float);
    ds.AddFieldDef(QStringLiteral("CUR"), TFieldType::Integer);
    ds.SetRows({{QStringLiteral("сидоров"), 100.5, 933}, {QStringLiteral("петров"), 7, 840}});
    TPrintTemplate t;
    t.bands.push_back(printtest::Band(
        TPrintBandKind::MasterData, QStringLiteral("Data"), 30,
        {printtest::Text(QStringLiteral("Own"), QStringLiteral("[Shout([SQLDataset.NAME])]"), 0, 60),
         printtest::Text(QStringLiteral("Sum"), QStringLiteral("[ToText([SQLDataset.SUMMA] * 2, 933)]"), 0, 60),
         printtest::Text(QStringLiteral("Month"), QStringLiteral("[Month(EncodeDate(2026, Line + 4, 1))]"), 0, 60),
         // A call inside an argument leaves the row's evaluation to the call around it.
         printtest::Text(QStringLiteral("Nested"), QStringLiteral("[PSumToPSumName(Shout(Line), SQLDataset.CUR)]"), 0,
                         60),
         printtest::Text(QStringLiteral("Module"), QStringLiteral("[Doubled(SQLDataset.SUMMA)]"), 0, 60)},
        QStringLiteral("SQLDataset")));
    TPrintEngine engine(t);
    engine.SetDataset(QStringLiteral("SQLDataset"), &ds);
    // The handler offers each call to the form, and the name list tells the engine which common
    // functions it answers. Doubled is known to neither and is found among the registered module
    // functions.
    engine.SetFunctionHandler(
        [this](const TPrintFunctionCall &call, QVariant &value) { return form->AnswerTemplateFunction(call, value); },
        TFormBaseReportBase::ReportFunctionNames());
    RegisterPrintFunction(QStringLiteral("Doubled"),
                          [](const TPrintFunctionCall &call) { return call.Evaluate(0).toDouble() * 2; });
    // A module's name the form claims is the form's.
    RegisterPrintFunction(QStringLiteral("Shout"), [](const TPrintFunctionCall &) { return QStringLiteral("module"); });
    // Print functions are registered for the whole process, so the guard takes them out again
    // however the test ends.
    const auto unregister = qScopeGuard([] {
        UnregisterPrintFunction(QStringLiteral("Doubled"));
        UnregisterPrintFunction(QStringLiteral("Shout"));
    });
    const TPreparedReport report = engine.Prepare();
    EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(report.PageText(0), QStringLiteral("СИДОРОВ\n201 BYN ru\nмая\n1BYN\n201\n"
                                                 "ПЕТРОВ\n14 BYN ru\nиюня\n\n14"));
}

TEST_F(ReportBaseTest, ReportsRunByTheirRegisteredClass)
{
    // Left without a caption on purpose: the browser check at the end has to find it from the
    // form's window title.
    RegisterReportForm(TReportWithPeriod::Class(), QString());
    RegisterReportForm(TFormBaseReportBase::Class(), QStringLiteral("База отчетов"));
    const auto unregister = qScopeGuard([] {
        ReportFormRegistry().Unregister(TReportWithPeriod::Class(), true);
        ReportFormRegistry().Unregister(TFormBaseReportBase::Class(), true);
    });
    TReportWithPeriod::runs.clear();
    // The class is looked up by name without regard to case, and all the arguments go through to
    // the static entry of TReportWithPeriod.
    GetReportFormClass(QStringLiteral("treportwithperiod"))
        .ExecuteReport(session, QStringLiteral("K1"), true, nullptr, QStringLiteral("Turnover"), 1, QStringLiteral("p"),
                       QString(), QString(), QString(), QString());
    EXPECT_EQ(TReportWithPeriod::runs, QStringList{QStringLiteral("K1 modal Turnover 1 p")});
    EXPECT_EQ(TReportWithPeriod::handed, session);

    const TReportFormClass &base = GetReportFormClass(QStringLiteral("TFormBaseReportBase"));
    // The base class has no report of its own to run, so its entries raise an error naming the
    // class and the entry.
    EXPECT_EQ(RaisedMessage([&] {
                  base.ExecuteReport(session, QVariant(), false, nullptr, QString(), 0, QVariant(), QString(),
                                     QString(), QString(), QString());
              }),
              QStringLiteral("Абстрактная ошибка: TFormBaseReportBase.ExecuteReport"));
    EXPECT_EQ(RaisedMessage([&] {
                  base.ExecuteReportEx(session, QVariant(), false, nullptr, QString(), 0, QVariant(), 2, QString(),
                                       QString(), QString(), QString());
              }),
              QStringLiteral("Абстрактная ошибка: TFormBaseReportBase.ExecuteReportEx"));
    // The inherited entry reports the class it was called for, TReportWithPeriod, and not the base
    // class where it is defined.
    EXPECT_EQ(RaisedMessage([&] {
                  TReportWithPeriod::Class().ExecutePatternReport(session, QVariant(), QStringLiteral("a"), nullptr,
                                                                  QString(), 0, QVariant(), 0, QString(), QString(),
                                                                  QString(), QString(), false, QString());
              }),
              QStringLiteral("Абстрактная ошибка: TReportWithPeriod.ExecutePatternReport"))
        << "an entry a class does not define is its parent's";
    EXPECT_EQ(RaisedMessage([] { GetReportFormClass(QStringLiteral("TNoSuchReport")); }),
              QStringLiteral("Класс TNoSuchReport не найден"));

    // The registry browser fills a missing caption from a temporary form.
    QHash<const TFormClass *, QString> listed;
    for (const auto &[formClass, caption] : ReportFormRegistry().BrowseCaptions())
        listed.insert(formClass, caption);
    EXPECT_EQ(listed.value(&TReportWithPeriod::Class()), QStringLiteral("Оборотная ведомость"));
    EXPECT_EQ(listed.value(&TFormBaseReportBase::Class()), QStringLiteral("База отчетов"));
    EXPECT_TRUE(ReportFormRegistry().CaptionLines().contains(QStringLiteral("TReportWithPeriod=Оборотная ведомость")));
}

} // namespace

#include "tst_report_base.moc"
