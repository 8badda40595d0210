/*
 * Edits five settings, each naming the flow type that stands for one kind of blank movement.
 * LoadConstants turns the stored identifiers into type objects held by the rows, picking and
 * clearing replace a row's object and mark the form modified, and SaveConstants writes the
 * identifiers back. Picks and clears stay in the rows until that save.
 */
#include "book_forms/bso_const_form.h"

#include "form_registry.h"
#include "model/flow_books.h"
#include "reference_pickers.h"
#include "settings/bso_settings.h"
#include "settings/ref_settings_forms.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {

constexpr int FlowTypeBookNum = 1001;

// The order is part of the stored data: row 0 is setting 1 and row 4 is setting 5, so moving a
// label would attach it to another setting.
const char *const RowLabels[TFormBsoConst::RowCount] = {
    "Внешнее поступление БСО",
    "Поступление БСО от внутреннего перемещения",
    "Выбытие БСО на внутреннее перемещение",
    "Списание БСО",
    "Прочее выбытие БСО",
};

} // namespace

TFormBsoConst::TFormBsoConst(QWidget *owner) : TFormBaseConstants(owner)
{
    setWindowTitle(QStringLiteral("Настройка БСО"));
    auto *layout = new QGridLayout(ClientArea());
    for (int row = 0; row < RowCount; ++row) {
        TRow &line = m_rows[row];
        line.label = new QLabel(QString::fromUtf8(RowLabels[row]), ClientArea());
        line.edit = new TSettingsPickEdit(QStringLiteral("edBSO") + QString::number(row + 1), ClientArea());
        layout->addWidget(line.label, row, 0);
        layout->addWidget(line.edit, row, 1);
        // The row number is captured by value; a reference to the loop variable would dangle once
        // the constructor ends.
        connect(line.edit, &TSettingsPickEdit::pickRequested, this, [this, row] { Guarded([=] { PickRow(row); }); });
        connect(line.edit, &TSettingsPickEdit::clearRequested, this, [this, row] { Guarded([=] { ClearRow(row); }); });
    }
    // An empty sixth row takes the spare height, which keeps the five lines together at the top.
    layout->setRowStretch(RowCount, 1);
}

TFormBsoConst::~TFormBsoConst() = default;

void TFormBsoConst::SetModified(bool modified)
{
    if (modified != Modified())
        TFormBaseConstants::SetModified(modified);
}

void TFormBsoConst::ShowRow(int row, TObjectID id)
{
    TRow &line = m_rows[row];
    // A type no longer present fails here with the framework's not-found error.
    TFWPtr<TpdFlowType> type(TPDObject::CreateById<TpdFlowType>(ConstantsSession(), id));
    line.edit->setText(type->HasID() ? type->Name() : QString());
    // The type is moved in last, so a load that throws leaves both the text and the previous type
    // of the row as they were.
    line.type = std::move(type);
}

void TFormBsoConst::LoadConstants(TDMSession *session)
{
    for (int row = 0; row < RowCount; ++row)
        ShowRow(row, GetBSOSetting(session, row + 1));
}

void TFormBsoConst::SaveConstants(TDMSession *session)
{
    for (int row = 0; row < RowCount; ++row) {
        const TpdFlowType *type = m_rows[row].type.get();
        // All five settings are written, changed or not; a row without a type stores a null
        // identifier.
        SetBSOSetting(session, row + 1, type ? type->GetID() : TObjectID());
    }
}

void TFormBsoConst::FormShow()
{
    TFormBaseConstants::FormShow();
    // Save is disabled directly because SetModified(false) passes nothing on when the flag is
    // already false.
    BtnSave()->setEnabled(false);
    SetModified(false);
}

void TFormBsoConst::PickRow(int row)
{
    TRow &line = m_rows[row];
    TSelectParams params;
    params.KeyValue = IDToStr(line.type ? line.type->GetID() : TObjectID());
    params.Session = ConstantsSession();
    if (!SelectFromReferenceBook(FlowTypeBookNum, params))
        return;
    const QVariant &value = params.KeyValue;
    const QVariant first = value.typeId() == QMetaType::QVariantList ? value.toList().value(0) : value;
    const TObjectID id = StrToID(Variant::ToString(first));
    // A pick without an identifier keeps the row as it is; emptying a row is left to ClearRow.
    if (id.isNull())
        return;
    ShowRow(row, id);
    SetModified(true);
}

void TFormBsoConst::ClearRow(int row)
{
    ShowRow(row, TObjectID());
    SetModified(true);
}

void RegisterBsoConstForm()
{
    if (!FindFormClass(TFormBsoConst::Class().ClassName()))
        RegisterFormClass(TFormBsoConst::Class(), QStringLiteral("Настройка БСО"));
}

void UnregisterBsoConstForm()
{
    UnRegisterFormClass(TFormBsoConst::Class());
}
