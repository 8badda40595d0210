// The blank reports run from report definitions: their registration and
// task-tree nodes, the variables they hand to the scripts (and nothing of
// the standard ones), the page checks and the stale mark, the shipped
// catalogue entries, and the shipped scripts run over second-generation
// packs received, issued and written off in March.

#include "bso_gen2_fixture.h"

#include "books/bso_books.h"
#include "book_forms/bso_book_forms.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "org/ref_org_filter.h"
#include "report_forms/bso_pattern_reports.h"
#include "report_forms/bso_report_shared.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "source_folder.h"
#include "sql/sql_query.h"
#include "staff/ref_staff_forms.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFocusEvent>
#include <QCoreApplication>
#include <QLineEdit>
#include <QMenu>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// Qt emits textEdited for typed input but not for setText, so the signal is emitted by hand to
// make the date field react as if a user had typed. PageChecks also passes an empty text here,
// which stands for a missing date.
void EnterPatternDate(TqrbDBDateEdit *edit, const QString &text)
{
    edit->setText(text);
    emit edit->textEdited(text);
}

// A test opens a form with Open, fills its fields and filters, and then either reads the variables
// back through ProbeVariables or runs the shipped script through Rows. MakeHistory supplies the
// packs behind the expected rows, so changing a range or a day there shifts the figures in
// ShippedScriptsOverTheHistory.
class BsoPatternReports : public BsoGen2Test
{
protected:
    // F needs a default constructor and SetSessions. The form is built without the runner and is
    // not shown, so a test sets its fields directly and owns the result.
    template<class F>
    std::unique_ptr<F> Open()
    {
        // The work the test has pending on the shared session is committed before the form starts
        // to use that session.
        session->Commit();
        auto form = std::make_unique<F>();
        form->SetSessions(session);
        return form;
    }

    // The history: 100-199 received by Иванов and 500-549 by Петров on
    // 1 March, 120-129 issued from Иванов on 5 March, 150-159 written off
    // from him on 10 March, 200-219 received by him on 3 April.
    void MakeHistory()
    {
        // The figures for March follow from here: 100-199 is 100 blanks for Иванов, less 10 issued
        // and 10 written off, which leaves 80. The 50 blanks of Петров are not touched, so he
        // serves as the control row in the holder checks.
        Receive(100, 199);
        Receive(500, 549, Day(1), other);
        Issue(120, 129);
        auto reason = MakeOwned(New<TpdReasonWOff>());
        reason->SetName(QStringLiteral("Испорчен"));
        // The reason is stored before the write-off refers to it by its ID.
        reason->Save();
        auto *woff = NewGen2<TpdBSODocOutNew>(Day(10));
        woff->SetMolSrcID(keeper);
        woff->SetReasonWoffID(reason->GetID());
        // The range lies inside the pack received on 1 March, so the write-off cuts that pack
        // again. Together with the issue it leaves the pieces 100-119, 120-129, 130-149, 150-159
        // and 160-199, which the card report lists one by one.
        AddLine(woff, 150, 159);
        woff->Save();
        ApplyAll(woff);
        // This receipt lies outside March on purpose: a March report that shows 200-219 ignores
        // its end date, and the April run of the book must show nothing else.
        Receive(200, 219, Day(3, 4));
        session->Commit();
    }

