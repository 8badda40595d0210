// Filter parameter rows: picked records and their settings, the rows of the
// vertical grid, condition templates, the saved-values file, the script
// variables and SQL parameters, required checks and clearing.
#include "filter/filter_grid.h"
#include "script/script_engine.h"
#include "tst_filter_fixture.h"

using namespace filter_test;

using FilterObjects = FilterTest;

// The items are read by position: tree number, class, display field, tree filter name, option.
// With two items there is no class, so the second one is the display field: "12,Name" gives 12 and
// Name with a null class.
TEST_F(FilterObjects, SettingsOfTwoToFiveItems)
{
    auto *two = TFilterObject::CreateFor(session, QStringLiteral("12,Name"));
    EXPECT_EQ(two->TreeNum(), 12);
    EXPECT_EQ(two->PDClass(), nullptr);
    EXPECT_EQ(two->DisplayField(), QStringLiteral("Name"));
    two->Free();

    auto *five = TFilterObject::CreateFor(session, QStringLiteral("1005,TpdTestOrg,Kod,VAL,3"));
    EXPECT_EQ(five->TreeNum(), 1005);
    EXPECT_EQ(five->PDClass(), &TpdTestOrg::Class());
    EXPECT_EQ(five->DisplayField(), QStringLiteral("Kod"));
    EXPECT_EQ(five->TreeFilterName(), QStringLiteral("VAL"));
    EXPECT_EQ(five->Option(), 3);
    five->Free();

    // A tree number that is no number becomes 0 and an unknown class becomes null. Neither raises,
    // unlike a wrong count of items.
    auto *unknown = TFilterObject::CreateFor(session, QStringLiteral("x,TpdNoSuch,Name"));
    EXPECT_EQ(unknown->TreeNum(), 0);
    EXPECT_EQ(unknown->PDClass(), nullptr);
    unknown->Free();

    // One item, six items and empty text fall outside the two to five allowed. The message repeats
    // the setting as it was given, so the faulty definition can be found from it.
    for (const char *bad : {"1005", "1,2,3,4,5,6", ""})
        EXPECT_EQ(RaisedMessage([this, bad] { TFilterObject::CreateFor(session, QString::fromUtf8(bad)); }),
                  QStringLiteral("Неверная настройка ") + QString::fromUtf8(bad));
}

TEST_F(FilterObjects, PicksAreListedOnceAndGiveTheirIdentifiersAndNames)
{
    auto *object = TFilterObject::CreateFor(session, QStringLiteral("1005,TpdTestOrg,Name"));
    EXPECT_EQ(object->GetIDList(), QString()) << "no picks: no brackets";
    EXPECT_EQ(object->GetValuesText(), QString());
    object->AddPicked(QVariantList{QVariant::fromValue(alpha), QVariant::fromValue(gamma)});
    // alpha is already in the list, so this pick is dropped and the count stays at 2. The single
    // value and the list above go through the same check for duplicates.
    object->AddPicked(QVariant::fromValue(alpha));
    EXPECT_EQ(object->GetList()->GetCount(), 2);
    // The identifiers come out bracketed and joined by commas, ready to stand after "in" in a
    // condition. The order is the order of picking.
    EXPECT_EQ(object->GetIDList(), QStringLiteral("( %1,%2 )").arg(IDToStr(alpha), IDToStr(gamma)));
    EXPECT_EQ(object->GetValuesText(), QStringLiteral("Альфа,O'Neil"));
    // A field that is no number adds an empty record.
    object->AddPickedText(QStringLiteral("abc"));
    EXPECT_EQ(object->GetList()->GetCount(), 3);
    EXPECT_TRUE(object->GetList()->GetItem(2)->GetID().isNull());
    object->ClearPicks();
    EXPECT_EQ(object->GetIDList(), QString());
    object->Free();
}

// --- grid rows ---

class FilterGridRows : public FilterTest
{
protected:
    // Keeps the parameter list in the fixture, because the model is built over it and TearDown has
    // to free it after the model's companions.
    void Build(const QList<Param> &params)
    {
        list = TpdReportInfoLineList::CreateFromFile(session, WriteDefinition(QStringLiteral("t.filter"), params));
        model.BuildRows(list, session);
    }
    void TearDown() override
    {
        // Companions go first, while the parameter list the rows were built from still exists. One
        // test has already freed them by this point, so the call has to bear being repeated.
        model.FreeCompanions();
        if (list)
            list->Free();
        FilterTest::TearDown();
    }
    // Walks the tree depth first and puts two spaces before a child's caption for each level. The
    // default invalid index stands for the top level, so one flat list shows both the order and
    // the nesting.
    QStringList Captions(const QModelIndex &parent = QModelIndex()) const
    {
        QStringList result;
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex index = model.index(r, 0, parent);
            result.append(model.data(index, Qt::DisplayRole).toString());
            for (const QString &child : Captions(index))
                result.append(QStringLiteral("  ") + child);
        }
        return result;
    }
    // Variables and parameters of one run, as "name=value".
    QStringList Run(const QString &script)
    {
        TScript s;
        s.SetText(script);
        // The variables have to be set before Execute, or the script would not know the names. The
        // same call adds the SQL parameters to the shared bound list and fills lists, which
        // outlives the local script.
        SetFilterVariables(model, s, lists, bound);
        s.Execute();
        return s.ResultText().split(QLatin1Char('|'));
    }

    // Stays null in a test that builds its own kind of list. Such a test frees that list itself.
    TpdReportInfoLineList *list = nullptr;
    TFilterGridModel model;
    TFilterScriptLists lists;
};

