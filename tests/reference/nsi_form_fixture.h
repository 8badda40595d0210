/*
 * Opens list forms inside an MDI area and lets a test steer and observe everything around them.
 * SetUp hands the application's global hooks the addresses of fixture members, so a test changes a
 * flag or an answer in its body and the forms meet the new value at their next call. TearDown has
 * to undo this before the fixture dies. Texts from the message hook and from the exception handler
 * land in the same errors list. A test usually fills tables or the catalogue, opens a form with
 * OpenFromNode and reads its rows with Column. FakePickers is not installed by the fixture, so a
 * test that needs it has to do that itself.
 */
#pragma once

// Reference-book list forms on an embedded database with the reference
// books' schema: list services of a switchable administrator, scripted
// answers, a reports folder on disk for "Nsi.list" and captured errors.

#include "ref_fixture.h"

#include "../forms/forms_fixture.h"
#include "form_base_db.h"
#include "form_nsi.h"
#include "fw_errors.h"
#include "fw_rights.h"
#include "list/list_services.h"
#include "modal_run.h"
#include "nsi/ref_nsi.h"
#include "reference_pickers.h"
#include "rs_reg_data.h"
#include "scripted_dialogs.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>

// Answers with fixed values except for the two flags, which are read at each call and can be
// switched while a form is open.
class NsiListServices : public IListServices
{
public:
    // The same name is the owner that AddGeneric writes and the last part of UserRegistryRoot, so
    // the three have to change together.
    QString CurrentUserName() override { return QStringLiteral("ANNA"); }
    bool IsAdministrator() override { return admin; }
    bool IsTreeNodeAdmin(TFormTreeNode *) override { return nodeAdmin; }
    bool DeveloperMode() override { return false; }
    // This condition is true for every row, so filtering by owner hides nothing.
    QString OwnerFilter(TFormTreeNode *) override { return QStringLiteral("0=0"); }
    int ShowToolbar(TFormTreeNode *) override { return 0; }
    TListUserValues UserValues() override { return {}; }

    bool admin = false;
    bool nodeAdmin = false;
};

class NsiFormTest : public RefTest
{
protected:
    void SetUp() override
    {
        RefTest::SetUp();
        ASSERT_TRUE(files.isValid());
        // This folder, the reports and the forms lie under the temporary directory, so what a test
        // writes there is removed with the fixture.
        rsSetRegistryFolder(files.filePath(QStringLiteral("registry")));
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\ANNA");
        PackedMode = false;
        ReportsFolder = files.filePath(QStringLiteral("Reports"));
        // WriteNsiList needs the folder to be there, because QFile creates a file but not its
        // parent folders.
        QDir().mkpath(ReportsFolder);
        FormFolder = files.filePath(QStringLiteral("Forms"));
        QDir().mkpath(FormFolder);
        // The lambda captures this, so it must be taken out again before the fixture is destroyed.
        SetFormMessageHook([this](const QString &text) { errors << text; });
        SetListServices(&services);
        SetUserDialogs(&answers);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        RegisterNsiForms();
        area.show();
    }

    // Undoes SetUp, starting with the forms, which may still use the services and hooks while they
    // are destroyed. A hook left in place would point into a dead fixture when the next test runs.
    void TearDown() override
    {
        // The forms go before their session.
        qDeleteAll(area.subWindowList());
        SetExceptionHandler(nullptr);
        SetUserDialogs(nullptr);
        SetListServices(nullptr);
        rsSetRegistryFolder(QString());
        ReportsFolder.clear();
        FormFolder.clear();
        SetFormMessageHook(nullptr);
        RefTest::TearDown();
    }

    // A line of the reports folder's catalogue (Windows-1251, TAB-separated).
    void WriteNsiList(const QString &text)
    {
        QFile file(QDir(ReportsFolder).filePath(QStringLiteral("Nsi.list")));
        // Truncate makes each call replace the whole catalogue, so several lines have to come in
        // one text. A failed assertion leaves only this helper, and the test body goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ToCp1251(text));
    }
    QString ReadNsiList()
    {
        QFile file(QDir(ReportsFolder).filePath(QStringLiteral("Nsi.list")));
        // A catalogue that can't be opened reads as an empty string and doesn't fail the test by
        // itself.
        return file.open(QIODevice::ReadOnly) ? FromCp1251(file.readAll()) : QString();
    }

