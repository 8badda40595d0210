// The stock sheet offscreen: its registration and node, the goods frame,
// the date check on leaving the settings, the typed variables it hands to
// its definition's script, the shipped catalogue entry, and the shipped
// script run over lots moved after the sheet's date.

#include "tmc_forms_fixture.h"

#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "forms/tmc_stock_sheet.h"
#include "print/print_engine.h"
#include "print/print_template.h"
#include "report/flow_report_forms.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_report_info.h"
#include "source_folder.h"
#include "sql/sql_query.h"
#include "staff/ref_staff_forms.h"

#include <QAction>
#include <QDate>
#include <QFile>
#include <QScopeGuard>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTreeWidget>

namespace {

// The form is built directly and not shown. Tests enter settings on it, then read its variables or
// run the shipped script and template straight from the source folder. Script text, variables and
// bound parameters meet in Query and Rows: the script writes the SQL, and the form's parameters
// are passed along when it is executed.
class TmcStockSheet : public TmcFormsTest
{
protected:
    std::unique_ptr<TFormTmcRepVedNalInt> Open()
    {
        session->Commit();
        auto form = std::make_unique<TFormTmcRepVedNalInt>();
        form->SetSessions(session);
        return form;
    }

    // QLineEdit::setText does not emit textEdited, so the signal is sent by hand; without it the
    // form would not notice the entry as a user's edit.
    static void Enter(TqrbDBDateEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    static QVariant Variable(TFormTmcRepVedNalInt *form, const QString &name)
    {
        TScript script;
        form->AddScriptVariables(script);
        return script.GetVariable(name);
    }

    // The extension picks the file: "sqlib" for the script, "fr3" for the printed form.
    static QString Shipped(const char *extension)
    {
        return SourceFolder() + QStringLiteral("/data/Reports/Tmc/TFormTmcRepVedNalInt/TFormTmcRepVedNalInt.") +
               QString::fromLatin1(extension);
    }

    // The shipped script's rows for the form's variables.
    std::unique_ptr<TSQLQuery> Query(TFormTmcRepVedNalInt *form)
    {
        QFile file(Shipped("sqlib"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        TScript script;
        script.SetText(QString::fromUtf8(file.readAll()));
        // The variables go in before the script is compiled and run; ResultText holds the SQL
        // after Execute.
        form->AddScriptVariables(script);
        auto query = session->CreateQuery();
        if (!script.Compile()) {
            // A failure is recorded without ASSERT, which cannot be used in a function that
            // returns a value. The caller then gets a query that was not executed.
            ADD_FAILURE() << script.ErrorMsg().toStdString();
            return query;
        }
        script.Execute();
        // The parameters go with the SQL text, because values such as the account are bound and
        // not written into it.
        session->ExecuteSQL(query.get(), script.ResultText(), &form->Run().ScriptParams, nullptr);
        return query;
    }

    // The shipped template laid over the rows, as text.
    QString Rendered(TFormTmcRepVedNalInt *form)
    {
        auto query = Query(form);
        // The engine is handed a plain pointer to the rows, so the query must live until Prepare
        // has finished.
        TPrintEngine engine(TPrintTemplate::LoadFromFile(Shipped("fr3")));
        engine.SetDataset(QStringLiteral("SQLDataset"), query.get());
        const TPreparedReport report = engine.Prepare();
        // A template that asks for something it cannot get may still print, so warnings fail the
        // test too.
        EXPECT_TRUE(report.warnings.isEmpty()) << report.warnings.join('\n').toStdString();
        QString text;
        for (int i = 0; i < report.PageCount(); ++i)
            text += report.PageText(i) + QLatin1Char('\n');
        return text;
    }

    // The shipped script run with the form's variables; rows as
    // "holder|item|quantity|sum".
    QStringList Rows(TFormTmcRepVedNalInt *form)
    {
        QFile file(Shipped("sqlib"));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        TScript script;
        script.SetText(QString::fromUtf8(file.readAll()));
        form->AddScriptVariables(script);
        if (!script.Compile()) {
            ADD_FAILURE() << script.ErrorMsg().toStdString();
            // The empty list comes with a recorded failure, so a test that expects no rows cannot
            // pass on a script that does not compile.
            return {};
        }
        script.Execute();
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), script.ResultText(), &form->Run().ScriptParams, nullptr);
        QStringList rows;
        // Rows keep the order of the SQL, and callers compare whole lists, so a changed sort order
        // fails them as well. Numbers lose trailing zeros: 5.0 reads as "5".
        for (query->First(); !query->Eof(); query->Next())
            rows << QStringList{query->RawValue(QStringLiteral("PDR_NAME")).toString(),
                                query->RawValue(QStringLiteral("TMC_NAME")).toString(),
                                QString::number(query->RawValue(QStringLiteral("KOL")).toDouble()),
                                QString::number(query->RawValue(QStringLiteral("PSUM")).toDouble())}
                        .join(QLatin1Char('|'));
        return rows;
    }
};

} // namespace

TEST_F(TmcStockSheet, RegisteredWithItsNodeAndSettings)
{
    const TFormClass *formClass = FindFormClass(QStringLiteral("TFormTmcRepVedNalInt"));
    ASSERT_NE(formClass, nullptr);
    EXPECT_TRUE(formClass->InheritsFrom(TFormBaseReportPatternInt::Class()));
    EXPECT_NE(FindReportForm(QStringLiteral("TFormTmcRepVedNalInt")), nullptr);
    EXPECT_NE(FormServices()->FindTreeNodeByNum(13007), nullptr);
    auto form = Open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Ведомость наличия"));
    EXPECT_EQ(TFormTmcRepVedNalInt::GetPackageName(), QStringLiteral("tmc_.bpl"));
    EXPECT_EQ(form->FrameTmcFilter->title(), QStringLiteral("ТМЦ"));
    EXPECT_EQ(form->FrameTmcFilter->GetTreeID(), 6045);
    // The frames differ in class, and a braced list needs one type, hence the casts to their
    // common base.
    for (TFrameBaseFilter *frame :
         {static_cast<TFrameBaseFilter *>(form->FramePdrFilter), static_cast<TFrameBaseFilter *>(form->FrameMolFilter),
          static_cast<TFrameBaseFilter *>(form->FrameTmcFilter)}) {
        QStringList texts;
        for (QAction *action : frame->Tree()->actions())
            texts << action->text();
        EXPECT_TRUE(texts.contains(QStringLiteral("Удалить"))) << frame->objectName().toStdString();
    }

    // The ledger account is a code picked from its book.
    pickers->answers = {QStringLiteral("10.1")};
    // The answer queued above is consumed by this click and lands in the field as it is.
    form->BtArticle->click();
    EXPECT_EQ(form->EdArticle->text(), QStringLiteral("10.1"));
    ASSERT_FALSE(pickers->asked.isEmpty());
    EXPECT_TRUE(pickers->asked.last().startsWith(QStringLiteral("kod"))) << pickers->asked.last().toStdString();
    // Reset by hand, so that the new date is what sets it again.
    form->DataStale = false;
    Enter(form->EdDat, QStringLiteral("31.03.2026"));
    EXPECT_TRUE(form->DataStale) << "a new date makes the data stale";
}

TEST_F(TmcStockSheet, TheGoodsFrameAddsTheChosenItems)
{
    NewGoodsAndHolders();
    auto form = Open();
    form->DataStale = false;
    pickers->answers = {QVariantList{IDValue(nail), IDValue(screw)}};
    // The first action of the tree is the one that adds items; moving it in the menu breaks this
    // test.
    form->FrameTmcFilter->Tree()->actions().first()->trigger();
    EXPECT_EQ(form->FrameTmcFilter->Tree()->topLevelItemCount(), 2);
    EXPECT_EQ(form->FrameTmcFilter->Tree()->topLevelItem(0)->text(0), QStringLiteral("Товар Гвоздь"));
    EXPECT_TRUE(form->DataStale);
    // The chosen identifiers become a bracketed, comma-separated list, in the order in which they
    // were picked.
    EXPECT_EQ(Variable(form.get(), QStringLiteral("TmcFilter")).toString(),
              QStringLiteral("(%1,%2)").arg(IDToStr(nail), IDToStr(screw)));
}

TEST_F(TmcStockSheet, LeavingTheSettingsChecksTheDate)
{
    auto form = Open();
    // Queued for the message that the refusal shows; a passing check leaves the rest unused.
    dialogs.answers = {mrOk, mrOk};
    // The arguments are the page left and the page entered; the date is demanded just on the way
    // from the settings to the result.
    EXPECT_FALSE(form->PageChanging(0, 1)) << "no date";
    Enter(form->EdDat, QStringLiteral("31.03.2026"));
    EXPECT_TRUE(form->PageChanging(0, 1));
    EXPECT_TRUE(form->PageChanging(1, 0)) << "coming back checks nothing";
}

TEST_F(TmcStockSheet, TheVariablesAreTypedAndBound)
{
    NewGoodsAndHolders();
    auto form = Open();
    Enter(form->EdDat, QStringLiteral("31.03.2026"));
    form->EdArticle->setText(QStringLiteral("10'1"));
    // The filter list is filled directly, past the tree and its picker; the variable is built from
    // this list.
    form->FramePdrFilter->GetList()->Append()->Load(store);
    // What the script should see for the settings above. The quote in the account must arrive
    // unchanged, and a filter with nothing chosen gives an empty text, not an empty pair of
    // brackets.
    const struct
    {
        const char *name;
        bool dateType;
        QVariant value;
    } variables[] = {
        {"DatBeg", true, QDateTime(QDate(2026, 3, 31), QTime())},
        {"Article", false, QStringLiteral("10'1")},
        {"TmcFilter", false, QString()},
        {"PdrFilter", false, QStringLiteral("(%1)").arg(IDToStr(store))},
        {"MolFilter", false, QString()},
    };
    for (const auto &v : variables) {
        SCOPED_TRACE(v.name);
        const QVariant value = Variable(form.get(), QString::fromLatin1(v.name));
        // A date is compared as a date value, so a variable holding its text would fail; the
        // others are compared as text.
        if (v.value.typeId() == QMetaType::QDateTime)
            EXPECT_EQ(value.value<TDateTime>(), TDateTime::fromDate(v.value.toDateTime().date()))
                << "a date, not a text";
        else
            EXPECT_EQ(value.toString(), v.value.toString());
        TSQLParam *param = form->Run().ScriptParams.FindParam(QString::fromLatin1(v.name));
        ASSERT_NE(param, nullptr) << "bound as the SQL's parameter too";
        EXPECT_EQ(param->DataType, v.dateType ? TFieldType::DateTime : TFieldType::String);
    }
}

// The shipped catalogue finds the definition by its node, with its script
// and printed form where the runner looks.
TEST_F(TmcStockSheet, TheCatalogueNamesTheDefinition)
{
    QTemporaryDir folder;
    ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/Reports.list"),
                            folder.filePath(QStringLiteral("Reports.list"))));
    const bool packed = PackedMode;
    const QString reports = ReportsFolder;
    // The guard restores both global settings even when an ASSERT leaves the test early.
    const auto restore = qScopeGuard([&] {
        PackedMode = packed;
        ReportsFolder = reports;
    });
    // The temporary folder holds the catalogue alone; the script and template it leads to are
    // looked up in the source tree below.
    PackedMode = false;
    ReportsFolder = folder.path();
    auto list = MakeOwned(TpdReportInfoList::CreateFromFile(session, GetReportsListFileName(session)));
    TpdReportInfo *info = list->FindByTreeNum(13007);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->FormName(), QStringLiteral("TFormTmcRepVedNalInt"));
    // The definition's files lie in a folder of the form's name inside the entry's folder, and
    // carry that name again.
    const QString base = SourceFolder() + QStringLiteral("/data/Reports/") + info->FolderName() + QLatin1Char('/') +
                         info->FormName() + QLatin1Char('/') + info->FormName();
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".sqlib")));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".fr3")));
}

