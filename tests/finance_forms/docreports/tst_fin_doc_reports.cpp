// The finance document reports on an embedded database with the nodes of a
// new database: their settings and checks, the values they hand their
// scripts and templates, their rows, and the shipped scripts and templates
// rendered.

#include "orgs/org_forms_fixture.h"

#include "docreports/fin_doc_reports.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "modal_run.h"
#include "moneydoc/fin_money_doc.h"
#include "primary/fin_primary_doc.h"
#include "print/print_engine.h"
#include "print/print_prepared.h"
#include "print/print_preview.h"
#include "print/print_template.h"
#include "report/report_values.h"
#include "script/shared_data.h"
#include "scripted_dialogs.h"
#include "source_folder.h"
#include "staff/ref_employes.h"
#include "staff/ref_people.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

namespace {

// Drives the finance report forms against a seeded database and compares their row ids, sums,
// template values and printed text with known figures. A common fixture supplies recorded dialogs,
// direct table inserts, report files copied to a temporary folder and helpers that read a preview
// back as text; the fixtures derived from it seed the data of one group of reports. A test fills
// in the form's settings, then runs its check, a refresh or a switch to the template page, and
// reads the result. Rows have to be inserted before the form loads them, and report files copied
// before a template page is opened.
const QString CashOrderForm = QStringLiteral("TFormFinRepMoneyDoc2CashMolDlg");

} // namespace

// Holds what the report tests share. GoogleTest builds a new fixture object for each test, so the
// dialogs and the temporary folder start empty, while PackedMode and ReportsFolder are globals
// that outlive the object and have to be put back.
class DocReports : public FinPickerFormsTest
{
protected:
    void SetUp() override
    {
        FinPickerFormsTest::SetUp();
        // From here on messages and questions land in the dialogs member, where tests compare them
        // as lists in the order they came.
        SetUserDialogs(&dialogs);
    }

    void TearDown() override
    {
        // Restored whether or not the test called ShipReports; without that call the same values
        // are simply written back. Left alone, ReportsFolder would go on naming a temporary folder
        // that is deleted along with the fixture.
        PackedMode = m_packed;
        ReportsFolder = m_reportsFolder;
        // The dialogs object is a member of this fixture, so the global pointer is dropped before
        // the object dies.
        SetUserDialogs(nullptr);
        FinPickerFormsTest::TearDown();
    }

    // Runs one statement with its values already written into the text. It does not commit:
    // seeding code commits once at the end, and Form commits again before it creates a form.
    void Exec(const QString &sql)
    {
        auto query = session->CreateQuery();
        session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    }

    // The shipped report files (paths below data/Reports), read from disk
    // until the test ends.
    void ShipReports(const QStringList &files)
    {
        for (const QString &file : files) {
            const QString target = m_reports.filePath(file);
            // QFile::copy does not create missing folders, and some report files lie one folder
            // deeper, such as TFormFinRepPenalty.frf beside
            // TFormFinRepFinReport/TFormFinRepFinReport.frf.
            QDir().mkpath(QFileInfo(target).path());
            // A failed ASSERT returns from this helper only, which is why the helper must return
            // void. The two globals below are then not switched, and the calling test carries on.
            ASSERT_TRUE(QFile::copy(SourceFolder() + QStringLiteral("/data/Reports/") + file, target))
                << file.toStdString();
        }
        // The books' own named queries are read beside the reports on disk.
        CopyTree(SourceFolder() + QStringLiteral("/data/korvel/SQL"), m_reports.filePath(QStringLiteral("SQL")));
        // Switched together and only after the copying, so that reports are read from disk and
        // from the folder just filled.
        PackedMode = false;
        ReportsFolder = m_reports.path();
    }

    // A report form on the session, as the task tree makes it.
    template<class F>
    std::unique_ptr<F> Form()
    {
        // Commits what the test has inserted so far, so a test may seed rows and create its form
        // without a commit of its own.
        session->Commit();
        std::unique_ptr<F> form(static_cast<F *>(F::Class().CreateKeyed(nullptr, QStringLiteral("DEF"), session)));
        form->SetSessions(session);
        // The tests call close() on forms they hold in a unique_ptr. With this attribute set Qt
        // would delete the form on closing and the pointer would delete it a second time.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        return form;
    }

    // Reads a template value as text. A name the form does not answer fails the expectation here,
    // so callers can compare the returned text directly.
    template<class F>
    static QString Value(F *form, const QString &name)
    {
        QVariant value;
        EXPECT_TRUE(form->GetTemplateVariable(name, value)) << name.toStdString();
        return value.toString();
    }

    // Joins the text of all pages, with a line break after each so that the end of one page does
    // not run into the start of the next and form a false match.
    static QString PagesText(TPrintPreview *preview)
    {
        QString text;
        for (int i = 0; i < preview->Report().PageCount(); ++i)
            text += preview->Report().PageText(i) + QLatin1Char('\n');
        return text;
    }

    // Looks for each part on its own, so neither the order nor the number of occurrences is
    // checked. EXPECT lets one run report all missing parts, each with the full text beside it.
    static void ExpectAll(const QString &text, const QStringList &expected)
    {
        for (const QString &part : expected)
            EXPECT_TRUE(text.contains(part)) << part.toStdString() << "\n" << text.toStdString();
    }

    static void SetDate(TqrbDBDateEdit *edit, int year, int month, int day)
    {
        edit->SetDate(TDateTime::fromDate(QDate(year, month, day)));
    }

