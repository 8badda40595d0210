// The registered items the administrator browses: the list constructors and
// their filters over registries holding test classes and forms, the caption
// rules with the registry's lock, and the description of a domain class
// against its mapper and a list's dataset and grid.

#include "shell_fixture.h"

#include "../../common/test_sql_mappers.h"
#include "../../forms/forms_fixture.h"
#include "dataset/fw_mem_dataset.h"
#include "form_base_db.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "session/shell_class_info.h"
#include "main_window/shell_registry_items.h"
#include "shell_schema.h"
#include "shell_tree.h"

#include <thread>

namespace {

// The middle class of the test hierarchy. It is registered without a mapper, so its listing shows
// the text for having no table, while its list caption and property caption reach the derived
// document class.
class TpdBrowseBase : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBrowseBase, TPDObject)
    Q_PROPERTY(QString Name READ Name WRITE SetName)

public:
    // Appends to the inherited text, so a class reports its whole chain with the root first. For
    // TpdBrowseDoc the listing reduces that chain to "1.11 1.6 1.2".
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(" $Revision:1.6$"); }
    // TpdBrowseDoc inherits this caption, and the listing prefers it to the caption given at
    // registration. TpdBrowseLoose does not override the method and shows its registered caption.
    QString GetListCaption() const override { return QStringLiteral("Базовые записи"); }
    // Answers for one property and passes other names up, so a property such as Owner still gets
    // its caption from the base. Returning false here instead would cut those captions off.
    bool GetPropertyCaption(const QString &name, QString &caption) const override
    {
        if (name == QStringLiteral("Name")) {
            caption = QStringLiteral("Наименование");
            return true;
        }
        return TPDObject::GetPropertyCaption(name, caption);
    }
    QString Name() const { return m_name; }
    void SetName(const QString &value) { SetStringValue(m_name, value); }

protected:
    TpdBrowseBase() = default;

private:
    QString m_name;
};

// The document class that most tests look for. The order of its properties matters: description
// rows list inherited properties first, then these in declaration order, and a test compares the
// full sequence.
class TpdBrowseDoc : public TpdBrowseBase
{
    Q_GADGET
    FW_PD_CLASS(TpdBrowseDoc, TpdBrowseBase)
    Q_PROPERTY(QString Num READ Num WRITE SetNum)
    Q_PROPERTY(double Amount READ Amount WRITE SetAmount)
    Q_PROPERTY(QString Note READ Note WRITE SetNote)
    Q_PROPERTY(TpdTestOrg *Org READ Org)

public:
    // The keyword is in capitals here, unlike in the base class, so the version text is right only
    // if the keyword is matched without regard to case.
    static QString GetRevision() { return inherited::GetRevision() + QStringLiteral(" $REVISION:1.2$"); }
    QString Num() const { return m_num; }
    void SetNum(const QString &value) { SetStringValue(m_num, value); }
    double Amount() const { return m_amount; }
    void SetAmount(double value) { SetFloatValue(m_amount, value); }
    // Kept in memory only: the mapper has no column for it.
    QString Note() const { return m_note; }
    void SetNote(const QString &value) { m_note = value; }
    // The declared type of the property is what the test needs: its row must be marked as a class
    // and name TpdTestOrg. The null value leaves nothing to load.
    TpdTestOrg *Org() const { return nullptr; }

protected:
    TpdBrowseDoc() = default;

private:
    QString m_num;
    double m_amount = 0;
    QString m_note;
};

// Stored by a hand-written mapper.
class TpdBrowseLoose : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdBrowseLoose, TPDObject)
    Q_PROPERTY(QString Kod READ Kod WRITE SetKod)

public:
    QString Kod() const { return m_kod; }
    void SetKod(const QString &value) { SetStringValue(m_kod, value); }

protected:
    TpdBrowseLoose() = default;

private:
    QString m_kod;
};

// Maps TpdBrowseDoc column by column, which is what lets a description row show a database name.
// Note and Org get no parameter here, so Note's row has an empty column name.
class TdmBrowseDoc : public TSQLObject3
{
    Q_GADGET
    FW_DM_CLASS(TdmBrowseDoc)

public:
    QString GetTableName() override { return QStringLiteral("browsedoc"); }

protected:
    // The numbers follow the table created in SetUp: 100, 20 and 50 are the varchar lengths, and 2
    // with 18 matches numeric(18,2). Changing a column there means changing its line here.
    explicit TdmBrowseDoc(TDMSession *session) : TSQLObject3(session)
    {
        const QMetaObject *pd = &TpdBrowseDoc::staticMetaObject;
        CreateSyncedParam(pd, QStringLiteral("Name"), 0, 100);
        // The property is declared as Num but written "num" here, so its row gets a column only if
        // paths are compared without case. The explicit table and column differ from the mapper's
        // own table and the property name, which shows that the description takes them from the
        // parameter.
        CreateParam(pd, QStringLiteral("num"), 0, 20, QStringLiteral("journal"), QStringLiteral("doc_num"));
        CreateSyncedParam(pd, QStringLiteral("Amount"), 2, 18);
        CreateSyncedParam(pd, QStringLiteral("Owner"), 0, 50);
        CreateSyncedParam(pd, QStringLiteral("ChangeTime"));
    }
};

