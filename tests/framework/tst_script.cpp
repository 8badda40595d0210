/*
 * Runs short Pascal texts through the script engine and compares the text of Result, or the exact
 * error message and position, with what is expected. A run sets the text, adds host variables,
 * compiles and executes; the helpers below wrap that path, and tests that need more than Result
 * drive TScript themselves. Compile errors come back as values from Compile, while run-time errors
 * arrive as Exception thrown by Execute. The cache of compiled texts and the list of registered
 * modules outlive a single TScript, so the tests that touch them clear the cache first or
 * unregister their module at the end.
 */
#include "script/script_engine.h"

#include "fw_errors.h"

#include <QThread>

#include <gtest/gtest.h>

namespace {

// Runs a script and returns the text of Result; a compile error comes back
// as "compile: message at line:column".
QString RunScript(const QString &text, const std::function<void(TScript &)> &setup = {})
{
    // setup runs after SetText but before Compile, because the compiler must already know the
    // host's variables to resolve their names. An Exception thrown by Execute is not caught here
    // and reaches the caller, so a test that expects a run-time error has to catch it around this
    // call.
    TScript script;
    script.SetText(text);
    if (setup)
        setup(script);
    if (!script.Compile())
        return QStringLiteral("compile: %1 at %2").arg(script.ErrorMsg(), script.ErrorPos());
    script.Execute();
    return script.ResultText();
}

QString Expr(const QString &expression)
{
    // The fixed prefix is 16 characters long, so an error at the first character of the expression
    // is reported at 1:17. Percent signs inside the expression, as in Format patterns, survive
    // because arg is applied once and does not scan the inserted text again.
    return RunScript(QStringLiteral("begin Result := %1; end.").arg(expression));
}

// Runs a script that the engine must stop with message.
void ExpectStop(const char *text, const char *message, qint64 stepLimit = 0)
{
    // The text must compile, so that what is tested is the stop during Execute. With stepLimit 0
    // the engine keeps its own limit. A failed ASSERT leaves just this helper, and a loop in the
    // calling test goes on with its next case.
    TScript script;
    if (stepLimit > 0)
        script.SetStepLimit(stepLimit);
    script.SetText(QString::fromUtf8(text));
    ASSERT_TRUE(script.Compile()) << text << script.ErrorMsg().toStdString();
    try {
        script.Execute();
        ADD_FAILURE() << "no error: " << text;
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QString::fromUtf8(message)) << text;
    }
}

} // namespace

TEST(ScriptLanguage, ExpressionsFollowPascalRules)
{
    // The sign of mod follows the left operand, so -7 mod 3 is -1. A numeric string added to a
    // number is converted, which makes '10' + 5 equal 15. Real results are shown with 15
    // significant digits, which hides the binary rounding of 0.1 + 0.2. Adding 1 to the largest
    // 64-bit integer goes over to a real number instead of wrapping to a negative one.
    struct Case
    {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"1 + 2 * 3", "7"},
        {"(1 + 2) * 3", "9"},
        {"7 div 2", "3"},
        {"-7 mod 3", "-1"},
        {"7 / 2", "3.5"},
        {"'a' + 'b' + #39 + #13#10", "ab'\r\n"},
        {"'it''s'", "it's"},
        {"$FF", "255"},
        {"1.5e3", "1500"},
        {"(1 < 2) and not (3 = 4)", "True"},
        {"(1 > 2) or (2 >= 2)", "True"},
        {"5 xor 3", "6"},
        {"1 shl 4", "16"},
        {"'abc' < 'abd'", "True"},
        {"3 in [1, 2, 3]", "True"},
        {"5 in [1..4]", "False"},
        {"'x' in ['a'..'z']", "True"},
        {"-(2 + 3)", "-5"},
        {"'10' + 5", "15"},
        {"0.1 + 0.2", "0.3"},
        {"9223372036854775807 + 1", "9.22337203685478E18"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Expr(QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected)) << c.expression;
}

