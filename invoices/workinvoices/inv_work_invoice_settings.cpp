/*
 * Fills a form with four constants and writes them back. LoadConstants puts the stored values into
 * the edits, and SaveConstants reads the two text edits and the two kept flow types. A flow type
 * lives twice here, as the name shown in its edit and as the object the form owns, and ShowType
 * changes both together. Typing marks the form modified through the edits' signal, while PickType
 * marks it by hand.
 */
#include "workinvoices/inv_work_invoice_settings.h"

#include "form_registry.h"
#include "fw_variant.h"
#include "model/flow_books.h"
#include "reference_pickers.h"
#include "settings/fin_settings.h"
#include "settings/ref_settings_forms.h"
#include "shell_session.h"
#include "workinvoices/inv_work_invoice.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The reference book both flow types are picked from, cash and non-cash alike.
constexpr int FlowTypeBookNum = 1001;

} // namespace

TFormFinEntConstants::TFormFinEntConstants(QWidget *owner) : TFormBaseConstants(owner)
{
    setWindowTitle(QStringLiteral("Настройки"));
    auto *layout = new QVBoxLayout(ClientArea());
    auto *top = new QFormLayout();
    m_license = new QLineEdit(ClientArea());
    m_license->setObjectName(QStringLiteral("edLicense"));
    top->addRow(QStringLiteral("Лицензия"), m_license);
    m_round = new QLineEdit(ClientArea());
    m_round->setObjectName(QStringLiteral("edRoundOrder"));
    top->addRow(QStringLiteral("Округление "), m_round);
    layout->addLayout(top);
    auto *types = new QGroupBox(QStringLiteral("Типы бизнес для счетов за работу"), ClientArea());
    auto *typesLayout = new QFormLayout(types);
    m_nal = new TSettingsPickEdit(QStringLiteral("edAccountsNal"), types);
    typesLayout->addRow(QStringLiteral("Наличные"), m_nal);
    m_bn = new TSettingsPickEdit(QStringLiteral("edAccountsBn"), types);
    typesLayout->addRow(QStringLiteral("Безналичные"), m_bn);
    layout->addWidget(types);
    layout->addStretch();
    for (QLineEdit *edit : {m_license, m_round})
        connect(edit, &QLineEdit::textEdited, this, [this] {
            // Values put in by LoadConstants must not count as the user's change, so the mark
            // waits until loading is over.
            if (!m_loading)
                SetModified(true);
        });
    connect(m_nal, &TSettingsPickEdit::pickRequested, this, [this] { Guarded([this] { PickType(true); }); });
    connect(m_bn, &TSettingsPickEdit::pickRequested, this, [this] { Guarded([this] { PickType(false); }); });
}

TFormFinEntConstants::~TFormFinEntConstants() = default;

QString TFormFinEntConstants::CloseQuestion() const
{
    return QStringLiteral("Документ был изменён.\r\nСохранить изменения?");
}

void TFormFinEntConstants::ShowType(bool cash, TObjectID id)
{
    // An object that comes back without an ID empties the edit. The name is read before the move,
    // because the local pointer holds nothing afterwards.
    TFWPtr<TpdFlowType> type(TPDObject::CreateById<TpdFlowType>(ConstantsSession(), id));
    (cash ? m_nal : m_bn)->setText(type->HasID() ? type->Name() : QString());
    (cash ? m_nalType : m_bnType) = std::move(type);
}

void TFormFinEntConstants::LoadConstants(TDMSession *session)
{
    m_loading = true;
    m_license->setText(GetFinEntLicense());
    m_round->setText(QString::number(GetFinEntRoundOrder(session)));
    TpdFlowType *nal = GetFinEntAccountsNal(session);
    TpdFlowType *bn = GetFinEntAccountsBn(session);
    // A constant that is not set goes in as a null ID, so both edits are filled anew on each load.
    ShowType(true, nal ? nal->GetID() : TObjectID());
    ShowType(false, bn ? bn->GetID() : TObjectID());
    m_loading = false;
}

void TFormFinEntConstants::SaveConstants(TDMSession *session)
{
    SetFinEntLicense(m_license->text());
    bool number = false;
    // Blanks around the number are dropped: " 2 " is saved as 2, while "abc" or an empty field is
    // saved as 0.
    const int order = m_round->text().trimmed().toInt(&number);
    SetFinEntRoundOrder(session, number ? order : 0);
    // A type without an ID is not written, so an empty field leaves the stored constant as it was.
    if (m_nalType && m_nalType->HasID())
        SetFinEntAccountsNal(session, m_nalType.get());
    if (m_bnType && m_bnType->HasID())
        SetFinEntAccountsBn(session, m_bnType.get());
}

void TFormFinEntConstants::FormShow()
{
    TFormBaseConstants::FormShow();
    // Whatever was marked while the form was being shown is dropped, so a form closed untouched
    // has nothing to save.
    SetModified(false);
}

void TFormFinEntConstants::PickType(bool cash)
{
    TpdFlowType *current = Type(cash);
    TSelectParams params;
    // The same field carries the current type into the book and the picked one back.
    params.KeyValue = IDToStr(current ? current->GetID() : TObjectID());
    params.Session = ConstantsSession();
    if (!SelectFromReferenceBook(FlowTypeBookNum, params))
        return;
    const QVariant &value = params.KeyValue;
    // The book may answer with a list or a single value, and only the first entry counts. For an
    // empty list value(0) gives an invalid variant instead of reading past the end.
    const QVariant first = value.typeId() == QMetaType::QVariantList ? value.toList().value(0) : value;
    const TObjectID id = StrToID(Variant::ToString(first));
    if (id.isNull())
        return;
    ShowType(cash, id);
    // Text set by code does not raise textEdited, so the change has to be marked here.
    SetModified(true);
}

void RegisterFinEntConstantsForm()
{
    if (!FindFormClass(TFormFinEntConstants::Class().ClassName()))
        RegisterFormClass(TFormFinEntConstants::Class(), QStringLiteral("Константы по таможне"));
}
