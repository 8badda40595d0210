/*
 * Lays out the card of one order line and ties each editor to a field of the head dataset, keeping
 * the editors in a map by field name. OpenEditing prepares the working copy and decides which rows
 * show and whether the work may still be chosen. Leaving one of the plain editors reloads all of
 * them through ShowLine, since one value can change the others. Typing in the price also marks the
 * line through CostEdited.
 */
#include "workorders/inv_work_order_line_dlg.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "form_registry.h"
#include "workinvoices/inv_work_invoice.h"

#include <QFormLayout>
#include <QVBoxLayout>

namespace {

struct TLineField
{
    const char *caption;
    const char *field;
    bool readOnly;
};

} // namespace

TFormFinOrderDlgDlg::TFormFinOrderDlgDlg(QWidget *owner) : TFormBaseDB(owner)
{
    setWindowTitle(Caption());
    auto *panel = new QWidget(ClientArea());
    panel->setObjectName(QStringLiteral("pnlMain"));
    panel->setAutoFillBackground(true);
    auto *area = new QVBoxLayout(ClientArea());
    area->addWidget(panel);
    auto *rows = new QFormLayout(panel);

    const auto bind = [this](TqrbDBEdit *edit, const char *field) {
        const QString name = QString::fromLatin1(field);
        // Dots are dropped from a copy of the name, so "FinEntRaboty.Name" becomes the object
        // "edFinEntRabotyName", while the field and the map key keep the dot.
        edit->setObjectName(QStringLiteral("ed") + QString(name).remove(QLatin1Char('.')));
        edit->SetDataSource(DatasetHead());
        edit->SetDataField(name);
        m_editors.insert(name, edit);
        return edit;
    };
    // The editor shows a name, but the choice from the book goes to the identifier field given as
    // idField. The cast holds because bind returns the very editor it was given.
    const auto pick = [&](const char *field, int book, const char *idField) {
        auto *edit = static_cast<TqrbDBButtonEdit *>(bind(new TqrbcxDBButtonEdit(panel), field));
        edit->SelectTreeNum = book;
        edit->SetSelectFieldID(QString::fromLatin1(idField));
        edit->SetSelectFieldRefresh(QStringLiteral("1"));
        return edit;
    };

    rows->addRow(QStringLiteral("Название работы"), pick("FinEntRaboty.Name", WorksBook, "FinEntRabotyId"));
    for (const TLineField &line : {TLineField{"Ед. измерения", "RabotyUnit", true},
                                   {"Цена (прейскурант)", "CostPrice", true},
                                   {"Кол-во", "Kol", false},
                                   {"Скидка (%)", "Discount", false},
                                   {"Отпускная цена", "Cost", false},
                                   {"Сумма", "Psum", true},
                                   {"Примечание", "Info", false}}) {
        TqrbDBEdit *edit = bind(new TqrbcxDBEdit(panel), line.field);
        edit->SetReadOnly(line.readOnly);
        if (QLatin1String(line.field) != QLatin1String("Info"))
            edit->setProperty("floatField", true);
        // A value written recomputes the others: all of them are shown again.
        edit->OnExit() = [this](QObject *) { ShowLine(); };
        rows->addRow(QString::fromUtf8(line.caption), edit);
    }
    rows->addRow(QStringLiteral("Сделал"), pick("Employes.Name", EmployesBook, "EmployesId"));
    rows->addRow(QStringLiteral("Дата"), bind(new TqrbcxDBDateEdit(panel), "RegDat"));

    // The textEdited signal comes from the user's typing and not from setText, so a value put in
    // by code does not pass for a price typed by hand.
    connect(m_editors.value(QStringLiteral("Cost")), &QLineEdit::textEdited, this, [this] { CostEdited(); });
}

TpdFinEntAccountsLine *TFormFinOrderDlgDlg::Line() const
{
    // Null when there is no working copy or it is of another class, so callers test the result.
    return dynamic_cast<TpdFinEntAccountsLine *>(WorkingCopy());
}

void TFormFinOrderDlgDlg::OpenEditing()
{
    TFormBaseDB::OpenEditing();
    TpdFinEntAccountsLine *line = Line();
    if (!line)
        return;
    const int mode = GetEditMode();
    // The parameter counts only in add mode; without a usable work the new line starts empty and
    // the user picks one.
    if (mode == emAdd && GetParamValue().isValid() && !GetParamValue().isNull()) {
        const TObjectID work = IDFromValue(GetParamValue());
        if (!work.isNull())
            line->SetFinEntRabotyId(work);
    }
    // Who did the work and when are known once the line was entered.
    const bool entered = mode != emAdd;
    for (const char *field : {"Employes.Name", "RegDat"}) {
        TqrbDBEdit *edit = m_editors.value(QString::fromLatin1(field));
        edit->setVisible(entered);
        // Hiding the editor alone would leave its caption behind, so the whole form row is
        // switched.
        if (auto *rows = qobject_cast<QFormLayout *>(edit->parentWidget()->layout()))
            rows->setRowVisible(edit, entered);
    }
    // This has to follow the assignment above: a new line opened for a given work is locked to it,
    // while one without a work can still pick. View mode is left as the base class set it.
    if (mode != emView)
        m_editors.value(QStringLiteral("FinEntRaboty.Name"))->SetReadOnly(!line->FinEntRabotyId().isNull());
    // The work may have been set straight on the object, past the editors, so they are read again.
    ShowLine();
}

void TFormFinOrderDlgDlg::CostEdited()
{
    if (TpdFinEntAccountsLine *line = Line())
        line->SetCostModified(1);
}

void TFormFinOrderDlgDlg::ShowLine()
{
    if (!DatasetHead()->Active())
        return;
    // The const view keeps the loop from detaching the shared map.
    for (TqrbDBEdit *edit : std::as_const(m_editors))
        edit->Core().Reload();
}

void RegisterFinOrderDlgDlg()
{
    if (!FindDialogForm(TFormFinOrderDlgDlg::Class().ClassName(), true))
        RegisterDialogForm(TFormFinOrderDlgDlg::Class(), TFormFinOrderDlgDlg::Caption());
}