    // A null kod is stored as SQL null, while an empty but non-null string goes through SQLQuoted
    // like any other text. The three texts are filled in by one arg call, so a percent sign
    // followed by a digit inside a name is not taken for a placeholder.
    void AddGeneric(int id, const QString &table, const QString &kod, const QString &name)
    {
        Direct(QStringLiteral("insert into BASE_NSI (BASE_NSI_ID, table_name, kod, name, owner) values (%1, %2, %3, %4, "
                              "'ANNA')")
                   .arg(id)
                   .arg(SQLQuoted(table), kod.isNull() ? QStringLiteral("null") : SQLQuoted(kod), SQLQuoted(name)));
    }

    // A shown child window of the form class for the node.
    template<class F>
    F *OpenFromNode(FakeTreeNode &node)
    {
        // QPointer turns null if the form is destroyed while it is being shown. The caller then
        // gets null, as it also does when the form is not an F.
        QPointer<TFormBase> form = F::Class().CreateMDI(&area, &node, session);
        form->show();
        return qobject_cast<F *>(form.data());
    }

    // Column texts of the grid's rows for a field.
    static QStringList Column(TFormBaseCxGrid *form, const QString &field)
    {
        QStringList result;
        // Rows come in the order of the dataset behind the grid and are read by index, so the
        // helper needs no First or Next.
        TDataSet *data = form->ListController().GridDataSet();
        const TField *f = data->FieldByName(field);
        for (int row = 0; row < data->RecordCount(); ++row)
            result << data->ValueAt(row, f).toString();
        return result;
    }

    // Declared first and therefore destroyed last, so the folder is still there while the other
    // members go.
    QTemporaryDir files;
    NsiListServices services;
    ScriptedDialogs answers;
    QStringList errors;
    QMdiArea area;
};

// The reference books the pickers open: every book is the list form the
// test names; the selection answers what the test set and records what it was asked.
class FakePickers : public IReferenceFormServices
{
public:
    // Notes the number asked for and returns the same node whatever it is, so tests check books to
    // see which book was wanted.
    TFormTreeNode *FindTreeNode(int num, const QString &) override
    {
        books << num;
        return &book;
    }
    // The request is recorded before the answer is looked at, so a refused selection leaves its
    // trace too.
    bool SelectRecordEx(const TFormClass &, TSelectParams &params) override
    {
        conditions << params.Condition;
        // A list filter is joined by commas because toString would not do that. With key field ID,
        // list number 2, filter values 1 and 2 and no auto-commit, the entry reads "ID list 2
        // filter 1,2 commit no".
        asked << QStringLiteral("%1 list %2 filter %3 commit %4")
                     .arg(params.KeyField)
                     .arg(params.ListNumber)
                     .arg(params.FilterValue.typeId() == QMetaType::QVariantList
                              ? params.FilterValue.toStringList().join(QLatin1Char(','))
                              : params.FilterValue.toString(),
                          params.AutoCommit ? QStringLiteral("yes") : QStringLiteral("no"));
        // An answer that was never set plays a cancelled picker: the result is false and KeyValue
        // stays as it was.
        if (!answer.isValid())
            return false;
        params.KeyValue = answer;
        return true;
    }
    std::unique_ptr<IReferenceFinder> CreateFinder(const TFormClass &, const TSelectParams &) override { return nullptr; }
    const TPDClass *GetPDObjectClass(const TFormClass &) override { return nullptr; }
    void EditInListForm(const TFormClass &, TFormTreeNode *, TPDObject *) override {}
    int ExecuteEditDialog(const TFormClass &, TPDObject *, int, const QVariant &) override { return 2; }
    void MarkDialogModified(QWidget *) override {}
    bool Confirm(const QString &) override { return false; }

    FakeTreeNode book{40, 6023, nullptr};
    QVariant answer;
    QList<int> books;
    QStringList asked;
    QStringList conditions;
};