    // A money document straight into its table.
    void MoneyDoc(int id, const char *dat, double psumDoc, TObjectID currency, TObjectID org,
                  const QString &extra = QString(), const QString &extraValues = QString())
    {
        // The id also serves as num and numstr. psum takes the absolute amount and psum_doc the
        // signed one, so -125.5 is stored as 125.5 and -125.5. Extra columns and their values are
        // two comma-separated lists that must agree in number and order; when both are empty
        // nothing is added to the statement. A null org is written as an unquoted null.
        Exec(QStringLiteral("insert into fin_money_doc (money_doc_id, dat, num, numstr, psum, psum_doc, status, x, "
                            "type_opl, currency_id, org_id%1) values (%2, '%3', %2, '%2', %4, %5, 1, 0, 0, %6, %7%8)")
                 .arg(extra.isEmpty() ? QString() : QStringLiteral(", ") + extra)
                 .arg(id)
                 .arg(QString::fromLatin1(dat))
                 .arg(std::abs(psumDoc))
                 .arg(psumDoc)
                 .arg(IDToStr(currency), org.isNull() ? QStringLiteral("null") : IDToStr(org),
                      extraValues.isEmpty() ? QString() : QStringLiteral(", ") + extraValues));
    }

    ScriptedDialogs dialogs;
    // The script test expects this id spelled out as -933 in its result, so the two have to change
    // together.
    const TObjectID BYN = TObjectID::fromInt(-933);

private:
    // Deletes the copied files from disk when the fixture is destroyed.
    QTemporaryDir m_reports;
    // Initialised when the fixture is constructed, which is before SetUp and so before ShipReports
    // can change the global. The same holds for the folder below.
    const bool m_packed = PackedMode;
    const QString m_reportsFolder = ReportsFolder;
};

// --- registration and the new database ---

TEST_F(DocReports, ANewDatabaseHasEveryReportNodeAndTheFormsAreRegistered)
{
    // One row ties a tree node number to the form name stored in the node and to the caption of
    // the form created under that name.
    struct Node
    {
        int num;
        const char *form;
        const char *caption;
    } nodes[] = {
        {12090, "TFormFinRepFinReport", "Финансовый отчет"},
        {12011, "TFormFinRepFinReportReestr", "Реестр"},
        {12091, "TFormFinRepMoneyLine2Org", "Разноска платежей"},
        {12077, "TFormFinRepPenalty", "Cверка пени"},
        {12081, "TFormRepPrimaryDoc", "Контроль задолженности по поставкам"},
    };
    for (const Node &n : nodes) {
        TFormTreeNode *node = FormServices()->FindTreeNodeByNum(n.num);
        ASSERT_NE(node, nullptr) << n.num;
        EXPECT_EQ(node->Form(), QString::fromLatin1(n.form)) << n.num;
        // The class is looked up by the name just compared with the node's, so a pass means that
        // the number in the tree leads to a form that can really be created.
        const TFormClass *found = FindFormClass(QString::fromLatin1(n.form));
        ASSERT_NE(found, nullptr) << n.form;
        std::unique_ptr<TFormBase> form(found->CreateKeyed(nullptr, QStringLiteral("DEF"), session));
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(n.caption)) << n.form;
    }
    // The Latin C and the Cyrillic letter look the same on screen but compare unequal, so a
    // caption retyped on a Cyrillic keyboard would no longer match the window title in the table
    // above.
    EXPECT_EQ(QStringLiteral("Cверка пени").at(0), QLatin1Char('C')) << "the Latin letter";
    // The cash order has no row in the node table above; it is found through FindReportForm
    // instead of FindFormClass.
    EXPECT_NE(FindReportForm(CashOrderForm), nullptr);
    // The shipped templates are ours.
    for (const char *file :
         {"TFormFinRepMoneyDoc2CashMolDlg.frf", "TFormFinRepPenalty.frf", "TFormRepPrimaryDoc.frf",
          "TFormFinRepFinReport/TFormFinRepFinReport.frf", "TFormFinRepFinReportReestr/TFormFinRepFinReportReestr.frf",
          "TFormFinRepMoneyLine2Org/TFormFinRepMoneyLine2Org.frf"})
        EXPECT_NO_THROW(
            TPrintTemplate::LoadFromFile(SourceFolder() + QStringLiteral("/data/Reports/") + QString::fromLatin1(file)))
            << file;

    // Stopping the module takes the penalty and supply-control forms away.
    UnregisterFinDocReports();
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormFinRepPenalty")), nullptr);
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormRepPrimaryDoc")), nullptr);
    EXPECT_NE(FindFormClass(QStringLiteral("TFormFinRepFinReport")), nullptr);
    RegisterFinDocReports();
    // Registering a second time has to bring the class back, which also leaves the registry filled
    // for whatever runs next in the same process.
    EXPECT_NE(FindFormClass(QStringLiteral("TFormRepPrimaryDoc")), nullptr);
}

// --- the cash order ---

class CashOrder : public DocReports
{
protected:
    void SetUp() override
    {
        DocReports::SetUp();
        currency = NewCurrency(QStringLiteral("RUX"));
        own.reset(NewOrg(QStringLiteral("Своя")));
        alpha.reset(NewOrg(QStringLiteral("Альфа")));
        // A new database has the parameter.
        const TObjectID unn =
            TObjectID::fromInt(CountOf(QStringLiteral("select org_params_id from org_params where kod = 'UNN'")));
        // CountOf returns the number the query selects, here the parameter's id and not a count. A
        // fatal failure in SetUp makes GoogleTest skip the test body, so no test runs without the
        // parameter.
        ASSERT_FALSE(unn.isNull());
        NewValue(own->GetID(), unn, QStringLiteral("100000001"));
        NewValue(alpha->GetID(), unn, QStringLiteral("200000002"));
        auto people = MakeOwned(TFWObject::Create<TpdPeople>(session));
        people->SetName(QStringLiteral("Иванов И.И."));
        people->SetPassport(QStringLiteral("МР1234567"));
        // The person is saved before the record that refers to it by id.
        people->Save();
        auto mol = MakeOwned(TFWObject::Create<TpdMol>(session));
        mol->SetTabNum(QStringLiteral("31"));
        mol->SetPeopleID(people->GetID());
        mol->Save();
        // 501 is paid out to the cashier's person, 502 is the counterparty's.
        MoneyDoc(501, "2026-03-12", -125.5, currency, alpha->GetID(),
                 QStringLiteral("org_sobstv_id, mol_src_id, psum_nds"),
                 IDToStr(own->GetID()) + QStringLiteral(", ") + IDToStr(mol->GetID()) + QStringLiteral(", 20"));
        // Has neither mol_src_id nor psum_nds, so it covers the case where KontragentFull falls
        // back to the counterparty's name.
        MoneyDoc(502, "2026-04-02", 40, currency, alpha->GetID(), QStringLiteral("org_sobstv_id"),
                 IDToStr(own->GetID()));
        session->Commit();
    }