    // The shipped script of the form run with its variables; the rows as
    // the columns' texts joined by "|".
    QStringList Rows(TFormBsoPatternReport *form, const QStringList &columns)
    {
        // The class name is both the folder and the file name, so TFormBsoRepCardInt leads to
        // Bso/TFormBsoRepCardInt/TFormBsoRepCardInt.sqlib. Renaming a form class means renaming
        // both.
        const QString name = form->FormClass().ClassName();
        QFile file(SourceFolder() + QStringLiteral("/data/Reports/Bso/") + name + QLatin1Char('/') + name +
                   QStringLiteral(".sqlib"));
        // A function that returns a value cannot use the ASSERT macros of GoogleTest, so failures
        // here are recorded with EXPECT_TRUE and ADD_FAILURE, and the compile error returns an
        // empty list by hand.
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        TScript script;
        script.SetText(QString::fromUtf8(file.readAll()));
        // The variables have to be known before Compile, because a script that uses an undeclared
        // name does not compile.
        form->AddScriptVariables(script);
        if (!script.Compile()) {
            ADD_FAILURE() << script.ErrorMsg().toStdString();
            return {};
        }
        script.Execute();
        auto query = session->CreateQuery();
        // The script does not return rows; its result is the text of an SQL statement. The
        // statement runs with the form's ScriptParams, so filter values can arrive as parameters
        // rather than as part of the text.
        session->ExecuteSQL(query.get(), script.ResultText(), &form->Run().ScriptParams, nullptr);
        QStringList rows;
        for (query->First(); !query->Eof(); query->Next()) {
            QStringList cells;
            for (const QString &column : columns) {
                TDateTime date;
                // RawDateTime tells whether the cell holds a date. A date is cut to day and month,
                // so 1 March 2024 becomes "01.03" and the year is not compared; other values are
                // taken as their text.
                cells << (query->RawDateTime(query->ColumnIndex(column), date)
                              ? date.date().toString(QStringLiteral("dd.MM"))
                              : query->RawValue(column).toString());
            }
            rows << cells.join(QLatin1Char('|'));
        }
        return rows;
    }

    // One row per line in a std::string lets GoogleTest print a readable difference when a
    // comparison fails.
    static std::string Joined(const QStringList &rows) { return rows.join(QLatin1Char('\n')).toStdString(); }
};

// The result of a probe script over the form's variables.
QString ProbeVariables(TFormBsoPatternReport *form, const QString &text)
{
    TScript probe;
    probe.SetText(text);
    form->AddScriptVariables(probe);
    // A compile error comes back as text in angle brackets instead of failing the test.
    // VariablesAreTheFamilysOwn relies on this: it expects a leading "<" for each standard name
    // that must be unknown.
    if (!probe.Compile())
        return QStringLiteral("<") + probe.ErrorMsg() + QLatin1Char('>');
    probe.Execute();
    return probe.ResultText();
}

TEST_F(BsoPatternReports, FormsAreRegisteredWithTheirNodesAndPackage)
{
    const struct
    {
        const TReportFormClass *form;
        const char *parent;
        // The tree ID the class reports and the node that opens it are separate values. They
        // differ for TFormBSORepMoveTotalInt, which reports 10015 like its parent
        // TFormBSORepDiscardingTotalInt but is opened from node 10019.
        int treeID;
        int node;
        const char *caption;
        // This is just the part that follows the revision of the common base. Each level of
        // inheritance adds its own piece, so TFormBSORepDiscardingInt has the "1.2" of
        // TFormBSORepMoveInt followed by its own "1.1".
        const char *revision;
    } forms[] = {
        {&TFormBsoRepCardInt::Class(), "TFormBaseReportPatternInt", 10016, 10016, "Карточка-справка", "$Revision:1.1$"},
        {&TFormBsoRepBuckInt::Class(), "TFormBsoRepCardInt", 10017, 10017, "Приходно расходная книга по учету БСО",
         "$Revision:1.1$$Revision:1.1$"},
        {&TFormBSORepMoveInt::Class(), "TFormBaseReportPatternInt", 10011, 10011, "Движение БСО", "$Revision:1.2$"},
        {&TFormBSORepDiscardingInt::Class(), "TFormBSORepMoveInt", 10012, 10012, "Списание БСО",
         "$Revision:1.2$$Revision:1.1$"},
        {&TFormBSORepDiscardingTotalInt::Class(), "TFormBSORepDiscardingInt", 10015, 10015,
         "Итоговая ведомость списания БСО", "$Revision:1.2$$Revision:1.1$$Revision:1.1$"},
        {&TFormBSORepMoveTotalInt::Class(), "TFormBSORepDiscardingTotalInt", 10015, 10019,
         "Итоговая ведомость движения БСО", "$Revision:1.2$$Revision:1.1$$Revision:1.1$$Revision:1.2$"},
        {&TFormBsoRepPresenceInt::Class(), "TFormBaseReportPatternInt", 10013, 10013, "Ведомость наличия БСО",
         "$Revision:1.2$"},
        {&TFormBsoRepInventoryInt::Class(), "TFormBsoRepPresenceInt", 10018, 10018, "Инвентаризационная опись",
         "$Revision:1.2$$Revision:1.2$"},
        {&TFormBSORepMoveNumInt::Class(), "TFormBaseReportPatternInt", 10014, 10014, "Движение бланка",
         "$Revision:1.1$"},
    };
    // The base revision is read at run time, so a change to it does not touch the table above.
    const QString base = TFormBaseReportPatternInt::Class().GetRevision();
    for (const auto &f : forms) {
        const QString name = f.form->ClassName();
        SCOPED_TRACE(name.toStdString());
        // The class must be found in two lookups, the general form registry and the one for report
        // forms; being in one does not stand for the other.
        EXPECT_NE(FindFormClass(name), nullptr);
        EXPECT_NE(FindReportForm(name), nullptr);
        EXPECT_EQ(f.form->GetTreeID(), f.treeID);
        EXPECT_EQ(f.form->GetPackageName(), QStringLiteral("bso_new_.bpl"));
        EXPECT_TRUE(f.form->InheritsFrom(*FindFormClass(QString::fromLatin1(f.parent))));
        EXPECT_EQ(f.form->GetRevision(), base + QString::fromLatin1(f.revision));
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(f.node);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->Form(), name);
        session->Commit();
        // The cast is not checked at run time. It holds because the classes in the table are
        // report forms, and a class of another kind must not be added to it.
        std::unique_ptr<TFormBaseReportBase> form(static_cast<TFormBaseReportBase *>(f.form->CreateBare(nullptr)));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(f.caption));
    }
}

