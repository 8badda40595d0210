#pragma once

#include "form_params.h"

#include <QVariant>

#include <functional>

class TFormBaseCxGrid;
class TGridView;

// Open parameters of a grid list form: what a picker or the task tree asks
// of it, and the picked value afterwards.
class TParamsCxGrid : public TParamsBase
{
public:
    TParamsCxGrid() { MultiSelect = true; }

    // Asks the form to load its list.
    void LoadList() override;
    virtual QString GetSQLFileName();
    virtual QString GetDetailSQLFileName(int level);

    // Field whose value the selection returns; also the field by which the
    // initial row is found.
    QString KeyField;
    QVariant KeyValue;
    // Every new row gets DefaultValue in DefaultField.
    QString DefaultField;
    QVariant DefaultValue = QString();
    // The variable "Filter" of the list's scripts.
    QVariant FilterValue;
    // Extra condition of the caller's own (code, never user text).
    QString Condition;
    TFormTreeNode *TreeNode = nullptr;
    // List definition number; -100 keeps the form's own.
    int ListNumber = 0;
    // Commit after a post or delete in the list, roll back after a cancel.
    bool AutoCommit = true;
    QString Caption;
    bool ReadOnly = false;
    std::function<void(TFormBaseCxGrid *form)> OnCreateForm;
    QVariant SelectedValue;
    // The multi-value filter row being filled.
    TFWObject *FilterObject = nullptr;
};

// A list opened as a child window from the task tree; the form owns it.
class TParamsCxGridMDI : public TParamsCxGrid
{
};

// Open parameters of a DB-grid list form: one row is picked unless asked otherwise.
class TParamsDBGrid : public TParamsCxGrid
{
public:
    TParamsDBGrid() { MultiSelect = false; }
};

// A DB-grid list opened as a child window from the task tree; the form owns it.
class TParamsDBGridMDI : public TParamsDBGrid
{};

// The grid whose current record a class description opened from a list
// describes (its values, dataset fields and column captions): set by the
// list's information command while the description is open.
class TDescribedGridScope
{
public:
    explicit TDescribedGridScope(TGridView *grid);
    ~TDescribedGridScope();
    TDescribedGridScope(const TDescribedGridScope &) = delete;
    TDescribedGridScope &operator=(const TDescribedGridScope &) = delete;
    // The grid of the innermost scope; null outside any.
    static TGridView *Current();

private:
    TGridView *m_previous;
};