    // Loads the form with a kind and key and returns the ids in list order, so a comparison also
    // checks the sequence. When there is no ReportList the result is empty, the same as for an
    // empty list.
    QStringList Rows(TFormFinRepMoneyDoc2CashMolDlg *form, int kind, const QVariant &key)
    {
        form->ReportKind = kind;
        form->ReportKey = key;
        form->RefreshData();
        QStringList ids;
        for (int i = 0; form->ReportList && i < form->ReportList->GetCount(); ++i)
            ids << IDToStr(form->ReportList->GetItem(i)->GetID());
        return ids;
    }

    // Valid only after Rows has loaded the list and for an index inside it; there is no check of
    // either here.
    TpdFinMoneyDoc2Bank *Row(TFormFinRepMoneyDoc2CashMolDlg *form, int index)
    {
        return static_cast<TpdFinMoneyDoc2Bank *>(form->ReportList->GetItem(index));
    }

    TObjectID currency;
    TFWPtr<TpdOrg> own, alpha;
};

// Kind 1 accepts a single id or an array and keeps the array's order: 502 before 501 comes back as
// 502, 501, not sorted by id. One form serves all cases, so each refresh must also replace the
// rows of the case before.
TEST_F(CashOrder, LoadsOneDocumentOrAnArrayInTheOrderGiven)
{
    auto form = Form<TFormFinRepMoneyDoc2CashMolDlg>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Кассовый ордер"));
    // Equality, not a bit test: the template page is the single visible page of this form.
    EXPECT_EQ(form->GetVisiblePages(), TFormBaseReport::PageTemplateBit);
    struct Case
    {
        int kind;
        QVariant key;
        QStringList rows;
    } cases[] = {
        {1, QStringLiteral("501"), {QStringLiteral("501")}},
        {1, QVariantList{QStringLiteral("502"), QStringLiteral("501")}, {QStringLiteral("502"), QStringLiteral("501")}},
        {99,
         QVariantList{QStringLiteral("501"), QStringLiteral("502")},
         {QStringLiteral("501"), QStringLiteral("502")}},
        // Kind 99 takes arrays only; a document that is not there is left out.
        {99, QStringLiteral("501"), {}},
        {1, QVariantList{QStringLiteral("777"), QStringLiteral("502")}, {QStringLiteral("502")}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Rows(form.get(), c.kind, c.key), c.rows) << c.kind << " " << c.rows.join(',').toStdString();
}

TEST_F(CashOrder, TemplateValuesOfEachDocument)
{
    auto form = Form<TFormFinRepMoneyDoc2CashMolDlg>();
    // Fatal, because the lambda below fetches rows 0 and 1 without a range check.
    ASSERT_EQ(Rows(form.get(), 1, QVariantList{QStringLiteral("501"), QStringLiteral("502")}).size(), 2);
    const auto value = [&](int row, const char *name) {
        QVariant result;
        EXPECT_TRUE(form->DocumentValue(Row(form.get(), row), QString::fromLatin1(name), result)) << name;
        return result.toString();
    };
    // A source cashier's person with his passport, else the counterparty.
    EXPECT_EQ(value(0, "KontragentFull"), QStringLiteral("Иванов И.И. МР1234567"));
    EXPECT_EQ(value(1, "KontragentFull"), alpha->Name());
    EXPECT_EQ(value(0, "Mounth"), QStringLiteral("Март"));
    EXPECT_EQ(value(1, "Mounth"), QStringLiteral("Апрель"));
    IReportValues *values = ReportValues();
    ASSERT_NE(values, nullptr);
    // Document 501 is stored with psum_doc -125.5, yet the words are those of 125.5: the sign is
    // not spelled out.
    EXPECT_EQ(value(0, "PSumSpelledOut"), values->SumInWords(session, currency, 125.5, false).value());
    // The line above compares two results that could share an error, so this one pins the Russian
    // wording itself.
    EXPECT_TRUE(value(0, "PSumSpelledOut").contains(QStringLiteral("Сто двадцать пять")))
        << value(0, "PSumSpelledOut").toStdString();
    EXPECT_EQ(value(0, "PSumNDSSpelledOut"), values->SumInWords(session, currency, 20, false).value());
    // The parameter code follows the first seven characters, in any case of the prefix.
    EXPECT_EQ(value(0, "ORGSRC_UNN"), QStringLiteral("200000002"));
    // ORGSRC_ and orgtgt_ are seven characters long, which leaves UNN as the code. For document
    // 501 the source is alpha, its org_id, and the target is own, its org_sobstv_id.
    EXPECT_EQ(value(0, "orgtgt_UNN"), QStringLiteral("100000001"));
    // A prefix with no code, and below it a code for which the organisation has no value, are
    // still known names: the lambda expects true for both, with an empty text.
    EXPECT_EQ(value(0, "ORGSRC"), QString());
    EXPECT_EQ(value(0, "ORGTGT_OKPO"), QString());
    for (const char *name : {"BossName", "BookKeeperName", "BossPostName"}) {
        QVariant signer;
        // Checks just that the signers' names are answered. What they contain is not compared.
        EXPECT_TRUE(form->GetTemplateVariable(QString::fromLatin1(name), signer)) << name;
    }
    QVariant unknown;
    // A name outside the known set has to be reported as false, unlike the known but empty values
    // above.
    EXPECT_FALSE(form->DocumentValue(Row(form.get(), 0), QStringLiteral("Nothing"), unknown));
}

TEST_F(CashOrder, PrintsTheDocumentsItIsHandedWithItsTemplate)
{
    ShipReports({QStringLiteral("TFormFinRepMoneyDoc2CashMolDlg.frf")});
    QString text;
    // The first function runs once the report form shows, the second opens it. Closing the form
    // inside the first ends the modal run; otherwise the call would not return.
    RunWithModal<TFormFinRepMoneyDoc2CashMolDlg, bool>(
        [&](TFormFinRepMoneyDoc2CashMolDlg *form) {
            // Copied into a variable of the test because the form is closed before the text is
            // compared.
            text = PagesText(form->Preview());
            EXPECT_EQ(form->Preview()->Report().PageCount(), 2) << "one order a page";
            form->close();
        },
        [&] {
            ShowReportForDocument(TFormFinRepMoneyDoc2CashMolDlg::Class(), session, 1,
                                  QVariantList{QStringLiteral("501"), QStringLiteral("502")}, nullptr);
            return true;
        });
    ExpectAll(text,
              {QStringLiteral("Иванов И.И. МР1234567"), QStringLiteral("УНП 100000001"),
               QStringLiteral("УНП контрагента: 200000002"), QStringLiteral("Принято от (выдать): ") + alpha->Name(),
               QStringLiteral("125,50"), QStringLiteral("от 12.03.2026 (Март)"), QStringLiteral("Сто двадцать пять")});
}

// --- the reconciliation of penalties ---

class Penalty : public DocReports
{
protected:
    void SetUp() override
    {
        DocReports::SetUp();
        alpha.reset(NewOrg(QStringLiteral("Альфа")));
        beta.reset(NewOrg(QStringLiteral("Бета")));
        session->Commit();
    }

    // The id is also the document number, and the one date fills both Dat and dat_invoice, so
    // these tests cannot tell which of the two columns a report filters by.
    void FineDoc(int id, TObjectID org, const char *datInvoice, const char *numInvoice)
    {
        Exec(QStringLiteral("insert into fin_money_fine_doc (fin_money_fine_doc_id, status, Dat, Num, currency_id, "
                            "org_id, dat_invoice, num_invoice, psum_invoice) values (%1, 1, '%2', %1, %3, %4, '%2', "
                            "'%5', 300)")
                 .arg(id)
                 .arg(QString::fromLatin1(datInvoice), IDToStr(BYN), IDToStr(org), QString::fromUtf8(numInvoice)));
    }

    // A penalty line paid by a line of a money document of that date.
    void FineLine(int id, int doc, const char *paid, double fine)
    {
        MoneyDoc(id, paid, 100, BYN, alpha->GetID());
        Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, psum_in, "
                            "currency_id, dat) values (%1, %1, 100, %2, '%3')")
                 .arg(id)
                 .arg(IDToStr(BYN), QString::fromLatin1(paid)));
        Exec(QStringLiteral("insert into fin_money_fine_line (fin_money_fine_line_id, fin_money_fine_doc_id, "
                            "currency_id, money_doc_contract_id, dat_opl, psum_opl, psum_fine) values (%1, %2, %3, "
                            "%1, '%4', 100, %5)")
                 .arg(id)
                 .arg(doc)
                 .arg(IDToStr(BYN), QString::fromLatin1(paid))
                 .arg(fine));
    }

    TFWPtr<TpdOrg> alpha, beta;
};