TEST(ScriptLanguage, StatementsAndLocalRoutines)
{
    const QString text = QStringLiteral(R"(
program Test;
var
  i, Total: Integer;
  S: string;
  A: array[1..3] of string;
  L: TStringList;

function Twice(X: Integer; Suffix: string = '!'): string;
begin
  Result := IntToStr(X * 2) + Suffix;
end;

procedure AddTo(var Acc: Integer; N: Integer);
begin
  Acc := Acc + N;
end;

function Fact(N: Integer): Integer;
begin
  if N <= 1 then
    Fact := 1
  else
    Fact := N * Fact(N - 1);
end;

begin
  Total := 0;
  for i := 1 to 10 do
  begin
    if i = 8 then Break;
    if i mod 2 = 0 then Continue;
    AddTo(Total, i);
  end;
  S := '';
  i := 3;
  while i > 0 do begin S := S + IntToStr(i); i := i - 1; end;
  repeat i := i + 1 until i >= 2;
  for i := 3 downto 1 do A[i] := Twice(i);
  case Total of
    0: S := S + ' zero';
    1..20: S := S + ' small';
  else
    S := S + ' big';
  end;
  L := TStringList.Create;
  L.Add('x'); L.Add('y');
  Result := IntToStr(Total) + ' ' + S + ' ' + A[1] + A[3] + Twice(1, '?') + ' ' + IntToStr(Fact(5))
    + ' ' + L.CommaText + IntToStr(i);
  L.Free;
end.
)");
    // Total is 1 + 3 + 5 + 7 = 16, since even numbers are skipped and 8 leaves the loop. The while
    // loop writes 321, and 16 falls in the range 1..20. A[1] and A[3] are 2! and 6! through the
    // default suffix, while the explicit one gives 2?. The last 1 is i, which keeps its final
    // value after the downto loop.
    EXPECT_EQ(RunScript(text), QStringLiteral("16 321 small 2!6!2? 120 x,y1"));
}

TEST(ScriptLanguage, NamesAreCaseInsensitive)
{
    // The host adds the variable and its type in lower case while the script writes FilterValue,
    // so the lookup has to ignore case on both sides: 2 + 40 gives 42.
    EXPECT_EQ(RunScript(QStringLiteral("VAR x: INTEGER; BEGIN X := 2; result := inttostr(x + FilterValue); END."),
                  [](TScript &s) { s.AddVariable(QStringLiteral("filtervalue"), QStringLiteral("integer"), 40); }),
              QStringLiteral("42"));
}

TEST(ScriptLanguage, TryExceptAndRaise)
{
    const QString text = QStringLiteral(R"(
var S: string;
begin
  try
    raise Exception.Create('boom');
  except
    on E: Exception do S := 'caught ' + E.Message;
  end;
  try
    S := S + IntToStr(1 div 0);
  except
    S := S + ' / ' + ExceptionMessage;
  end;
  try
    S := S + ' a';
  finally
    S := S + ' f';
  end;
  Result := S;
end.)");
    // The division fails before the assignment to S is made, so S still holds "caught boom" when
    // the bare except part appends ExceptionMessage. The finally part also runs when nothing was
    // raised, which adds the last f.
    EXPECT_EQ(RunScript(text), QStringLiteral("caught boom / Деление на ноль a f"));
}