class TdmBrowseLoose : public TSQLObject
{
    Q_GADGET
    FW_DM_CLASS(TdmBrowseLoose)

public:
    QString GetTableName() override { return QStringLiteral("browseloose"); }
    // Both overrides are empty because the tests never save or load this class. It serves listings
    // and descriptions, which need a mapper that has a table name but declares no parameters.
    void ReadFields(TPDObject *) override {}
    void WriteFields(TPDObject *) override {}

protected:
    explicit TdmBrowseLoose(TDMSession *session) : TSQLObject(session) {}
};

// Counts how often TFormBrowseUncaptioned is constructed. A temporary form is built to read a
// caption, so the count tells whether a later listing used the stored caption. The test resets it
// before the first listing.
int g_captionReads = 0;

class TFormBrowseCaptioned : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBrowseCaptioned, TFormBase)

public:
    using TFormBase::TFormBase;
    // The listing must report this number and the package name below without building the form.
    // The test also puts both into the tree node that marks the form as in use.
    static int GetTreeID() { return 7001; }
    static QString GetPackageName() { return QStringLiteral("test_.bpl"); }
};

class TFormBrowseUncaptioned : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBrowseUncaptioned, TFormBase)

public:
    // Registered with an empty caption, so the window title set here is the one source of its
    // caption. The counter goes up with every instance, whoever creates it.
    explicit TFormBrowseUncaptioned(QWidget *owner = nullptr) : TFormBase(owner)
    {
        ++g_captionReads;
        setWindowTitle(QStringLiteral("Без заголовка"));
    }
};

// Fails while being constructed, so its title can't be read. A listing must survive that and show
// "Error", and a direct caption query must return an empty string.
class TFormBrowseBroken : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBrowseBroken, TFormBase)

public:
    explicit TFormBrowseBroken(QWidget *owner = nullptr) : TFormBase(owner)
    {
        throw Exception(QStringLiteral("нет ресурса"));
    }
};

// Registered as a document dialog with an empty caption, so its caption has to come from the title
// set in the constructor.
class TFormBrowseDocDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormBrowseDocDlg, TFormBaseDB)

public:
    explicit TFormBrowseDocDlg(QWidget *owner = nullptr) : TFormBaseDB(owner)
    {
        setWindowTitle(QStringLiteral("Документ"));
    }
};

// Stands for the report base that the report framework provides: report
// forms are told by a class of this name among their ancestors.
class TFormBaseReport : public TFormBase
{
    Q_OBJECT
    FORM_CLASS(TFormBaseReport, TFormBase)

public:
    using TFormBase::TFormBase;
};

// Reaches the report base by inheritance, which is how a form is recognised as a report. Its
// domain class comes from the dataForms map, not from the form itself.
class TFormBrowseDocReport : public TFormBaseReport
{
    Q_OBJECT
    FORM_CLASS(TFormBrowseDocReport, TFormBaseReport)

public:
    using TFormBaseReport::TFormBaseReport;
};

// The engine's side as the browsers see it.
class FakeFlowRegistry : public IKorvelFlowRegistry
{
public:
    // A kind that has no entry gives an empty list, so a caller may ask for kinds in any order
    // without checking first.
    QList<TKorvelProcEntry> Procedures(int kind) override { return procedures.value(kind); }
    QString DataFormPDClass(const QString &formClassName) override { return dataForms.value(formClassName); }
    QSet<QString> ProcessForms(TDMSession *) override { return processForms; }
    QSet<QString> ProcessDocClasses(TDMSession *) override { return {}; }
    // Pairs an upper-case name with a kind. Both parts count when a procedure or report form is
    // checked for use, so the same name under another kind leaves the item unused.
    QSet<QPair<QString, int>> ProcessEntries(TDMSession *) override { return processEntries; }