// Walks through the checks in the order they fire: the organisation first, then the start date.
// The messages pile up in one list, so the second refusal is read at index 1.
TEST_F(Penalty, ChecksTheOrganisationThenThePeriod)
{
    auto form = Form<TFormFinRepPenalty>();
    EXPECT_FALSE(form->CheckSettings());
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Ошибка: Организация не была заполнена.")});
    form->EdOrg()->SetOrg(session, alpha->GetID());
    EXPECT_EQ(form->EdOrg()->Text(), alpha->Name());
    EXPECT_FALSE(form->CheckSettings());
    EXPECT_EQ(dialogs.messages.value(1), QStringLiteral("Ошибка: Не введена начальная дата"));
    SetDate(form->EdDatBeg(), 2026, 3, 1);
    SetDate(form->EdDatEnd(), 2026, 3, 31);
    EXPECT_TRUE(form->CheckSettings());
    // Still two messages: the successful check added none.
    EXPECT_EQ(dialogs.messages.size(), 2);
    // Delete clears the read-only edit.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the cleared organisation can be read on the
    // next line.
    QApplication::sendEvent(form->EdOrg()->Edit(), &del);
    EXPECT_TRUE(form->EdOrg()->OrgID().isNull());
    EXPECT_FALSE(form->CheckSettings());
}

// The first form is closed and destroyed at the end of the inner block, so the second can know
// beta only from settings that were stored, not from an object still in memory.
TEST_F(Penalty, KeepsTheOrganisationWithTheFormsSettings)
{
    {
        auto form = Form<TFormFinRepPenalty>();
        form->show();
        form->EdOrg()->SetOrg(session, beta->GetID());
        form->close();
    }
    auto again = Form<TFormFinRepPenalty>();
    again->show();
    EXPECT_EQ(again->EdOrg()->OrgID(), beta->GetID());
    EXPECT_EQ(again->EdOrg()->Text(), beta->Name());
    again->close();
}