// Each family hands exactly its own variables with their types; the standard
// ones (DocID, MultiSelect, TreeFilter, ...) are not there, in the script nor
// among the SQL's parameters.
TEST_F(BsoPatternReports, VariablesAreTheFamilysOwn)
{
    MakeHistory();
    // The book form stands for the card family here: it descends from TFormBsoRepCardInt and must
    // hand over the same variables.
    auto card = Open<TFormBsoRepBuckInt>();
    EnterPatternDate(card->EdDatBeg, QStringLiteral("01.03.2024"));
    EnterPatternDate(card->EdDatEnd, QStringLiteral("31.03.2024"));
    // No filter is filled yet, so Mol and TypeBSO are empty strings and the expected text ends in
    // two bare bars.
    EXPECT_EQ(
        ProbeVariables(card.get(), QStringLiteral("Result := FormatDateTime('dd.mm.yyyy', DatBeg) + '|' + "
                                                  "FormatDateTime('dd.mm.yyyy', DatEnd) + '|' + Mol + '|' + TypeBSO;")),
        QStringLiteral("01.03.2024|31.03.2024||"));
    // Chosen items arrive as one string, a bracketed list of IDs in the order they were added. Two
    // holders give "(id1,id2)" and a single type still gets its brackets.
    card->FrameMolFilter->GetList()->Append()->Load(keeper);
    card->FrameMolFilter->GetList()->Append()->Load(other);
    card->FrameBsoType->GetList()->Append()->Load(type->GetID());
    EXPECT_EQ(ProbeVariables(card.get(), QStringLiteral("Result := Mol + '|' + TypeBSO;")),
              QStringLiteral("(%1,%2)|(%3)").arg(IDToStr(keeper), IDToStr(other), IDToStr(type->GetID())));

    auto move = Open<TFormBSORepMoveTotalInt>();
    move->cbShowDetail->setChecked(true);
    move->FrameBsoAkFilter->GetList()->Append()->Load(ownOrg->GetID());
    // Result is assigned only when ShowDetail is true, so a lost check box would give an empty
    // text. The expected value is the "d|" followed by four empty filters with their bars, which
    // makes five bars before the bracketed airline ID.
    EXPECT_EQ(
        ProbeVariables(move.get(), QStringLiteral("if ShowDetail then Result := 'd|' + Org + '|' + Pdr + '|' + Mol + "
                                                  "'|' + TypeBSO + '|' + KodAK;")),
        QStringLiteral("d|||||(%1)").arg(IDToStr(ownOrg->GetID())));

    auto presence = Open<TFormBsoRepInventoryInt>();
    EnterPatternDate(presence->EdDat, QStringLiteral("07.03.2024"));
    presence->FramePdrFilter->GetList()->Append()->Load(store);
    EXPECT_EQ(
        ProbeVariables(presence.get(), QStringLiteral("Result := FormatDateTime('dd.mm.yyyy', Dat) + '|' + Org + '|' + "
                                                      "Pdr + '|' + Mol + '|' + TypeBSO;")),
        QStringLiteral("07.03.2024||(%1)||").arg(IDToStr(store)));

    auto number = Open<TFormBSORepMoveNumInt>();
    // QLineEdit cuts text set from code to its maximum length as well, so the eight characters
    // become "AB123", and the script must see the shortened series.
    number->edSerie->setText(QStringLiteral("AB123456"));
    EXPECT_EQ(number->edSerie->text(), QStringLiteral("AB123")) << "at most 5 characters";
    number->edNum->setText(QStringLiteral("125"));
    EXPECT_EQ(ProbeVariables(number.get(), QStringLiteral("Result := Serie + '|' + Num;")),
              QStringLiteral("AB123|125"));

    // The form pointers are borrowed from the owners above, which live until the end of the test.
    struct Family
    {
        TFormBsoPatternReport *form;
        QStringList names;
        QList<TFieldType> types;
    };
    const TFieldType D = TFieldType::DateTime, S = TFieldType::String, B = TFieldType::Boolean;
    // The order of names counts, since the parameters are compared by position below. A variable
    // added to a form needs its name and type at the matching place here.
    for (const Family &family : {Family{card.get(), {"DatBeg", "DatEnd", "Mol", "TypeBSO"}, {D, D, S, S}},
                                 Family{move.get(),
                                        {"DatBeg", "DatEnd", "Org", "Pdr", "Mol", "TypeBSO", "KodAK", "ShowDetail"},
                                        {D, D, S, S, S, S, S, B}},
                                 Family{presence.get(), {"Dat", "Org", "Pdr", "Mol", "TypeBSO"}, {D, S, S, S, S}},
                                 Family{number.get(), {"Serie", "Num"}, {S, S}}}) {
        SCOPED_TRACE(family.form->FormClass().ClassName().toStdString());
        for (const char *standard : {"DocID", "MultiSelect", "TreeFilter", "IsAdmin", "UserID", "CurrentOrgID"}) {
            // Adding the name to an empty string is enough to make the script refer to it. A name
            // that is not declared fails to compile, and that failure is the expected outcome.
            EXPECT_TRUE(
                ProbeVariables(family.form, QStringLiteral("Result := '' + %1;").arg(QString::fromLatin1(standard)))
                    .startsWith(QLatin1Char('<')))
                << standard;
        }
        TSQLParams &params = family.form->Run().ScriptParams;
        // AddScriptVariables has run several times on each form by now, once per probe. The count
        // must still equal the number of names, so repeated calls may not pile up parameters. The
        // assertion also keeps the loop below within range.
        ASSERT_EQ(params.Count(), family.names.size());
        for (int i = 0; i < family.names.size(); ++i) {
            EXPECT_EQ(params.GetItem(i)->Name(), family.names[i]);
            EXPECT_EQ(params.GetItem(i)->DataType, family.types[i]) << family.names[i].toStdString();
        }
    }
}