    QHash<int, QList<TKorvelProcEntry>> procedures;
    QHash<QString, QString> dataForms;
    QSet<QString> processForms;
    QSet<QPair<QString, int>> processEntries;
};

// Collects names in list order, so a test can check either the sequence or mere presence.
QStringList Names(TpdKorvelObjectList *list)
{
    QStringList names;
    for (int i = 0; i < list->GetCount(); ++i)
        names << list->Item(i)->Name();
    return names;
}

// Returns the first item with exactly this name, or null. The pointer belongs to the list and must
// not be used after the list is released or replaced.
TpdKorvelObject *ItemNamed(TpdKorvelObjectList *list, const QString &name)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->Item(i)->Name() == name)
            return list->Item(i);
    }
    return nullptr;
}

// Whether another thread can take the lock now (a recursive lock held by this
// thread would let this thread in again).
bool FreeForOthers(QRecursiveMutex &lock)
{
    // Written by the other thread and read after join, which orders the two accesses, so a plain
    // bool is enough. Joining before the return also keeps the captured references valid.
    bool taken = false;
    std::thread other([&] {
        taken = lock.tryLock();
        if (taken)
            lock.unlock();
    });
    other.join();
    return taken;
}

// Gives each test the registered classes, the mappers, a document table and a fake flow registry.
// The class and form registries are global and outlive a test, while the flow registry is a member
// and lives as long as one fixture object.
class RegistryItems : public ShellDBTest
{
protected:
    RegistryItems() : ShellDBTest({QStringLiteral("shell.users"), QStringLiteral("shell.tree")}) {}

    void SetUp() override
    {
        ShellDBTest::SetUp();
        // A new fixture object is built for every test, but the global registries keep their
        // contents. The static flag limits registration to the first SetUp, so the same classes
        // are not added again.
        static bool registered = false;
        if (!registered) {
            RegisterPDClass(TpdBrowseBase::Class(), QStringLiteral("Базовый"));
            RegisterPDClass(TpdBrowseDoc::Class(), QStringLiteral("Документ браузера"));
            RegisterPDClass(TpdBrowseLoose::Class(), QStringLiteral("Свободный"));
            RegisterFormClass(TFormBrowseCaptioned::Class(), QStringLiteral("Журнал браузера"));
            // The empty caption is deliberate: it forces the caption to be read from a temporary
            // form, as it does for the next two registrations.
            RegisterFormClass(TFormBrowseUncaptioned::Class(), QString());
            RegisterFormClass(TFormBrowseBroken::Class(), QString());
            RegisterDocDialogForm(TFormBrowseDocDlg::Class(), QString());
            RegisterReportForm(TFormBrowseDocReport::Class(), QStringLiteral("Отчет по документам"));
            registered = true;
        }
        // These two registrations stay outside the guard and are repeated for every test, as is
        // the table below. TpdBrowseBase is left out on purpose, so it has no table.
        TSDIBObjectFactory *factory = TSDIBObjectFactory::Instance();
        factory->RegisterClasses(TpdBrowseDoc::Class(), TdmBrowseDoc::Class());
        factory->RegisterClasses(TpdBrowseLoose::Class(), TdmBrowseLoose::Class());
        Direct(QStringLiteral("create table browsedoc (id numeric(18,0) not null primary key, name varchar(100), "
                              "doc_num varchar(20), amount numeric(18,2), owner varchar(50), changetime timestamp)"));
        // Ties each form class to its domain class by name. The listings take PDClass and the
        // table from this link, and the class filter on dialogs and reports depends on it.
        flow.dataForms = {{QStringLiteral("TFormBrowseDocDlg"), QStringLiteral("TpdBrowseDoc")},
                          {QStringLiteral("TFormBrowseDocReport"), QStringLiteral("TpdBrowseDoc")},
                          {QStringLiteral("TFormBrowseCaptioned"), QStringLiteral("TpdBrowseDoc")}};
        // Export is written before open, yet the listing must return OpenAny first, so the order
        // comes from the listing and not from this map. OpenAny has no class and no revision,
        // which covers the case of a procedure tied to nothing.
        flow.procedures = {
            {kkExport,
             {{QStringLiteral("ExpDoc"), QStringLiteral("Выгрузка"), &TpdBrowseDoc::Class(),
               QStringLiteral("$Revision:1.3$")}}},
            {kkOpen, {{QStringLiteral("OpenAny"), QStringLiteral("Открытие"), nullptr, QString()}}},
        };
        // The registry keeps a pointer to this fixture's member, so a test may change flow later
        // and the next listing sees the change.
        SetKorvelFlowRegistry(&flow);
    }

