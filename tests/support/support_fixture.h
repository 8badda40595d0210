#pragma once

// The support module on an embedded database with the whole schema of a new
// database, logged in as the program does, with the flow and finance
// modules started; the user works as an employee of his own (his MOL) on a
// fixed working date.

#include "fin_forms_fixture.h"

#include "form_console.h"
#include "forms/crm_files.h"
#include "forms/crm_job_forms.h"
#include "jobs/crm_job.h"
#include "scripted_dialogs.h"
#include "shell_users.h"
#include "staff/ref_employes.h"
#include "staff/ref_pdr.h"
#include "staff/ref_people.h"
#include "support_module.h"

class SupportTest : public FinFormsTest
{
protected:
    void RegisterModules() override
    {
        FinFormsTest::RegisterModules();
        RegisterSupportModule();
    }

    void SetUp() override
    {
        FinFormsTest::SetUp();
        me = Employee(QStringLiteral("Иванов И.И."));
        BecomeEmployee(me);
        SetDateWork(TDateTime::fromDate(WorkDay));
        ASSERT_TRUE(files.isValid());
        SetFileNameHook([this](TFileDialogKind, const QString &, const QString &) {
            return picked.isEmpty() ? QString() : picked.takeFirst();
        });
        SetCrmFolderHook([this](const QString &caption, const QString &) {
            folderCaptions << caption;
            return picked.isEmpty() ? QString() : picked.takeFirst();
        });
        SetCrmOpenFileHook([this](const QString &path) { openedFiles << path; });
    }

    void TearDown() override
    {
        dialogsOpen.clear();
        SetCrmOpenFileHook(nullptr);
        SetCrmFolderHook(nullptr);
        SetFileNameHook(nullptr);
        FinFormsTest::TearDown();
    }

    // A user of the program who is no administrator, logged in as the
    // employee named.
    TObjectID LogInAsColleague(const QString &login, const QString &name)
    {
        auto user = MakeOwned(New<TpdUserGroup>());
        user->SetName(login);
        user->SetNewPassword("pw");
        user->Save();
        session->Commit();
        const TObjectID employee = Employee(name);
        LogIn(login);
        BecomeEmployee(employee);
        SetDateWork(TDateTime::fromDate(WorkDay));
        return employee;
    }

    // The job dialog opened on a job as the edit operation opens it (not
    // shown); kept until the test ends.
    TFormCrmJobDlg *OpenDialog(TpdCrmJob *job, int mode, const QVariant &value = QVariant())
    {
        session->Commit();
        auto params = std::make_unique<TParamsEdit>();
        params->EditObject = job;
        params->EditMode = mode;
        params->ParamValue = value;
        params->Session = session;
        params->TreeNode = FormServices()->FindTreeNodeByNum(CrmJobListNum);
        auto *dialog = static_cast<TFormCrmJobDlg *>(
            TFormBaseDB::CreateWithParams(TFormCrmJobDlg::Class(), params.get(), QStringLiteral("DEF"), session));
        dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        dialog->SetTreeNode(params->TreeNode);
        dialog->OpenEditing();
        dialog->AfterOpenEditing();
        dialogsOpen.push_back({std::move(params), std::unique_ptr<QWidget>(dialog)});
        return dialog;
    }

    QString FilePath(const QString &name) const { return files.filePath(name); }

    static void WriteText(const QString &path, const QByteArray &text)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }

    static QByteArray ReadText(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir files;
    // The answers of the file and folder questions, in order.
    QStringList picked;
    QStringList folderCaptions;
    QStringList openedFiles;

    // The logged-in user works as that employee from now on.
    void BecomeEmployee(TObjectID employee)
    {
        auto mol = MakeOwned(New<TpdEmployes>());
        mol->Load(employee);
        SetMol(session, mol.get());
    }

    TObjectID Person(const QString &name, TObjectID org = TObjectID())
    {
        auto person = MakeOwned(New<TpdPeople>());
        person->SetName(name);
        person->SetOrgID(org);
        person->Save();
        session->Commit();
        return person->GetID();
    }

    TObjectID Employee(const QString &name)
    {
        auto employee = MakeOwned(New<TpdEmployes>());
        employee->SetPeopleID(Person(name));
        employee->SetTabNum(name.left(3));
        employee->Save();
        session->Commit();
        return employee->GetID();
    }

    TObjectID Department(const QString &name)
    {
        auto pdr = MakeOwned(New<TpdPdr>());
        pdr->SetName(name);
        pdr->Save();
        session->Commit();
        return pdr->GetID();
    }

    TObjectID IssueType(const QString &kod, const QString &folder = QString(), int def = 0)
    {
        auto type = MakeOwned(New<TpdCrmIssueType>());
        type->SetKod(kod);
        type->SetName(QStringLiteral("Работа ") + kod);
        type->SetAttachment(folder);
        type->SetDef(def);
        type->Save();
        session->Commit();
        return type->GetID();
    }

    // A stored job of the organisation, as an idle object just loaded from
    // the database; the caller frees it.
    TpdCrmJob *StoredJob(TObjectID org = TObjectID(), TObjectID assign = TObjectID())
    {
        auto job = MakeOwned(New<TpdCrmJob>());
        job->SetDat(TDateTime::Now());
        job->SetOrgId(org);
        job->SetEmployesReportedId(me);
        job->SetEmployesAssignId(assign);
        job->SetDescription(QStringLiteral("Не печатается счет"));
        job->Save();
        session->Commit();
        return Reloaded(job.get());
    }

    // A stored pattern with one document object of the business process
    // given (none: 0); the pattern's identifier and its placed object's.
    std::pair<TObjectID, TObjectID> OneObjectPattern(const QString &name, const QString &objectName,
                                                     TObjectID process = TObjectID())
    {
        auto object = MakeOwned(New<TpdFlowObject>());
        object->SetName(objectName);
        object->SetObjectTypeInt(fotDocument);
        object->SetProcessInID(process);
        object->Save();
        auto pattern = MakeOwned(New<TpdFlowPattern>());
        pattern->SetName(name);
        pattern->Save();
        auto *placed = TFWObject::Create<TpdFlowPatternObject>(pattern->Objects());
        placed->SetFlowObjectId(object->GetID());
        placed->SetFlowPatternId(pattern->GetID());
        placed->Save();
        pattern->Save();
        return {pattern->GetID(), placed->GetID()};
    }

    TpdCrmJob *Reloaded(TpdCrmJob *job) { return TPDObject::CreateById<TpdCrmJob>(session, job->GetID()); }

    static inline const QDate WorkDay = QDate(2026, 3, 16);
    TObjectID me;

private:
    struct OpenDlg
    {
        std::unique_ptr<TParamsEdit> params;
        std::unique_ptr<QWidget> form;
    };
    std::vector<OpenDlg> dialogsOpen;
};
