// Printing documents through the print entries of their process: which entry
// is taken, what the report forms' class-level entries receive, and the
// report parameters form for a form class nobody registered.

#include "report/flow_base_report_pattern.h"
#include "flow_forms_doc_fixture.h"
#include "journal/flow_print.h"
#include "journal/flow_print_services.h"

#include "modal_run.h"
#include "form_registry.h"

#include <gtest/gtest.h>

namespace {

// One line of text per entry call, compared whole or in part by the tests. SetUp empties it, while
// the session list below keeps growing from test to test, so sessions are read from the end of
// that list.
QStringList calls;
// The sessions the entries were handed, one per call.
QList<TDMSession *> handed;

// Gives a single key and a list of keys different texts, so a test can tell which was passed: the
// list of "1" and "2" becomes "[1,2]", a lone identifier stays without brackets. TObjectID is
// converted by IDToStr, other values by the variant's own text.
QString KeyText(const QVariant &key)
{
    if (key.typeId() == QMetaType::QVariantList) {
        QStringList ids;
        for (const QVariant &item : key.toList())
            ids << item.toString();
        return QLatin1Char('[') + ids.join(QLatin1Char(',')) + QLatin1Char(']');
    }
    return key.userType() == qMetaTypeId<TObjectID>() ? IDToStr(key.value<TObjectID>()) : key.toString();
}

void Record(const TReportFormClass &formClass, const QString &entry, const QVariant &key, bool modal,
            TFormTreeNode *tree, const QString &templateFile, int kind, const QVariant &param, int extra,
            const QString &printKind, const QString &filterName, const QString &fileSuffix, const QString &templatePath)
{
    // Each arg call fills the lowest numbers still open, so the calls must keep the order of the
    // placeholders: the first fills %1 to %3, then one value each up to %9, and the last fills %10
    // to %13. A recorded text that itself held something like "%9" would be filled by a later
    // call.
    calls << QStringLiteral("%1.%2 key %3 modal %4 tree %5 file '%6' kind %7 param '%8' extra %9 print '%10' "
                            "filter '%11' suffix '%12' path '%13'")
                 .arg(formClass.ClassName(), entry, KeyText(key))
                 .arg(int(modal))
                 .arg(tree ? 1 : 0)
                 .arg(templateFile)
                 .arg(kind)
                 .arg(param.toString())
                 .arg(extra)
                 .arg(printKind, filterName, fileSuffix, templatePath);
}

} // namespace

// A report form that only notes how its class-level entries are called and opens no window. Both
// entries write to the same lists, and the entry name in the record tells them apart.
class TFormRecReport : public TFormBaseReportBase
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRecReport, TFormBaseReportBase)

public:
    explicit TFormRecReport(QWidget *owner = nullptr) : TFormBaseReportBase(owner) {}
    static void ExecuteReport(const TReportFormClass &c, TDMSession *session, const QVariant &key, bool modal,
                              TFormTreeNode *tree, const QString &file, int kind, const QVariant &param,
                              const QString &printKind, const QString &filter, const QString &suffix,
                              const QString &path)
    {
        handed << session;
        // This entry has no extra argument, so -1 is recorded in its place and cannot be confused
        // with a number the tests pass, such as 3 or 4.
        Record(c, QStringLiteral("ExecuteReport"), key, modal, tree, file, kind, param, -1, printKind, filter, suffix,
               path);
    }
    static void ExecuteReportEx(const TReportFormClass &c, TDMSession *session, const QVariant &key, bool modal,
                                TFormTreeNode *tree, const QString &file, int kind, const QVariant &param, int extra,
                                const QString &printKind, const QString &filter, const QString &suffix,
                                const QString &path)
    {
        handed << session;
        Record(c, QStringLiteral("ExecuteReportEx"), key, modal, tree, file, kind, param, extra, printKind, filter,
               suffix, path);
    }
};

// Registered in the form registry: a "-" entry names it.
class TFormRecDash : public TFormRecReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormRecDash, TFormRecReport)

public:
    // The class adds no entries of its own. A call made for it ends in the functions of its base,
    // and the record still reads "TFormRecDash.ExecuteReport" because the name comes from the
    // class argument.
    explicit TFormRecDash(QWidget *owner = nullptr) : TFormRecReport(owner) {}
};

// Notes the caption of each record choice before FlowPickers handles it, so a cancelled choice
// leaves its caption behind too.
class CaptionPickers : public FlowPickers
{
public:
    bool SelectRecordEx(const TFormClass &formClass, TSelectParams &params) override
    {
        captions << params.Caption;
        return FlowPickers::SelectRecordEx(formClass, params);
    }
    QStringList captions;
};