// Of five penalty lines three should remain: 704 belongs to beta's invoice, and 705 to an invoice
// of 2 April, outside the period. Invoice 602 of 5 March comes first with 703 (paid 8 March) and
// 702 (10 March), then 601 of 20 March with 701.
TEST_F(Penalty, RowsOfTheOrganisationsInvoicesInThePeriodSorted)
{
    FineDoc(601, alpha->GetID(), "2026-03-20", "С-2");
    FineDoc(602, alpha->GetID(), "2026-03-05", "С-1");
    FineDoc(603, beta->GetID(), "2026-03-10", "Б-1");
    FineDoc(604, alpha->GetID(), "2026-04-02", "С-3");
    FineLine(701, 601, "2026-03-25", 1.5);
    FineLine(702, 602, "2026-03-10", 2.5);
    FineLine(703, 602, "2026-03-08", 3.5);
    FineLine(704, 603, "2026-03-12", 4.5);
    FineLine(705, 604, "2026-04-05", 5.5);
    session->Commit();
    ShipReports({QStringLiteral("TFormFinRepPenalty.frf")});
    auto form = Form<TFormFinRepPenalty>();
    form->show();
    form->EdOrg()->SetOrg(session, alpha->GetID());
    SetDate(form->EdDatBeg(), 2026, 3, 1);
    SetDate(form->EdDatEnd(), 2026, 3, 31);
    // Opening the template page loads ReportList and builds the preview, so organisation and dates
    // have to be set before it. It is fatal because the list is read right after.
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpTemplate));
    QStringList rows;
    for (int i = 0; i < form->ReportList->GetCount(); ++i)
        rows << IDToStr(form->ReportList->GetItem(i)->GetID());
    // By invoice date, then by the paying document's date.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("703"), QStringLiteral("702"), QStringLiteral("701")}));
    // The total is 3.5 + 2.5 + 1.5 = 7.50, the three lines expected above.
    ExpectAll(PagesText(form->Preview()),
              {QStringLiteral("с организацией ") + alpha->Name(), QStringLiteral("С-1 от 05.03.2026"),
               QStringLiteral("С-2 от 20.03.2026"), QStringLiteral("08.03.2026"), QStringLiteral("Итого пени"),
               QStringLiteral("7,50")});
    form->close();
}

// --- the supply-debt control ---

class SupplyControl : public DocReports
{
protected:
    void SetUp() override
    {
        DocReports::SetUp();
        alpha.reset(NewOrg(QStringLiteral("Альфа")));
        beta.reset(NewOrg(QStringLiteral("Бета")));
        // As with the parameter in the cash order tests, CountOf returns the selected id here, not
        // a number of rows.
        process = TObjectID::fromInt(CountOf(QStringLiteral("select id from flow_process_in where kod = '12007-1'")));
    }

    // A contract row: kind 2 a contract, 0 an appendix under parent.
    void Contract(int id, int typeZap, int parent, const char *role, const char *datClose)
    {
        // The id also forms the number, the contract number and the name, so 2 gives Д-2 and
        // Договор 2. Parent 0 and a null datClose are written as null; the quotes around the
        // closing date are added with its value because a quoted null would be a text.
        Exec(QStringLiteral("insert into fin_Contract (Contract_id, type_zap, parent_id, num, num_contract, dat, name, "
                            "formula_org, currency_id, psum, dat_close) values (%1, %2, %3, %1, 'Д-%1', "
                            "'2026-01-15', 'Договор %1', '%4', %5, 1500, %6)")
                 .arg(id)
                 .arg(typeZap)
                 .arg(parent ? QString::number(parent) : QStringLiteral("null"), QString::fromUtf8(role), IDToStr(BYN),
                      datClose ? QStringLiteral("'%1'").arg(QString::fromLatin1(datClose)) : QStringLiteral("null")));
    }

    // Files a document of 10 March 2026 with a single line of the given sum under a contract. rec
    // and sup may be null, which leaves that side of the document without an organisation.
    void Doc(int contract, TpdOrg *rec, TpdOrg *sup, double psum)
    {
        TFWPtr<TpdPrimaryDoc> doc(New<TpdPrimaryDoc>());
        doc->SetFlowProcessInID(process);
        // The counter lives in the fixture, so the documents of one test get the numbers 1, 2, 3
        // in the order they are made.
        doc->SetNum(++num);
        doc->SetDat(TDateTime::fromDate(QDate(2026, 3, 10)));
        doc->SetNumReg(num);
        doc->SetDatReg(TDateTime::fromDate(QDate(2026, 3, 10)));
        doc->SetContractID(TObjectID::fromInt(contract));
        doc->SetOrgRecID(rec ? rec->GetID() : TObjectID());
        doc->SetOrgSupID(sup ? sup->GetID() : TObjectID());
        // The document is saved before its line is created in its detail list and saved in turn.
        doc->Save();
        auto *line = TFWObject::Create<TpdPrimaryDocDetail>(doc->PrimaryDocDetail());
        line->SetPSum(psum);
        line->SetCurrencyID(BYN);
        line->Save();
    }

    void Seed()
    {
        // Two trees of a contract with one appendix: buyer contract 1 with appendix 2, closed on
        // 15 March, and supplier contract 3 with appendix 4, still open. The documents hang on the
        // appendices, so the reports have to reach the role and the closing date from there.
        Contract(1, 2, 0, "Покупатель", nullptr);
        Contract(2, 0, 1, "Покупатель", "2026-03-15");
        Contract(3, 2, 0, "Поставщик", nullptr);
        Contract(4, 0, 3, "Поставщик", nullptr);
        Doc(2, alpha.get(), nullptr, 200);
        // Alpha only supplies here.
        Doc(4, nullptr, alpha.get(), 100);
        Doc(4, beta.get(), nullptr, 50);
        session->Commit();
    }

