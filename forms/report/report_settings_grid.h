#pragma once

// The grids of the settings list forms: the lists come from text files, so
// each column is a field of the list's dataset named by a property of the
// row class ("Property.Name" for a pick list), declared by the form itself.

#include "fw_errors.h"
#include "grid/grid_types.h"

#include <QList>
#include <QPair>
#include <QVariant>
#include <QString>
#include <QStringList>

class QLayout;
class QWidget;
class TFormBaseCxGrid;
class TDMSession;
class TGridView;
class TPDClass;

struct TSettingsColumn
{
    const char *Field;
    const char *Caption = nullptr; // null: the field name
    TGridColumnKind Kind = TGridColumnKind::Text;
    bool Visible = true;
};

struct TSettingsBand
{
    const char *Caption;
    QList<TSettingsColumn> Columns;
    bool Visible = true;
};

// Declares a field for every column and adds the columns band by band, in order.
void BuildSettingsColumns(TFormBaseCxGrid *form, const TPDClass &rowClass, const QList<TSettingsBand> &bands);
// The drop-down of a pick-list column: each name is its own value.
void SetColumnNames(TGridView *grid, const QString &field, const QStringList &names);
// The image drop-down of a column: one item per image of the grid, image i with value i.
void SetColumnImages(TGridView *grid, const QString &field);
// Posting a row writes it into its file (a new row first takes its number).
void SaveRowsWhenPosted(TFormBaseCxGrid *form);
// Puts a widget into the form's client column at position index.
void InsertClientWidget(TFormBaseCxGrid *form, int index, QWidget *widget);
// The current row's text field (empty without a row).
QString CurrentText(TFormBaseCxGrid *form, const QString &field);
// Writes a text into the current row's field (editing it first) and posts it.
void WriteCurrentText(TFormBaseCxGrid *form, const QString &field, const QString &value);

// --- where the settings files of a report or list form live ---

// The settings folder of a form of a report folder: in packed mode the
// folder name and a backslash (when there is one) and the form name, else
// the reports folder, the folder name and the form name, each after a
// backslash.
QString ReportSettingsFolder(const QString &folderName, const QString &formName);
// The folder of the list settings of that name ("FormSettings\" + name).
QString ListSettingsFolder(const QString &settingsName);
// Creates a settings folder on disk that is missing; the packed store has none.
void EnsureSettingsFolder(const QString &folder);
// The file with the interface language number appended when that one is
// present (on disk or in the pack store), else the plain name.
QString LanguageFile(const QString &fileName);
// The two texts [folder name, form name] of a filter value (missing items empty).
QPair<QString, QString> FolderAndForm(const QVariant &filterValue);

// --- reference-book picks of the settings forms ---

// A read-only pick (list number 1, committing on its own) from reference
// book bookNum, in the session of the form that asks: the chosen key
// values; false when cancelled.
bool PickFromBook(TDMSession *session, int bookNum, const QString &keyField, const QString &caption,
                  const QVariant &filterValue, QVariantList &chosen);
// A reference book from book 6100 and then a field of its class from book
// 6113: "tree number,class,field"; false when either pick is cancelled.
bool PickBookField(TDMSession *session, QString &setting);

// Runs read (reading a settings file); an error it raises names the file.
template<class F>
auto ReadSettingsFile(const QString &fileName, F &&read) -> decltype(read())
{
    try {
        return read();
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &e) {
        throw Exception(QStringLiteral("Ошибка в файле ") + fileName + QStringLiteral(": ") + e.message());
    }
}