    void TearDown() override
    {
        // Must come before the fixture is destroyed, or the global pointer would refer to a dead
        // member when the next test starts.
        SetKorvelFlowRegistry(nullptr);
        ShellDBTest::TearDown();
    }

    FakeFlowRegistry flow;
    TObjectID docID;
};

} // namespace

// Checks what a domain class row is built from, then the filter by related class and the filter
// for unused documents. The arguments after the session are the class to filter by and the unused
// flag.
TEST_F(RegistryItems, DomainClassesWithTheirCaptionsTablesAndFilter)
{
    TFWPtr<TpdKorvelObjectList> all(TpdKorvelObjectList::CreatePDClasses(session, nullptr, false));
    TpdKorvelObject *doc = ItemNamed(all.get(), QStringLiteral("TpdBrowseDoc"));
    // Stops the test here if the row is not found, since the checks below dereference the pointer.
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->Kind(), kkPDClass);
    EXPECT_EQ(doc->TypeObject()->GetName(), QStringLiteral("PD класс"));
    EXPECT_EQ(doc->PDClass(), QStringLiteral("TpdBrowseDoc"));
    EXPECT_EQ(doc->Info(), QStringLiteral("Базовые записи"));
    EXPECT_EQ(doc->Table(), QStringLiteral("browsedoc"));
    EXPECT_EQ(doc->Version(), QStringLiteral("1.11 1.6 1.2"));
    TpdKorvelObject *loose = ItemNamed(all.get(), QStringLiteral("TpdBrowseLoose"));
    ASSERT_TRUE(loose);
    EXPECT_EQ(loose->Info(), QStringLiteral("Свободный"));
    EXPECT_EQ(ItemNamed(all.get(), QStringLiteral("TpdBrowseBase"))->Table(), QStringLiteral("Нет таблицы"));
    // The identifier is the position in the registry's class list, so it depends on registration
    // order. The combined listing numbers its rows differently.
    EXPECT_EQ(doc->GetID(), TObjectID::fromInt(GetPDClassList().indexOf(&TpdBrowseDoc::Class())));

    // Either class descending from the other is related.
    TFWPtr<TpdKorvelObjectList> related(TpdKorvelObjectList::CreatePDClasses(session, &TpdBrowseDoc::Class(), false));
    EXPECT_TRUE(Names(related.get()).contains(QStringLiteral("TpdBrowseBase")));
    EXPECT_TRUE(Names(related.get()).contains(QStringLiteral("TpdBrowseDoc")));
    EXPECT_FALSE(Names(related.get()).contains(QStringLiteral("TpdBrowseLoose")));

    // Without the documents' base class nothing is a document left unused.
    TFWPtr<TpdKorvelObjectList> unused(TpdKorvelObjectList::CreatePDClasses(session, nullptr, true));
    EXPECT_EQ(unused->GetCount(), 0);
}

