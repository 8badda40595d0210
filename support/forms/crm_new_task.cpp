/*
 * Looks up the jobs that are new for the current user and, if he agrees, takes him through them in
 * the job dialog. One pass over the query's rows builds both the message he is shown and the
 * identifier list the dialog receives. RegisterFindNewTask enters the search in the update
 * registry under its name, with the signature the registry expects.
 */
#include "forms/crm_new_task.h"

#include "form_base_db.h"
#include "form_services.h"
#include "forms/crm_job_forms.h"
#include "fw_dm.h"
#include "fw_ptr.h"
#include "fw_user_dialogs.h"
#include "jobs/crm_job.h"
#include "model/flow_registry.h"
#include "nsi/ref_nsi.h"
#include "shell_session.h"
#include "sql/sql_files.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"

#include <memory>

bool FindNewTask(const TSessionContext &context, const QString &, const QString &, const QString &, TObjectID,
                 TObjectID, int)
{
    TDMSession *session = context.Work();
    if (!session)
        return false;
    const TObjectID mol = GetMolId();
    TSQLParams params;
    params.SetValue(QStringLiteral("MolID"), IDValue(mol));
    const std::unique_ptr<TSQLQuery> query = session->CreateQuery();
    OpenClassSQLFile(session, &TpdCrmJob::Class(), query.get(), QVariantList{IDToStr(mol)},
                     QVariantList{QStringLiteral("MolID")}, QStringLiteral("CreateNewTask"), &params);
    QString message = QStringLiteral("Получено новое сообщение");
    QVariantList ids;
    for (query->First(); !query->Eof(); query->Next()) {
        const TObjectID id = StrToID(query->FieldByName(QStringLiteral("ID"))->AsString());
        message += QLatin1Char('\n') + QStringLiteral("Задание #") + IDToStr(id);
        // An empty priority or reporter drops its part of the line, so a job may appear as its
        // number alone.
        if (TField *priority = query->FieldByName(QStringLiteral("PRIORITY")); !priority->IsNull())
            message += QStringLiteral(" Ст. ") + priority->AsString();
        if (TField *reporter = query->FieldByName(QStringLiteral("EmployesReporterName")); !reporter->IsNull())
            message += QStringLiteral(" от ") + reporter->AsString();
        ids << IDToStr(id);
    }
    query->Close();
    if (ids.isEmpty())
        return false;
    // Declining still returns true: the result says that new jobs were found, not that they were
    // read.
    if (AskUser(QString(), message + QLatin1Char('\n') + QStringLiteral("Прочитать?"), TMsgKind::Confirmation,
                mbYes | mbNo) != mrYes)
        return true;
    TTransactionGuard transaction(session);
    // The dialog starts on the first job found and gets the whole list through ParamValue.
    TFWPtr<TpdCrmJob> job(TPDObject::CreateById<TpdCrmJob>(session, StrToID(ids.first().toString())));
    TParamsEdit edit;
    edit.EditObject = job.get();
    edit.EditMode = emEdit;
    edit.ParamValue = ids;
    edit.Session = session;
    edit.TreeNode = FormServices() ? FormServices()->FindTreeNodeByNum(CrmJobListNum) : nullptr;
    // After another result the guard goes out of scope without a Commit.
    if (ExecuteEditDialog(TFormCrmJobDlg::Class(), &edit) == erSaved)
        transaction.Commit();
    return true;
}

void RegisterFindNewTask()
{
    TFlowUpdateFactory *registry = TFlowUpdateFactory::Instance();
    // A second call stops here and leaves the first registration in place.
    if (registry->IndexOf(QStringLiteral("FindNewTask")) >= 0)
        return;
    registry->RegisterProc(QStringLiteral("FindNewTask"), &FindNewTask, QStringLiteral("Поиск новых заданий"),
                           &TpdCrmJob::Class(), QStringLiteral("$Revision:1.0$"));
}