    // Checks the settings, reloads and returns one debt per row in list order, so that the
    // comparison covers sorting as well as amounts.
    QList<double> Debts(TFormRepPrimaryDoc *form)
    {
        EXPECT_TRUE(form->CheckSettings());
        form->RefreshData();
        QList<double> debts;
        for (int i = 0; i < form->ReportList->GetCount(); ++i)
            debts << static_cast<TpdPrimaryDocDetailRep *>(form->ReportList->GetItem(i))->PretenzSum();
        return debts;
    }

    TFWPtr<TpdOrg> alpha, beta;
    TObjectID process;
    double num = 0;
};

TEST_F(SupplyControl, SettingsDefaultsAndTheOrganisationRule)
{
    auto form = Form<TFormRepPrimaryDoc>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Контроль задолженности по поставкам"));
    EXPECT_EQ(form->CbDeals()->currentText(), QStringLiteral("все"));
    EXPECT_EQ(form->CbSanctions()->currentText(), QStringLiteral("Нет"));
    EXPECT_EQ(form->CbContracts()->currentText(), QStringLiteral("Все"));
    EXPECT_EQ(form->CbContracts()->itemText(1), QStringLiteral("С типом организации \"Покупатели\""));
    EXPECT_EQ(form->CbContracts()->itemText(2), QStringLiteral("С типом организации \"Поставщики\""));

    EXPECT_FALSE(form->CheckSettings());
    EXPECT_EQ(dialogs.messages, QStringList{QStringLiteral("Сообщение: Не введена дата")});
    // A date still being typed counts.
    form->EdDat()->setText(QStringLiteral("31.03.2026"));
    EXPECT_TRUE(form->CheckSettings());

    // Moved off 0 first, so that the return to 0 after picking an organisation shows up as a
    // change.
    form->CbContracts()->setCurrentIndex(2);
    // The answer has to be in place before the click, since the scripted picker replies from this
    // list while the click is being handled.
    pickers->answers = {QVariantList{IDToStr(alpha->GetID()), QStringLiteral("Альфа")}};
    form->EdOrg()->Button()->click();
    // Records what the picker was asked for: the fields id and name, list 0 and an empty filter.
    EXPECT_EQ(pickers->asked, QStringList{QStringLiteral("id;name list 0 filter ")});
    EXPECT_EQ(form->EdOrg()->OrgID(), alpha->GetID());
    EXPECT_EQ(form->CbContracts()->currentIndex(), 0);
    EXPECT_FALSE(form->CbContracts()->isEnabled());
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(form->EdOrg()->Edit(), &del);
    EXPECT_TRUE(form->EdOrg()->OrgID().isNull());
    // Clearing the organisation makes the contract kind selectable again.
    EXPECT_TRUE(form->CbContracts()->isEnabled());

    EXPECT_EQ(Value(form.get(), QStringLiteral("Dat")), QStringLiteral("31.03.2026"));
    EXPECT_EQ(Value(form.get(), QStringLiteral("IsVisible")), QStringLiteral("false"));
    // IsVisible follows the sanctions box: false at its default entry Нет, true at index 0.
    form->CbSanctions()->setCurrentIndex(0);
    EXPECT_EQ(Value(form.get(), QStringLiteral("IsVisible")), QStringLiteral("true"));
}

TEST_F(SupplyControl, RowsByDealsOrganisationAndContractKind)
{
    Seed();
    auto form = Form<TFormRepPrimaryDoc>();
    SetDate(form->EdDat(), 2026, 3, 31);
    struct Case
    {
        // Index in the deals box. Going by the rows, 2 keeps all, 0 drops the 200 under appendix
        // 2, which is closed before 31 March, and 1 keeps just that row.
        int deals;
        TpdOrg *org;
        int kind;
        QList<double> debts;
    } cases[] = {
        // Sorted by organisation and contract; the debt is delivered less
        // paid, which under the suppliers' contracts runs the other way.
        {2, nullptr, 0, {200, 100, -50}}, {0, nullptr, 0, {100, -50}}, {1, nullptr, 0, {200}},
        {2, alpha.get(), 0, {200, 100}},  {2, beta.get(), 0, {-50}},   {2, nullptr, 2, {100, -50}},
        {2, nullptr, 1, {200}},
    };
    for (const Case &c : cases) {
        form->EdOrg()->SetOrg(session, c.org ? c.org->GetID() : TObjectID());
        form->CbDeals()->setCurrentIndex(c.deals);
        // The contract kind is set just for cases without an organisation, because picking one
        // puts the box back to 0 and disables it, as the settings test shows.
        if (!c.org)
            form->CbContracts()->setCurrentIndex(c.kind);
        // For beta the delivery of 50 lies under a supplier contract with beta receiving, so the
        // sum turns negative: -50. Alpha supplies under the same appendix and keeps its 100
        // positive.
        EXPECT_EQ(Debts(form.get()), c.debts)
            << c.deals << " " << (c.org ? c.org->Name().toStdString() : "") << " " << c.kind;
    }
}