TEST(ScriptLanguage, CompileErrorsCarryLineAndColumn)
{
    // Lines and columns count from 1. A missing semicolon is reported at the token found in its
    // place, here the second Result at 3:3, and not at the end of the line before. An unclosed
    // string or comment is reported where it opens, and a wrong parameter count at the name of the
    // function.
    struct Case
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"begin\n  Result := Foo;\nend.", "compile: Неизвестный идентификатор: Foo at 2:13"},
        {"begin\n  Result := 1\n  Result := 2;\nend.", "compile: Ожидается ';', найдено 'Result' at 3:3"},
        {"var x: Bogus;\nbegin end.", "compile: Неизвестный тип Bogus at 1:8"},
        {"begin Result := Copy('a'); end.", "compile: Неверное число параметров при вызове Copy at 1:17"},
        {"begin Result := 'abc; end.", "compile: Незакрытая строка at 1:17"},
        {"begin { never closed end.", "compile: Незакрытый комментарий at 1:7"},
        {"begin x := 1 end.", "compile: Неизвестный идентификатор: x at 1:7"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunScript(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(ScriptLanguage, RunTimeErrorsPassThroughWithPosition)
{
    TScript script;
    script.SetText(QStringLiteral("var s: string;\nbegin\n  s := 'a';\n  s := s + IntToStr(StrToInt('x1'));\nend."));
    ASSERT_TRUE(script.Compile());
    try {
        script.Execute();
        FAIL() << "no error";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("'x1' не является целым числом"));
    }
    // The position of a run-time error is that of the statement, column 3, and not that of the
    // StrToInt call further along the line. It can still be read from the script after Execute has
    // thrown.
    EXPECT_EQ(script.ErrorPos(), QStringLiteral("4:3"));
}

TEST(ScriptHost, TypedVariablesArraysAndObjects)
{
    // ids is passed by pointer and stays a local of the test, so it has to outlive the run. It is
    // declared before the script for that reason.
    QStringList ids = {QStringLiteral("10"), QStringLiteral("20")};
    const QString text = QStringLiteral(R"(
var i: Integer; s: string;
begin
  s := '';
  for i := VarArrayLowBound(Filter, 1) to VarArrayHighBound(Filter, 1) do
    s := s + VarToStr(Filter[i]) + ';';
  s := s + IntToStr(Org_list.Count) + Org_list.Strings[1] + Org_list[0] + IntToStr(Org_list.IndexOf('20'));
  Org_list.Add('30');
  if Flag and (Amount > 1.5) and (Dat = EncodeDate(2024, 1, 31)) then s := s + ' ok';
  Result := s;
end.)");
    TScript script;
    script.SetText(text);
    // The list becomes a variant array that the script walks by its bounds. The empty QVariant
    // turns into an empty text, so the loop yields "a;2;;".
    script.AddVariable(QStringLiteral("Filter"), QStringLiteral("Variant"),
                       QVariantList{QStringLiteral("a"), 2, QVariant()});
    script.AddObject(QStringLiteral("Org_list"), &ids);
    script.AddVariable(QStringLiteral("Flag"), QStringLiteral("Boolean"), true);
    // The declared type decides the conversion: the text 2,5 with a decimal comma becomes the
    // number 2.5, which is what makes Amount > 1.5 true.
    script.AddVariable(QStringLiteral("Amount"), QStringLiteral("double"), QStringLiteral("2,5"));
    script.AddVariable(QStringLiteral("Dat"), QStringLiteral("TDateTime"), QVariant(QDate(2024, 1, 31)));
    ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
    script.Execute();
    // After "a;2;;" come the count 2, the items 20 and 10, and the index 1 of '20', which together
    // read 220101. The ending " ok" appears only if the flag, the number and the date all arrived
    // with their proper types.
    EXPECT_EQ(script.ResultText(), QStringLiteral("a;2;;220101 ok"));
    EXPECT_EQ(ids.size(), 3); // the host's list was changed in place
}

TEST(ScriptHost, VariablesReplaceAndResultIsImplicit)
{
    TScript script;
    // The text has neither begin and end nor a declaration of Result, so a bare list of statements
    // must be accepted. Execute is called without Compile and therefore has to compile the text
    // itself.
    script.SetText(QStringLiteral("Result := Name + '/' + Name;"));
    script.AddVariable(QStringLiteral("Name"), QStringLiteral("string"), QStringLiteral("a"));
    // Adding a name that differs only in case replaces the earlier variable, so both uses of Name
    // read b.
    script.AddVariable(QStringLiteral("NAME"), QStringLiteral("string"), QStringLiteral("b"));
    script.Execute();
    EXPECT_EQ(script.ResultText(), QStringLiteral("b/b"));
    // A second run with a new value reuses the compiled text.
    script.SetVariable(QStringLiteral("name"), QStringLiteral("c"));
    script.Execute();
    EXPECT_EQ(script.ResultText(), QStringLiteral("c/c"));
}

TEST(ScriptHost, CompiledTextIsCachedAcrossScripts)
{
    // Earlier tests in the same process leave their texts in the cache, so the count checked at
    // the end is meaningful only after clearing it.
    ClearScriptCache();
    const QString text = QStringLiteral("begin Result := X * 2; end.");
    // Each pass has a script of its own with the same text and the same variable declaration but
    // another value. The results 2, 4 and 6 together with a single cache entry show that the value
    // of X is not kept in the shared compiled text.
    for (int i = 1; i <= 3; ++i) {
        TScript script;
        script.SetText(text);
        script.AddVariable(QStringLiteral("X"), QStringLiteral("Integer"), i);
        script.Execute();
        EXPECT_EQ(script.ResultText(), QString::number(i * 2));
    }
    EXPECT_EQ(ScriptCacheSize(), 1);
}

TEST(ScriptHost, ModulesRegisterFunctionsWithDeclarations)
{
    // A module can offer a function in two ways: one added with a category and description is
    // carried out by CallMethod, one added with a callable goes straight to that callable.
    class TTestModule : public TScriptModule
    {
    public:
        TTestModule()
        {
            // The declaration text also supplies the defaults, so args holds an entry for Loud
            // when the script leaves it out, and CallMethod may read args[1] without checking the
            // size.
            AddMethod(QStringLiteral("function Greet(Name: string; Loud: Boolean = False): String"), QStringLiteral("Test"),
                      QStringLiteral("Приветствие"));
            // This declaration separates its parameters with commas instead of semicolons and must
            // be accepted all the same. The call passes two arguments, a[2] is filled with the
            // default 0, and 1.5 + 0 gives 1.5.
            AddMethod(QStringLiteral("function RoundCurDigit(e: Extended, CurrencyID: String, TypeOpl: integer = 0): Extended"),
                      [](TScriptArgs &a) { return TScriptValue(a[0]->toDouble() + a[2]->toDouble()); });
        }
        QString last;

    protected:
        TScriptValue CallMethod(const QString &upperName, TScriptArgs &args) override
        {
            last = upperName;
            const QString text = QStringLiteral("hello ") + args[0]->toString();
            return TScriptValue(args[1]->toBool() ? text.toUpper() : text);
        }
    };
    // The test keeps its own share of the module to read last after the run and to name the module
    // when unregistering it.
    auto module = std::make_shared<TTestModule>();
    RegisterScriptModule(module);
    EXPECT_EQ(Expr(QStringLiteral("greet('bob') + '|' + GREET('ann', True) + '|' + FloatToStr(RoundCurDigit(1.5, '1'))")),
              QStringLiteral("hello bob|HELLO ANN|1.5"));
    // RoundCurDigit is the last call in the expression, yet last still holds GREET, because the
    // callable bypasses CallMethod. The name arrives in upper case however the script spells it.
    EXPECT_EQ(module->last, QStringLiteral("GREET"));
    bool listed = false;
    for (const auto &info : ScriptFunctionList()) {
        if (info.name == QLatin1String("Greet"))
            listed = info.category == QLatin1String("Test") && info.description == QStringLiteral("Приветствие");
    }
    EXPECT_TRUE(listed);
    // The registry is shared with the other tests, so the module has to go before this one ends.
    // After that the name is unknown to the compiler again.
    UnregisterScriptModule(module.get());
    EXPECT_EQ(Expr(QStringLiteral("Greet('x')")), QStringLiteral("compile: Неизвестный идентификатор: Greet at 1:17"));
}

TEST(ScriptSandbox, RunawayScriptsStopWithAnError)
{
    // The length limit lies above 16,000,001 characters, which the format test below produces, and
    // no higher than 18,000,000, which inserting the 9,000,000 character text into itself would
    // need. In the FormatDateTime case the pattern has 1,048,576 letters c, and each grows into a
    // whole date and time, so a pattern within the limit still gives a text beyond it.
    struct Case
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"begin while True do ; end.", "Скрипт выполняется слишком долго и прерван"},
        {"function F(X: Integer): Integer; begin Result := F(X + 1); end; begin Result := F(1); end.",
         "Слишком глубокая рекурсия в скрипте"},
        {"var s: string; begin s := 'xxxxxxxxxxxxxxxx'; while True do s := s + s; end.",
         "Слишком длинная строка в скрипте"},
        // The script's own except does not swallow the engine's limits.
        {"begin try while True do ; except Result := 'swallowed'; end; end.",
         "Скрипт выполняется слишком долго и прерван"},
        // Library functions check the length of a text before they make it.
        {"begin Result := Format('%.999999999f', [1.5]); end.", "Слишком длинная строка в скрипте"},
        {"begin Result := Format('%.999999999d', [1]); end.", "Слишком длинная строка в скрипте"},
        {"begin Result := Format('%*s', [2000000000, 'x']); end.", "Слишком длинная строка в скрипте"},
        {"begin Result := Format('%99999999999999999999s', ['x']); end.", "Слишком длинная строка в скрипте"},
        {"var s: string; i: Integer; begin s := 'c '; for i := 1 to 20 do s := s + s;\n"
         "Result := FormatDateTime(s, 45000.5); end.",
         "Слишком длинная строка в скрипте"},
        {"begin Result := IntToHex(1, 2000000000); end.", "Слишком длинная строка в скрипте"},
        {"var s: string; begin s := StringOfChar('x', 9000000); Insert(s, s, 1); end.",
         "Слишком длинная строка в скрипте"},
        {"begin try Result := IntToHex(1, 20000000); except Result := 'swallowed'; end; end.",
         "Слишком длинная строка в скрипте"},
        // Making long texts counts against the steps: a loop of large
        // results cannot stall the program within the step limit.
        {"var t: string; i: Integer; begin for i := 1 to 100000 do t := IntToHex(i, 1000000); end.",
         "Скрипт выполняется слишком долго и прерван"},
        {"var t: string; i: Integer; begin for i := 1 to 100000 do t := Format('%1000000d', [i]); end.",
         "Скрипт выполняется слишком долго и прерван"},
    };
    // The low step limit ends the endless loops quickly. The cases about length must reach their
    // own message before the steps run out.
    for (const auto &c : cases)
        ExpectStop(c.text, c.message, 200000);
}

