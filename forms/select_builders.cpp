/*
 * Builds select texts for reference lists, runs them through one installed runner and puts the
 * rows into combo boxes, string lists and lookup editors. A class name is first turned into a
 * table and key column, a text builder wraps these with the caller's expressions and filter, and
 * OpenSelect hands the text to the runner, which therefore has to be set before a list is asked
 * for. The lookup editor is served through three hooks: one shows the record's own value without a
 * query, one loads the full list, and one opens the edit or add dialog and then refreshes both
 * list and record.
 */
#include "select_builders.h"
#include "fw_ptr.h"

#include "dataset/fw_mem_dataset.h"
#include "editors/qrb_reference_edits.h"
#include "form_base.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_pdobject.h"
#include "reference_pickers.h"

#include <QComboBox>
#include <QList>
#include <QPair>
#include <QSignalBlocker>

namespace {

// Holds the single runner shared by SetSelectRunner and OpenSelect. As a function-local static it
// is constructed on the first call, so it can be set even while other static objects are still
// being initialised.
TSelectRunner &RunnerSlot()
{
    static TSelectRunner runner;
    return runner;
}

// The leading blank matters: LookupEditListSQL appends the result directly to the table name. An
// empty filter gives an empty text, so no dangling "where" is left.
QString WhereClause(const QString &filter)
{
    return filter.isEmpty() ? QString() : QStringLiteral(" where ") + filter;
}

// Splitting an empty text would give a list with one empty string. Returning an empty list instead
// keeps the size comparisons and loops of the callers right.
QStringList SplitList(const QString &text, QChar separator)
{
    return text.isEmpty() ? QStringList() : text.split(separator);
}

// Adds the named rows (Name not null) of a name list: names and identifiers.
template<class Add>
void ForEachNamedRow(TDataSet *rows, Add add)
{
    // The two fields are looked up once and then read at whichever row the cursor stands on. The
    // set must be open and have columns called ID and Name.
    TField *id = rows->FieldByName(QStringLiteral("ID"));
    TField *name = rows->FieldByName(QStringLiteral("Name"));
    for (rows->First(); !rows->Eof(); rows->Next()) {
        if (!name->IsNull())
            add(name->AsString(), IDValueText(id->AsVariant()));
    }
}

std::unique_ptr<TDataSet> OpenTableList(TDMSession *session, const QString &className, const QString &nameExpression,
                                        const QString &filter)
{
    return OpenSelect(session, TableListSQL(NsiTableOf(session, className), nameExpression, filter));
}

struct TLookupFields
{
    QStringList Expressions;
    QStringList Aliases;
    QStringList Captions;
};

// Cuts the three parallel lists at semicolons and insists on equal counts, since later code pairs
// them by index. For example "a.Code;a.Title" with aliases "Code;Title" and the single caption
// "Code" throws, because 2 and 1 differ.
TLookupFields SplitLookupFields(const QString &expressions, const QString &aliases, const QString &captions)
{
    TLookupFields fields{SplitList(expressions, QLatin1Char(';')), SplitList(aliases, QLatin1Char(';')),
                         SplitList(captions, QLatin1Char(';'))};
    if (fields.Expressions.size() != fields.Aliases.size() || fields.Aliases.size() != fields.Captions.size())
        throw Exception(QStringLiteral("Количество полей не совпадает"));
    return fields;
}

} // namespace

// --- Running a select ---------------------------------------------------------

void SetSelectRunner(TSelectRunner runner)
{
    // Replaces the runner used by all later selects. Passing an empty one makes OpenSelect throw
    // again.
    RunnerSlot() = std::move(runner);
}

std::unique_ptr<TDataSet> OpenSelect(TDMSession *session, const QString &sql)
{
    if (!RunnerSlot())
        throw Exception(QStringLiteral("Нет соединения с базой данных для запроса списка"));
    return RunnerSlot()(session, sql);
}

