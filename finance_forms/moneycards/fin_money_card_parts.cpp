/*
 * Works on a card's grid, its line list and its document through free functions, so cards with
 * different bases can share them. The grid helpers look a column or band up by name and do nothing
 * when it is absent. No state is kept between calls; the caller passes in the objects to be
 * changed.
 */
#include "moneycards/fin_money_card_parts.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "fw_errors.h"
#include "grid/grid_view.h"
#include "list/list_controller.h"
#include "moneydoc/fin_money_doc.h"
#include "moneydoc/fin_money_line.h"
#include "shell_session.h"
#include "staff/ref_pdr.h"

#include <QWidget>

#include <cmath>

void ShowGridColumn(TGridView *grid, const QString &fieldName, bool visible)
{
    const int index = grid->FindColumn(fieldName);
    if (index < 0)
        return;
    // The flag is changed on a local copy, so it reaches the grid only through UpdateColumn.
    TGridColumn column = grid->Column(index);
    column.Visible = visible;
    grid->UpdateColumn(index, column);
}

void ShowGridBand(TGridView *grid, const QString &caption, bool visible)
{
    const int index = grid->FindBand(caption);
    if (index < 0)
        return;
    TGridBand band = grid->Band(index);
    band.Visible = visible;
    grid->SetBand(index, band);
}

void ShowDirectionColumns(TGridView *grid, bool incoming)
{
    ShowGridColumn(grid, QStringLiteral("PsumIn"), incoming);
    ShowGridColumn(grid, QStringLiteral("PsumOut"), !incoming);
    if (const int account = grid->FindColumn(QStringLiteral("FinBalance.Kod")); account >= 0) {
        TGridColumn column = grid->Column(account);
        column.Caption = incoming ? QStringLiteral("К-т") : QStringLiteral("Д-т");
        grid->UpdateColumn(account, column);
    }
}

TpdFinMoneyLine2Org *CurrentMoneyLine(TListController &lines)
{
    TPDListDataset *dataset = lines.Dataset();
    return dataset && dataset->Active() ? dynamic_cast<TpdFinMoneyLine2Org *>(dataset->GetCurrentObject()) : nullptr;
}

void ReloadMoneyLines(TListController &lines, TObjectID locate)
{
    TPDListDataset *dataset = lines.Dataset();
    // LoadList reads the lines anew, so an open edit is posted first or its values could be lost.
    if (dataset->Active() && dataset->IsEditing())
        dataset->Post();
    lines.LoadList();
    if (!locate.isNull())
        dataset->Locate(QStringLiteral("ID"), IDToStr(locate));
}

void RefreshUnallocatedRest(TpdFinMoneyDoc2 *doc)
{
    doc->SetModified(true);
    doc->SetPSumOst(doc->CalcPSumOst());
}

void ChainEditorExit(TqrbDBEdit *editor, const std::function<void()> &after)
{
    // The present handler is copied before it is replaced; reading OnExit() inside the lambda
    // would make it call itself endlessly.
    TqrbEditCore::TEditorEvent exit = editor->OnExit();
    editor->OnExit() = [exit, after](QObject *sender) {
        // Only EAbort is swallowed. Another exception leaves the handler here, and after does not
        // run.
        try {
            if (exit)
                exit(sender);
        } catch (const EAbort &) {}
        Guarded(after);
    };
}

bool KeepsAccountingEditable(TpdFinMoneyDoc2 *doc, const QList<QWidget *> &accountingControls,
                             const QString &controlName)
{
    if (!doc || doc->ProcessStatusID() == FlowStatus::InWork)
        return false;
    for (QWidget *control : accountingControls) {
        if (control->objectName() == controlName)
            return true;
    }
    return controlName == QLatin1String("FinBalance.Kod");
}

void GiveOwnOrganisation(TDMSession *session, TpdFinMoneyDoc2 *doc)
{
    TObjectID own = GetOrgId();
    if (auto *pdr = dynamic_cast<TpdPdr *>(GetPdr(session)); pdr && !pdr->OrgId().isNull())
        own = pdr->OrgId();
    if (!own.isNull())
        doc->SetOrgSobstvID(own);
}

double RoundTo5(double value)
{
    // For example, 1.234567 becomes 123456.7, is rounded to 123457 and returns as 1.23457; halves
    // round away from zero.
    return std::round(value * 1e5) / 1e5;
}