// Follows captions from the registry or a temporary form into the listing and back into the
// registry, then checks the journal and unused filters. The forms listing takes the journal flag
// first and the unused flag second.
TEST_F(RegistryItems, FormCaptionsComeFromTheListOrATemporaryFormOnce)
{
    g_captionReads = 0;
    // Another test that lists forms may already have stored a caption, because the registry
    // outlives a test. Clearing it makes the first listing below read from a temporary form
    // whatever the test order.
    FormClassRegistry().SetCaption(QStringLiteral("TFormBrowseUncaptioned"), QString());
    TFWPtr<TpdKorvelObjectList> forms(TpdKorvelObjectList::CreateForms(session, false, false));
    TpdKorvelObject *captioned = ItemNamed(forms.get(), QStringLiteral("TFormBrowseCaptioned"));
    ASSERT_TRUE(captioned);
    EXPECT_EQ(captioned->Kind(), kkForm);
    EXPECT_EQ(captioned->Info(), QStringLiteral("Журнал браузера"));
    EXPECT_EQ(captioned->TreeNum(), 7001);
    EXPECT_EQ(captioned->LibraryName(), QStringLiteral("test_.bpl"));
    EXPECT_EQ(captioned->PDClass(), QStringLiteral("TpdBrowseDoc"));
    EXPECT_EQ(captioned->Table(), QStringLiteral("browsedoc"));
    EXPECT_EQ(captioned->FormClassRef(), &TFormBrowseCaptioned::Class());
    EXPECT_EQ(ItemNamed(forms.get(), QStringLiteral("TFormBrowseUncaptioned"))->Info(),
              QStringLiteral("Без заголовка"));
    EXPECT_EQ(ItemNamed(forms.get(), QStringLiteral("TFormBrowseBroken"))->Info(), QStringLiteral("Error"));
    // The listing has just gone through a form that throws, so this also shows that the registry
    // lock is released on that path. Another thread has to try it, because the lock is recursive.
    EXPECT_TRUE(FreeForOthers(FormClassRegistry().Lock()));

    // The caption read once is kept in the list for the next listing.
    EXPECT_EQ(FormClassRegistry().Caption(QStringLiteral("TFormBrowseUncaptioned")), QStringLiteral("Без заголовка"));
    TFWPtr<TpdKorvelObjectList> again(TpdKorvelObjectList::CreateForms(session, false, false));
    EXPECT_EQ(ItemNamed(again.get(), QStringLiteral("TFormBrowseUncaptioned"))->Info(),
              QStringLiteral("Без заголовка"));
    // Two listings, one construction: the first built the form and stored its title, the second
    // used the stored caption. The check stands before the direct caption queries so that it
    // measures the listings alone.
    EXPECT_EQ(g_captionReads, 1);

    EXPECT_EQ(TpdKorvelObjectList::GetFormCaption(QStringLiteral("TFormBrowseUncaptioned")),
              QStringLiteral("Без заголовка"));
    // A caption that can't be read gives an empty string here, while the listing shows "Error" for
    // the same form. A name that is not registered also gives an empty string.
    EXPECT_EQ(TpdKorvelObjectList::GetFormCaption(QStringLiteral("TFormBrowseBroken")), QString());
    EXPECT_EQ(TpdKorvelObjectList::GetFormCaption(QStringLiteral("TFormNowhere")), QString());

    // Only journals: none is a document journal yet.
    TFWPtr<TpdKorvelObjectList> journals(TpdKorvelObjectList::CreateForms(session, true, false));
    EXPECT_EQ(journals->GetCount(), 0);

    // A form a node opens is in use.
    Direct(TreeNodeInsertSQL(-7001, AdministrationFolderID, QStringLiteral("Журнал"), QStringLiteral("test_.bpl"),
                             QStringLiteral("TFormBrowseCaptioned"), 7001));
    TFWPtr<TpdKorvelObjectList> unused(TpdKorvelObjectList::CreateForms(session, false, true));
    EXPECT_FALSE(Names(unused.get()).contains(QStringLiteral("TFormBrowseCaptioned")));
    EXPECT_TRUE(Names(unused.get()).contains(QStringLiteral("TFormBrowseUncaptioned")));
}