TEST_F(SupplyControl, PrintsOnLandscapePagesWhenSanctionsAreControlled)
{
    Seed();
    ShipReports({QStringLiteral("TFormRepPrimaryDoc.frf")});
    auto form = Form<TFormRepPrimaryDoc>();
    form->show();
    SetDate(form->EdDat(), 2026, 3, 31);
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpTemplate));
    // Fatal, because the engine is dereferenced on the next line to read the page orientation.
    ASSERT_NE(form->Engine(), nullptr);
    EXPECT_FALSE(form->Engine()->Template().page.landscape);
    ExpectAll(PagesText(form->Preview()), {QStringLiteral("на 31.03.2026"), alpha->Name(), beta->Name(),
                                           QStringLiteral("Итого по договору"), QStringLiteral("200,00")});
    // Goes back to the settings page to change the box, then opens the template page again, which
    // has to rebuild the report with the new orientation.
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpSettings));
    form->CbSanctions()->setCurrentIndex(0);
    ASSERT_TRUE(form->SetActivePage(TFormBaseReport::rpTemplate));
    EXPECT_TRUE(form->Engine()->Template().page.landscape);
    EXPECT_GT(form->Preview()->Report().PageCount(), 0);
    form->close();
}

// --- the script reports ---

class ScriptReports : public DocReports
{
protected:
    void SetUp() override
    {
        DocReports::SetUp();
        alpha.reset(NewOrg(QStringLiteral("Альфа")));
        beta.reset(NewOrg(QStringLiteral("Бета")));
        Exec(QStringLiteral("insert into fin_article (fin_article_id, kod, name) values (801, '01', 'Аренда')"));
        Exec(QStringLiteral("insert into fin_article (fin_article_id, kod, name) values (802, '02', 'Связь')"));
        const QString article = QStringLiteral("fin_article_id");
        // Documents 901 to 903 are March money in BYN: 100 in, 40 out and 7 out. 904 falls in
        // April and 905 is in another currency; their amounts, 1000 and 555, occur nowhere else,
        // so finding one in a printout shows that a filter let it through.
        MoneyDoc(901, "2026-03-02", 100, BYN, alpha->GetID(), article, QStringLiteral("801"));
        MoneyDoc(902, "2026-03-31", -40, BYN, beta->GetID(), article, QStringLiteral("801"));
        MoneyDoc(903, "2026-03-15", -7, BYN, alpha->GetID(), article, QStringLiteral("802"));
        MoneyDoc(904, "2026-04-01", 1000, BYN, alpha->GetID(), article, QStringLiteral("801"));
        rux = NewCurrency(QStringLiteral("RUX"));
        MoneyDoc(905, "2026-03-10", 555, rux, alpha->GetID(), article, QStringLiteral("801"));
        // Splits document 901 into lines of 60 and 40 and gives 902 and 904 one line each; 903 has
        // none. The braced list needs a single tuple type, which is why the zero sums are written
        // as 0.0.
        for (const auto &[line, doc, org, in, out] :
             {std::tuple{911, 901, alpha->GetID(), 60.0, 0.0}, std::tuple{912, 901, alpha->GetID(), 40.0, 0.0},
              std::tuple{913, 902, beta->GetID(), 0.0, 40.0}, std::tuple{914, 904, alpha->GetID(), 1000.0, 0.0}})
            Exec(QStringLiteral("insert into fin_money_doc_contract (money_doc_contract_id, money_doc_id, org_id, "
                                "psum_in, psum_out, currency_id) values (%1, %2, %3, %4, %5, %6)")
                     .arg(line)
                     .arg(doc)
                     .arg(IDToStr(org))
                     .arg(in)
                     .arg(out)
                     .arg(IDToStr(BYN)));
        session->Commit();
    }

    void March(TqrbDBDateEdit *begin, TqrbDBDateEdit *end)
    {
        SetDate(begin, 2026, 3, 1);
        // The last day belongs to the period: document 902 is dated 31 March and has to be
        // counted.
        SetDate(end, 2026, 3, 31);
    }

    TFWPtr<TpdOrg> alpha, beta;
    TObjectID rux;
};

TEST_F(ScriptReports, TheFinancialReportChecksAndTypesItsCurrency)
{
    auto form = Form<TFormFinRepFinReport>();
    EXPECT_FALSE(form->CheckSettings());
    // This form reports missing settings through a question box, so the text lands in questions
    // and not in messages.
    EXPECT_EQ(dialogs.questions, QStringList{QStringLiteral("Внимание: Не все поля заполнены")});
    March(form->EdDatBeg(), form->EdDatEnd());
    EXPECT_FALSE(form->CheckSettings()) << "no currency yet";

    // The cases run on one form, so each starts from what the last one left: an unknown code has
    // to clear the id and text of BYN, RUX has to resolve after that, and an emptied field has to
    // clear again.
    struct Case
    {
        QString typed;
        TObjectID id;
        QString shown;
    } cases[] = {
        {QStringLiteral("BYN"), BYN, QStringLiteral("BYN")},
        {QStringLiteral("ZZZ"), TObjectID(), QString()},
        {QStringLiteral("RUX"), rux, QStringLiteral("RUX")},
        {QString(), TObjectID(), QString()},
    };
    for (const Case &c : cases) {
        form->EdCurrency()->setText(c.typed);
        // QLineEdit::setText does not emit textEdited, so the signal is sent by hand to make the
        // change count as typing.
        emit form->EdCurrency()->textEdited(c.typed);
        form->CurrencyTyped();
        EXPECT_EQ(form->CurrencyID(), c.id) << c.typed.toStdString();
        EXPECT_EQ(form->EdCurrency()->text(), c.shown) << c.typed.toStdString();
    }
    pickers->answers = {QVariantList{IDToStr(BYN), QStringLiteral("BYN")}};
    form->PickCurrency();
    // A single request: resolving the typed codes above did not open the picker.
    EXPECT_EQ(pickers->asked, QStringList{QStringLiteral("id;kod list 0 filter ")});
    EXPECT_EQ(form->CurrencyID(), BYN);
    EXPECT_EQ(form->EdCurrency()->text(), QStringLiteral("BYN"));
    EXPECT_TRUE(form->CheckSettings());
    EXPECT_EQ(Value(form.get(), QStringLiteral("DatBeg")), QStringLiteral("01.03.2026"));
    EXPECT_EQ(Value(form.get(), QStringLiteral("DatEnd")), QStringLiteral("31.03.2026"));
    EXPECT_EQ(Value(form.get(), QStringLiteral("Currency")), QStringLiteral("BYN"));
    QVariant org;
    EXPECT_TRUE(form->GetTemplateVariable(QStringLiteral("CurrentOrg"), org));
    // The value of CurrentOrg is not compared, just that it arrives as a string.
    EXPECT_EQ(org.typeId(), QMetaType::QString);

    TScript script;
    // The variables are added before the text is compiled, so that the script can refer to them by
    // name. The result shows the form they arrive in: the currency as its id and the dates as
    // day.month.year.
    form->AddScriptVariables(script);
    script.SetText(QStringLiteral("Result := CurrencyID + '|' + DatBeg + '|' + DatEnd;"));
    ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
    script.Execute();
    EXPECT_EQ(script.ResultText(), QStringLiteral("-933|01.03.2026|31.03.2026"));
}

