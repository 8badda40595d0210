/*
 * Builds the surroundings a filter test runs in. SetUp opens an in-memory session, registers a
 * form class and the organisation class, installs the fakes as process-wide services and saves
 * three organisations. A pick made by the code under test then travels to FakeBooks, which records
 * the request and answers from its choice field, while messages sent to the exception handler
 * collect in errors. WriteDefinition and WriteText produce the files a filter reads, encoded in
 * Windows-1251. Because services, session and folders are globals that point into the fixture,
 * TearDown must release them before the fixture is destroyed.
 */
#pragma once

// Filter tests: organisations in the in-memory storage, a reference book
// (node 1005) whose selection a test answers, definition files written into
// a temporary folder, and the program's shared data read from the disk.

#include "filter/filter_object.h"
#include "filter/filter_picks.h"
#include "form_registry.h"
#include "forms_fixture.h"
#include "fw_pdobject.h"
#include "fw_user_dialogs.h"
#include "mem_storage_traits.h"
#include "reference_pickers.h"
#include "script/shared_data.h"
#include "sql/sql_params.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace filter_test {

// Function-local statics keep one address for the whole run, so SetUp and TearDown register and
// unregister the same object. Each class is built after the one whose address it takes.
inline const NamedFormClass &OrgListClass()
{
    static const NamedFormClass baseDB(QStringLiteral("TFormBaseDB"), nullptr);
    static const NamedFormClass cxGrid(QStringLiteral("TFormBaseCxGrid"), &baseDB);
    static const NamedFormClass orgList(QStringLiteral("TFormFilterOrgList"), &cxGrid);
    return orgList;
}

// Selections as a test answers them; every request is kept.
class FakeBooks : public IReferenceFormServices
{
public:
    // The variant name is stored even when the number is unknown and null is returned.
    TFormTreeNode *FindTreeNode(int num, const QString &filterName) override
    {
        lastFilterName = filterName;
        return num == 1005 ? node : nullptr;
    }
    // The request is copied before KeyValue is written, so a test sees what the caller asked for.
    // An invalid choice plays the cancelled dialog: false is returned and KeyValue stays
    // untouched.
    bool SelectRecordEx(const TFormClass &, TSelectParams &params) override
    {
        requests.append(params);
        if (!choice.isValid())
            return false;
        params.KeyValue = choice;
        return true;
    }
    class Finder : public IReferenceFinder
    {
    public:
        explicit Finder(FakeBooks *books) : m_books(books) {}
        // Looked-up values go to the owning FakeBooks as "number value", for example "1005 abc",
        // so they outlast the short-lived finder.
        QList<TObjectID> FindByValue(int listNumber, const QVariant &value) override
        {
            m_books->found.append(QStringLiteral("%1 %2").arg(listNumber).arg(value.toString()));
            return m_books->matches;
        }
        TObjectID AddNotFoundValue(const QVariant &, const QVariant &) override { return TObjectID(); }

    private:
        FakeBooks *m_books;
    };
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override
    {
        return std::make_unique<Finder>(this);
    }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return &TpdTestOrg::Class(); }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override {}
    int ExecuteEditDialog(const TFormClass &, TPDObject *, int, const QVariant &) override { return 2; }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &) override { return false; }

    TFormTreeNode *node = nullptr;
    // A single pick is answered with a list of id and shown name, a multiple pick with a list of
    // ids.
    QVariant choice;
    QList<TSelectParams> requests;
    QString lastFilterName;
    QList<TObjectID> matches;
    QStringList found;
};

