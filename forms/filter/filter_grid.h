#pragma once

// Filter and report parameters as rows of a vertical grid: one row per
// parameter under category rows, numbered, marked "*" when required, with an
// editor chosen by the parameter's kind. The model holds the values; the
// view edits them in place through the delegate.

#include "filter_rows.h"
#include "select_builders.h"

#include <QAbstractItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>

#include <functional>
#include <memory>

class TDMSession;
class TFilterGrid;

// Row looks: the normal, error (red text) and category styles.
enum class TFilterRowStyle { Normal, Error, Category };

class TFilterGridModel : public QAbstractItemModel, public TFilterRows
{
    Q_OBJECT

public:
    explicit TFilterGridModel(QObject *parent = nullptr);
    ~TFilterGridModel() override;

    // Builds the rows of the parameters: categories, numbers, required marks,
    // hints, the companions, the drop-down items and the lookup lists (read
    // in session; null: the program's session). A bad reference-book
    // setting raises "Неверная настройка ..."; a lookup setting whose lists
    // differ in length "Количество полей не совпадает".
    void BuildRows(TpdReportInfoBaseList *params, TDMSession *session);

    // --- TFilterRows ---
    QString Text(int index) const override;
    QVariant Value(int index) const override;
    QString DisplayText(int index) const override;
    void SetText(int index, const QString &text) override;
    QStringList Items(int index) const override;
    void ClearValue(int index) override;
    void ChangeValue(int index) override { emit valueChanged(index); }

    // The value as a delegate writes it (a lookup also gives its name).
    void SetValue(int index, const QVariant &value, const QString &display = QString());

    // The row of a parameter, and the parameter of a row (-1 for categories).
    QModelIndex IndexOfParam(int param, int column = 1) const;
    int ParamOf(const QModelIndex &index) const;
    QString RowCaption(int param) const;
    TFilterRowStyle RowStyle(int param) const;
    void SetRowStyle(int param, TFilterRowStyle style);
    // The tag of a row: 1 while a single pick runs.
    int RowTag(int param) const;
    void SetRowTag(int param, int tag);
    // The lookup list of a kind-13 row (null for others).
    TLookupComboSetup *Lookup(int param) const;

    // --- QAbstractItemModel ---
    QModelIndex index(int row, int column, const QModelIndex &parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

signals:
    // A parameter's value changed through an edit or a pick (not while loading).
    void valueChanged(int param);
    // The user typed a new value into a row's editor (after valueChanged).
    void textEdited(int param);
    // The row that the checks and the clearing want focused.
    void focusRequested(const QModelIndex &index);

private:
    struct Row;
    Row *RowAt(const QModelIndex &index) const;
    int ParamRow(int param) const;
    void Reset();

    std::vector<std::unique_ptr<Row>> m_rows; // every row; categories have no parameter
    std::vector<int> m_top;                   // top-level rows
    std::vector<int> m_paramRows;             // parameter -> row (-1 for categories)
    std::vector<std::unique_ptr<TLookupComboSetup>> m_lookups;
};

// The editors of the rows by kind, with the buttons of the reference-book,
// file and multiple-pick kinds calling back into the grid.
class TFilterGridDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    explicit TFilterGridDelegate(TFilterGrid *grid);

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

private:
    TFilterGrid *m_grid;
};

// The vertical grid of a filter frame, the constants editor or a report
// parameter panel.
class TFilterGrid : public QTreeView
{
    Q_OBJECT

public:
    explicit TFilterGrid(QWidget *parent = nullptr);

    TFilterGridModel *Model() const { return m_model; }

    // Button index of a row's editor pressed (0 the first, 1 the added one).
    std::function<void(int param, int button)> OnButton;

private:
    TFilterGridModel *m_model;
};

// --- the routines of the grid rows ---

// Single pick of a kind-2 row: the reference book of the setting with the
// row's condition template; the chosen record's identifier becomes the
// stored one and its display value the row's text ("ПУСТО" when empty).
void PickFilterRowObject(TFilterGridModel &model, int param);
// Multiple pick of a kind-7 row: button 0 adds records from the reference
// book, button 1 opens the value-choice form.
void PickFilterRowObjects(TFilterRows &rows, int param, int button, TDMSession *session);
// File choice of kinds 8 and 11.
void PickFilterRowFile(TFilterGridModel &model, int param);
// Required rows: from the last to the first, an empty required row gets the
// error style, is focused and (with balloon) reported on the tray icon.
bool CheckRequiredFilterRows(TFilterGridModel &model, bool showBalloon);
// Clears every row; required rows get the error style.
void ClearFilterGrid(TFilterGridModel &model);

// Delete or Backspace on a reference-book row: kind 7 forgets its picks,
// kind 2 its stored identifier; the row's value is cleared. True when the
// row is of those kinds.
bool HandleFilterGridDeleteKey(TFilterRows &rows, int param);
// Enter on a row with a button editor presses its first button.
bool HandleFilterGridEnterKey(TFilterGrid &grid, int param);
// The text typed into a reference-book row whose setting has all five items
// is looked up in its book (the option item selects the lookup); a match is
// stored and shown by its display field, no match offers the book
// ("... не найдена. Выбрать из справочника?"). Nothing while a pick runs.
void ResolveFilterRowText(TFilterGridModel &model, int param);
