/*
 * Supplies the functions and the one service object that the forms' hooks point to, and sets and
 * clears those hooks. A form's question arrives with a TFormTreeNode; ShellTreeNodeOf finds the
 * shell's node behind it, and the rights functions decide on that node or on its rights node. The
 * user's name, font size and values are read from the session at each call, with an empty or
 * default answer when nobody is logged in.
 */
#include "form_glue/shell_form_glue.h"

#include "editors/qrb_reference_edits.h"
#include "form_dialogs.h"
#include "fw_errors.h"
#include "fw_exchange_db.h"
#include "fw_pdlist.h"
#include "fw_rights.h"
#include "list/list_select.h"
#include "list_settings.h"
#include "reference_pickers.h"
#include "select_builders.h"
#include "session/shell_constants.h"
#include "session/shell_session_services.h"
#include "session/shell_state.h"
#include "tree/shell_task_tree.h"
#include "../public/shell_tree.h"
#include "tree/shell_tree_rights.h"
#include "../public/shell_users.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QFileDialog>

namespace {

const TTreeRightsNode *RightsNodeOf(TFormTreeNode *node)
{
    TpdTree *tree = ShellTreeNodeOf(node);
    return tree ? tree->RightsNode() : nullptr;
}

// The organisation of the people record of the user's materially
// responsible person, when the reference books that know it are loaded.
TObjectID MolOrganisation()
{
    if (!MainSession || GetMolId().isNull())
        return {};
    TPDObject *mol = GetMol(MainSession);
    if (!mol)
        return {};
    const QVariant org = GetPropValueByPath(mol, QStringLiteral("People.OrgID"));
    // A missing or unconvertible property gives a null identifier rather than an error.
    return org.canConvert<TObjectID>() ? org.value<TObjectID>() : TObjectID();
}

bool AskExchangeQuestion(const QString &text)
{
    // Only Yes counts as consent; No is the default button.
    return FormAsk(QStringLiteral("Вопрос"), text, TMsgKind::Confirmation, mbYes | mbNo, mbNo) == mrYes;
}

QString ChooseExchangeArchive(const QString &folder, const QString &defaultName)
{
    // Folder "/tmp/out" and name "march" propose "/tmp/out/march.zip"; a cancelled dialog gives an
    // empty string.
    return QFileDialog::getSaveFileName(nullptr, QString(), QDir(folder).filePath(defaultName + QStringLiteral(".zip")),
                                        QStringLiteral("Zip (*.zip)"));
}

void StoreFormFolder(const QString &folder)
{
    if (!MainSession) {
        SetFormFolder(folder);
        return;
    }
    // Commit is reached only if SetFormFolder returns without throwing.
    TTransactionGuard transaction(MainSession);
    SetFormFolder(folder);
    transaction.Commit();
}

} // namespace

TpdTree *ShellTreeNodeOf(TFormTreeNode *node)
{
    if (!node)
        return nullptr;
    // The form node's own tree node needs no search, so it is tried before the lock is taken.
    if (TpdTree *own = TShellTaskTree::TreeOf(node))
        return own;
    // The lock covers both the root test and the search, so the root tested is the one searched.
    QMutexLocker locker(&TreeRightsLock());
    return TaskTreeRoot() ? FindTreeNodeById(TaskTreeRoot(), node->ID()) : nullptr;
}

// --- TShellFormServices ---

bool TShellFormServices::HasAddRight(TFormTreeNode *node)
{
    return HasTreeNodeAddRight(RightsNodeOf(node));
}

bool TShellFormServices::HasEditRight(TFormTreeNode *node, const QString &owner)
{
    return UserHasTreeNodeAddRight(RightsNodeOf(node), owner);
}

QString TShellFormServices::CurrentUserName()
{
    return SessionUser() ? SessionUser()->Name() : QString();
}

bool TShellFormServices::IsAdministrator()
{
    // The :: is needed: without it the method would call itself without end.
    return ::IsAdministrator();
}

bool TShellFormServices::IsTreeNodeAdmin(TFormTreeNode *node)
{
    TpdTree *tree = ShellTreeNodeOf(node);
    return tree && ::IsTreeNodeAdmin(tree);
}

bool TShellFormServices::DeveloperMode()
{
    return ::DeveloperMode;
}

QString TShellFormServices::OwnerFilter(TFormTreeNode *node)
{
    return GetOwnerFilter(RightsNodeOf(node));
}

int TShellFormServices::ShowToolbar(TFormTreeNode *node)
{
    TpdTree *tree = ShellTreeNodeOf(node);
    return tree ? tree->ShowToolbar() : 0;
}

int TShellFormServices::DefaultFontSize()
{
    return SessionUser() ? GetDefaultFont() : 8;
}

TListUserValues TShellFormServices::UserValues()
{
    TListUserValues values;
    if (!SessionUser())
        return values;
    values.PeriodBegin = GetDateWPeriodBegin();
    values.PeriodEnd = GetDateWPeriodEnd();
    values.DateWork = GetDateWork();
    values.MolId = GetMolId();
    values.MolOrgId = MolOrganisation();
    values.PdrId = GetPdrId();
    values.OrgId = GetOrgId();
    values.BaseCurrencyId = GetBaseCurrencyId();
    values.UserId = SessionUser()->GetID();
    return values;
}

TShellFormServices &ShellFormServices()
{
    // Created on the first call and kept until the program ends, so the pointers given to the
    // hooks outlive any single session.
    static TShellFormServices services;
    return services;
}

// --- selects ---

std::unique_ptr<TDataSet> RunShellSelect(TDMSession *session, const QString &sql)
{
    if (!session || !session->RunsSQL() || !session->Connected())
        throw Exception(QStringLiteral("Нет соединения с базой данных для запроса списка"));
    // The query is owned before it runs, so an exception from ExecuteSQL still frees it.
    std::unique_ptr<TSQLQuery> query(session->CreateQuery());
    session->ExecuteSQL(query.get(), sql, nullptr, nullptr);
    return query;
}

// --- installing ---

void InstallShellFormGlue()
{
    // The session's services remove them when the session ends.
    OpenSessionServices().formHooks = true;
    SetEditRights(&ShellFormServices());
    SetListServices(&ShellFormServices());
    SetSelectRunner(RunShellSelect);
    InstallListFormServices();
    InstallReferencePickHook();
    InstallLookupEditHooks();
    SetFormFolderWriter(StoreFormFolder);
    SetExchangeDialogs(AskExchangeQuestion, ChooseExchangeArchive);
}

void RemoveShellFormGlue()
{
    // Undoes the installation in reverse order; a hook added to InstallShellFormGlue needs its
    // counterpart here, or it stays set after the session.
    SetExchangeDialogs(nullptr, nullptr);
    SetFormFolderWriter(nullptr);
    RemoveLookupEditHooks();
    RemoveReferencePickHook();
    SetReferenceFormServices(nullptr);
    SetSelectRunner(nullptr);
    SetListServices(nullptr);
    SetEditRights(nullptr);
}