class FlowPrint : public FlowDocTest
{
protected:
    void RegisterModules() override
    {
        FlowDocTest::RegisterModules();
        // The static local makes the registration run once per process, although the fixture is
        // set up anew for each test.
        static const bool registered = [] {
            // The form may already be registered by other tests in the same program, so it is
            // looked up first. The two recording classes are known only here and need no such
            // check.
            if (!FindFormClass(QStringLiteral("TFormPickBook")))
                RegisterFormClass(TFormPickBook::Class(), QStringLiteral("Справочник"));
            RegisterReportForm(TFormRecReport::Class(), QStringLiteral("Печать по имени"));
            RegisterFormClass(TFormRecDash::Class(), QStringLiteral("Печать через форму"));
            return true;
        }();
        Q_UNUSED(registered);
    }

    void SetUp() override
    {
        FlowDocTest::SetUp();
        // The earlier services are remembered before they are replaced. The pickers are a member
        // of the fixture, so TearDown must put the earlier ones back before this object is gone.
        previousPickers = &ReferenceFormServices();
        SetReferenceFormServices(&pickers);
        // Journal tests record the print calls and remove the services behind them.
        InstallFlowPrintServices();
        calls.clear();
        StoredDoc(1);
        StoredDoc(2);
        doc.reset(TPDObject::CreateById<TpdOpDoc>(session, TObjectID::fromInt(1)));
    }

    void TearDown() override
    {
        doc.reset();
        SetReferenceFormServices(previousPickers);
        FlowDocTest::TearDown();
    }

    // Stores a print entry on the test process and returns its identifier. After the commit the
    // caches are cleared and the document is loaded again, so that the next print works with the
    // new entry and not with the process as it was read before.
    TObjectID AddEntry(const QString &name, const QString &filePath, const QString &info)
    {
        TFWPtr<TpdProcessIn> process(TPDObject::CreateById<TpdProcessIn>(session, processID));
        auto *entry = TFWObject::Create<TpdProcessOut>(process->ProcessList());
        entry->TypeObject()->SetValueIndex(fekPrint);
        entry->SetProcExport(name);
        entry->SetFilePath(filePath);
        entry->SetInfo(info);
        entry->SetName(name);
        process->Save();
        session->Commit();
        session->ClearCaches();
        const TObjectID id = entry->GetID();
        doc.reset(TPDObject::CreateById<TpdOpDoc>(session, TObjectID::fromInt(1)));
        return id;
    }

    // Returns the message of the exception, or an empty string when none was raised, so comparing
    // it with an expected message also fails if the call went through.
    static QString ErrorOf(const std::function<void()> &run)
    {
        try {
            run();
        } catch (const Exception &error) {
            return error.message();
        }
        return QString();
    }

    CaptionPickers pickers;
    IReferenceFormServices *previousPickers = nullptr;
    TFWPtr<TpdOpDoc> doc;
};

TEST_F(FlowPrint, TheEntryIsTheGivenOneTheOnlyOneOrThePickedOne)
{
    // No document, no entries: nothing.
    PrintFlowDoc(nullptr, false, false, QVariant(), TObjectID(), 0);
    PrintFlowDoc(doc.get(), false, false, QVariant(), TObjectID(), 0);
    EXPECT_TRUE(calls.isEmpty());
    EXPECT_TRUE(pickers.asked.isEmpty());

    const TObjectID first = AddEntry(QStringLiteral("TFormRecReport"), QStringLiteral("Счет"), QStringLiteral("i1"));
    const QString id = IDToStr(doc->GetID());
    const QString printKind = doc->GetPrintKind();
    // One entry: taken without asking; modal unless as a child.
    PrintFlowDoc(doc.get(), true, false, QStringLiteral("p"), TObjectID(), 3);
    // The two calls differ only in their flags. With (true, false) the record shows ExecuteReport,
    // modal 0 and extra -1, so the 3 is dropped; with (false, true) it shows ExecuteReportEx,
    // modal 1 and extra 3.
    PrintFlowDoc(doc.get(), false, true, QStringLiteral("p"), TObjectID(), 3);
    EXPECT_TRUE(pickers.asked.isEmpty());
    EXPECT_EQ(calls, (QStringList{
                         QStringLiteral("TFormRecReport.ExecuteReport key %1 modal 0 tree 0 file 'Счет' kind 1 param "
                                        "'p' extra -1 print '%2' filter 'i1' suffix '' path ''")
                             .arg(id, printKind),
                         QStringLiteral("TFormRecReport.ExecuteReportEx key %1 modal 1 tree 0 file 'Счет' kind 1 param "
                                        "'p' extra 3 print '%2' filter 'i1' suffix '' path ''")
                             .arg(id, printKind),
                     }));
    // The report reads from the document's session.
    EXPECT_EQ(handed.mid(handed.size() - 2), (QList<TDMSession *>{doc->GetSession(), doc->GetSession()}));

    // Several: picked from the entry list under "Печатные формы".
    AddEntry(QStringLiteral("TFormRecReport"), QStringLiteral("Акт"), QStringLiteral("i2"));
    calls.clear();
    // No answer is scripted for this choice yet, so the picker acts as if the user had cancelled
    // it.
    PrintFlowDoc(doc.get(), false, false, QVariant(), TObjectID(), 0);
    EXPECT_TRUE(calls.isEmpty()) << "a cancelled choice prints nothing";
    ASSERT_EQ(pickers.asked.size(), 1);
    EXPECT_TRUE(pickers.asked[0].startsWith(QStringLiteral("6110 key ProcExport;FilePath;Info list 1 filter ") +
                                            IDToStr(processID) + QStringLiteral(",8")))
        << pickers.asked[0].toStdString();
    EXPECT_EQ(pickers.captions, QStringList{QStringLiteral("Печатные формы")});
    // The answer holds the three key fields in the order they were asked for. Both entries carry
    // the same export name, so only the file path and the info single out the second one.
    pickers.answers[6110] = QVariantList{QStringLiteral("TFormRecReport"), QStringLiteral("Акт"), QStringLiteral("i2")};
    PrintFlowDoc(doc.get(), false, false, QVariant(), TObjectID(), 0);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].contains(QStringLiteral("file 'Акт'"))) << calls[0].toStdString();

    // The given entry wins without asking.
    pickers.asked.clear();
    // The scripted answer still points to "Акт", so a print of "Счет" proves that the given
    // identifier was used and not the picker.
    PrintFlowDoc(doc.get(), false, false, QVariant(), first, 0);
    EXPECT_TRUE(pickers.asked.isEmpty());
    EXPECT_TRUE(calls.last().contains(QStringLiteral("file 'Счет'")));
}