// Long patterns are formatted in linear time.
TEST(ScriptLibrary, LongFormatPatternsTakeLinearTime)
{
    // The result has 8,000,000 digits on each side of the point, so 16,000,001 characters.
    EXPECT_EQ(Expr(QStringLiteral("Length(FormatFloat(StringOfChar('0', 8000000) + '.' + StringOfChar('0', 8000000), 1))")),
              QStringLiteral("16000001"));
    // 3,000,000 digits form 1,000,000 groups with 999,999 separators between them, hence 3,999,999
    // characters.
    EXPECT_EQ(Expr(QStringLiteral("Length(FormatFloat(',' + StringOfChar('0', 3000000), 1))")),
              QStringLiteral("3999999"));
    EXPECT_EQ(Expr(QStringLiteral("Length(Format('%.5000000f', [1.25]))")), QStringLiteral("5000002"));
    EXPECT_EQ(Expr(QStringLiteral("Copy(Format('%.500f', [1.25]), 1, 6)")), QStringLiteral("1.2500"));
    EXPECT_EQ(Expr(QStringLiteral("FormatFloat('#,##0.00', 1234567.891)")), QStringLiteral("1 234 567.89"));
}

// Long operator chains, as generated texts have them, neither overflow the
// stack when evaluated nor when the tree is destroyed.
TEST(ScriptSandbox, LongOperatorChainsRunFlat)
{
    QString sum = QStringLiteral("1");
    QString text = QStringLiteral("'a'");
    QString both = QStringLiteral("True");
    // The loop starts at 1 because each text already holds its first operand, which makes 60000
    // operands in all. In both, and binds tighter than or, so the first group True and True
    // decides the value, whatever the later groups give.
    for (int i = 1; i < 60000; ++i) {
        sum += QStringLiteral("+1");
        text += QStringLiteral("+'a'");
        both += i % 2 ? QStringLiteral(" and True") : QStringLiteral(" or False");
    }
    EXPECT_EQ(Expr(sum), QStringLiteral("60000"));
    EXPECT_EQ(Expr(QStringLiteral("Length(") + text + QLatin1Char(')')), QStringLiteral("60000"));
    EXPECT_EQ(Expr(QStringLiteral("BoolToStr(") + both + QStringLiteral(", True)")), QStringLiteral("True"));
    // Mixed levels keep precedence and the early stop of and/or.
    EXPECT_EQ(Expr(QStringLiteral("2 + 3 * 4 - 10 div 3 * 2")), QStringLiteral("8"));
    // Evaluating 1 div 0 would raise an error, so getting a value at all proves that the right
    // operand was skipped.
    EXPECT_EQ(Expr(QStringLiteral("BoolToStr((1 > 2) and (1 div 0 = 1) and True, True)")), QStringLiteral("False"));
    EXPECT_EQ(Expr(QStringLiteral("BoolToStr(True or (1 div 0 = 1) or False, True)")), QStringLiteral("True"));
}