// The period families refuse a missing or reversed period on every switch,
// the date family a missing date, the one-blank report never.
TEST_F(BsoPatternReports, PageChecks)
{
    // The card and the movement report each descend directly from the pattern base in the class
    // table, so the period check is tried on both branches.
    auto card = Open<TFormBsoRepCardInt>();
    auto move = Open<TFormBSORepDiscardingInt>();
    struct Case
    {
        const char *begin;
        const char *end;
        // A null message marks a period that must be accepted.
        const char *message;
    };
    for (TFormBsoPatternReport *form : std::initializer_list<TFormBsoPatternReport *>{card.get(), move.get()}) {
        for (const Case &c : {Case{"", "31.03.2024", "Ошибка: Не введена начальная дата"},
                              Case{"01.03.2024", "", "Ошибка: Не введена конечная дата"},
                              Case{"01.04.2024", "31.03.2024", "Ошибка: Начальная дата должна быть меньше конечной"},
                              Case{"01.03.2024", "31.03.2024", nullptr}}) {
            SCOPED_TRACE(std::string(c.begin) + ".." + c.end);
            // Messages left from the case before would otherwise be read as this case's first
            // message.
            dialogs.messages.clear();
            EnterPatternDate(form->EdDatBeg, QString::fromLatin1(c.begin));
            EnterPatternDate(form->EdDatEnd, QString::fromLatin1(c.end));
            EXPECT_EQ(form->PageChanging(0, 1), c.message == nullptr);
            EXPECT_EQ(form->PageChanging(1, 0), c.message == nullptr) << "every switch is checked";
            // Both switches may have left a message, and the first one is compared. For the
            // accepted period the list is empty, so value(0) gives an empty string, which equals
            // QString().
            EXPECT_EQ(dialogs.messages.value(0), c.message ? QString::fromUtf8(c.message) : QString());
        }
        // The accepted case comes last in the list, so the fields still hold 1 to 31 March here.
        // Reordering the cases would break these two checks.
        EXPECT_EQ(form->GetDateFrom(), Day(1));
        EXPECT_EQ(form->GetDateTo(), Day(31));
    }

    auto presence = Open<TFormBsoRepPresenceInt>();
    // The date field is still empty at this point. The refusal is recorded among the questions,
    // not among the messages as for the period forms.
    EXPECT_FALSE(presence->PageChanging(0, 1));
    EXPECT_EQ(dialogs.questions.value(0), QStringLiteral("Ошибка: Неверная дата!"));
    EnterPatternDate(presence->EdDat, QStringLiteral("07.03.2024"));
    EXPECT_TRUE(presence->PageChanging(0, 1));

    auto number = Open<TFormBSORepMoveNumInt>();
    dialogs.messages.clear();
    // The question left by the presence form has to go, or the check that nothing was asked would
    // fail.
    dialogs.questions.clear();
    EXPECT_TRUE(number->PageChanging(0, 1)) << "no check with an empty series and number";
    EXPECT_TRUE(dialogs.messages.isEmpty() && dialogs.questions.isEmpty());
}

