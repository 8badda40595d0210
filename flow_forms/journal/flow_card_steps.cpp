/*
 * Does the work behind the document cards. The object keeps just the card and the document it was
 * given, so a caller can make it for one call and drop it. Saving and printing build on each
 * other: Print calls the card's ApplyChanges, from where the card runs SaveSteps. A step that
 * changes values of the head reloads the editors through ShowHead or leaves that to its caller.
 */
#include "journal/flow_card_steps.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "document/flow_pd_doc_cur.h"
#include "document/flow_pd_doc_numdat.h"
#include "journal/flow_print.h"
#include "form_dialogs.h"
#include "grid/grid_view.h"
#include "lang_texts.h"
#include "list/form_base_cx_grid.h"
#include "record_dataset.h"
#include "select_builders.h"
#include "shell_session.h"

namespace {

// Errors of the save steps read as the base dialog's save errors.
template<class F>
void AsSaveError(F &&step)
{
    // EAbort is caught first and passes unchanged, so a silent cancel gains no error text; another
    // Exception gets the save heading, a line break and its own message.
    try {
        step();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(sMs_Error_Save + QLatin1Char('\n') + e.message());
    }
}

QVariant StepIdVariant(TObjectID id)
{
    return QVariant::fromValue(id.toInt());
}

} // namespace

void TFlowCardSteps::GiveNewDocumentDefaults(TFormTreeNode *node, bool useAutoNumber, bool keepDate) const
{
    // The date is kept when keepDate is set and the document has a positive one; a date of 0 is
    // replaced even then. It is in place before the next number is asked for.
    if (!keepDate || m_doc->Dat().value() <= 0)
        m_doc->SetDat(GetDateWork());
    if (useAutoNumber && !m_doc->AllowsDuplicateNumber())
        m_doc->SetNum(m_doc->GetNextNumber());
    if (node && !node->ConditionID().isNull())
        m_doc->SetConditionID(node->ConditionID());
    m_doc->SaveKeepingModified();
}

void TFlowCardSteps::SaveSteps(bool useAutoNumber, QWidget *head) const
{
    AsSaveError([&] {
        m_doc->SaveKeepingModified();
        QString messages;
        m_doc->RunChecks(1, messages);
        m_doc->RunUpdateDocProcs(1, StepIdVariant(m_doc->GetID()));
    });
    // The question comes up only for a card that numbers, a document that must be unique and a
    // number NumberExists finds for the date. No keeps the number and saving goes on; Yes takes
    // the next one, shows it and stores the document a second time.
    if (useAutoNumber && !m_doc->AllowsDuplicateNumber() && m_doc->NumberExists(m_doc->Num(), m_doc->Dat()) &&
        FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Номер документа не уникален. Подобрать следующий?"),
                TMsgKind::Confirmation, mbYes | mbNo) == mrYes) {
        m_doc->SetNum(m_doc->GetNextNumber());
        ShowHead(head);
        AsSaveError([&] { m_doc->SaveKeepingModified(); });
    }
}

void TFlowCardSteps::Print(const QVariant &printParams) const
{
    if (m_card->GetEditMode() != emView) {
        const bool modified = m_doc->Modified();
        bool saved = false;
        try {
            // A cancel or an error does not stop printing by itself; both lead to the question
            // below.
            saved = m_card->ValidateInput() && m_card->ApplyChanges();
        } catch (const EAbort &) {
            saved = false;
        } catch (const Exception &) {
            saved = false;
        }
        if (!saved &&
            FormAsk(QStringLiteral("Подтверждение"), QStringLiteral("Документ не может быть сохранен. Печатать?"),
                    TMsgKind::Confirmation, mbYes | mbNo) != mrYes)
            return;
        m_doc->SetModified(modified);
        TRecordDataset *headData = m_card->DatasetHead();
        // Saving can leave the dataset out of edit mode; the open card goes back to editing.
        if (headData->Active() && !headData->IsEditing())
            headData->Edit();
    }
    QString messages;
    m_doc->RunChecks(2, messages);
    m_doc->RunUpdateDocProcs(2, StepIdVariant(m_doc->GetID()));
    PrintFlowDoc(m_doc, false, false, printParams, TObjectID(), 0);
}

void TFlowCardSteps::NextNumber(QWidget *head) const
{
    m_doc->SetNum(m_doc->GetNextNumber());
    ShowHead(head);
}

void TFlowCardSteps::ShowHead(QWidget *head) const
{
    if (!m_card->DatasetHead()->Active())
        return;
    for (TqrbDBEdit *edit : head->findChildren<TqrbDBEdit *>()) {
        // Editors without a data source are passed over, so text set by hand in them, such as the
        // currency code, stays.
        if (edit->Core().DataSource())
            edit->Core().Reload();
    }
}

void TFlowCardSteps::LoadLines() const
{
    TPDListDataset *lines = m_card->ListController().Dataset();
    lines->Close();
    lines->SetPDList(m_doc->GetLines());
    lines->Open();
}

void TFlowCardSteps::SetLineDocumentID() const
{
    // A missing current line, or one of another class, fails the cast and is left alone.
    if (auto *line = dynamic_cast<TpdFlowLineDatNum *>(m_card->ListController().Dataset()->GetCurrentObject()))
        line->SetDocId(m_doc->GetID());
}

bool TFlowCardSteps::HeadLocked(bool lockWhenLinesExist) const
{
    TDataSet *lines = m_card->ListController().GridDataSet();
    const bool hasLines = lines && lines->Active() && !lines->IsEmpty();
    return lockWhenLinesExist && hasLines;
}

void TFlowCardSteps::ApplyColumnCurrencies() const
{
    auto *doc = dynamic_cast<TpdFlowDocCur *>(m_doc);
    if (!doc)
        return;
    TGridView *grid = m_card->Grid();
    for (int i = 0; i < grid->ColumnCount(); ++i) {
        TGridColumn column = grid->Column(i);
        if (column.Kind != TGridColumnKind::Currency || column.FieldName.isEmpty())
            continue;
        TpdCurrency *currency = nullptr;
        if (column.Tag == 2)
            currency = doc->CurrencyId().isNull() ? nullptr : doc->Currency();
        else if (column.Tag == 3)
            currency = doc->GetNationalCurrency();
        else
            continue;
        // A currency with RoundTo 2 passes 2 to the format; a document without a currency passes
        // no value and leaves the choice to CurrencyDisplayFormat.
        column.Format = CurrencyDisplayFormat(currency ? std::optional<int>(currency->RoundTo()) : std::nullopt);
        grid->UpdateColumn(i, column);
    }
    if (TDataSet *lines = m_card->ListController().GridDataSet(); lines && lines->Active()) {
        // Reopening makes the shown lines take the new formats; a closed dataset is left closed.
        lines->Close();
        lines->Open();
    }
}