// --- Texts ----------------------------------------------------------------------

TNsiTable NsiTableOf(TDMSession *session, const QString &className)
{
    // An unknown class and a missing session each raise their own exception here, before any SQL
    // text is put together.
    const TPDClass *pdClass = FindPDClass(className);
    if (!pdClass)
        throw Exception(QStringLiteral("Класс ") + className + QStringLiteral(" не найден"));
    if (!session)
        throw Exception(QStringLiteral("Нет соединения с базой данных для запроса списка"));
    TDMObject *mapper = session->GetDMObjectForClass(pdClass);
    return {mapper->GetTableName(), mapper->GetIDFieldName()};
}

// Groups rows by name so that each name appears once: two rows called "Box" with identifiers 4 and
// 9 become one row with 9. With an order column, grouping covers that column too, so equal names
// with different order values stay separate. The filter sits in the inner select and may use the
// alias a.
QString NsiEditListSQL(const TNsiTable &table, const QString &nameExpression, const QString &filter,
                       const QString &order)
{
    // The same text lands in both select lists, in the group by and in the order by, so it has to
    // be a plain column name; a direction such as "desc" would not fit.
    const QString orderColumn = order.isEmpty() ? QString() : QStringLiteral(", ") + order;
    return QStringLiteral("select MAX(ID) ID, name") + orderColumn + QStringLiteral(" from ( select ") + table.Key
           + QStringLiteral(" ID, ") + nameExpression + QStringLiteral(" Name ") + orderColumn
           + QStringLiteral(" from ") + table.Table + QStringLiteral(" a ") + WhereClause(filter)
           + QStringLiteral(" ) group by name") + orderColumn
           + (order.isEmpty() ? QStringLiteral(" order by name") : QStringLiteral(" order by ") + order);
}

QString TableListSQL(const TNsiTable &table, const QString &nameExpression, const QString &filter)
{
    return QStringLiteral("select MAX(ID) ID, name from ( select ") + table.Key + QStringLiteral(" ID, ")
           + nameExpression + QStringLiteral(" Name ") + QStringLiteral(" from ") + table.Table
           + QStringLiteral(" a ") + WhereClause(filter) + QStringLiteral(" ) group by name order by name ");
}

// The expressions are computed and named in the inner select, so the outer one needs only the
// aliases. Expression "a.Code" with alias "Code" gives "select ID , Code from ( select <key> ID ,
// a.Code Code from <table> a ) order by 2", apart from blanks. Rows are not grouped, so duplicates
// stay.
QString LookupRowSQL(const TNsiTable &table, const QStringList &expressions, const QStringList &aliases,
                     const QString &filter)
{
    QString sql = QStringLiteral("select ID ");
    for (const QString &alias : aliases)
        sql += QStringLiteral(", ") + alias;
    sql += QStringLiteral(" from ( select ") + table.Key + QStringLiteral(" ID ");
    for (int i = 0; i < expressions.size() && i < aliases.size(); ++i)
        sql += QStringLiteral(", ") + expressions.at(i) + QLatin1Char(' ') + aliases.at(i);
    // Column 1 is ID, so "order by 2" sorts by the first alias, whatever it is called.
    return sql + QStringLiteral(" from ") + table.Table + QStringLiteral(" a ") + WhereClause(filter)
           + QStringLiteral(" ) order by 2 ");
}

// Unlike the other builders this one gives the table no alias, so fields and filter can't use the
// "a." prefix. The field list must not be empty, and its first entry decides the sort order.
QString LookupEditListSQL(const TNsiTable &table, const QString &fieldList, const QString &filter)
{
    return QStringLiteral("select ") + table.Key + QStringLiteral(" ID, ") + fieldList + QStringLiteral(" from ")
           + table.Table + WhereClause(filter) + QStringLiteral(" order by 2 ");
}

// --- Fillers --------------------------------------------------------------------------