// Runs one class filter over dialogs and reports, then covers procedures by kind and class, and
// last the unused filter. That last part changes the fake flow registry between listings.
TEST_F(RegistryItems, DialogsReportsAndProceduresByClassAndUse)
{
    // Clears a caption that an earlier test may have stored, so the first pass of the loop starts
    // without one.
    DocDialogFormRegistry().SetCaption(QStringLiteral("TFormBrowseDocDlg"), QString());
    struct Case
    {
        const char *name;
        // Null means no filtering. The other cases rely on the document class that dataForms gives
        // the dialog and report: itself and its ancestor keep them, an unrelated class drops them.
        const TPDClass *filter;
        bool kept;
    };
    const Case cases[] = {
        {"no filter", nullptr, true},
        {"the class", &TpdBrowseDoc::Class(), true},
        {"an ancestor", &TpdBrowseBase::Class(), true},
        {"an unrelated class", &TpdBrowseLoose::Class(), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TFWPtr<TpdKorvelObjectList> dialogs(TpdKorvelObjectList::CreateDialogs(session, c.filter, false));
        TpdKorvelObject *dialog = ItemNamed(dialogs.get(), QStringLiteral("TFormBrowseDocDlg"));
        // Compares presence with the expectation, so a null dialog is the right result in the
        // unrelated case. The checks on its contents are then skipped.
        ASSERT_EQ(dialog != nullptr, c.kept);
        if (dialog) {
            // Kind 1 whether the caption came from the list or a temporary form.
            EXPECT_EQ(dialog->Kind(), kkDialog);
            EXPECT_EQ(dialog->Info(), QStringLiteral("Документ"));
            EXPECT_EQ(dialog->PDClass(), QStringLiteral("TpdBrowseDoc"));
        }
        TFWPtr<TpdKorvelObjectList> reports(TpdKorvelObjectList::CreateReports(session, c.filter, false));
        EXPECT_EQ(Names(reports.get()).contains(QStringLiteral("TFormBrowseDocReport")), c.kept);
    }
    EXPECT_TRUE(FreeForOthers(DocDialogFormRegistry().Lock()));
    EXPECT_TRUE(FreeForOthers(ReportFormRegistry().Lock()));

    // Procedures without a class appear only when no class is asked for.
    TFWPtr<TpdKorvelObjectList> procs(TpdKorvelObjectList::CreateProcedures(session, -1, false, nullptr));
    // A kind of -1 asks for procedures of every kind. The exact comparison also fixes the order
    // that the Item(0) and Item(1) checks below rely on.
    EXPECT_EQ(Names(procs.get()), (QStringList{QStringLiteral("OpenAny"), QStringLiteral("ExpDoc")}));
    EXPECT_EQ(procs->Item(0)->Kind(), kkOpen);
    TpdKorvelObject *exp = procs->Item(1);
    EXPECT_EQ(exp->Kind(), kkExport);
    EXPECT_EQ(exp->Info(), QStringLiteral("Выгрузка"));
    EXPECT_EQ(exp->Version(), QStringLiteral("1.3"));
    EXPECT_EQ(exp->Table(), QStringLiteral("browsedoc"));
    TFWPtr<TpdKorvelObjectList> ofClass(
        TpdKorvelObjectList::CreateProcedures(session, kkExport, false, &TpdBrowseDoc::Class()));
    EXPECT_EQ(Names(ofClass.get()), QStringList{QStringLiteral("ExpDoc")});
    TFWPtr<TpdKorvelObjectList> openOfClass(
        TpdKorvelObjectList::CreateProcedures(session, kkOpen, false, &TpdBrowseDoc::Class()));
    // OpenAny is of the right kind but has no class, so asking for a class removes it and leaves
    // the list empty.
    EXPECT_EQ(openOfClass->GetCount(), 0);

    // In use: the dialog a process names, a procedure or report form an
    // outgoing entry names with the same kind.
    flow.processForms = {QStringLiteral("TFORMBROWSEDOCDLG")};
    // Both names are right but the kinds are not: ExpDoc is an export procedure and is entered
    // here under kkCreate. Neither entry counts as use, so both items must stay in the unused
    // listings.
    flow.processEntries = {{QStringLiteral("EXPDOC"), int(kkCreate)}, {QStringLiteral("TFORMBROWSEDOCREPORT"), 0}};
    TFWPtr<TpdKorvelObjectList> dialogs(TpdKorvelObjectList::CreateDialogs(session, nullptr, true));
    EXPECT_FALSE(Names(dialogs.get()).contains(QStringLiteral("TFormBrowseDocDlg")));
    TFWPtr<TpdKorvelObjectList> unusedProcs(TpdKorvelObjectList::CreateProcedures(session, kkExport, true, nullptr));
    EXPECT_EQ(Names(unusedProcs.get()), QStringList{QStringLiteral("ExpDoc")});
    TFWPtr<TpdKorvelObjectList> unusedReports(TpdKorvelObjectList::CreateReports(session, nullptr, true));
    EXPECT_TRUE(Names(unusedReports.get()).contains(QStringLiteral("TFormBrowseDocReport")));
    // The names stay the same and only the kinds change. ExpDoc now matches its own kind and
    // leaves the unused list, and with 8 in place of 0 the report form leaves it too.
    flow.processEntries = {{QStringLiteral("EXPDOC"), int(kkExport)}, {QStringLiteral("TFORMBROWSEDOCREPORT"), 8}};
    // reset releases the previous list before the new one is checked, so item pointers taken from
    // the old list are no longer valid.
    unusedProcs.reset(TpdKorvelObjectList::CreateProcedures(session, kkExport, true, nullptr));
    EXPECT_EQ(unusedProcs->GetCount(), 0);
    unusedReports.reset(TpdKorvelObjectList::CreateReports(session, nullptr, true));
    EXPECT_FALSE(Names(unusedReports.get()).contains(QStringLiteral("TFormBrowseDocReport")));
}

// The combined listing must keep its groups together and number its rows from 0 without gaps,
// replacing the identifiers that the separate listings give.
TEST_F(RegistryItems, AllKindsInOrderRenumbered)
{
    TFWPtr<TpdKorvelObjectList> all(TpdKorvelObjectList::CreateAllKinds(session, false));
    // Domain classes, forms, dialogs, procedures, report forms.
    const QList<int> groups{kkPDClass, kkForm, kkDialog, -1, kkReport};
    int group = 0;
    for (int i = 0; i < all->GetCount(); ++i) {
        TpdKorvelObject *item = all->Item(i);
        EXPECT_EQ(item->GetID(), TObjectID::fromInt(i));
        const int kind = item->Kind();
        // Turns a kind into its group number. Kinds not named here are procedures and fall into
        // group 3, which lies between dialogs at 2 and reports at 4.
        const int itemGroup = kind == kkPDClass  ? 0
                              : kind == kkForm   ? 1
                              : kind == kkDialog ? 2
                              : kind == kkReport ? 4
                                                 : 3;
        // Group numbers may repeat or skip but not go back: 0, 0, 1, 3, 4 passes, while 0, 2, 1
        // fails at the 1.
        EXPECT_GE(itemGroup, group) << item->Name().toStdString();
        group = itemGroup;
    }
    // With five groups the last number is 4, so the final row must be a report form. The next
    // check makes sure that a procedure was listed as well.
    EXPECT_EQ(group, groups.size() - 1);
    EXPECT_TRUE(ItemNamed(all.get(), QStringLiteral("ExpDoc")));
}

// --- class descriptions ---

namespace {

QStringList InfoNames(TpdKorvelInfoList *list)
{
    QStringList names;
    for (int i = 0; i < list->GetCount(); ++i)
        names << list->Item(i)->Name();
    return names;
}

// Finds a description row by property or field name, or returns null. The row belongs to the list.
TpdKorvelInfo *InfoRow(TpdKorvelInfoList *list, const QString &name)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        if (list->Item(i)->Name() == name)
            return list->Item(i);
    }
    return nullptr;
}

} // namespace