TEST_F(FilterGridRows, CategoriesNumbersAndRequiredMarks)
{
    Build({{rpString, QStringLiteral("NAME"), QStringLiteral("Наименование")},
           {rpCategory, QStringLiteral("CAT"), QStringLiteral("Даты")},
           {rpDate, QStringLiteral("DATE1"), QStringLiteral("С даты"), {}, true},
           {rpCheck, QStringLiteral("ACTIVE"), QStringLiteral("Активные")}});
    // Rows that stand before the first category go under a default heading. Numbers run on across
    // the groups and a category takes none, so the date row is 2. A required row gets an asterisk.
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("Выберите значения фильтров"), QStringLiteral("  1. Наименование"),
                                       QStringLiteral("Даты"), QStringLiteral("  2. С даты*"),
                                       QStringLiteral("  3. Активные")}));
    EXPECT_EQ(model.data(model.IndexOfParam(0), Qt::ToolTipRole).toString(), QStringLiteral("подсказка NAME"));
    EXPECT_TRUE(model.flags(model.IndexOfParam(0)) & Qt::ItemIsEditable);
    // Parameter positions count from 0 and include categories: ACTIVE is 3 because CAT takes
    // position 1.
    EXPECT_TRUE(model.flags(model.IndexOfParam(3)) & Qt::ItemIsUserCheckable);
    EXPECT_EQ(model.IndexOfParam(1), QModelIndex()) << "a category is no parameter row";
}

TEST_F(FilterGridRows, ConstantsGoUnderPersonalAndCommonSortedByTaskGlobalAndWeight)
{
    // The ninth field selects the group: 0 goes under "Личные", 1 under "Общие". The tenth is the
    // task and comes first in the sort, so "Общая" with T0 leads in spite of its larger weight 5.
    WriteText(Path(QStringLiteral("Const.list")),
              QStringLiteral("1\t0\tB\tВторая\t\t\t0\t\t1\tT1\t0\t2\t0\t0\r\n"
                             "2\t0\tA\tПервая\t\t\t0\t\t0\tT1\t0\t1\t0\t0\r\n"
                             "3\t0\tC\tОбщая\t\t\t0\t\t1\tT0\t0\t5\t0\t0\r\n"));
    auto *constants = TpdReportInfoConstList::CreateFromFile(session, Path(QStringLiteral("Const.list")));
    model.BuildRows(constants, session);
    // Numbers are given in sorted order before the rows are split into groups: "Общая" 1, "Первая"
    // 2, "Вторая" 3. That is why the first group starts with 2.
    EXPECT_EQ(Captions(), (QStringList{QStringLiteral("1. Личные"), QStringLiteral("  2. Первая"),
                                       QStringLiteral("2. Общие"), QStringLiteral("  1. Общая"),
                                       QStringLiteral("  3. Вторая")}));
    // This list is not held in the fixture's field, so the test frees it itself, companions first,
    // in the same order as TearDown.
    model.FreeCompanions();
    constants->Free();
}

TEST_F(FilterGridRows, ABadReferenceSettingFailsTheBuild)
{
    // Stored in the fixture's field before the failing build, so that TearDown still frees the
    // list after the exception.
    list = TpdReportInfoLineList::CreateFromFile(
        session, WriteDefinition(QStringLiteral("bad.filter"),
                                 {{rpReference, QStringLiteral("ORG"), QStringLiteral("Организация"), QStringLiteral("1005")}}));
    EXPECT_EQ(RaisedMessage([this] { model.BuildRows(list, session); }), QStringLiteral("Неверная настройка 1005"));
    // A failed build must leave no rows behind, not even ones created before the bad setting was
    // met.
    EXPECT_EQ(model.rowCount(), 0);
}