void FillNsiEditList(TDMSession *session, TqrbDBNsiEdit *edit, TDataSet *dataSource)
{
    // The selection is dropped even when the class, name or key setting is missing and no query
    // follows.
    edit->setCurrentIndex(-1);
    if (edit->SelectPDClass.isEmpty() || edit->SelectFieldName.isEmpty() || edit->SelectFieldID.isEmpty())
        return;
    const QString sql = NsiEditListSQL(NsiTableOf(session, edit->SelectPDClass), edit->SelectFieldName,
                                       edit->SelectFilter, edit->SelectFilterOrder);
    const std::unique_ptr<TDataSet> rows = OpenSelect(session, sql);
    edit->FillItems(rows.get(), dataSource);
}

void FillCxNsiEditList(TDMSession *session, TqrbDBNsiEdit *edit, TDataSet *dataSource)
{
    FillNsiEditList(session, edit, dataSource);
}

void FillComboFromTable(TDMSession *session, QComboBox *combo, const QString &className,
                        const QString &nameExpression, const QString &filter, QStringList &ids)
{
    // The query runs before anything is cleared, so if it throws, the combo and ids keep their old
    // contents.
    const std::unique_ptr<TDataSet> rows = OpenTableList(session, className, nameExpression, filter);
    // Clearing and refilling can change the current index, as Qt may select the first item added
    // to an empty combo. The blocker lives to the end of the function and so also covers the reset
    // to -1.
    const QSignalBlocker blocker(combo);
    combo->setUpdatesEnabled(false);
    combo->clear();
    ids.clear();
    // Items and ids grow together: the identifier of combo item i is ids[i]. Rows with a null name
    // are skipped in both.
    ForEachNamedRow(rows.get(), [combo, &ids](const QString &name, const QString &id) {
        combo->addItem(name);
        ids.append(id);
    });
    combo->setCurrentIndex(-1);
    combo->setUpdatesEnabled(true);
}

void FillStringsFromTable(TDMSession *session, const QString &className, const QString &nameExpression,
                          const QString &filter, QStringList &ids, QStringList &target)
{
    const std::unique_ptr<TDataSet> rows = OpenTableList(session, className, nameExpression, filter);
    target.clear();
    ids.clear();
    // Both lists are filled in step, so target[i] belongs to ids[i].
    ForEachNamedRow(rows.get(), [&target, &ids](const QString &name, const QString &id) {
        target.append(name);
        ids.append(id);
    });
}

// --- Lookup rows and columns ----------------------------------------------------------

TLookupComboSetup SetupLookupEditorRow(TDMSession *session, const QString &className, const QString &expressions,
                                       const QString &aliases, const QString &captions, const QString &widths,
                                       const QString &keyFields, const QString &filter)
{
    // Checked first, so mismatched lists throw before a query is sent.
    const TLookupFields fields = SplitLookupFields(expressions, aliases, captions);
    const QStringList widthList = SplitList(widths, QLatin1Char(';'));
    TLookupComboSetup setup;
    setup.List = OpenSelect(session, LookupRowSQL(NsiTableOf(session, className), fields.Expressions,
                                                   fields.Aliases, filter));
    setup.ListFieldNames = aliases;
    setup.KeyFieldNames = keyFields.isEmpty() ? QStringLiteral("ID") : keyFields;
    // Widths count only as a full set. For two aliases, "80; 120" gives 80 and 120, while "80"
    // alone is ignored and the drop-down sizes itself.
    const bool widthsMatch = widthList.size() == fields.Aliases.size();
    setup.DropDownAutoSize = !widthsMatch;
    for (int i = 0; i < fields.Captions.size(); ++i) {
        TLookupComboColumn column;
        column.Caption = fields.Captions.at(i);
        if (widthsMatch) {
            bool ok = false;
            const int width = widthList.at(i).trimmed().toInt(&ok);
            // A width that isn't a number falls back to 50: "80;x" gives 80 and 50.
            column.Width = ok ? width : 50;
        }
        setup.Columns.append(column);
    }
    return setup;
}