// Describes classes without any dataset, so rows come from the properties and the mapper alone. It
// covers a mapper with parameters, one without, and a null class, which gives an empty list.
TEST_F(RegistryItems, DescriptionRowsFollowTheMapper)
{
    // The cast picks the dataset overload, since the same function also accepts a grid and a bare
    // nullptr would not choose between them.
    TFWPtr<TpdKorvelInfoList> rows(
        TpdKorvelInfoList::CreateForClass(session, &TpdBrowseDoc::Class(), (TDataSet *)nullptr));
    // ID, Owner and ChangeTime come from the root class, Name from the middle one, and the rest
    // from the document. The order follows inheritance, not the order of the mapper's parameters.
    EXPECT_EQ(InfoNames(rows.get()),
              (QStringList{QStringLiteral("ID"), QStringLiteral("Owner"), QStringLiteral("ChangeTime"),
                           QStringLiteral("Name"), QStringLiteral("Num"), QStringLiteral("Amount"),
                           QStringLiteral("Note"), QStringLiteral("Org")}));
    for (int i = 0; i < rows->GetCount(); ++i)
        EXPECT_EQ(rows->Item(i)->GetID(), TObjectID::fromInt(i));
    TpdKorvelInfo *num = InfoRow(rows.get(), QStringLiteral("Num"));
    EXPECT_EQ(num->DBName(), QStringLiteral("doc_num")); // the path matched without case
    // The table is the one named in the mapper's parameter, not the mapper's own "browsedoc".
    EXPECT_EQ(num->DBTableName(), QStringLiteral("journal"));
    EXPECT_EQ(num->PropType(), QStringLiteral("String"));
    EXPECT_EQ(InfoRow(rows.get(), QStringLiteral("Name"))->Info(), QStringLiteral("Наименование"));
    EXPECT_EQ(InfoRow(rows.get(), QStringLiteral("Owner"))->Info(), QStringLiteral("Владелец"));
    // A property without a column simply has none.
    EXPECT_EQ(InfoRow(rows.get(), QStringLiteral("Note"))->DBName(), QString());
    TpdKorvelInfo *org = InfoRow(rows.get(), QStringLiteral("Org"));
    EXPECT_TRUE(org->PropClass());
    EXPECT_EQ(org->PropType(), QStringLiteral("TpdTestOrg"));
    EXPECT_EQ(InfoRow(rows.get(), QStringLiteral("ID"))->PropType(), QStringLiteral("TObjectID"));

    // A hand-written mapper names no columns.
    TFWPtr<TpdKorvelInfoList> loose(
        TpdKorvelInfoList::CreateForClass(session, &TpdBrowseLoose::Class(), (TDataSet *)nullptr));
    for (int i = 0; i < loose->GetCount(); ++i) {
        EXPECT_EQ(loose->Item(i)->DBName(), QString());
        EXPECT_EQ(loose->Item(i)->DBTableName(), QString());
    }
    TFWPtr<TpdKorvelInfoList> none(TpdKorvelInfoList::CreateForClass(session, nullptr, (TDataSet *)nullptr));
    EXPECT_EQ(none->GetCount(), 0);
}

