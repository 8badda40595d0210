/*
 * Shows the blank document types and the write-off reasons as reference grids and registers both
 * forms with their task-tree nodes. The document type form lets the user choose a number sequence
 * through a button column, writing the identifier from which the displayed name is derived. The
 * reasons form replaces the list condition with an empty one. Tree nodes are registered once per
 * program, while the form classes can be taken out and registered again.
 */
#include "book_forms/bso_doc_type_forms.h"

#include "blanks_schema.h"
#include "books/bso_books.h"
#include "db/db_schema.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "reference_pickers.h"
#include "shell_session.h"

#include <QRegularExpression>

namespace {

constexpr int DocTypeSequencesBookNum = 6040;

} // namespace

// --- TFormBsoDocType ---

TFormBsoDocType::TFormBsoDocType(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdBsoDocType::Class(), &TpdBsoDocTypeList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Типы документов БСО"));
    TGridView *grid = Grid();
    AddDesignedColumn(QStringLiteral("Наименование"), QStringLiteral("Name"));
    const int sequence = AddDesignedColumn(QStringLiteral("Нумератор"), QStringLiteral("SequencesName"));
    TGridColumn value = grid->Column(sequence);
    value.Kind = TGridColumnKind::Button;
    grid->UpdateColumn(sequence, value);
    // Only the button changes the sequence; its name is never typed.
    grid->SetColumnReadOnly(sequence, true, true);
    // The band is found by its caption, and a negative index means the grid has none, in which
    // case there is nothing to hide. The local copy takes effect only through SetBand.
    const int description = grid->FindBand(QStringLiteral("Описание"));
    if (description >= 0) {
        TGridBand band = grid->Band(description);
        band.Visible = false;
        grid->SetBand(description, band);
    }
    // The button does nothing on a read-only form, the same rule as in the blank types' list.
    connect(grid, &TGridView::columnButtonClicked, this, [this, sequence](int column, int) {
        if (column == sequence && !IsReadOnly())
            Guarded([this] { SequencesNameButtonClick(); });
    });
}

// The keywords are removed from the joined text, so the inherited part is stripped as well. This
// form's own "$Revision:1.1$" first becomes "$1.1$" and then "1.1".
QString TFormBsoDocType::GetRevision()
{
    QString text = TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.1$");
    text.remove(QRegularExpression(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption));
    text.remove(QLatin1Char('$'));
    return text;
}

void TFormBsoDocType::SequencesNameButtonClick()
{
    if (!ListController().CurrentObject())
        return;
    // SequencesName is computed from SequencesID, so the identifier is both the field written and
    // the field refreshed.
    PickReferenceValue(GetSession(), ListController().GridDataSet(), DocTypeSequencesBookNum,
                       QStringLiteral("SequencesID"), QStringLiteral("SequencesID"), 0, QString(), QString(), false);
}

// --- TFormBsoReasonWOff ---

TFormBsoReasonWOff::TFormBsoReasonWOff(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdReasonWOff::Class(), &TpdReasonWOffList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Причины списания БСО"));
    AddColumns({{QStringLiteral("Название"), QStringLiteral("Name")}});
}

// Every reason is listed, whatever its state or the node's condition.
class TFormBsoReasonWOff::TBehaviour : public TFormBehaviour<TFormBsoReasonWOff, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    QString WhereCondition() override { return QString(); }
};

std::unique_ptr<TListBehaviour> TFormBsoReasonWOff::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void RegisterBsoDocTypeForms()
{
    // The form lookups below cannot guard the schema script, since unregistering the forms makes
    // them succeed again. The flag outlives that and keeps the script from being registered a
    // second time.
    static bool nodes = false;
    if (!nodes) {
        nodes = true;
        const QString library = QString::fromLatin1(BlanksLibrary);
        // Order 1351 puts the nodes after their folder, whose script has order 1350. Each node's
        // identifier is the negated tree number of its form, -6041 and -6043, so changing
        // GetTreeID would also change the node's key in the database.
        RegisterSchemaScript(
            QStringLiteral("blanks.doctypes.tree"), BlanksDataOrder + 1,
            TreeNodeInsertSQL(-TFormBsoDocType::GetTreeID(), BlanksFolderID, QStringLiteral("Типы документов БСО"),
                              library, QStringLiteral("TFormBsoDocType"), TFormBsoDocType::GetTreeID(), 40) +
                TreeNodeInsertSQL(-TFormBsoReasonWOff::GetTreeID(), BlanksFolderID,
                                  QStringLiteral("Причины списания БСО"), library, QStringLiteral("TFormBsoReasonWOff"),
                                  TFormBsoReasonWOff::GetTreeID(), 50));
    }
    if (!FindFormClass(TFormBsoDocType::Class().ClassName()))
        RegisterFormClass(TFormBsoDocType::Class(), QStringLiteral("Типы документов БСО"));
    if (!FindFormClass(TFormBsoReasonWOff::Class().ClassName()))
        RegisterFormClass(TFormBsoReasonWOff::Class(), QStringLiteral("Причины списания БСО"));
}

// Only the form classes go; the node script and its flag stay as they are.
void UnregisterBsoDocTypeForms()
{
    UnRegisterFormClass(TFormBsoDocType::Class());
    UnRegisterFormClass(TFormBsoReasonWOff::Class());
}
