/*
 * Provides two money dialogs, a debt correction and a money document, on a shared base that stacks
 * data-bound rows in a form layout. The constructors describe the rows through AddEdit and
 * AddPick. On opening, the base loads the record first; a new record then gets its defaults and
 * ShowRows brings them into the editors. The money document also checks the cash balance and
 * rebuilds its line before it is saved.
 */
#include "money/inv_money_dialogs.h"

#include "record_dataset.h"
#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "fw_user_dialogs.h"
#include "money/fin_money_control.h"
#include "money/inv_money_single.h"
#include "moneydoc/fin_money_doc.h"
#include "shell_session.h"

#include <QFormLayout>

// --- the rows ---

TFormMoneyRowsDlg::TFormMoneyRowsDlg(QWidget *owner) : TFormBaseDB(owner), m_rows(new QFormLayout(ClientArea()))
{
    m_rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
}

// The object name is "ed" plus the field, so the field Info gives "edInfo". Rows appear in the
// order of the calls, because each one is added at the end of the layout.
TqrbDBEdit *TFormMoneyRowsDlg::AddEdit(const QString &caption, const QString &field, bool readOnly)
{
    auto *edit = new TqrbDBEdit(ClientArea());
    edit->setObjectName(QStringLiteral("ed") + field);
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    edit->SetReadOnly(readOnly);
    m_rows->addRow(caption, edit);
    return edit;
}

// Ties two fields to one editor: the id that the pick fills and the field whose text is shown. The
// object name comes from the id field, so ArticleID gives "edpArticleID".
TqrbDBButtonEdit *TFormMoneyRowsDlg::AddPick(const QString &caption, const QString &shown, const QString &idField,
                                             int bookNum)
{
    auto *edit = new TqrbDBButtonEdit(ClientArea());
    edit->setObjectName(QStringLiteral("edp") + idField);
    edit->SelectTreeNum = bookNum;
    edit->SetSelectFieldID(idField);
    edit->SetSelectFieldRefresh(QStringLiteral("1"));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(shown);
    m_rows->addRow(caption, edit);
    return edit;
}

void TFormMoneyRowsDlg::ShowRows()
{
    // Needed after values are set on the record directly, as the editors do not take part in such
    // a change. Editors without a data source are skipped, having nothing to reload from.
    for (TqrbDBEdit *edit : ClientArea()->findChildren<TqrbDBEdit *>()) {
        if (edit->Core().DataSource())
            edit->Core().Reload();
    }
}

// --- "Корректировка задолженности" ---