// Gives the saved record and the dataset row different numbers, "17" and "17-A", so the test can
// tell which source a value came from. Properties that the dataset lacks must be read from the
// stored record.
TEST_F(RegistryItems, DescriptionValuesFromTheRecordUnderTheCursor)
{
    {
        TFWPtr<TpdBrowseDoc> doc(TFWObject::Create<TpdBrowseDoc>(session));
        doc->SetName(QStringLiteral("Счет"));
        doc->SetNum(QStringLiteral("17"));
        doc->SetAmount(12.5);
        // Without the save and commit there would be no stored record to load by identifier. The
        // identifier is copied out before the block ends, because the object is released there.
        doc->Save();
        session->Commit();
        docID = doc->GetID();
    }
    TMemDataset data;
    // Each field has its own part: ID leads to the stored record, Num matches a property, and
    // Total matches none and so needs a row of its own.
    data.AddFieldDef(QStringLiteral("ID"), TFieldType::LargeInt);
    data.AddFieldDef(QStringLiteral("Num"), TFieldType::String);
    data.AddFieldDef(QStringLiteral("Total"), TFieldType::Float);
    data.SetRows({{docID.toInt(), QStringLiteral("17-A"), 99.0}});
    data.Open();
    TGridView grid;
    grid.SetDataSet(&data);
    // Leaves the grid with just the column added below, so the expected column and band captions
    // can have a single source.
    grid.ClearColumns();
    TGridBand band;
    band.Caption = QStringLiteral("Документ");
    grid.SetBands({band});
    TGridColumn column;
    column.Caption = QStringLiteral("Номер");
    column.FieldName = QStringLiteral("Num");
    grid.AddColumn(column);

    TFWPtr<TpdKorvelInfoList> rows(TpdKorvelInfoList::CreateForClass(session, &TpdBrowseDoc::Class(), &grid));
    TpdKorvelInfo *num = InfoRow(rows.get(), QStringLiteral("Num"));
    EXPECT_TRUE(num->FoundInForm());
    EXPECT_EQ(num->PropValue(), QStringLiteral("17-A")); // the dataset's value first
    EXPECT_EQ(num->GridColumn(), QStringLiteral("Номер"));
    EXPECT_EQ(num->GridBand(), QStringLiteral("Документ"));
    // The rest read from the record loaded by its identifier.
    EXPECT_EQ(InfoRow(rows.get(), QStringLiteral("Name"))->PropValue(), QStringLiteral("Счет"));
    EXPECT_EQ(InfoRow(rows.get(), QStringLiteral("Amount"))->PropValue(), QStringLiteral("12.5"));
    // The value was found in the record, but the dataset has no Name field, so having a value does
    // not by itself mark a property as found in the form.
    EXPECT_FALSE(InfoRow(rows.get(), QStringLiteral("Name"))->FoundInForm());
    // A field that is no property gets a dataset row numbered after the properties.
    TpdKorvelInfo *total = InfoRow(rows.get(), QStringLiteral("Total"));
    ASSERT_TRUE(total);
    EXPECT_TRUE(total->IsDataset());
    EXPECT_TRUE(total->FoundInForm());
    EXPECT_EQ(total->PropValue(), QStringLiteral("99"));
    // The eight properties use 0 to 7 and this row is expected at 9, so numbering does not simply
    // run on from the last property.
    EXPECT_EQ(total->GetID(), TObjectID::fromInt(8 + 1));

    // Without records: no values and no dataset rows.
    data.EmptyDataSet();
    TFWPtr<TpdKorvelInfoList> empty(TpdKorvelInfoList::CreateForClass(session, &TpdBrowseDoc::Class(), &data));
    EXPECT_EQ(empty->GetCount(), 8);
    for (int i = 0; i < empty->GetCount(); ++i)
        EXPECT_EQ(empty->Item(i)->PropValue(), QString());
}

// Checks plain text functions, so it needs no database fixture. Version numbers keep their order,
// are joined by a space and are found whatever the case of the keyword.
TEST(RegistryItemTexts, VersionsAndKinds)
{
    EXPECT_EQ(KorvelVersionText(QStringLiteral("$Revision:1.6$ $revision:1.2$")), QStringLiteral("1.6 1.2"));
    EXPECT_EQ(KorvelKindNames().size(), 11);
    EXPECT_EQ(KorvelKindNames().value(kkReport), QStringLiteral("Печатная форма"));
    EXPECT_EQ(KorvelKindNames().value(kkUpdateDoc), QStringLiteral("Процедура изменения"));
}

#include "tst_registry_items.moc"
