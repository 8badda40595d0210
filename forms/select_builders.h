#pragma once

// Lists of reference-book names with their identifiers beside them, for pick
// editors, combo boxes, lookup rows and columns and the lookup editor. The
// SELECT texts are built from the domain class's mapper (table and key
// column); the name expressions, filters and order texts come from form
// design and list definitions and go into the SQL unchanged (they are never
// user input).

#include "dataset/fw_dataset.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QComboBox;
class TDMSession;
class TqrbDBNsiEdit;
class TqrbDBLookupEdit;

// --- Running a select ---------------------------------------------------------

// Runs a SELECT in a session and gives its rows as an open dataset. The SQL
// session installs it; tests install their own.
using TSelectRunner = std::function<std::unique_ptr<TDataSet>(TDMSession *session, const QString &sql)>;
void SetSelectRunner(TSelectRunner runner);
// The runner is handed the session as it is (the shell's refuses none); no
// runner raises an error.
std::unique_ptr<TDataSet> OpenSelect(TDMSession *session, const QString &sql);

// --- Texts ----------------------------------------------------------------------

// Table and key column of a domain class's mapper.
struct TNsiTable
{
    QString Table;
    QString Key;
};

// The mapper of the class named className in the session (none raises "Нет
// соединения с базой данных для запроса списка"). An unknown class raises
// "Класс <name> не найден".
TNsiTable NsiTableOf(TDMSession *session, const QString &className);

// Names with the largest identifier of each name, ordered by order (when
// given) or by name.
QString NsiEditListSQL(const TNsiTable &table, const QString &nameExpression, const QString &filter,
                       const QString &order);
// The same for the plain fillers, ordered by name.
QString TableListSQL(const TNsiTable &table, const QString &nameExpression, const QString &filter);
// "ID" and one column per alias, ordered by the first alias.
QString LookupRowSQL(const TNsiTable &table, const QStringList &expressions, const QStringList &aliases,
                     const QString &filter);
// "ID" and the comma-separated columns, ordered by the first of them.
QString LookupEditListSQL(const TNsiTable &table, const QString &fieldList, const QString &filter);

// --- Fillers --------------------------------------------------------------------------

// Fills a pick editor from its Select properties and binds it to dataSource.
// Without a class, a name expression or a key field only the text is cleared.
void FillNsiEditList(TDMSession *session, TqrbDBNsiEdit *edit, TDataSet *dataSource);
void FillCxNsiEditList(TDMSession *session, TqrbDBNsiEdit *edit, TDataSet *dataSource);

// Fills the combo box's items and the identifier list (rows without a name
// are skipped); no item is chosen afterwards.
void FillComboFromTable(TDMSession *session, QComboBox *combo, const QString &className,
                        const QString &nameExpression, const QString &filter, QStringList &ids);
// The same into a text list.
void FillStringsFromTable(TDMSession *session, const QString &className, const QString &nameExpression,
                          const QString &filter, QStringList &ids, QStringList &target);

// --- Lookup rows and columns ----------------------------------------------------------

// What a lookup combo of a grid row or column is set up with.
struct TLookupComboColumn
{
    QString Caption;
    int Width = 0; // 0: the default width
    int MinWidth = 50;
};

struct TLookupComboSetup
{
    QString ListFieldNames;
    QString KeyFieldNames;
    int DropDownWidth = 200;
    bool DropDownAutoSize = false;
    bool DropDownSizeable = true;
    QList<TLookupComboColumn> Columns;
    std::unique_ptr<TDataSet> List;
};

// Expressions, aliases and captions are ";"-separated and must be equally
// many, else "Количество полей не совпадает"; widths apply when they are as
// many as the aliases (50 for one that is not a number), otherwise the
// drop-down sizes itself. keyFields empty means "ID".
TLookupComboSetup SetupLookupEditorRow(TDMSession *session, const QString &className, const QString &expressions,
                                       const QString &aliases, const QString &captions, const QString &widths,
                                       const QString &keyFields, const QString &filter);
// Grid columns: key "ID", auto-sized drop-down of 200, every column 50 wide.
TLookupComboSetup SetupLookupGridColumn(TDMSession *session, const QString &className, const QString &expressions,
                                        const QString &aliases, const QString &captions, const QString &filter);

// --- Services of the lookup editor -------------------------------------------------------

// A one-row placeholder list with the record's identifier and shown text, the
// columns and the drop-down width.
void InitLookupEditList(TqrbDBLookupEdit *edit);
// Replaces the placeholder by the reference book's rows.
void ReloadLookupEditList(TqrbDBLookupEdit *edit);
// Button 1 edits the referenced record (adds one on identifier 0), button 2
// adds one, in the dialog named by SelectDlgFormName.
void LookupEditButtonClick(TqrbDBLookupEdit *edit, int button);
// Fills the lookup editor's three hooks (and clears them).
void InstallLookupEditHooks();
void RemoveLookupEditHooks();

// --- Currency columns ------------------------------------------------------------------------

// ",0." followed by as many zeros as the currency's decimals: the absolute
// value of its rounding position (RoundTo), or 6 without a currency.
QString CurrencyDisplayFormat(std::optional<int> roundTo);