// Every setting marks the data stale; the check box when it is left.
TEST_F(BsoPatternReports, ChangesMarkTheDataStale)
{
    auto move = Open<TFormBSORepMoveInt>();
    // The flag is cleared before each change, so a true result comes from that change alone and
    // not from an earlier one.
    const auto stales = [&](const std::function<void()> &change) {
        move->DataStale = false;
        change();
        return move->DataStale;
    };
    EXPECT_TRUE(stales([&] { EnterPatternDate(move->EdDatBeg, QStringLiteral("01.03.2024")); }));
    EXPECT_TRUE(stales([&] { EnterPatternDate(move->EdDatEnd, QStringLiteral("31.03.2024")); }));
    EXPECT_FALSE(stales([&] { move->cbShowDetail->setChecked(true); })) << "not before it is left";
    EXPECT_TRUE(stales([&] {
        // The form is not shown, so leaving the check box is simulated with a focus event.
        // sendEvent delivers it before returning, so the flag can be read at once. The box was
        // ticked in the previous step, hence the mark comes from the loss of focus.
        QFocusEvent out(QEvent::FocusOut);
        QCoreApplication::sendEvent(move->cbShowDetail, &out);
    }));
    for (TFrameBaseFilter *frame :
         std::initializer_list<TFrameBaseFilter *>{move->FramePdrFilter, move->FrameOrgFilter1, move->FrameMolFilter,
                                                   move->FrameBsoType, move->FrameBsoAkFilter}) {
        SCOPED_TRACE(frame->objectName().toStdString());
        for (QAction *action : frame->Tree()->actions()) {
            // The answer is set again for each action, so one action cannot use up the answer
            // meant for the next. It holds no value, and the data must turn stale even so.
            pickers->answers = {QVariant()};
            EXPECT_TRUE(stales([&] { action->trigger(); })) << action->text().toStdString();
        }
    }
    auto number = Open<TFormBSORepMoveNumInt>();
    number->DataStale = false;
    // A plain setText has to be enough for the number, while the dates above are entered with an
    // emitted textEdited.
    number->edNum->setText(QStringLiteral("125"));
    EXPECT_TRUE(number->DataStale);
    auto total = Open<TFormBSORepDiscardingTotalInt>();
    ASSERT_NE(total->PopupMenu, nullptr);
    // The size is asserted first because the two lines below index into the list.
    ASSERT_EQ(total->PopupMenu->actions().size(), 2);
    EXPECT_EQ(total->PopupMenu->actions()[0]->text(), QStringLiteral("Добавить"));
    EXPECT_EQ(total->PopupMenu->actions()[1]->text(), QStringLiteral("Удалить"));
}