// What a run holds is bounded: many long texts stop it with the engine's
// message instead of taking the machine's memory, and so do huge arrays.
TEST(ScriptSandbox, MemoryOfARunIsBounded)
{
    // The first case asks for twenty separate texts, 320,000,000 characters together, each within
    // the limit for a single text. The second empties its array before every resize, so it never
    // holds more than about 9,000,020 elements at once and must still be stopped. The third makes
    // two arrays of 10,000,000 elements, as both bounds are included.
    const struct
    {
        const char *text;
        const char *message;
    } cases[] = {
        {"var a: array[1..20] of string; i: Integer;\n"
         "begin for i := 1 to 20 do a[i] := StringOfChar(Chr(64 + i), 16000000); end.",
         "Недостаточно памяти для выполнения скрипта"},
        {"var a: array of Variant; i: Integer;\n"
         "begin for i := 1 to 20 do begin SetLength(a, 0); SetLength(a, 9000000 + i); end; end.",
         "Недостаточно памяти для выполнения скрипта"},
        {"var a, b, c, d, e: Variant;\n"
         "begin a := VarArrayCreate([0, 9999999], 12); b := VarArrayCreate([0, 9999999], 12); end.",
         "Недостаточно памяти для выполнения скрипта"},
    };
    for (const auto &c : cases)
        ExpectStop(c.text, c.message);
    // A static array type is made whole with its variable: its size is
    // refused when the text is compiled.
    TScript huge;
    huge.SetText(QStringLiteral("var a: array[0..999, 0..999999] of Integer; begin end."));
    // The type has 1000 * 1,000,000 elements. The refusal has to come from Compile, before
    // anything is allocated for a run.
    EXPECT_FALSE(huge.Compile());
    EXPECT_EQ(huge.ErrorMsg(), QStringLiteral("Слишком большой массив"));
    // Ordinary work stays well inside.
    EXPECT_EQ(RunScript(QStringLiteral("var a: array[1..5] of string; i: Integer; begin "
                                       "for i := 1 to 5 do a[i] := StringOfChar('x', 1000000); "
                                       "Result := IntToStr(Length(a[1]) + Length(a[5])); end.")),
              QStringLiteral("2000000"));
}