TFormFinMoneyControlDlg::TFormFinMoneyControlDlg(QWidget *owner) : TFormMoneyRowsDlg(owner)
{
    setWindowTitle(QStringLiteral("Корректировка задолженности"));
    AddEdit(QStringLiteral("Прим."), QStringLiteral("Info"));
    AddPick(QStringLiteral("Статья"), QStringLiteral("Article.Name"), QStringLiteral("ArticleID"), 12015);
    AddEdit(QStringLiteral("Сумма"), QStringLiteral("PsumOpl"));
    AddEdit(QStringLiteral("Курс"), QStringLiteral("Course"));
    AddPick(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"), QStringLiteral("CurrencyID"), 6009);
    AddEdit(QStringLiteral("Дата"), QStringLiteral("DatOpl"));
    AddPick(QStringLiteral("Организация"), QStringLiteral("Org.Name"), QStringLiteral("OrgID"), 6001);
    AddEdit(QStringLiteral("Тип"), QStringLiteral("TypeOplDataSet.Name"));
    AddPick(QStringLiteral("Собственная организация"), QStringLiteral("OrgSobstv.Name"), QStringLiteral("OrgSobstvID"),
            6001);
}

TpdMoneyControl *TFormFinMoneyControlDlg::Record() const
{
    // Works on the form's working copy; null when there is none or it is of another class.
    return dynamic_cast<TpdMoneyControl *>(WorkingCopy());
}

void TFormFinMoneyControlDlg::OpenEditing()
{
    TFormMoneyRowsDlg::OpenEditing();
    TpdMoneyControl *record = Record();
    // The default own organisation is for new records only, so an existing correction or a copy
    // keeps the one it has.
    if (!record || GetEditMode() != emAdd)
        return;
    record->SetOrgSobstvID(GetOrgId());
    ShowRows();
}

// --- "Денежный документ" ---

TFormFinMoneyDocDlg::TFormFinMoneyDocDlg(QWidget *owner) : TFormMoneyRowsDlg(owner)
{
    setWindowTitle(QStringLiteral("Денежный документ"));
    AddPick(QStringLiteral("Собственная организация"), QStringLiteral("OrgSobstv.Name"), QStringLiteral("OrgSobstvID"),
            6001);
    AddEdit(QStringLiteral("Тип"), QStringLiteral("TypeOplDataSet.Name"));
    // The cashier is shown for information and cannot be typed over.
    AddEdit(QStringLiteral("Кассир"), QStringLiteral("MolTgt.Name"), true);
    AddPick(QStringLiteral("Организация"), QStringLiteral("Org.Name"), QStringLiteral("OrgId"), 6001);
    AddEdit(QStringLiteral("Дата"), QStringLiteral("Dat"));
    AddPick(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"), QStringLiteral("CurrencyId"), 6009);
    AddEdit(QStringLiteral("Курс"), QStringLiteral("Course"));
    AddEdit(QStringLiteral("Сумма"), QStringLiteral("Psum"));
    AddPick(QStringLiteral("Статья"), QStringLiteral("FinArticle.Name"), QStringLiteral("FinArticleID"), 12015);
    AddEdit(QStringLiteral("Прим."), QStringLiteral("Rem"));
}

TpdFinMoneyDoc2 *TFormFinMoneyDocDlg::Document() const
{
    return dynamic_cast<TpdFinMoneyDoc2 *>(WorkingCopy());
}

void TFormFinMoneyDocDlg::OpenEditing()
{
    TFormMoneyRowsDlg::OpenEditing();
    TpdFinMoneyDoc2 *doc = Document();
    if (!doc || GetEditMode() != emAdd)
        return;
    // Set after the base has opened the record and before ShowRows, which makes the editors show
    // both defaults.
    doc->SetOrgSobstvID(GetOrgId());
    doc->SetDat(GetDateWork());
    ShowRows();
}

bool TFormFinMoneyDocDlg::ApplyChanges()
{
    TpdFinMoneyDoc2 *doc = Document();
    // With no document or in view mode there is nothing to recompute, so the base handles the call
    // alone.
    if (!doc || GetEditMode() == emView)
        return TFormMoneyRowsDlg::ApplyChanges();
    // A value still being edited must reach the document first, or the sum and the cash check
    // below would work with the old one.
    if (DatasetHead()->Active() && DatasetHead()->IsEditing())
        DatasetHead()->Post();
    doc->UpdatePsumDoc();
    // The question comes up only when the balance is below zero. Yes returns false and keeps the
    // user in the card, with the posted values still in the working copy; any other answer lets
    // the save go on.
    if (CashRestBelowZero(doc) && AskUser(QStringLiteral("Внимание"),
                                          QStringLiteral("Остаток в кассе отрицательный!\rВернуться к редактированю?"),
                                          TMsgKind::Warning, mbYes | mbNo) == mrYes)
        return false;
    // Waits until the user has chosen to go on, and comes before the base call so that the rebuilt
    // line is in place for the save.
    RebuildSingleMoneyLine(doc);
    return TFormMoneyRowsDlg::ApplyChanges();
}

void RegisterMoneyDialogs()
{
    // The pairs hold pointers because std::pair would otherwise deduce a value type and copy the
    // class descriptors.
    for (const auto &[form, caption] :
         {std::pair{&TFormFinMoneyControlDlg::Class(), QStringLiteral("Корректировка задолженности")},
          std::pair{&TFormFinMoneyDocDlg::Class(), QStringLiteral("Денежный документ")}}) {
        // A form already known by its class name is left alone, so calling this again adds
        // nothing.
        if (!FindDocDialogForm(form->ClassName(), true))
            RegisterDocDialogForm(*form, caption);
    }
}