// The shipped catalogue finds each definition by the node it is opened from,
// with its script and printed form where the runner looks.
TEST_F(BsoPatternReports, TheCatalogueNamesTheDefinitions)
{
    // Read from disk, as the reports folder beside the program holds it.
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/Reports.list"),
                            folder.filePath(QStringLiteral("Reports.list"))));
    const bool packed = PackedMode;
    const QString reports = ReportsFolder;
    // Both settings are global, so the guard puts them back even when an assertion leaves the test
    // early; otherwise later tests would look for reports in a deleted folder.
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = reports;
    });
    // The folder and mode are switched before the name of the list file is asked for, so that the
    // list comes from the copy.
    PackedMode = false;
    ReportsFolder = folder.path();
    auto list = MakeOwned(TpdReportInfoList::CreateFromFile(session, GetReportsListFileName(session)));
    // The numbers are the tree nodes, not the IDs the classes report. The movement total therefore
    // has its own entry 10019, although its class reports 10015.
    for (const auto &[num, form] :
         {std::pair{10011, "TFormBSORepMoveInt"}, std::pair{10012, "TFormBSORepDiscardingInt"},
          std::pair{10013, "TFormBsoRepPresenceInt"}, std::pair{10014, "TFormBSORepMoveNumInt"},
          std::pair{10015, "TFormBSORepDiscardingTotalInt"}, std::pair{10016, "TFormBsoRepCardInt"},
          std::pair{10017, "TFormBsoRepBuckInt"}, std::pair{10018, "TFormBsoRepInventoryInt"},
          std::pair{10019, "TFormBSORepMoveTotalInt"}}) {
        TpdReportInfo *info = list->FindByTreeNum(num);
        ASSERT_NE(info, nullptr) << num;
        EXPECT_EQ(info->FormName(), QString::fromLatin1(form));
        // The folder comes from the catalogue entry, so a wrong folder name in the list shows up
        // as a missing script or printed form.
        const QString base = SourceFolder() + QStringLiteral("/data/Reports/") + info->FolderName() + QLatin1Char('/') +
                             info->FormName() + QLatin1Char('/') + info->FormName();
        EXPECT_TRUE(QFile::exists(base + QStringLiteral(".sqlib"))) << form;
        EXPECT_TRUE(QFile::exists(base + QStringLiteral(".fr3"))) << form;
    }
}

