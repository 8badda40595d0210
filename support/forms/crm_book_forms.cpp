/*
 * Builds the grids of two reference books and the edit dialog of one of them. Each list form gives
 * its record and list classes to the base, declares the dataset fields from the record's
 * meta-object and then adds the visible columns. The kinds of work pass a null dialog class and
 * are changed in the grid row itself, while the products name a dialog class.
 */
#include "forms/crm_book_forms.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "forms/crm_files.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "jobs/crm_books.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"

#include <QFormLayout>

TFormCrmIssueType::TFormCrmIssueType(QWidget *owner)
    : TFormBaseNSI(owner, &TpdCrmIssueType::Class(), &TpdCrmIssueTypeList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Тип работ"));
    TPDListDataset *data = ListController().Dataset();
    DeclareListFields(data, &TpdCrmIssueType::staticMetaObject, {});
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Примечание"), QStringLiteral("Info"));
    m_defColumn = AddDesignedColumn(QStringLiteral("По умолчанию"), QStringLiteral("Def"));
    m_folderColumn = AddDesignedColumn(QStringLiteral("Каталог"), QStringLiteral("Attachment"));
    // Compares with the index saved when the column was added, so clicks on other columns do
    // nothing.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column == m_folderColumn)
            Guarded([this] { PickFolder(); });
    });
}

void TFormCrmIssueType::FormShow()
{
    TFormBaseNSI::FormShow();
    // The kinds are set after the base has shown the form, using the column indices kept by the
    // constructor.
    SetGridColumnKind(Grid(), m_defColumn, TGridColumnKind::Check);
    SetGridColumnKind(Grid(), m_folderColumn, TGridColumnKind::Button);
}

void TFormCrmIssueType::PickFolder()
{
    TDataSet *data = ListController().GridDataSet();
    if (IsReadOnly() || !data || data->IsEmpty())
        return;
    const QString folder = PickCrmFolder(QStringLiteral("Выбирите директорию"),
                                         data->FieldByName(QStringLiteral("Attachment"))->AsString());
    // The return comes before Edit, so a cancelled choice does not leave the row in the editing
    // state.
    if (folder.isEmpty())
        return;
    // A row already being edited stays as it is, and Post then stores its other pending values
    // together with the folder.
    if (!data->IsEditing())
        data->Edit();
    data->FieldByName(QStringLiteral("Attachment"))->SetAsString(folder);
    data->Post();
}

TFormCrmProgramDlg::TFormCrmProgramDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Программы"));
    AddEdit(QStringLiteral("Код"), QStringLiteral("Kod"));
    AddEdit(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddEdit(QStringLiteral("Версия"), QStringLiteral("Ver"));
    AddEdit(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    AddEdit(QStringLiteral("Описание"), QStringLiteral("Description"));
    FormLayout()->addRow(QStringLiteral("Действует до"),
                         CreateEdit(QStringLiteral("DateTo"), new TqrbcxDBDateEdit(ClientArea())));
}

TFormCrmProgram::TFormCrmProgram(QWidget *owner)
    : TFormBaseNSI(owner, &TpdCrmProgram::Class(), &TpdCrmProgramList::Class(), &TFormCrmProgramDlg::Class())
{
    setWindowTitle(QStringLiteral("Программы"));
    TPDListDataset *data = ListController().Dataset();
    DeclareListFields(data, &TpdCrmProgram::staticMetaObject, {});
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddDesignedColumn(QStringLiteral("Версия"), QStringLiteral("Ver"));
    AddDesignedColumn(QStringLiteral("Сокращение"), QStringLiteral("ShortName"));
    AddDesignedColumn(QStringLiteral("Описание"), QStringLiteral("Description"));
    AddDesignedColumn(QStringLiteral("Действует до"), QStringLiteral("DateTo"));
}

void RegisterCrmBookForms()
{
    // Later calls return at once, so neither class is registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormCrmIssueType::Class(), QStringLiteral("Тип работ"));
    RegisterFormClass(TFormCrmProgram::Class(), QString());
}