// Grid variant of SetupLookupEditorRow without width or key settings: the key is always ID and the
// drop-down always sizes itself.
TLookupComboSetup SetupLookupGridColumn(TDMSession *session, const QString &className, const QString &expressions,
                                        const QString &aliases, const QString &captions, const QString &filter)
{
    const TLookupFields fields = SplitLookupFields(expressions, aliases, captions);
    TLookupComboSetup setup;
    setup.List = OpenSelect(session, LookupRowSQL(NsiTableOf(session, className), fields.Expressions,
                                                   fields.Aliases, filter));
    setup.ListFieldNames = aliases;
    setup.KeyFieldNames = QStringLiteral("ID");
    setup.DropDownAutoSize = true;
    for (const QString &caption : fields.Captions)
        setup.Columns.append({caption, 50, 50});
    return setup;
}

// --- Services of the lookup editor -------------------------------------------------------

void InitLookupEditList(TqrbDBLookupEdit *edit)
{
    // These lists are cut at commas, not at semicolons as in the lookup rows above. The names come
    // straight from the field list that ReloadLookupEditList puts into its select.
    const QStringList names = SplitList(edit->SelectFieldList, QLatin1Char(','));
    const QStringList captions = SplitList(edit->SelectNameList, QLatin1Char(','));
    const QStringList widths = SplitList(edit->SelectWithList, QLatin1Char(','));
    auto list = std::make_unique<TMemDataset>();
    list->AddFieldDef(QStringLiteral("ID"), TFieldType::Float);
    // Only the first listed field gets a column in this temporary list, because the record
    // supplies just one text to show.
    const QString shown = names.isEmpty() ? QStringLiteral("Name") : names.first().trimmed();
    list->AddFieldDef(shown, TFieldType::String, 250);
    QList<TLookupColumn> columns;
    // The drop-down width is 10 plus the column widths: "100,50" for two names gives 160. A
    // missing or unreadable width counts as 0.
    int dropDownWidth = 10;
    for (int i = 0; i < names.size(); ++i) {
        TLookupColumn column;
        column.FieldName = names.at(i).trimmed();
        column.Caption = i < captions.size() ? captions.at(i) : QString();
        bool ok = false;
        column.Width = i < widths.size() ? widths.at(i).trimmed().toInt(&ok) : 0;
        if (!ok)
            column.Width = 0;
        dropDownWidth += column.Width;
        columns.append(column);
    }
    // The record's own value, shown without a query.
    QVariant id;
    QVariant text;
    TDataSet *record = edit->DataSource();
    if (record && record->Active() && !record->IsEmpty()) {
        if (TField *field = record->FindField(edit->DataFieldID()))
            id = field->AsVariant();
        if (TField *field = record->FindField(edit->DataFieldName))
            text = field->AsVariant();
    }
    // The order must follow the field definitions above, ID first. Without an open, non-empty
    // record both values stay null, and the list still has its one row.
    list->SetRows({{id, text}});
    list->Open();
    edit->SetDropDownWidth(dropDownWidth);
    edit->SetListColumns(columns);
    edit->SetListSource(std::move(list), true);
}

void ReloadLookupEditList(TqrbDBLookupEdit *edit)
{
    if (TDataSet *list = edit->ListSource())
        list->Close();
    // The list comes from the session of the form the editor sits in.
    TDMSession *session = RequireSession(FormSessionOf(edit));
    const QString sql =
        LookupEditListSQL(NsiTableOf(session, edit->SelectPDClass), edit->SelectFieldList, edit->SelectFilter);
    edit->SetListSource(OpenSelect(session, sql), false);
}