TEST_F(FilterGridRows, TemplatesDoubleQuotesAndResolveOtherParameters)
{
    Build({{rpString, QStringLiteral("CODE"), QStringLiteral("Код")},
           {rpReference, QStringLiteral("ORG"), QStringLiteral("Организация"), QStringLiteral("1005,TpdTestOrg,Name")},
           {rpReferenceMulti, QStringLiteral("ORGS"), QStringLiteral("Организации"), QStringLiteral("1005,TpdTestOrg,Name")}});
    model.SetText(0, QStringLiteral("x' or '1'='1"));
    model.SetRowID(1, QStringLiteral("42"));
    model.Object(2)->AddPicked(QVariant::fromValue(alpha));
    EXPECT_EQ(ApplyFilterTemplate(model, QStringLiteral("code = '{value}'"), QStringLiteral("O'Neil")),
              QStringLiteral("code = 'O''Neil'"));
    // Each name takes the form its kind needs: CODE has its quotes doubled inside the literal, ORG
    // gives the stored identifier, ORGS gives the bracketed list. The unknown name zz merely loses
    // its braces.
    EXPECT_EQ(ApplyFilterTemplate(model, QStringLiteral("k = '{CODE}' and o = {ORG} and m in {ORGS} and {zz}"), QString()),
              QStringLiteral("k = 'x'' or ''1''=''1' and o = 42 and m in ( %1 ) and zz").arg(IDToStr(alpha)));
    // Inserted text is not scanned again; a second {value} is an unknown name.
    EXPECT_EQ(ApplyFilterTemplate(model, QStringLiteral("a='{value}' b={value}"), QStringLiteral("{CODE}")),
              QStringLiteral("a='{CODE}' b=value"));
    // The control template differs from the filter template here: it replaces each occurrence of
    // the placeholder, in either letter case, and not just the first.
    EXPECT_EQ(ApplyControlTemplate(QStringLiteral("a = '{value}' or b = '{VALUE}'"), QStringLiteral("O'N")),
              QStringLiteral("a = 'O''N' or b = 'O''N'"));

    // Outside quotes a typed value is taken only as a number: anything else
    // would be read as SQL, and the template is refused.
    EXPECT_EQ(ApplyFilterTemplate(model, QStringLiteral("code = {value} and o = {ORG}"), QStringLiteral("-42.5")),
              QStringLiteral("code = -42.5 and o = 42"));
    EXPECT_EQ(ApplyControlTemplate(QStringLiteral("code = {VALUE}"), QStringLiteral("7")), QStringLiteral("code = 7"));
    struct Refused
    {
        const char *name;
        QString filterTemplate;
        QString text;
    };
    // What counts is whether a placeholder stands inside a single-quoted SQL text. A quote within
    // a comment or a double-quoted name opens no such text, and a doubled quote does not close
    // one. In these places a value that is no number raises.
    const Refused refused[] = {
        {"bare value", QStringLiteral("code = {value}"), QStringLiteral("1 or 1=1")},
        {"after a closed text", QStringLiteral("a = 'x' and code = {value}"), QStringLiteral("0) or (1=1")},
        {"text row", QStringLiteral("k = {CODE}"), QString()},
        {"quoted name", QStringLiteral("\"{value}\" = 1"), QStringLiteral("x")},
        {"line comment", QStringLiteral("a = 1 -- '{value}'"), QStringLiteral("x\n or 1=1")},
        {"block comment", QStringLiteral("a = 1 /* '{value}' */"), QStringLiteral("*/ or 1=1 /*")},
        {"doubled quote is no end", QStringLiteral("a = 'it''s' || {value}"), QStringLiteral("x")},
    };
    for (const Refused &r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(ApplyFilterTemplate(model, r.filterTemplate, r.text), Exception);
        // The control template is tried where the case has {value} and some text. The {CODE} case
        // is left out, since it draws on a row of the model.
        if (r.filterTemplate.contains(QStringLiteral("{value}")) && !r.text.isEmpty()) {
            EXPECT_THROW(ApplyControlTemplate(r.filterTemplate, r.text), Exception);
        }
    }
    // A stored identifier that is no number (a changed values file) is refused too.
    model.SetRowID(1, QStringLiteral("0 or 1=1"));
    EXPECT_THROW(ApplyFilterTemplate(model, QStringLiteral("o = {ORG}"), QString()), Exception);
    try {
        ApplyControlTemplate(QStringLiteral("code = {value}"), QStringLiteral("1 or 1=1"));
    } catch (const Exception &error) {
        // EXPECT_THROW does not look at the text, so the exception is caught here to compare it.
        // The message names the whole template, the placeholder and the typed value.
        EXPECT_EQ(error.message(), QStringLiteral("Условие отбора \"code = {value}\": значение {value} стоит вне кавычек "
                                                  "и может быть только числом, а не \"1 or 1=1\""));
    }
}