TEST_F(ScriptReports, TheFinancialReportAndItsRegisterPrintThePeriodsMoney)
{
    ShipReports({QStringLiteral("TFormFinRepFinReport/TFormFinRepFinReport.sqlib"),
                 QStringLiteral("TFormFinRepFinReport/TFormFinRepFinReport.frf"),
                 QStringLiteral("TFormFinRepFinReportReestr/TFormFinRepFinReportReestr.sqlib"),
                 QStringLiteral("TFormFinRepFinReportReestr/TFormFinRepFinReportReestr.frf")});
    auto report = Form<TFormFinRepFinReport>();
    auto reestr = Form<TFormFinRepFinReportReestr>();
    EXPECT_EQ(reestr->windowTitle(), QStringLiteral("Реестр"));
    // The register form derives from the financial report, so both go through the same steps; the
    // cast gives the braced list one pointer type.
    for (TFormFinRepFinReport *form : {report.get(), static_cast<TFormFinRepFinReport *>(reestr.get())}) {
        form->show();
        March(form->EdDatBeg(), form->EdDatEnd());
        pickers->answers = {QVariantList{IDToStr(BYN), QStringLiteral("BYN")}};
        form->PickCurrency();
        ASSERT_TRUE(form->SetActivePage(1));
    }
    // Per article: rent 100 in and 40 out, the phone 7 out; April and the other currency left out.
    const QString sheet = PagesText(report->Preview());
    // The result is 100 - 40 - 7 = 53.00, taken over both articles.
    ExpectAll(sheet,
              {QStringLiteral("Финансовый отчет"), QStringLiteral("за период с 01.03.2026 по 31.03.2026, валюта BYN"),
               QStringLiteral("Аренда"), QStringLiteral("100,00"), QStringLiteral("40,00"), QStringLiteral("Связь"),
               QStringLiteral("7,00"), QStringLiteral("53,00")});
    EXPECT_FALSE(sheet.contains(QStringLiteral("555"))) << sheet.toStdString();
    EXPECT_FALSE(sheet.contains(QStringLiteral("1 000"))) << sheet.toStdString();
    const QString list = PagesText(reestr->Preview());
    // The register lists single documents: 901, 902 and 903 make three, and 47.00 is the money
    // paid out, 40 + 7.
    ExpectAll(list,
              {QStringLiteral("Реестр денежных документов"), QStringLiteral("02.03.2026"), QStringLiteral("31.03.2026"),
               beta->Name(), QStringLiteral("Итого документов: 3"), QStringLiteral("47,00")});
    EXPECT_FALSE(list.contains(QStringLiteral("01.04.2026"))) << list.toStdString();
    report->close();
    reestr->close();
}

TEST_F(ScriptReports, PaymentAllocationOfAnOrganisation)
{
    ShipReports({QStringLiteral("TFormFinRepMoneyLine2Org/TFormFinRepMoneyLine2Org.sqlib"),
                 QStringLiteral("TFormFinRepMoneyLine2Org/TFormFinRepMoneyLine2Org.frf")});
    auto form = Form<TFormFinRepMoneyLine2Org>();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Разноска платежей"));
    // Unlike the other reports here, this one passes its check with no organisation and no dates.
    EXPECT_TRUE(form->CheckSettings()) << "nothing is required";
    EXPECT_TRUE(dialogs.messages.isEmpty());
    pickers->answers = {QVariantList{IDToStr(alpha->GetID()), QStringLiteral("Альфа")}};
    form->EdOrg()->Button()->click();
    EXPECT_EQ(pickers->asked, QStringList{QStringLiteral("id;name list 0 filter ")});
    March(form->EdDatBeg(), form->EdDatEnd());
    TScript script;
    form->AddScriptVariables(script);
    // The organisation reaches the script as its id, not its name.
    script.SetText(QStringLiteral("Result := OrgID + '|' + DatBeg + '|' + DatEnd;"));
    ASSERT_TRUE(script.Compile()) << script.ErrorMsg().toStdString();
    script.Execute();
    EXPECT_EQ(script.ResultText(), IDToStr(alpha->GetID()) + QStringLiteral("|01.03.2026|31.03.2026"));

    form->show();
    ASSERT_TRUE(form->SetActivePage(1));
    const QString text = PagesText(form->Preview());
    ExpectAll(text, {alpha->Name(), QStringLiteral("60,00"), QStringLiteral("40,00"),
                     QStringLiteral("Итого по организации"), QStringLiteral("100,00")});
    EXPECT_FALSE(text.contains(beta->Name())) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("1 000"))) << text.toStdString();
    form->close();
}