// Recursion stops before the thread's stack does, also on a thread with a
// small stack.
TEST(ScriptSandbox, RecursionStopsBeforeTheStackRunsOut)
{
    QString message;
    // The script is created, compiled and run inside the thread, so all of its work uses the small
    // stack. The exception is caught there too, since one that left the thread's function would
    // end the program. message is read only after wait has returned.
    QThread *thread = QThread::create([&] {
        TScript script;
        script.SetText(QStringLiteral(
            "function F(X: Integer): Integer; begin if X > 0 then Result := ((((F(X - 1) + 1)))) else Result := 0; end;\n"
            "begin Result := IntToStr(F(350)); end."));
        try {
            script.Execute();
            message = script.ResultText();
        } catch (const Exception &e) {
            message = e.message();
        }
    });
    // The stack size takes effect only when set before start.
    thread->setStackSize(256 * 1024);
    thread->start();
    // On a timeout the ASSERT returns before the delete, because destroying a QThread that is
    // still running aborts the program.
    ASSERT_TRUE(thread->wait(QDeadlineTimer(120000)));
    delete thread;
    EXPECT_EQ(message, QStringLiteral("Слишком глубокая рекурсия в скрипте"));
    // The same script on an ordinary stack runs to its end.
    EXPECT_EQ(RunScript(QStringLiteral(
                  "function F(X: Integer): Integer; begin if X > 0 then Result := ((((F(X - 1) + 1)))) else Result := 0; end;\n"
                  "begin Result := IntToStr(F(350)); end.")),
              QStringLiteral("350"));
}

// Some 40,000 nested operators, brackets, calls or statements are refused
// with the engine's message when compiled, even on a thread with a small
// stack, instead of taking the program down.
TEST(ScriptSandbox, DeepNestingIsACompileErrorNotACrash)
{
    constexpr int Depth = 40000;
    const QString brackets = QString(Depth, QLatin1Char('(')) + QLatin1Char('1') + QString(Depth, QLatin1Char(')'));
    QString unary;
    QString calls = QStringLiteral("1");
    for (int i = 0; i < Depth; ++i) {
        unary += QStringLiteral("-not ");
        calls = QStringLiteral("Abs(") + calls + QLatin1Char(')');
    }
    unary += QLatin1Char('1');
    // 40,000 begin are closed by 39,999 "end; " and the final "end.", so the text is well formed
    // and depth is the only reason to refuse it.
    const QString blocks =
        QStringLiteral("begin ").repeated(Depth) + QStringLiteral("end; ").repeated(Depth - 1) + QStringLiteral("end.");
    const QString ifs = QStringLiteral("begin ") + QStringLiteral("if True then ").repeated(Depth) +
                        QStringLiteral("Result := 1; end.");
    const QStringList texts{QStringLiteral("begin Result := %1; end.").arg(brackets),
                            QStringLiteral("begin Result := %1; end.").arg(unary),
                            QStringLiteral("begin Result := %1; end.").arg(calls), blocks, ifs};
    for (const QString &text : texts) {
        QString message;
        // Starting from true makes the check below fail if the thread never got as far as Compile.
        bool compiled = true;
        QThread *thread = QThread::create([&] {
            TScript script;
            script.SetText(text);
            compiled = script.Compile();
            message = script.ErrorMsg();
        });
        thread->setStackSize(512 * 1024);
        thread->start();
        ASSERT_TRUE(thread->wait(QDeadlineTimer(120000)));
        delete thread;
        EXPECT_FALSE(compiled) << text.left(40).toStdString();
        // Nested blocks and if statements give the same message as nested expressions, although
        // its wording speaks of expressions alone.
        EXPECT_EQ(message, QStringLiteral("Слишком глубокая вложенность выражений")) << text.left(40).toStdString();
    }
    // Ordinary nesting compiles and runs.
    EXPECT_EQ(Expr(QStringLiteral("((((((((((1 + 2))))))))))")), QStringLiteral("3"));
}