TEST_F(TmcStockSheet, TheShippedScriptGivesTheStockAtTheDate)
{
    NewGoodsAndHolders();
    session->Commit();
    // Nails: 5 received on 1 March, 2 of them moved to the shop on 10 April;
    // screws: 4 received on 5 April.
    Lot(1, nail, store, keeper, 3, 30, "2026-03-01");
    // This lot is the shop's side of the move. It is dated 10 April, so a sheet for March must not
    // show it.
    Lot(2, nail, shop, worker, 2, 20, "2026-04-10");
    Lot(3, screw, store, keeper, 4, 8, "2026-04-05");
    Direct(QStringLiteral("insert into tmc_doc (tmc_doc_id, num, dat, dat_reg) values (100, 1, '2026-04-10', "
                          "'2026-04-10')"));
    // The store's side of the move. Lot 1 already holds what is left, 3 for 30; this line tells
    // the script what went out later.
    Direct(QStringLiteral("insert into tmc_doc_detail (tmc_doc_detail_id, tmc_doc_id, tmc_id, tmc_oborot_id, kol, "
                          "psum, psum_nde) values (101, 100, %1, 1, -2, -20, -20)")
               .arg(IDToStr(nail)));
    session->Commit();
    auto form = Open();
    Enter(form->EdDat, QStringLiteral("31.03.2026"));
    // At 31 March the later issue is added back to the lot: 3 + 2 = 5 nails for 30 + 20 = 50. The
    // screws came on 5 April and are missing.
    EXPECT_EQ(Rows(form.get()), QStringList{QStringLiteral("Склад|Товар Гвоздь|5|50")});
    Enter(form->EdDat, QStringLiteral("30.04.2026"));
    // By 30 April nothing is left to add back, so the lots show as they are, the moved nails at
    // the shop.
    EXPECT_EQ(Rows(form.get()),
              (QStringList{QStringLiteral("Склад|Товар Гвоздь|3|30"), QStringLiteral("Склад|Товар Шуруп|4|8"),
                           QStringLiteral("Цех|Товар Гвоздь|2|20")}));
    const QString text = Rendered(form.get());
    // The total 58,00 is 30 + 8 + 20 over the three rows.
    for (const char *part : {"Ведомость наличия ТМЦ", "Товар Шуруп", "Цех", "Итого", "58,00"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(part))) << part << "\n" << text.toStdString();
    // The date stays at 30 April, so the item filter alone cuts the three rows to one.
    form->FrameTmcFilter->GetList()->Append()->Load(screw);
    EXPECT_EQ(Rows(form.get()), QStringList{QStringLiteral("Склад|Товар Шуруп|4|8")});
    // Pasted into the SQL, this text would make the account condition true and the screws would
    // come back. Bound, it is an account that does not exist and gives no rows.
    form->EdArticle->setText(QStringLiteral("x' or '1'='1"));
    EXPECT_TRUE(Rows(form.get()).isEmpty()) << "no such account; the quote is bound";
}
