#pragma once

// Record dialogs of the reference books on an embedded database (the module
// installs the select runner of the drop-down choices): captured errors and
// a way to act on a modal dialog. DeveloperMode makes the user an administrator.

#include "ref_fixture.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_base_db.h"
#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "../forms/forms_fixture.h"
#include "rs_reg_data.h"
#include "session/shell_state.h"

#include <QApplication>
#include <QTimer>

class DlgTest : public RefTest
{
protected:
    void SetUp() override
    {
        RefTest::SetUp();
        ASSERT_TRUE(registryDir.isValid());
        rsSetRegistryFolder(registryDir.path());
        UserRegistryRoot = QStringLiteral("Software\\Tellarn\\Корвел 3\\tester");
        SetExceptionHandler([this](const QString &message) { errors << message; });
    }
    void TearDown() override
    {
        DeveloperMode = false;
        SetExceptionHandler(nullptr);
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
        return RunWithModal<D, int>(act, [&] { return ExecuteEditDialog(D::Class(), &edit); });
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
    QStringList errors;
};
