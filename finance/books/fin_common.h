#pragma once

// Texts and small routines the finance books and documents share.

#include <QString>
#include <QStringList>

// The payment kind of a contract, a pick stored as its index.
enum class TContractPayKind
{
    Fact = 0,   // "По факту"
    Prepay = 1, // "Предоплата"
};
// "По факту", "Предоплата", in index order.
const QStringList &ContractPayKindNames();

// Refusal to make a debt record for a contract line without an incoming or
// an outgoing sum.
inline const QString NoSumMessage = QStringLiteral("Не введено суммы");
// First line of the refusal when a re-opened money document's debt record
// cannot be deleted because balance rows use it.
inline const QString BalanceInUseMessage = QStringLiteral("Записи таблицы баланса используются.");

// A routine that does nothing: the placeholder where a mapper or a form
// needs a callback and has no work to do.
void EmptyProc();

// The integer code of a debit-or-credit direction value (1 debit, 2 credit)
// as stored in `type_dk` columns: the low seven bits of the value, so a
// value carried with its high bit set still gives its side.
constexpr int DkTypeCode(int value)
{
    return value & 0x7F;
}
