/*
 * Carries a credit check between its table row and an object, column by column. The object's class
 * is not known here: owner and change time go through the base interface, the other six values
 * through published properties found by name. ReadFields and WriteFields must therefore list the
 * same columns with matching types, and a class lacking one of the properties stops either of them
 * with an exception.
 */
#include "creditcheck/fin_credit_check_store.h"

#include "fw_pdlist.h"

namespace {

// The published properties the mapper stores besides the owner and the
// change time, in the order of their columns.
const QString NumCreditCheck = QStringLiteral("NumCreditCheck");
// These names are looked up at run time, so renaming a property in the class breaks the mapper
// without any compile error.
const QString DatOper = QStringLiteral("DatOper");
const QString PsumCurr = QStringLiteral("PsumCurr");
const QString PsumOstCurr = QStringLiteral("PsumOstCurr");
const QString CurrencyId = QStringLiteral("CurrencyId");
const QString MoneyControlId = QStringLiteral("MoneyControlId");

// A failed assignment is raised with the property and class names, so a column cannot be dropped
// silently on reading.
void SetProperty(TPDObject *object, const QString &name, const QVariant &value)
{
    if (!SetPropValueByPath(object, name, value))
        throw Exception(QStringLiteral("Свойство ") + name + QStringLiteral(" не найдено в классе ") +
                        object->GetClass().ClassName());
}

QVariant Property(TPDObject *object, const QString &name)
{
    // An invalid QVariant means the property was not found; an empty string or a zero is still
    // valid and passes.
    const QVariant value = GetPropValueByPath(object, name);
    if (!value.isValid())
        throw Exception(QStringLiteral("Свойство ") + name + QStringLiteral(" не найдено в классе ") +
                        object->GetClass().ClassName());
    return value;
}

} // namespace

void TdmFinCreditCheck::ReadFields(TPDObject *object)
{
    object->SetChangeTime(ReadDateTime(QStringLiteral("changetime")));
    object->SetOwner(ReadString(QStringLiteral("owner")));
    SetProperty(object, NumCreditCheck, ReadString(QStringLiteral("num_credit_check")));
    SetProperty(object, DatOper, QVariant::fromValue(ReadDateTime(QStringLiteral("dat_oper"))));
    SetProperty(object, PsumCurr, ReadFloat(QStringLiteral("psum_curr")));
    SetProperty(object, PsumOstCurr, ReadFloat(QStringLiteral("psum_ost_curr")));
    SetProperty(object, CurrencyId, QVariant::fromValue(ReadID(QStringLiteral("currency_id"))));
    SetProperty(object, MoneyControlId, QVariant::fromValue(ReadID(QStringLiteral("money_control_id"))));
}

void TdmFinCreditCheck::WriteFields(TPDObject *object)
{
    WriteDateTime(QStringLiteral("changetime"), object->GetChangeTime());
    WriteString(QStringLiteral("owner"), object->GetOwner());
    WriteString(QStringLiteral("num_credit_check"), Property(object, NumCreditCheck).toString());
    // value<T>() yields a default value if the variant holds an unrelated type, so the property
    // has to be published as TDateTime; the two ids below likewise need TObjectID.
    WriteDateTime(QStringLiteral("dat_oper"), Property(object, DatOper).value<TDateTime>());
    WriteFloat(QStringLiteral("psum_curr"), Property(object, PsumCurr).toDouble());
    WriteFloat(QStringLiteral("psum_ost_curr"), Property(object, PsumOstCurr).toDouble());
    WriteID(QStringLiteral("currency_id"), Property(object, CurrencyId).value<TObjectID>());
    WriteID(QStringLiteral("money_control_id"), Property(object, MoneyControlId).value<TObjectID>());
}