namespace {

// The bound record reopened in edit state, so that its worked-out values
// follow. Closing cancels the record's edit, and with it what the user has
// typed into the form and the record just chosen: those values are put back
// into the reopened edit.
void ReopenRecord(TDataSet *record)
{
    if (!record)
        return;
    // Values are collected before the reopening, and only if the record is being edited. Read-only
    // fields are left out since they are not typed in and should show freshly worked-out values.
    QList<QPair<QString, QVariant>> entered;
    if (record->Active() && record->IsEditing()) {
        for (int i = 0; i < record->FieldCount(); ++i) {
            const TField *field = record->Field(i);
            if (!field->ReadOnly())
                entered.append({field->FieldName(), field->AsVariant()});
        }
    }
    ReopenDataSet(record);
    record->Edit();
    for (const auto &[name, value] : std::as_const(entered)) {
        TField *field = record->FindField(name);
        // Fields are found again by name after the reopening, and equal values are not written,
        // which avoids needless assignments.
        if (field && field->AsVariant() != value)
            field->SetAsVariant(value);
    }
}

} // namespace

// Button 1 edits the referenced object, or adds a new one when the record has no reference yet;
// button 2 always adds. Other buttons do nothing. For example button 1 on a null key takes the
// adding branch.
void LookupEditButtonClick(TqrbDBLookupEdit *edit, int button)
{
    if (button != 1 && button != 2)
        return;
    TDataSet *record = edit->DataSource();
    TField *idField = record && record->Active() ? record->FindField(edit->DataFieldID()) : nullptr;
    const TObjectID current = idField ? IDFromValue(idField->AsVariant()) : TObjectID();
    const bool editing = button == 1 && !current.isNull();
    const TPDClass *pdClass = FindPDClass(edit->SelectPDClass);
    if (!pdClass)
        throw Exception(QStringLiteral("Класс ") + edit->SelectPDClass + QStringLiteral(" не найден"));
    const TFormClass *dialog = FindDialogForm(edit->SelectDlgFormName);
    IReferenceFormServices &services = ReferenceFormServices();
    TDMSession *session = RequireSession(FormSessionOf(edit));
    if (editing) {
        TFWPtr<TPDObject> object(pdClass->CreateById(session, current));
        if (services.ExecuteEditDialog(*dialog, object.get(), 1, QVariant()) == 1) {
            ReloadLookupEditList(edit);
            ReopenRecord(record);
        }
    } else {
        TFWPtr<TPDObject> object(pdClass->Create(session));
        object->SetModified(true);
        // The new object is stored before its dialog opens, so a cancelled dialog has to delete it
        // again below.
        object->Save();
        if (services.ExecuteEditDialog(*dialog, object.get(), 0, edit->NewRecordValue) == 1) {
            // The new identifier must be written before ReopenRecord, which carries over the
            // edited values it finds at that moment; the list is reloaded in between so that it
            // can contain the new row.
            if (record)
                WriteFieldValue(record, edit->DataFieldID(), QVariant::fromValue(object->GetID()));
            ReloadLookupEditList(edit);
            ReopenRecord(record);
        } else {
            // Nothing of a cancelled addition stays behind.
            object->Delete();
        }
    }
    services.MarkDialogModified(edit);
}

// Each hook is a single shared slot, so installing replaces whatever was set before.
void InstallLookupEditHooks()
{
    LookupEditInitHook = InitLookupEditList;
    LookupEditPopupHook = ReloadLookupEditList;
    LookupEditButtonHook = LookupEditButtonClick;
}

void RemoveLookupEditHooks()
{
    LookupEditInitHook = nullptr;
    LookupEditPopupHook = nullptr;
    LookupEditButtonHook = nullptr;
}

// --- Currency columns ------------------------------------------------------------------------

QString CurrencyDisplayFormat(std::optional<int> roundTo)
{
    // The sign is dropped, so -2 and 2 both give ",0.00". Without a value six decimals are used,
    // giving ",0.000000".
    const int decimals = roundTo ? qAbs(*roundTo) : 6;
    return QStringLiteral(",0.") + QString(decimals, QLatin1Char('0'));
}
