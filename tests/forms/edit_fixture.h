#pragma once

// Record dialogs over the in-memory storage: a dialog class for the test item,
// scripted answers to the dialogs' questions, captured error messages, and a
// way to act on a modal dialog while it runs.

#include "dm_contract_tests.h"
#include "editors/qrb_edits.h"
#include "form_base_db.h"
#include "form_services.h"
#include "forms_fixture.h"
#include "fw_user_dialogs.h"
#include "mem_storage_traits.h"
#include "rs_reg_data.h"
#include "scripted_dialogs.h"

#include <QApplication>
#include <QFormLayout>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

// Only the storage fixture is used here, not the contract tests.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(DMContract);

// A record dialog of the test item: the name and amount edits write into
// the head's fields; the code edit is tagged (it stays editable in edit modes
// unless the parameters ask for read-only).
class TTestItemDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TTestItemDlg, TFormBaseDB)

public:
    explicit TTestItemDlg(QWidget *owner = nullptr) : TFormBaseDB(owner)
    {
        setWindowTitle(QStringLiteral("Товар"));
        auto *layout = new QVBoxLayout(ClientArea());
        edName = new QLineEdit(ClientArea());
        edName->setObjectName(QStringLiteral("edName"));
        edAmount = new QLineEdit(ClientArea());
        edAmount->setObjectName(QStringLiteral("edAmount"));
        edAmount->setProperty("floatField", true);
        edKod = new QLineEdit(ClientArea());
        edKod->setObjectName(QStringLiteral("edKod"));
        edKod->setProperty("tag", 1);
        for (QLineEdit *e : {edName, edAmount, edKod})
            layout->addWidget(e);
        connect(edName, &QLineEdit::textEdited, this, [this](const QString &text) {
            Guarded([&] { DatasetHead()->FieldByName(QStringLiteral("Name"))->SetAsString(text); });
        });
    }
    void AfterOpenEditing() override { edName->setText(DatasetHead()->FieldByName(QStringLiteral("Name"))->AsString()); }
    bool ValidateInput() override
    {
        ++validations;
        return !refuseInput;
    }
    bool RefusesCloseWhenModified() const override { return refuseClose; }

    QLineEdit *edName;
    QLineEdit *edAmount;
    QLineEdit *edKod;
    static inline bool refuseInput = false;
    static inline bool refuseClose = false;
    static inline int validations = 0;
};

// A card of the test item in form rows: the name is marked required ("*"),
// the code is not.
class TRequiredItemDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TRequiredItemDlg, TFormBaseDB)

public:
    explicit TRequiredItemDlg(QWidget *owner = nullptr) : TFormBaseDB(owner)
    {
        setWindowTitle(QStringLiteral("Товар"));
        auto *layout = new QFormLayout(ClientArea());
        edKod = new TqrbcxDBEdit(ClientArea());
        edName = new TqrbcxDBEdit(ClientArea());
        for (auto [edit, field] : {std::pair{edKod, "Kod"}, std::pair{edName, "Name"}}) {
            edit->SetDataSource(DatasetHead());
            edit->SetDataField(QString::fromLatin1(field));
        }
        layout->addRow(QStringLiteral("Код"), edKod);
        layout->addRow(QStringLiteral("Наименование*"), edName);
    }

    TqrbcxDBEdit *edKod;
    TqrbcxDBEdit *edName;
};

class EditDialogTest : public StorageTest<MemStorage>
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        rsSetRegistryFolder(dir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        MainSession = session;
        SetUserDialogs(&dialogs);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        TTestItemDlg::refuseInput = false;
        TTestItemDlg::refuseClose = false;
        TTestItemDlg::validations = 0;
    }
    void TearDown() override
    {
        SetExceptionHandler(nullptr);
        SetUserDialogs(nullptr);
        MainSession = nullptr;
        rsSetRegistryFolder(QString());
        StorageTest<MemStorage>::TearDown();
    }

    // A stored item, committed.
    TpdTestItem *StoredItem(const QString &name)
    {
        auto *item = NewItem(session, QStringLiteral("K1"), name);
        item->SetAmount(10);
        item->Save();
        session->Commit();
        return item;
    }

    // Runs the dialog with act applied while it is shown; a dialog still open
    // five seconds later is hidden so that the test ends.
    int Run(TPDObject *object, int mode, const std::function<void(TTestItemDlg *)> &act,
            TParamsEdit *params = nullptr)
    {
        TParamsEdit own;
        TParamsEdit *p = params ? params : &own;
        p->EditObject = object;
        p->EditMode = mode;
        return RunWithModal<TTestItemDlg, int>(act, [&] { return ExecuteEditDialog(TTestItemDlg::Class(), p); });
    }

    static void Type(TTestItemDlg *dialog, const QString &name)
    {
        dialog->edName->setText(name);
        emit dialog->edName->textEdited(name);
    }

    QTemporaryDir dir;
    ScriptedDialogs dialogs;
    QStringList errors;
};