TEST(ScriptSandbox, NoFileProcessOrNetworkFunctions)
{
    // These names must be unknown to the compiler, so the text is refused before any of it runs.
    // Only the start of the message is compared, as the rest holds the name itself.
    for (const char *name : {"LoadFromFile", "FileExists", "DeleteFile", "ShellExecute", "WinExec", "CreateOleObject",
                             "ShowMessage", "Exec", "AssignFile", "Rewrite"}) {
        const QString result = RunScript(QStringLiteral("begin %1('x'); end.").arg(QString::fromLatin1(name)));
        EXPECT_TRUE(result.startsWith(QStringLiteral("compile: Неизвестный идентификатор"))) << name;
    }
    try {
        // Members of an object are looked up when the statement runs, not when the text is
        // compiled. The error is therefore an Exception that passes through RunScript; a compile
        // error would come back as text and reach ADD_FAILURE.
        RunScript(QStringLiteral("var L: TStringList; begin L := TStringList.Create; L.LoadFromFile('/etc/passwd'); end."));
        ADD_FAILURE() << "a string list read a file";
    } catch (const Exception &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Неизвестное свойство или метод LoadFromFile класса TStringList"));
    }
}

TEST(ScriptLibrary, TextNumberAndDateFunctions)
{
    // Copy counts from 1, treats a start of 0 as 1 and gives an empty text past the end.
    // StrToFloat takes a decimal comma, while FloatToStr writes a point. In a three-part
    // FormatFloat pattern the second part formats the value without its sign, so -3 becomes
    // (3.00), and -0.4 rounded to 0 loses its minus. Format gives 1.00 for 1.005, because the
    // stored binary value lies slightly below it.
    struct Case
    {
        const char *expression;
        const char *expected;
    } cases[] = {
        {"Copy('abcdef', 2, 3)", "bcd"},
        {"Copy('abc', 0, 2)", "ab"},
        {"Copy('abc', 5, 1)", ""},
        {"Copy('abcdef', 3)", "cdef"},
        {"Pos('cd', 'abcdcd')", "3"},
        {"Pos('x', 'abc')", "0"},
        {"Length('abc') + Length(VarArrayOf([1, 2]))", "5"},
        {"'[' + Trim('  a b ' + #9) + ']'", "[a b]"},
        {"UpperCase('абв abc') + LowerCase('ÄБ')", "АБВ ABCäб"},
        {"QuotedStr('O''Brien')", "'O''Brien'"},
        {"IntToStr(StrToIntDef('x', -1)) + FloatToStr(StrToFloat('1,25'))", "-11.25"},
        {"FormatFloat('0.00', 2.5)", "2.50"},
        {"FormatFloat('#,##0.00', 1234567.891)", "1 234 567.89"},
        {"FormatFloat('0.##', 2.5)", "2.5"},
        {"FormatFloat('0', -0.4)", "0"},
        {"FormatFloat('0.00;(0.00);zero', -3)", "(3.00)"},
        {"FormatFloat('0.00;(0.00);zero', 0)", "zero"},
        {"Format('%s=%d, %.2f %5s|%-3s|', ['a', 7, 1.005, 'r', 'l'])", "a=7, 1.00     r|l  |"},
        {"FormatDateTime('dd.mm.yyyy hh:nn:ss', EncodeDate(2024, 2, 9) + EncodeTime(7, 5, 3, 0))", "09.02.2024 07:05:03"},
        {"FormatDateTime('yyyy-mm-dd \"at\" h:mm', EncodeDate(2024, 12, 31) + 0.5)", "2024-12-31 at 12:00"},
        {"DateToStr(EncodeDate(2024, 1, 31) + 1)", "01.02.2024"},
        {"DateToStr(IncMonth(EncodeDate(2024, 1, 31)))", "29.02.2024"},
        {"DateTimeToStr(StrToDateTime('05.03.2024 10:20'))", "05.03.2024 10:20:00"},
        {"FloatToStr(EncodeDate(2024, 1, 2) - EncodeDate(2024, 1, 1))", "1"},
        {"IntToStr(DayOfWeek(EncodeDate(2024, 6, 2)))", "1"},
        {"IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Trunc(-2.7))", "24-2"},
        {"VarIsNull(Null) and not VarIsNull('')", "True"},
        {"VarToStr('a' + Null)", ""},
        {"Chr(65) + IntToStr(Ord('B'))", "A66"},
        {"IntToHex(255, 4)", "00FF"},
        {"BoolToStr(True, True) + BoolToStr(False)", "True0"},
    };
    // In date patterns mm means months, but minutes right after h. IncMonth cuts January 31 to the
    // last day of February, and DayOfWeek counts from Sunday as 1. Round takes halves to the even
    // number, so 2.5 gives 2 and 3.5 gives 4, while Trunc(-2.7) drops the fraction to -2. Adding
    // Null to a text gives Null, which VarToStr shows as empty.
    for (const auto &c : cases)
        EXPECT_EQ(Expr(QString::fromUtf8(c.expression)), QString::fromUtf8(c.expected)) << c.expression;
}

