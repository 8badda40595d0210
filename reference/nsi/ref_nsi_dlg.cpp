/*
 * Builds the common part of the record dialogs and the checks around saving. Derived dialogs add
 * editors through the helper methods, which bind them to the head dataset and file them under the
 * upper-cased field name. When editing opens, the administrator rows are shown or hidden and the
 * drop-downs are prepared. When changes are applied, the code check runs inside a save scope
 * before the base class saves.
 */
#include "nsi/ref_nsi_dlg.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_ref_grid.h"
#include "form_registry.h"
#include "fw_rights.h"
#include "nsi/ref_nsi.h"
#include "select_builders.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"
#include "shell_session.h"
#include "shell_tree.h"
#include "geo/ref_geo_dlg.h"
#include "units/ref_units_dlg.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>

QValidator::State TLatinCapitalsValidator::validate(QString &input, int &) const
{
    // Raising the letters in place comes first, so small ones pass: "ab" becomes "AB" and is
    // accepted, while "A1" is refused. Empty input matches the pattern too.
    input = input.toUpper();
    static const QRegularExpression pattern(QStringLiteral("^[A-Z]*$"));
    return pattern.match(input).hasMatch() ? Acceptable : Invalid;
}

bool NsiUserIsAdministrator(int treeNum)
{
    if (IsAdministrator())
        return true;
    // A number without a node in the task tree, or a node that gives no TpdTree, counts as not
    // administered.
    TTreeRightsNode *node = FindTreeNodeByNum(treeNum);
    TpdTree *tree = node ? TpdTree::FromRightsNode(node) : nullptr;
    return tree && IsTreeNodeAdmin(tree);
}

void InstallNsiBeforePostCheck()
{
    SetNsiBeforePostCheck([](TPDObject *record) {
        if (auto *nsi = dynamic_cast<TpdBaseNsi *>(record))
            nsi->CheckKodUnique();
    });
}

namespace {

// An editor keeps room for about twenty characters at the font in use, so
// that a larger font widens the dialog instead of squeezing its editors.
void KeepEditorRoom(QWidget *editor)
{
    editor->setMinimumWidth(qMax(editor->minimumSizeHint().width(), 20 * editor->fontMetrics().averageCharWidth()));
}

} // namespace

TFormNsiDlg::TFormNsiDlg(QWidget *owner) : TFormBaseDB(owner)
{
    m_layout = new QFormLayout(ClientArea());
    // Every editor takes the width of its row, drop-downs with empty lists too.
    m_layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

TqrbDBEdit *TFormNsiDlg::AddEdit(const QString &caption, const QString &field)
{
    TqrbDBEdit *edit = CreateEdit(field);
    m_layout->addRow(caption, edit);
    return edit;
}

TqrbDBEdit *TFormNsiDlg::CreateEdit(const QString &field, TqrbDBEdit *edit)
{
    // CreatePickEdit passes its own button edit, so both kinds of editor are bound and filed by
    // the same steps.
    if (!edit)
        edit = new TqrbcxDBEdit(ClientArea());
    edit->setObjectName(QStringLiteral("ed") + field);
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    KeepEditorRoom(edit);
    // A second editor for the same field replaces the first in this map, and EditOf then finds
    // only the later one.
    m_edits.insert(field.toUpper(), edit);
    return edit;
}

QGridLayout *TFormNsiDlg::AddGroup(const QString &title)
{
    auto *group = new QGroupBox(title, ClientArea());
    auto *grid = new QGridLayout(group);
    m_layout->addRow(group);
    return grid;
}

TqrbDBButtonEdit *TFormNsiDlg::CreatePickEdit(const QString &idField, const QString &shownField, int bookNum)
{
    auto *edit = new TqrbcxDBButtonEdit(ClientArea());
    edit->SetSelectFieldID(idField);
    edit->SelectTreeNum = bookNum;
    edit->SetSelectFieldRefresh(shownField);
    CreateEdit(shownField, edit);
    return edit;
}

TqrbDBLookupEdit *TFormNsiDlg::AddLookup(const QString &caption, const QString &idField, const QString &nameField)
{
    auto *edit = new TqrbDBLookupEdit(ClientArea());
    edit->setObjectName(QStringLiteral("lc") + idField);
    edit->SetDataSource(DatasetHead());
    edit->SetDataFieldID(idField);
    edit->DataFieldName = nameField;
    KeepEditorRoom(edit);
    m_layout->addRow(caption, edit);
    m_lookups.insert(idField.toUpper(), edit);
    return edit;
}

void TFormNsiDlg::SetLookupBook(TqrbDBLookupEdit *edit, const QString &pdClass, const QString &columns,
                                const QString &captions, const QString &widths, const QString &filter)
{
    edit->SelectPDClass = pdClass;
    edit->SelectFieldList = columns;
    edit->SelectNameList = captions;
    edit->SelectWithList = widths;
    edit->SelectFilter = filter;
    edit->SetHideEditButton(true);
    edit->SetHideInsButton(true);
}

void TFormNsiDlg::AddAdminRows()
{
    TqrbDBEdit *id = AddEdit(QStringLiteral("ID"), QStringLiteral("ID"));
    id->SetReadOnly(true);
    m_adminRows << id;
    // CreateEdit is used here because AddAdminRow adds the layout row itself. The ID row already
    // came from AddEdit, so it only joins m_adminRows.
    AddAdminRow(QStringLiteral("Link ID"), CreateEdit(QStringLiteral("LinkID")));
}

void TFormNsiDlg::AddAdminRow(const QString &caption, QWidget *editor)
{
    m_layout->addRow(caption, editor);
    m_adminRows << editor;
}

bool TFormNsiDlg::AdminRowsShown() const
{
    // One row answers for the rest, since AfterOpenEditing gives them the same visibility.
    // isHidden does not depend on the dialog being on screen.
    return !m_adminRows.isEmpty() && !m_adminRows.first()->isHidden();
}

bool TFormNsiDlg::UserIsAdministrator() const
{
    return NsiUserIsAdministrator(TreeNode() ? TreeNode()->Num() : FormClass().GetTreeID());
}

void TFormNsiDlg::AfterOpenEditing()
{
    TFormBaseDB::AfterOpenEditing();
    const bool admin = UserIsAdministrator();
    for (QWidget *row : std::as_const(m_adminRows))
        m_layout->setRowVisible(row, admin);
    for (TqrbDBLookupEdit *lookup : std::as_const(m_lookups)) {
        if (!lookup->SelectPDClass.isEmpty())
            lookup->Prepare();
    }
}

void RegisterNsiDialogs()
{
    RegisterGeoDialogs();
    RegisterUnitDialogs();
}

bool TFormNsiDlg::ApplyChanges()
{
    auto *record = dynamic_cast<TpdBaseNsi *>(WorkingCopy());
    // Other kinds of record, and view mode, take the plain base path without the code check.
    if (!record || GetEditMode() == emView)
        return TFormBaseDB::ApplyChanges();
    TSaveScope scope(GetSession());
    // A row still being edited is posted first, so that the check below sees the code just typed.
    if (DatasetHead()->Active() && DatasetHead()->IsEditing())
        DatasetHead()->Post();
    record->CheckKodUnique();
    // A refusal leaves the scope without Done, which is reached only after the base class has
    // saved.
    if (!TFormBaseDB::ApplyChanges())
        return false;
    scope.Done();
    return true;
}