class FilterTest : public FormsTest
{
protected:
    void SetUp() override
    {
        FormsTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        MemStorage::SetUpStorage();
        RegisterPDClass(TpdTestOrg::Class(), QStringLiteral("Организация"));
        session = MemStorage::OpenSession(QStringLiteral("anna"));
        MainSession = session;
        RegisterFormClass(OrgListClass(), OrgListClass().ClassName());
        orgNode.form = OrgListClass().ClassName();
        books.node = &orgNode;
        SetReferenceFormServices(&books);
        SetUserDialogs(&answers);
        // The handler captures this, so it must not stay installed after the fixture is gone.
        SetExceptionHandler([this](const QString &message) { errors.append(message); });
        savedPacked = PackedMode;
        PackedMode = false;
        // Layouts and saved values go to the test's folder.
        savedFormFolder = FormFolder;
        FormFolder = dir.path();
        alpha = AddOrg(QStringLiteral("A"), QStringLiteral("Альфа"));
        beta = AddOrg(QStringLiteral("B"), QStringLiteral("Бета"));
        // The apostrophe in this name makes tests notice wrong quoting in conditions.
        gamma = AddOrg(QStringLiteral("C"), QStringLiteral("O'Neil"));
    }
    void TearDown() override
    {
        PackedMode = savedPacked;
        FormFolder = savedFormFolder;
        // SetUp installs neither this runner nor the file chooser; clearing them here keeps a
        // test's own from reaching the next test.
        SetFilterChoiceRunner(nullptr);
        SetFilterFileChooser(nullptr);
        SetExceptionHandler(nullptr);
        SetUserDialogs(nullptr);
        SetReferenceFormServices(nullptr);
        UnRegisterFormClass(OrgListClass());
        MainSession = nullptr;
        UnregisterPDClass(TpdTestOrg::Class());
        MemStorage::TearDownStorage();
        FormsTest::TearDown();
    }

    TObjectID AddOrg(const QString &kod, const QString &name)
    {
        auto *org = TFWObject::Create<TpdTestOrg>(session);
        org->SetKod(kod);
        org->SetName(name);
        org->Save();
        // The id is copied out before Free, after which the object may not be touched.
        const TObjectID id = org->GetID();
        org->Free();
        return id;
    }

    QString Path(const QString &name) const { return dir.filePath(name); }

    // A definition file: one line per parameter ("kind NameEng Name Setting NotNull Filter Left Top LeftLabel Width").
    struct Param
    {
        int kind;
        QString nameEng;
        QString name;
        QString setting = {};
        bool notNull = false;
        QString filter = {};
        int left = 0, top = 0, leftLabel = 0, width = 0;
    };
    // Writes sixteen tab-separated fields per parameter and ends each line with CRLF. Ids count
    // from 1 in list order, and the hint is made from nameEng: the first parameter S gets id 1 and
    // the hint "подсказка S".
    QString WriteDefinition(const QString &name, const QList<Param> &params)
    {
        QString text;
        int id = 1;
        for (const Param &p : params) {
            const QStringList fields{QString::number(id++), QString::number(p.kind), p.nameEng, p.name,
                                     QStringLiteral("подсказка ") + p.nameEng, p.setting,
                                     p.notNull ? QStringLiteral("1") : QStringLiteral("0"), p.filter,
                                     QStringLiteral("0"), QString::number(p.left), QString::number(p.top),
                                     QString::number(p.leftLabel), QString::number(p.width), QString(),
                                     QStringLiteral("-1"), QString()};
            text += fields.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
        }
        WriteText(Path(name), text);
        return Path(name);
    }
    // Returns void because ASSERT_TRUE needs it; a failure leaves only this helper, not the
    // calling test. Existing content is replaced, and the file is closed on return.
    static void WriteText(const QString &path, const QString &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(ToCp1251(text));
    }
    // A file that can't be opened gives the same empty string as an empty one.
    static QString ReadText(const QString &path)
    {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return QString();
        return FromCp1251(file.readAll());
    }

    TDMSession *session = nullptr;
    FakeBooks books;
    ScriptedDialogs answers;
    // Carries the number 1005 that FindTreeNode answers to; SetUp adds the form name.
    FakeTreeNode orgNode{1, 1005, nullptr};
    QStringList errors;
    // The values a filter run binds.
    TSQLParams bound;
    TObjectID alpha, beta, gamma;
    bool savedPacked = true;
    QString savedFormFolder;
};

} // namespace filter_test