// The shipped scripts over the March history: an empty filter is all, a
// chosen one restricts, and the values reach the SQL bound.
TEST_F(BsoPatternReports, ShippedScriptsOverTheHistory)
{
    MakeHistory();
    const QString march = QStringLiteral("01.03.2024"), end = QStringLiteral("31.03.2024");

    auto card = Open<TFormBsoRepCardInt>();
    EnterPatternDate(card->EdDatBeg, march);
    EnterPatternDate(card->EdDatEnd, end);
    const QStringList cardColumns{"MOL_NAME", "DAT_REG", "START_NUM", "END_NUM", "PCOUNT_IN", "PCOUNT_OUT"};
    // The receipt of 100-199 appears as the pieces later movements cut from it: 20+10+20+10+40
    // makes 100. The issue and the write-off follow as separate rows with their own dates, and the
    // April receipt is absent.
    EXPECT_EQ(Joined(Rows(card.get(), cardColumns)),
              Joined({"Иванов|01.03|100|119|20|0", "Иванов|01.03|120|129|10|0", "Иванов|01.03|130|149|20|0",
                      "Иванов|01.03|150|159|10|0", "Иванов|01.03|160|199|40|0", "Иванов|05.03|120|129|0|10",
                      "Иванов|10.03|150|159|0|10", "Петров|01.03|500|549|50|0"}));
    card->FrameMolFilter->GetList()->Append()->Load(other);
    EXPECT_EQ(Joined(Rows(card.get(), cardColumns)), Joined({"Петров|01.03|500|549|50|0"}));
    auto book = Open<TFormBsoRepBuckInt>();
    EnterPatternDate(book->EdDatBeg, QStringLiteral("01.04.2024"));
    EnterPatternDate(book->EdDatEnd, QStringLiteral("30.04.2024"));
    EXPECT_EQ(Joined(Rows(book.get(), cardColumns)), Joined({"Иванов|03.04|200|219|20|0"}));

    auto move = Open<TFormBSORepMoveInt>();
    EnterPatternDate(move->EdDatBeg, march);
    EnterPatternDate(move->EdDatEnd, end);
    // Without detail each holder has one row. The 20 going out for Иванов are the 10 issued and
    // the 10 written off.
    EXPECT_EQ(Joined(Rows(move.get(), {"HOLDER", "PCOUNT_IN", "PCOUNT_OUT"})),
              Joined({"Иванов|100|20", "Петров|50|0"}));
    move->cbShowDetail->setChecked(true);
    // The eight rows are five pieces of the receipt, the issue and the write-off for Иванов, and
    // one receipt for Петров.
    EXPECT_EQ(Rows(move.get(), {"HOLDER"}).size(), 8) << "one row a pack and movement";
    move->FrameBsoAkFilter->GetList()->Append()->Load(ownOrg->GetID());
    EXPECT_TRUE(Rows(move.get(), {"HOLDER"}).isEmpty()) << "the type is of no airline chosen";

    auto woff = Open<TFormBSORepDiscardingInt>();
    EnterPatternDate(woff->EdDatBeg, march);
    EnterPatternDate(woff->EdDatEnd, end);
    woff->cbShowDetail->setChecked(true);
    // The issue of 120-129 also falls in March but must not appear, since this report lists
    // write-offs alone.
    EXPECT_EQ(Joined(Rows(woff.get(), {"HOLDER", "START_NUM", "END_NUM", "PCOUNT", "REASON"})),
              Joined({"Иванов|150|159|10|Испорчен"}));
    auto woffTotal = Open<TFormBSORepDiscardingTotalInt>();
    EnterPatternDate(woffTotal->EdDatBeg, march);
    EnterPatternDate(woffTotal->EdDatEnd, end);
    EXPECT_EQ(Joined(Rows(woffTotal.get(), {"HOLDER", "PCOUNT", "DOC_COUNT"})), Joined({"Иванов|10|1"}));
    woffTotal->FrameMolFilter->GetList()->Append()->Load(other);
    EXPECT_TRUE(Rows(woffTotal.get(), {"HOLDER"}).isEmpty());

    auto moveTotal = Open<TFormBSORepMoveTotalInt>();
    // The period starts the day after the issue, so that movement counts in the opening balance:
    // 100-10 gives 90, the write-off takes 10 and 80 remain. Петров has no movement in the period
    // and still gets a row.
    EnterPatternDate(moveTotal->EdDatBeg, QStringLiteral("06.03.2024"));
    EnterPatternDate(moveTotal->EdDatEnd, end);
    EXPECT_EQ(Joined(Rows(moveTotal.get(), {"HOLDER", "PCOUNT_BEG", "PCOUNT_IN", "PCOUNT_OUT", "PCOUNT_END"})),
              Joined({"Иванов|90|0|10|80", "Петров|50|0|0|50"}));

    auto presence = Open<TFormBsoRepPresenceInt>();
    presence->FrameMolFilter->GetList()->Append()->Load(keeper);
    // On 7 March the keeper holds 100-119, 130-149, 150-159 and 160-199. On 10 March the pack
    // 150-159 is already gone, so a movement counts from its own day and not from the next.
    for (const auto &[day, held] : {std::pair{"07.03.2024", "20,20,10,40"}, std::pair{"10.03.2024", "20,20,40"}}) {
        EnterPatternDate(presence->EdDat, QString::fromLatin1(day));
        EXPECT_EQ(Rows(presence.get(), {"PCOUNT"}).join(QLatin1Char(',')), QString::fromLatin1(held)) << day;
    }
    auto inventory = Open<TFormBsoRepInventoryInt>();
    EnterPatternDate(inventory->EdDat, QStringLiteral("10.03.2024"));
    // The inventory gives one row per holder, with the lowest and highest number held. The count
    // is not the width of that range: 100-199 spans 100 numbers, but the issued and written-off
    // packs leave 80.
    EXPECT_EQ(Joined(Rows(inventory.get(), {"HOLDER", "START_NUM", "END_NUM", "PCOUNT"})),
              Joined({"Иванов|100|199|80", "Петров|500|549|50"}));

    auto number = Open<TFormBSORepMoveNumInt>();
    const QStringList numberColumns{"DAT_REG", "OPERATION", "HOLDER", "START_NUM", "END_NUM"};
    number->edSerie->setText(QStringLiteral("555"));
    number->edNum->setText(QStringLiteral("125"));
    // Number 125 is found inside the piece 120-129, which shows both its receipt and its issue.
    // The bounds are those of the piece, not of the 100-199 originally received.
    EXPECT_EQ(Joined(Rows(number.get(), numberColumns)),
              Joined({"01.03|Приход|Иванов|120|129", "05.03|Расход|Иванов|120|129"}));
    // Placed directly in the SQL text, the quote would end the string literal and break the
    // statement. As a parameter it is just a series that no pack has.
    number->edSerie->setText(QStringLiteral("X'1"));
    EXPECT_TRUE(Rows(number.get(), numberColumns).isEmpty()) << "another series; the quote is bound";
    number->edSerie->clear();
    number->edNum->clear();
    EXPECT_TRUE(Rows(number.get(), numberColumns).isEmpty()) << "no number finds nothing";
}

