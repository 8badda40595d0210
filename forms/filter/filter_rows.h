#pragma once

// The values of filter and report parameters as the two layouts hold them
// (rows of a vertical grid, or free-standing editors), with the companions
// the frames keep beside them: the picked records of the reference-book
// kinds, the identifiers of the drop-down items and the stored identifier of
// a single reference-book parameter. On this one view rest the saved-values
// file, the script variables, the SQL parameters, the condition templates
// and the summary text, written once for both layouts.

#include "settings/fw_report_info.h"

#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TDMSession;
class TFilterObject;
class TScript;
class TSQLParams;

// The rows of a vertical grid, the placed editors, and the older generation's
// one-node tree list (caption and value cells, one pair per parameter).
enum class TFilterLayout { Grid, Control, TreeList };

class TFilterRows
{
public:
    explicit TFilterRows(TFilterLayout layout) : m_layout(layout) {}
    virtual ~TFilterRows();
    TFilterRows(const TFilterRows &) = delete;
    TFilterRows &operator=(const TFilterRows &) = delete;

    TFilterLayout Layout() const { return m_layout; }

    // The parameters (not owned); the companions are made for them by BuildCompanions.
    void SetParams(TpdReportInfoBaseList *params) { m_params = params; }
    TpdReportInfoBaseList *Params() const { return m_params; }
    // The session of the list the filter serves: the picked records belong
    // to it and the books are picked from it.
    void SetSession(TDMSession *session) { m_session = session; }
    TDMSession *Session() const { return m_session; }
    int Count() const { return m_params ? m_params->GetCount() : 0; }
    TpdReportInfoBase *Param(int index) const;
    int Kind(int index) const;
    // The parameter whose NameEng is name; -1 when none.
    int IndexOf(const QString &name, Qt::CaseSensitivity cs = Qt::CaseSensitive) const;

    // One companion per parameter: a TFilterObject for the two reference-book
    // kinds (a bad setting raises "Неверная настройка ..."), an identifier
    // list for the drop-down kind; every stored identifier starts as "0".
    void BuildCompanions();
    void FreeCompanions();
    TFilterObject *Object(int index) const;
    QStringList &DropDownIDs(int index);
    QString RowID(int index) const { return m_rowIDs.value(index, QStringLiteral("0")); }
    void SetRowID(int index, const QString &id);
    bool HasRowID(int index) const;

    // --- what the layout shows ---
    // The text of the value (its first element when the value is an array).
    virtual QString Text(int index) const = 0;
    // The value as the layout holds it (grid: typed, possibly an array of
    // keys; controls: the editor's text, untrimmed).
    virtual QVariant Value(int index) const { return Text(index); }
    // The text the user sees for the whole value (a lookup's name).
    virtual QString DisplayText(int index) const { return Text(index); }
    virtual void SetText(int index, const QString &text) = 0;
    // Check boxes of the control layout.
    virtual bool Checked(int) const { return false; }
    virtual void SetChecked(int, bool) {}
    // The names of the drop-down kind's items.
    virtual QStringList Items(int index) const = 0;
    virtual void ClearValue(int index) = 0;
    virtual void ChangeValue(int) {}

private:
    TFilterLayout m_layout;
    TpdReportInfoBaseList *m_params = nullptr;
    TDMSession *m_session = nullptr;
    std::vector<TFilterObject *> m_objects;
    std::vector<QStringList> m_dropDownIDs;
    QStringList m_rowIDs;
};

// --- values file ("Settings.list") ---

// One line per parameter (the grid layout skips categories), fields
// separated by TAB, CR LF, Windows-1251. Extra fields: the stored identifier
// (single reference), the position in the setting (enumeration), the picked
// identifiers (multiple reference); the check state in the control layout,
// the value again for a lookup row of the grid.
void SaveFilterValues(TFilterRows &rows, const QString &fileName);
// A missing file loads nothing.
void LoadFilterValues(TFilterRows &rows, const QString &fileName);

// --- script variables and SQL parameters ---

// The session's values the control layout hands every script.
struct TFilterProgramValues
{
    QString UserID;
    QString DateWork; // already SQL date text
    QString CurrentOrgID;
    QString CurrencyID;
};
// The provider is asked with the session of the filter's list.
using TFilterProgramValuesProvider = std::function<TFilterProgramValues(TDMSession *session)>;
// The shell installs it at log-in; without it the four variables are empty.
void SetFilterProgramValuesProvider(TFilterProgramValuesProvider provider);

// The string lists handed to a script as objects; freed at the start of the next run.
using TFilterScriptLists = std::vector<std::unique_ptr<QStringList>>;

// Declares the parameter variables in script and appends the SQL parameters
// to params (a name already there stays). The grid layout clears drop-down
// rows whose text is not among their items and single reference rows whose
// stored identifier is "0". The tree-list layout declares the grid's
// variables of kinds 0 to 7 and 9 and adds no parameters.
void SetFilterVariables(TFilterRows &rows, TScript &script, TFilterScriptLists &lists, TSQLParams &params);

// The typed value of one parameter by NameEng (exact case); an invalid
// QVariant for a missing name and for kinds without one.
QVariant GetFilterRowValue(TFilterRows &rows, const QString &name);

// "(Name = text) " for every parameter with a value.
QString GetFilterRowsCaption(TFilterRows &rows);

// --- condition templates ---

// The Filter of a grid row's parameter: "{value}" (first) becomes the row's
// current text, {X} the value of parameter X (its stored identifier for a
// single reference book, "( ids )" for a multiple one, its text otherwise),
// or X when there is none. Every substituted value has its single quotes
// doubled; inserted text is not scanned again.
QString ApplyFilterTemplate(TFilterRows &rows, const QString &filterTemplate, const QString &currentText);
// The control layout: every "{value}", in any letter case, becomes the text with quotes doubled.
QString ApplyControlTemplate(const QString &filterTemplate, const QString &text);

// --- reading texts ---

// Numbers with either decimal separator (0 when unparsable); dates in the
// short date format, a date with a time, or a bare time of day (0 when
// unparsable); booleans "True"/"False" in any case or integers.
double FilterTextToNumber(const QString &text);
double FilterTextToDate(const QString &text);
bool FilterTextToBool(const QString &text);
// Position of text among the comma items of setting (exact); 0 when absent.
int FilterEnumPosition(const QString &setting, const QString &text);
// Position among drop-down items, without regard to case; -1 when absent.
int FilterItemPosition(const QStringList &items, const QString &text);