TEST_F(FlowPrint, ADashEntryOpensItsFormModallyWithTheDocumentsTexts)
{
    AddEntry(QStringLiteral("-TFormRecDash"), QStringLiteral("Шаблон"), QStringLiteral("инфо"));
    PrintFlowDoc(doc.get(), true, false, QStringLiteral("p"), TObjectID(), 0);
    ASSERT_EQ(calls.size(), 1);
    // For a dash entry the texts move: the file is the form's name without the dash, the entry's
    // file path arrives as the path, and the document's display text becomes the suffix. The call
    // is modal although the first flag asked for a child.
    EXPECT_EQ(calls[0], QStringLiteral("TFormRecDash.ExecuteReport key %1 modal 1 tree 0 file 'TFormRecDash' kind 1 "
                                       "param 'p' extra -1 print '%2' filter 'инфо' suffix '%3' path 'Шаблон'")
                            .arg(IDToStr(doc->GetID()), doc->GetPrintKind(), doc->GetDisplayText()));
}

TEST_F(FlowPrint, SeveralDocumentsTogetherPassTheirKeysAndAnEmptyParameter)
{
    AddEntry(QStringLiteral("TFormRecReport"), QStringLiteral("Реестр"), QString());
    // The document supplies the process and its entry, the list supplies the keys. The flags work
    // as for a single document: a child is not modal, and the second flag leads to ExecuteReportEx
    // with the 4.
    PrintFlowDocWithParams(doc.get(), {QStringLiteral("1"), QStringLiteral("2")}, true, true, 4);
    ASSERT_EQ(calls.size(), 1);
    EXPECT_TRUE(calls[0].startsWith(QStringLiteral("TFormRecReport.ExecuteReportEx key [1,2] modal 0 tree 0 file "
                                                   "'Реестр' kind 1 param '' extra 4")))
        << calls[0].toStdString();
}

TEST_F(FlowPrint, AnUnknownReportFormFailsAndAnUnknownDashNameOpensTheParametersForm)
{
    AddEntry(QStringLiteral("TFormNoSuchReport"), QStringLiteral("x"), QString());
    EXPECT_EQ(ErrorOf([&] { PrintFlowDoc(doc.get(), false, false, QVariant(), TObjectID(), 0); }),
              QStringLiteral("Класс TFormNoSuchReport не найден"));

    // The stored name is changed directly in the table, past the loaded objects, so the caches are
    // cleared and the document is loaded again before printing.
    Direct(QStringLiteral("update flow_process_out set proc_export = '-NOSUCHFORM'"));
    session->ClearCaches();
    doc.reset(TPDObject::CreateById<TpdOpDoc>(session, TObjectID::fromInt(1)));
    QString opened;
    // The first function runs once the parameters form is open, the second opens it by printing.
    // The form's values must be read before reject, which ends the modal run and lets the print
    // call return.
    RunWithModal<TFormBaseReportPattern, int>(
        [&](TFormBaseReportPattern *form) {
            opened = form->Run().ReportCode + "|" + KeyText(form->Run().ReportKey) + "|" + form->Run().TemplatePath +
                     "|" + QString::number(form->ReportKind);
            form->reject();
        },
        [&] {
            PrintFlowDoc(doc.get(), true, false, QVariant(), TObjectID(), 0);
            return 0;
        });
    // The report code is the entry's name without its dash, the template path is the entry's file
    // path "x", and the report kind is 1 as in the other prints.
    EXPECT_EQ(opened, QStringLiteral("NOSUCHFORM|%1|x|1").arg(IDToStr(doc->GetID())));
}

#include "tst_flow_print_services.moc"