// The runner finds the shipped definition by its code in the reports folder
// on disk, runs its script with the form's variables bound and keeps the
// rows in its dataset.
TEST_F(BsoPatternReports, TheRunnerRunsTheShippedDefinitionFromDisk)
{
    MakeHistory();
    QTemporaryDir folder;
    CopyTree(SourceFolder() + QStringLiteral("/data/Reports/Bso"), folder.filePath(QStringLiteral("Bso")));
    // The runner reads the organisation's parameters through the shared query files.
    CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), folder.filePath(QStringLiteral("SQL")));
    ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/Reports.list"),
                            folder.filePath(QStringLiteral("Reports.list"))));
    const bool packed = PackedMode;
    const QString reports = ReportsFolder;
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = reports;
    });
    PackedMode = false;
    ReportsFolder = folder.path();
    // Locals are destroyed in reverse order: the runner goes first, then the guard restores the
    // settings, and the temporary folder is removed last. Keep this order of declarations so that
    // the runner does not outlive its files.
    std::unique_ptr<TFormBaseReportPatternInt> runner(TFormBaseReportPatternInt::Create(
        nullptr, session, QStringLiteral("BSO_REP_MOVE_NUM"), QStringLiteral("T"), &TFormBSORepMoveNumInt::Class()));
    // Create returns the base type. The cast gives access to the fields of the one-blank form and
    // checks that the class passed in is the one created; the runner keeps ownership.
    auto *form = dynamic_cast<TFormBSORepMoveNumInt *>(runner.get());
    ASSERT_NE(form, nullptr);
    form->edSerie->setText(QStringLiteral("555"));
    form->edNum->setText(QStringLiteral("125"));
    form->InitReport();
    // The series and number are filled in before the refresh, because the script's variables are
    // taken from these fields.
    form->ActRefresh();
    ASSERT_EQ(form->Run().MainDatasets.size(), 1u);
    // The dataset belongs to the form's run, so the pointer is good only while the runner exists.
    TSQLQuery *rows = form->Run().MainDatasets[0].get();
    QStringList operations;
    for (rows->First(); !rows->Eof(); rows->Next())
        operations << rows->RawValue(QStringLiteral("OPERATION")).toString().trimmed();
    EXPECT_EQ(operations, (QStringList{"Приход", "Расход"}));
}

} // namespace
