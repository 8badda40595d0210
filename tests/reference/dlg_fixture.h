#pragma once

// Record dialogs of the reference books on an embedded database: the select
// runner and the lookup hooks of the drop-down choices, captured messages and
// errors, a switchable administrator, and a way to act on a modal dialog.

#include "ref_fixture.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_base_db.h"
#include "fw_errors.h"
#include "fw_rights.h"
#include "fw_user_dialogs.h"
#include "modal_run.h"
#include "rs_reg_data.h"
#include "select_builders.h"
#include "sql/sql_query.h"

#include <QApplication>
#include <QTimer>

// Messages shown through the question interface.
class CapturedMessages : public IUserDialogs
{
public:
    int Ask(const QString &caption, const QString &text, TMsgKind, int) override
    {
        messages << caption + QStringLiteral(": ") + text;
        return mrNo;
    }
    void Message(const QString &caption, const QString &text, TMsgKind) override
    {
        messages << caption + QStringLiteral(": ") + text;
    }
    QStringList messages;
};

// The groups of the logged-in user, as the rights routines see them.
class FakeRights : public ITreeRightsServices
{
public:
    TTreeRightsNode *TreeRoot() override { return nullptr; }
    ITreeRights *TreeRights() override { return nullptr; }
    QString CurrentUserName() override { return QStringLiteral("anna"); }
    QStringList CurrentUserAllGroups() override { return groups; }
    QStringList CollectGroupNames(const QString &name) override { return {name}; }
    QStringList groups{QStringLiteral("EVERYONE")};
};

class DlgTest : public RefTest
{
protected:
    void SetUp() override
    {
        RefTest::SetUp();
        ASSERT_TRUE(registryDir.isValid());
        rsSetRegistryFolder(registryDir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        SetUserDialogs(&shown);
        SetExceptionHandler([this](const QString &message) { errors << message; });
        SetTreeRightsServices(&rights);
        SetSelectRunner([](TDMSession *s, const QString &sql) {
            auto *sqlSession = static_cast<TSQLSession *>(s ? s : MainSession);
            std::unique_ptr<TSQLQuery> query(sqlSession->CreateQuery());
            sqlSession->ExecuteSQL(query.get(), sql, nullptr, nullptr);
            return std::unique_ptr<TDataSet>(query.release());
        });
        InstallLookupEditHooks();
    }
    void TearDown() override
    {
        RemoveLookupEditHooks();
        SetSelectRunner(nullptr);
        SetTreeRightsServices(nullptr);
        SetExceptionHandler(nullptr);
        SetUserDialogs(nullptr);
        rsSetRegistryFolder(QString());
        RefTest::TearDown();
    }

    // Runs a record dialog with act applied once it shows (a nested dialog
    // is reached the same way from inside act).
    template<class D>
    int Run(TPDObject *object, int mode, const std::function<void(D *)> &act, const QVariant &value = QVariant())
    {
        TParamsEdit edit;
        edit.EditObject = object;
        edit.EditMode = mode;
        edit.ParamValue = value;
        edit.Session = session;
        return RunModal<D>(act, [&] { return ExecuteEditDialog(D::Class(), &edit); });
    }

    static void Type(QLineEdit *edit, const QString &text)
    {
        edit->setText(text);
        emit edit->textEdited(text);
    }

    // Chooses the row of an identifier in a drop-down choice.
    static void Choose(TqrbDBLookupEdit *edit, TObjectID id)
    {
        edit->showPopup();
        edit->hidePopup();
        const int row = edit->ListSource()->FindRow(QStringLiteral("ID"), QVariant(qlonglong(id.toInt())));
        ASSERT_GE(row, 0) << IDToStr(id).toStdString();
        emit edit->activated(row);
    }

    QTemporaryDir registryDir;
    CapturedMessages shown;
    FakeRights rights;
    QStringList errors;
};