TEST(ScriptLanguage, ArraysStringsAndVarParameters)
{
    const QString text = QStringLiteral(R"(
var
  A, B: array[1..3] of Integer;
  M: array[0..1, 0..1] of string;
  D: array of string;
  S, T: string;
  Y, Mo, Dd: Word;
  i: Integer;

procedure Forw(var X: string); forward;

function Find(const Key: string): Integer;
var k: Integer;
begin
  Result := -1;
  for k := Low(D) to High(D) do
    if D[k] = Key then Exit(k);
end;

procedure Forw(var X: string);
begin
  X := X + '!';
end;

begin
  for i := 1 to 3 do A[i] := i * 10;
  B := A;
  B[1] := 99;
  M[1, 0] := 'm';
  SetLength(D, 3);
  D[0] := 'x'; D[1] := 'y'; D[2] := 'z';
  S := 'hello';
  S[1] := 'H';
  Delete(S, 2, 1);
  Insert('e', S, 2);
  Forw(S);
  Inc(A[2], 5);
  DecodeDate(EncodeDate(2023, 7, 14), Y, Mo, Dd);
  case S[1] of
    'a'..'G': T := 'low';
    'H': T := 'H';
  end;
  Result := IntToStr(A[1]) + ',' + IntToStr(B[1]) + ',' + IntToStr(A[2]) + ',' + M[1, 0] + ',' + S + ','
    + IntToStr(Find('z')) + IntToStr(Find('q')) + ',' + IntToStr(Y) + '-' + IntToStr(Mo) + '-' + IntToStr(Dd) + ',' + T;
end.
)");
    // Assigning A to B copies the elements, so B[1] := 99 leaves A[1] at 10, and Inc makes A[2]
    // 25. S goes from Hello to Hllo and back to Hello, then Forw adds the mark through its var
    // parameter. The dynamic array counts from 0, so z is found at 2, and q leaves the preset -1.
    EXPECT_EQ(RunScript(text), QStringLiteral("10,99,25,m,Hello!,2-1,2023-7-14,H"));
}

TEST(ScriptObjects, StringListTextsFollowThePlatformRules)
{
    const QString text = QStringLiteral(R"(
var L: TStringList;
begin
  L := TStringList.Create;
  L.CommaText := 'a,"b c",,"d""e"';
  L.Values['k'] := 'v';
  Result := IntToStr(L.Count) + '|' + L[1] + '|' + L.Strings[3] + '|' + L.CommaText + '|' + L.Values['K'] + '|' + L.Names[4];
  L.Text := 'x' + #13#10 + 'y' + #13#10;
  Result := Result + '|' + IntToStr(L.Count) + L.Text;
end.)");
    // The comma text gives four items, the third of them empty, and setting Values['k'] appends
    // k=v as the fifth. Written back, items with a space or a quote and the empty one are quoted,
    // with inner quotes doubled. Values finds its name regardless of case. Text ends its last line
    // with a line break too, yet reading such a text adds no empty third item.
    EXPECT_EQ(RunScript(text), QStringLiteral("5|b c|d\"e|a,\"b c\",\"\",\"d\"\"e\",k=v|v|k|2x\r\ny\r\n"));
}

TEST(ScriptLanguage, UnsupportedOrWrongDeclarationsAreCompileErrors)
{
    // A forward procedure without a body is reported at the main begin, 1:23, where the
    // declarations end and it can no longer follow. A function named without its parameters gets
    // another message than one called with too few, as Copy('a') in the earlier table.
    struct Case
    {
        const char *text;
        const char *expected;
    } cases[] = {
        {"type T = Integer; begin end.", "compile: Объявления типов не поддерживаются at 1:1"},
        {"procedure P; procedure Q; begin end; begin end; begin end.", "compile: Вложенные процедуры не поддерживаются at 1:14"},
        {"procedure P; forward; begin P; end.", "compile: Процедура P объявлена, но не описана at 1:23"},
        {"var x: Integer; x: string; begin end.", "compile: Идентификатор x уже объявлен at 1:17"},
        {"var x: Integer; begin x(1); end.", "compile: x не является функцией at 1:23"},
        {"begin Result := IntToStr; end.", "compile: Недостаточно параметров при вызове IntToStr at 1:17"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(RunScript(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}