// One row of each kind goes through a single run, which is checked twice: as script variables
// through the joined result, then as SQL parameters in bound. The two sides may differ in type for
// the same row.
TEST_F(FilterGridRows, VariablesAndParametersOfEveryKind)
{
    Build({{rpString, QStringLiteral("S"), QStringLiteral("Строка")},
           {rpNumber, QStringLiteral("N"), QStringLiteral("Число")},
           {rpReference, QStringLiteral("R"), QStringLiteral("Справочник"), QStringLiteral("1005,TpdTestOrg,Name")},
           {rpDate, QStringLiteral("D"), QStringLiteral("Дата")},
           {rpTime, QStringLiteral("T"), QStringLiteral("Время")},
           {rpCheck, QStringLiteral("C"), QStringLiteral("Птичка")},
           {rpEnum, QStringLiteral("E"), QStringLiteral("Перечисление"), QStringLiteral("Все,Открытые,Закрытые")},
           {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Много"), QStringLiteral("1005,TpdTestOrg,Name")},
           {rpURL, QStringLiteral("U"), QStringLiteral("Адрес")},
           {rpCalculator, QStringLiteral("K"), QStringLiteral("Калькулятор")},
           {rpMask, QStringLiteral("MS"), QStringLiteral("Маска"), QStringLiteral("99-99")}});
    model.SetText(0, QStringLiteral(" abc "));
    // A decimal comma is accepted: "12,5" reaches both the script and the parameter as 12.5.
    model.SetText(1, QStringLiteral("12,5"));
    model.SetText(2, QStringLiteral("Альфа"));
    // A reference keeps its text and its identifier apart, and both are needed here: R yields the
    // identifier, R_VAL the text. Text alone counts as no choice, as the test of stale values
    // shows.
    model.SetRowID(2, IDToStr(alpha));
    model.SetText(3, QStringLiteral("05.03.2024"));
    model.SetText(4, QStringLiteral("10:30"));
    model.SetText(5, QStringLiteral("True"));
    model.SetText(6, QStringLiteral("Закрытые"));
    model.Object(7)->AddPicked(QVariantList{QVariant::fromValue(alpha), QVariant::fromValue(beta)});
    // Adding picks does not write the row's text, so it is set from the names separately. M and
    // M_list come from the picks.
    model.SetText(7, model.Object(7)->GetValuesText());
    model.SetText(9, QStringLiteral("7"));
    // The values are joined with a bar and split again in Run, so none of them may contain one. In
    // M_list.Text each identifier ends with CR LF, the last one included.
    const QStringList values = Run(QStringLiteral(
        "Result := S + '|' + FloatToStr(N) + '|' + R + '|' + R_VAL + '|' + FormatDateTime('dd.mm.yyyy', D) + '|' "
        "+ FormatDateTime('hh:nn', T) + '|' + BoolToStr(C, True) + '|' + IntToStr(E) + '|' + M + '|' + M_VAL + '|' "
        "+ M_list.Text + '|' + FloatToStr(K);"));
    EXPECT_EQ(values, (QStringList{QStringLiteral(" abc "), QStringLiteral("12.5"), IDToStr(alpha),
                                   QStringLiteral("Альфа"), QStringLiteral("05.03.2024"), QStringLiteral("10:30"),
                                   QStringLiteral("True"), QStringLiteral("2"),
                                   QStringLiteral("( %1,%2 )").arg(IDToStr(alpha), IDToStr(beta)),
                                   QStringLiteral("Альфа,Бета"),
                                   IDToStr(alpha) + QStringLiteral("\r\n") + IDToStr(beta) + QStringLiteral("\r\n"),
                                   QStringLiteral("7")}));
    const auto param = [this](const char *name) { return bound.FindParam(QString::fromLatin1(name)); };
    EXPECT_EQ(param("S")->Value, QVariant(QStringLiteral(" abc ")));
    EXPECT_EQ(param("S")->DataType, TFieldType::String);
    EXPECT_EQ(param("N")->Value.toDouble(), 12.5);
    // The script sees the identifier as text, yet the parameter is bound as a floating-point
    // number.
    EXPECT_EQ(param("R")->DataType, TFieldType::Float);
    EXPECT_EQ(param("R")->Value.toDouble(), alpha.toDouble());
    EXPECT_EQ(param("R_VAL")->Value.toString(), QStringLiteral("Альфа"));
    EXPECT_EQ(param("D")->DataType, TFieldType::DateTime);
    EXPECT_EQ(param("C")->Value, QVariant(true));
    EXPECT_EQ(param("E")->Value, QVariant(2));
    EXPECT_EQ(param("M")->Value.toString(), QStringLiteral("( %1,%2 )").arg(IDToStr(alpha), IDToStr(beta)));
    EXPECT_EQ(param("K")->Value.toDouble(), 7.0);
    EXPECT_EQ(param("U"), nullptr);
    EXPECT_EQ(param("MS"), nullptr) << "the grid layout gives a mask nothing";
    // One list for the one multi-reference row. After the second run below the count is still 1,
    // so lists is refilled rather than extended.
    EXPECT_EQ(lists.size(), 1u);

    // A name already in the shared list stays; the next run frees the lists first.
    model.SetText(0, QStringLiteral("other"));
    Run(QStringLiteral("Result := S;"));
    EXPECT_EQ(param("S")->Value, QVariant(QStringLiteral(" abc ")));
    EXPECT_EQ(lists.size(), 1u);
}

TEST_F(FilterGridRows, EmptyAndStaleValuesGiveZerosAndClearTheirRows)
{
    Build({{rpReference, QStringLiteral("R"), QStringLiteral("Справочник"), QStringLiteral("1005,TpdTestOrg,Name")},
           {rpEnum, QStringLiteral("E"), QStringLiteral("Перечисление"), QStringLiteral("Все,Открытые")},
           {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Много"), QStringLiteral("1005,TpdTestOrg,Name")},
           {rpNumber, QStringLiteral("N"), QStringLiteral("Число")},
           {rpDate, QStringLiteral("D"), QStringLiteral("Дата")}});
    model.SetText(0, QStringLiteral("typed but never picked"));
    // A text that is not among the choices gives position 0, the same number as the first choice
    // "Все".
    model.SetText(1, QStringLiteral("нет такого"));
    model.SetText(3, QStringLiteral("abc"));
    model.SetText(4, QStringLiteral("32.13.2024"));
    const QStringList values =
        Run(QStringLiteral("Result := R + '|' + R_VAL + '|' + IntToStr(E) + '|' + M + '|' + FloatToStr(N) + '|' + FloatToStr(D);"));
    // Unusable input turns into zero without an exception: "abc" as a number and "32.13.2024" as a
    // date both give 0. An empty multi-reference gives empty text, without brackets.
    EXPECT_EQ(values, (QStringList{QStringLiteral("0"), QString(), QStringLiteral("0"), QString(), QStringLiteral("0"),
                                   QStringLiteral("0")}));
    EXPECT_EQ(model.Text(0), QString()) << "a reference without a stored identifier is cleared";
    EXPECT_EQ(bound.FindParam(QStringLiteral("M"))->Value.toString(), QString());
}

TEST_F(FilterGridRows, ValuesFileRoundTripsEveryKind)
{
    // The category takes position 1, so the rows after it are addressed from 2 on. It writes no
    // line to the file.
    const QList<Param> params{
        {rpString, QStringLiteral("S"), QStringLiteral("Строка")},
        {rpCategory, QStringLiteral("CAT"), QStringLiteral("Группа")},
        {rpReference, QStringLiteral("R"), QStringLiteral("Справочник"), QStringLiteral("1005,TpdTestOrg,Name")},
        {rpReference, QStringLiteral("R0"), QStringLiteral("Без выбора"), QStringLiteral("1005,TpdTestOrg,Name")},
        {rpCheck, QStringLiteral("C"), QStringLiteral("Птичка")},
        {rpEnum, QStringLiteral("E"), QStringLiteral("Перечисление"), QStringLiteral("Все,Открытые")},
        {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Много"), QStringLiteral("1005,TpdTestOrg,Name")},
        {rpDate, QStringLiteral("D"), QStringLiteral("Дата")}};
    Build(params);
    model.SetText(0, QStringLiteral("тест"));
    model.SetText(2, QStringLiteral("Альфа"));
    model.SetRowID(2, IDToStr(alpha));
    model.SetText(3, QStringLiteral("текст без записи"));
    model.SetText(4, QStringLiteral("True"));
    model.SetText(5, QStringLiteral("Открытые"));
    model.Object(6)->AddPicked(QVariantList{QVariant::fromValue(beta), QVariant::fromValue(gamma)});
    model.SetText(6, model.Object(6)->GetValuesText());
    model.SetText(7, QStringLiteral("01.02.2025"));
    const QString file = Path(QStringLiteral("Settings.list"));
    SaveFilterValues(model, file);
    // Fields are separated by tabs: name, text, then what the kind needs. A reference adds its
    // identifier, or 0 without one, an enumeration adds its position, and a multi-reference adds
    // one field for each pick. Other kinds end after the text.
    EXPECT_EQ(ReadText(file),
              QStringLiteral("S\tтест\r\nR\tАльфа\t%1\r\nR0\tтекст без записи\t0\r\nC\tTrue\r\nE\tОткрытые\t1\r\n"
                             "M\tБета,O'Neil\t%2\t%3\r\nD\t01.02.2025\r\n")
                  .arg(IDToStr(alpha), IDToStr(beta), IDToStr(gamma)));

    // A second model over the same parameter list starts with empty rows, so whatever it shows
    // after loading came from the file.
    TFilterGridModel again;
    again.BuildRows(list, session);
    LoadFilterValues(again, file);
    EXPECT_EQ(again.Text(0), QStringLiteral("тест"));
    EXPECT_EQ(again.Text(2), QStringLiteral("Альфа"));
    EXPECT_EQ(again.RowID(2), IDToStr(alpha));
    EXPECT_EQ(again.Text(3), QString()) << "stored identifier 0 loads an empty row";
    EXPECT_EQ(again.Value(4), QVariant(true));
    EXPECT_EQ(again.Text(5), QStringLiteral("Открытые"));
    EXPECT_EQ(again.Object(6)->GetIDList(), model.Object(6)->GetIDList());
    EXPECT_EQ(again.Text(7), QStringLiteral("01.02.2025"));
    // TearDown frees the companions of the fixture's model alone. A local model has to free its
    // own before it goes out of scope.
    again.FreeCompanions();

    // A missing file loads nothing and reports nothing.
    TFilterGridModel empty;
    empty.BuildRows(list, session);
    LoadFilterValues(empty, Path(QStringLiteral("none.list")));
    EXPECT_EQ(empty.Text(0), QString());
    empty.FreeCompanions();
}

// Typed text of any kind reads back as it was typed: a TAB never moves the
// rest into the next field (a reference's stored identifier), and files
// written before escaping read as they stand.
TEST_F(FilterGridRows, ValuesFileKeepsAnyTypedText)
{
    Build({{rpString, QStringLiteral("S"), QStringLiteral("Строка")},
           {rpReference, QStringLiteral("R"), QStringLiteral("Справочник"), QStringLiteral("1005,TpdTestOrg,Name")}});
    const QString file = Path(QStringLiteral("Settings.list"));
    // The samples cover tabs, each form of line break, backslashes that look like escapes, a
    // backslash alone, and characters that Windows-1251 cannot hold.
    const QStringList texts{QStringLiteral("a\tb"), QStringLiteral("строка\r\nвторая\nтретья\r"),
                            QStringLiteral("C:\\temp\\new \\t \\u{41}"), QStringLiteral("中文 😀 ē"),
                            QStringLiteral("\\"), QStringLiteral("escaped\t\\escaped")};
    for (const QString &text : texts) {
        SCOPED_TRACE(text.toStdString());
        model.SetText(0, text);
        // The text carries a tab followed by beta's identifier. If the tab split the field on
        // loading, the row would point at beta, so finding alpha again shows that the text stayed
        // whole.
        model.SetText(1, QStringLiteral("x\t") + IDToStr(beta) + QStringLiteral("\t") + text);
        model.SetRowID(1, IDToStr(alpha));
        SaveFilterValues(model, file);
        TFilterGridModel again;
        again.BuildRows(list, session);
        LoadFilterValues(again, file);
        EXPECT_EQ(again.Text(0), text);
        EXPECT_EQ(again.Text(1), model.Text(1));
        EXPECT_EQ(again.RowID(1), IDToStr(alpha)) << "the reference still points at its record";
        again.FreeCompanions();
    }

    // A file of the earlier form: fields as they stand, backslashes and all.
    {
        // The inner block closes the file before it is loaded, so the written bytes are flushed by
        // then.
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write(ToCp1251(QStringLiteral("S\tC:\\temp\\new\r\nR\tАльфа\t%1\r\n").arg(IDToStr(alpha))));
    }
    TFilterGridModel old;
    old.BuildRows(list, session);
    LoadFilterValues(old, file);
    // Read as escapes, \t and \n in this path would turn into a tab and a line break. The loader
    // has to recognise that the line was written without escaping.
    EXPECT_EQ(old.Text(0), QStringLiteral("C:\\temp\\new"));
    EXPECT_EQ(old.RowID(1), IDToStr(alpha));
    old.FreeCompanions();
}

TEST_F(FilterGridRows, RequiredRowsAreCheckedUpwardsAndTheTopmostIsFocused)
{
    Build({{rpString, QStringLiteral("S"), QStringLiteral("Строка"), {}, true},
           {rpReference, QStringLiteral("R"), QStringLiteral("Справочник"), QStringLiteral("1005,TpdTestOrg,Name"), true},
           {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Много"), QStringLiteral("1005,TpdTestOrg,Name"), true},
           {rpString, QStringLiteral("F"), QStringLiteral("Свободная")}});
    QStringList hints;
    // The handler holds a reference to the local hints, so it is taken off again at the end of the
    // test, before that list is destroyed.
    SetTrayHintHandler([&hints](const QString &title, const QString &text, int) { hints.append(title + ": " + text); });
    QList<int> focused;
    QObject::connect(&model, &TFilterGridModel::focusRequested,
                     [&focused, this](const QModelIndex &index) { focused.append(model.ParamOf(index)); });
    model.SetText(1, QStringLiteral("typed"));
    EXPECT_FALSE(CheckRequiredFilterRows(model, true));
    // Rows are checked from the last to the first and each empty one asks for focus. The last
    // request wins, so focus ends on the topmost row, and the last hint names that same row.
    EXPECT_EQ(focused, (QList<int>{2, 1, 0}));
    EXPECT_EQ(hints.last(), QStringLiteral("Заполните обязательные поля: Не заполнено поле \"1. Строка*\""));
    EXPECT_EQ(model.RowStyle(1), TFilterRowStyle::Error);
    EXPECT_EQ(model.data(model.IndexOfParam(1), Qt::ForegroundRole).value<QColor>(), QColor(Qt::red));
    EXPECT_EQ(model.Text(1), QString()) << "a reference without an identifier is cleared";
    EXPECT_EQ(model.RowStyle(3), TFilterRowStyle::Normal);

    // Each kind is filled in its own way: a string by its text, a reference by its identifier, a
    // multi-reference by its picks. Row 1 passes on the identifier although its text is still
    // empty.
    model.SetText(0, QStringLiteral("x"));
    model.SetRowID(1, IDToStr(alpha));
    model.Object(2)->AddPicked(QVariant::fromValue(beta));
    hints.clear();
    EXPECT_TRUE(CheckRequiredFilterRows(model, false));
    EXPECT_TRUE(hints.isEmpty());
    // A successful check also takes the error style off rows marked by the earlier one.
    EXPECT_EQ(model.RowStyle(1), TFilterRowStyle::Normal);

    // Clearing resets more than the text: identifiers return to "0" and picks are dropped.
    // Required rows are marked as errors again at once, while the optional row 3 keeps its normal
    // style.
    ClearFilterGrid(model);
    EXPECT_EQ(model.RowID(1), QStringLiteral("0"));
    EXPECT_FALSE(model.Object(2)->HasPicks());
    EXPECT_EQ(model.Text(0), QString());
    EXPECT_EQ(model.RowStyle(0), TFilterRowStyle::Error);
    EXPECT_EQ(model.RowStyle(3), TFilterRowStyle::Normal);
    SetTrayHintHandler(nullptr);
}

TEST_F(FilterGridRows, PicksStoreTheIdentifierAndShowTheName)
{
    Build({{rpString, QStringLiteral("KOD"), QStringLiteral("Код")},
           {rpReference, QStringLiteral("R"), QStringLiteral("Справочник"), QStringLiteral("1005,TpdTestOrg,Name,VAL"),
            false, QStringLiteral("kod = '{KOD}' and name like '{value}%'")},
           {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Много"), QStringLiteral("1005,TpdTestOrg,Name"), false,
            QStringLiteral("id not in {R}")}});
    QList<int> changed;
    QObject::connect(&model, &TFilterGridModel::valueChanged, [&changed](int param) { changed.append(param); });
    model.SetText(0, QStringLiteral("A'"));
    model.SetText(1, QStringLiteral("Ал"));
    // A single pick answers with the values of the requested fields "ID;Name" in that order. The
    // empty name is shown as "ПУСТО", so the row does not look unfilled.
    books.choice = QVariantList{QVariant::fromValue(alpha), QString()};
    PickFilterRowObject(model, 1);
    ASSERT_EQ(books.requests.size(), 1);
    EXPECT_EQ(books.requests[0].KeyField, QStringLiteral("ID;Name"));
    // Other rows and the typed text are resolved before the book opens. The quote in A' is
    // doubled, which gives 'A''' inside the literal.
    EXPECT_EQ(books.requests[0].Condition, QStringLiteral("kod = 'A''' and name like 'Ал%'"));
    EXPECT_FALSE(books.requests[0].MultiSelect);
    EXPECT_EQ(books.lastFilterName, QStringLiteral("VAL"));
    EXPECT_EQ(model.RowID(1), IDToStr(alpha));
    EXPECT_EQ(model.Text(1), QStringLiteral("ПУСТО")) << "an empty display value";
    // The tag is back at 0 once the pick is over. A tag of 1 marks a running pick and makes
    // ResolveFilterRowText do nothing, so leaving it set would block later lookups.
    EXPECT_EQ(model.RowTag(1), 0);

    // A cancelled picker changes nothing.
    books.choice = QVariant();
    PickFilterRowObject(model, 1);
    EXPECT_EQ(model.RowID(1), IDToStr(alpha));

    books.choice = QVariantList{QVariant::fromValue(beta), QVariant::fromValue(alpha)};
    PickFilterRowObjects(model, 2, 0, session);
    // Picking the same records again leaves the list at two entries, yet valueChanged is still
    // sent, hence the two entries for row 2 in changed.
    PickFilterRowObjects(model, 2, 0, session);
    EXPECT_EQ(books.requests.last().Condition, QStringLiteral("id not in %1").arg(IDToStr(alpha)));
    EXPECT_EQ(books.requests.last().ListNumber, -100);
    EXPECT_TRUE(books.requests.last().MultiSelect);
    EXPECT_EQ(model.Object(2)->GetList()->GetCount(), 2);
    EXPECT_EQ(model.Text(2), QStringLiteral("Бета,Альфа"));
    // SetText and the cancelled picker send no signal; the completed picks do.
    EXPECT_EQ(changed, (QList<int>{1, 2, 2}));

    // The second button opens the value-choice form with the raw template.
    QString choiceCondition;
    SetFilterChoiceRunner([&](TFilterObject *object, TDMSession *, const QString &condition) {
        choiceCondition = condition;
        object->ClearPicks();
        object->AddPicked(QVariant::fromValue(gamma));
    });
    // The third argument is the button: 0 opens the book with a resolved condition, 1 the choice
    // form. That form gets {R} unresolved and edits the picks itself, after which the row's text
    // is rebuilt from them.
    PickFilterRowObjects(model, 2, 1, session);
    EXPECT_EQ(choiceCondition, QStringLiteral("id not in {R}"));
    EXPECT_EQ(model.Text(2), QStringLiteral("O'Neil"));
}

TEST_F(FilterGridRows, TypedValuesAndTheSummaryOfOneRow)
{
    Build({{rpString, QStringLiteral("S"), QStringLiteral("Строка")},
           {rpReference, QStringLiteral("R"), QStringLiteral("Справочник"), QStringLiteral("1005,TpdTestOrg,Name")},
           {rpEnum, QStringLiteral("E"), QStringLiteral("Перечисление"), QStringLiteral("Все,Открытые")},
           {rpCheck, QStringLiteral("C"), QStringLiteral("Птичка")},
           {rpURL, QStringLiteral("U"), QStringLiteral("Адрес")}});
    model.SetText(0, QStringLiteral("  abc "));
    model.SetText(1, QStringLiteral("Альфа"));
    model.SetRowID(1, QStringLiteral("5"));
    model.SetText(2, QStringLiteral("Открытые"));
    EXPECT_EQ(GetFilterRowValue(model, QStringLiteral("S")), QVariant(QStringLiteral("  abc ")));
    // A reference gives its stored identifier and an enumeration its position, not the text shown
    // in the row.
    EXPECT_EQ(GetFilterRowValue(model, QStringLiteral("R")), QVariant(QStringLiteral("5")));
    EXPECT_EQ(GetFilterRowValue(model, QStringLiteral("E")), QVariant(1));
    EXPECT_EQ(GetFilterRowValue(model, QStringLiteral("s")), QVariant()) << "names match exactly";
    // The summary trims the text, while the value above keeps its spaces. Rows without a value,
    // here the check box and the address, are left out, and each entry ends with a space.
    EXPECT_EQ(GetFilterRowsCaption(model),
              QStringLiteral("(Строка = abc) (Справочник = Альфа) (Перечисление = Открытые) "));
    // The chooser returns a path at once, so no dialog opens. The row takes the path as its text.
    SetFilterFileChooser([](const QString &) { return QStringLiteral("/tmp/a.txt"); });
    PickFilterRowFile(model, 4);
    EXPECT_EQ(model.Text(4), QStringLiteral("/tmp/a.txt"));
}

TEST_F(FilterGridRows, DeleteKeyAndTypedTextOfReferenceRows)
{
    // The fourth item is left empty so that 2 lands in fifth place as the option. The settings of
    // row 1 stop after three items, which matters for the lookup at the end.
    Build({{rpReference, QStringLiteral("R"), QStringLiteral("Организация"), QStringLiteral("1005,TpdTestOrg,Name,,2")},
           {rpReferenceMulti, QStringLiteral("M"), QStringLiteral("Много"), QStringLiteral("1005,TpdTestOrg,Name")},
           {rpString, QStringLiteral("S"), QStringLiteral("Строка")}});
    model.SetText(0, QStringLiteral("Альфа"));
    model.SetRowID(0, IDToStr(alpha));
    model.Object(1)->AddPicked(QVariant::fromValue(beta));
    model.SetText(1, QStringLiteral("Бета"));
    EXPECT_TRUE(HandleFilterGridDeleteKey(model, 0));
    EXPECT_TRUE(HandleFilterGridDeleteKey(model, 1));
    // A string row returns false: the key is left to ordinary editing. Reference rows return true
    // and lose their text together with the identifier or the picks.
    EXPECT_FALSE(HandleFilterGridDeleteKey(model, 2));
    EXPECT_EQ(model.RowID(0), QStringLiteral("0"));
    EXPECT_EQ(model.Text(0), QString());
    EXPECT_FALSE(model.Object(1)->HasPicks());

    // One match is stored and shown by its display field.
    books.matches = {gamma};
    model.SetText(0, QStringLiteral("o'n"));
    ResolveFilterRowText(model, 0);
    EXPECT_EQ(books.found, QStringList{QStringLiteral("2 o'n")}) << "the option item selects the lookup";
    EXPECT_EQ(model.RowID(0), IDToStr(gamma));
    EXPECT_EQ(model.Text(0), QStringLiteral("O'Neil"));

    // None: the question; No clears the row, Yes opens the book without a condition.
    books.matches.clear();
    // The identifier from the previous lookup is dropped first, so the row holds typed text
    // without a record, which is the state the lookup is meant for.
    model.SetRowID(0, QStringLiteral("0"));
    model.SetText(0, QStringLiteral("нет"));
    // Answers are queued before the call, because the question is asked and answered inside
    // ResolveFilterRowText.
    answers.answers = {mrNo};
    ResolveFilterRowText(model, 0);
    EXPECT_EQ(answers.questions.last(), QStringLiteral("Вопрос: Организация нет не найдена. Выбрать из справочника?"));
    EXPECT_EQ(model.Text(0), QString());
    EXPECT_TRUE(books.requests.isEmpty());
    model.SetText(0, QStringLiteral("нет"));
    answers.answers = {mrYes};
    books.choice = QVariantList{QVariant::fromValue(beta), QStringLiteral("Бета")};
    ResolveFilterRowText(model, 0);
    ASSERT_EQ(books.requests.size(), 1);
    EXPECT_EQ(books.requests[0].Condition, QString());
    EXPECT_EQ(model.RowID(0), IDToStr(beta));
    EXPECT_EQ(model.Text(0), QStringLiteral("Бета"));

    // Nothing while a pick runs, and nothing for settings without all five items.
    model.SetRowTag(0, 1);
    model.SetText(0, QStringLiteral("x"));
    ResolveFilterRowText(model, 0);
    model.SetRowTag(0, 0);
    model.SetText(1, QStringLiteral("x"));
    // Row 1 has no option item to select a lookup, so its typed text is not searched. Together
    // with the running pick above, this leaves the number of lookups at 3.
    ResolveFilterRowText(model, 1);
    EXPECT_EQ(books.found.size(), 3) << "one lookup for each of the three answers above";
}
