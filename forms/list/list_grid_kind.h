#pragma once

// The kind of grid a list form shows its rows in. A list form is one class
// whatever its grid generation: it takes the generation's flags and a grid
// kind made from them, which creates the grid widget and adds what that
// generation's grid does beyond the common list (its look, keys, layout files
// and actions). The common list's own behaviour is the form's and its
// controller's; a kind answers only where the generations differ.

#include <QMarginsF>
#include <QString>
#include <QVariant>

#include <memory>

class QAction;
class QKeyEvent;
class QWidget;
class TFormBaseCxGrid;
class TGridView;
class TListGeneration;
class TPDList;
class TParamsCxGrid;
class TpdReportBandList;
class TpdReportColumnList;
class TpdReportVColumnList;

class TListGridKind
{
public:
    explicit TListGridKind(TFormBaseCxGrid *form) : m_form(form) {}
    virtual ~TListGridKind() = default;
    TListGridKind(const TListGridKind &) = delete;
    TListGridKind &operator=(const TListGridKind &) = delete;

    // The kind the generation asks for (the DB grid with DBGridControl).
    static std::unique_ptr<TListGridKind> Make(TFormBaseCxGrid *form, const TListGeneration &generation);

    // The grid widget, made while the form builds its controls.
    virtual TGridView *CreateGrid(QWidget *parent);
    // Editing in the grid's cells switched on or off.
    virtual void SetEditing(bool editing);
    // The record card's rows from the vertical-grid settings.
    virtual void BuildRecordCard(TpdReportVColumnList *rows);
    // The designed columns take the captions of the column file (a list
    // without a script shows its objects in them).
    virtual void ApplyColumnCaptions(TpdReportColumnList *columns);
    // The columns of the column file built on the grid; false leaves them to
    // the form, which builds them on its detail levels too.
    virtual bool BuildColumns(TpdReportColumnList *columns, TpdReportBandList *bands, bool admin)
    {
        Q_UNUSED(columns);
        Q_UNUSED(bands);
        Q_UNUSED(admin);
        return false;
    }
    // The form's controls and actions exist.
    virtual void ControlsBuilt() {}
    // After the form's creation step (settings read, sheets known).
    virtual void Created() {}
    // Around the form's show: before anything is laid out, and after the list opened.
    virtual void Showing() {}
    virtual void Shown(bool firstShow) { Q_UNUSED(firstShow); }
    // The refresh action loaded the rows again.
    virtual void Reloaded() {}
    // A sheet's layout saved or put on the grid; false leaves it to the form's own files.
    virtual bool SaveLayout(const QString &listSetName)
    {
        Q_UNUSED(listSetName);
        return false;
    }
    virtual bool LoadLayout(const QString &listSetName)
    {
        Q_UNUSED(listSetName);
        return false;
    }
    // The form closed (the close was accepted).
    virtual void Closed() {}
    virtual void MultiSelectChanged(bool multi) { Q_UNUSED(multi); }
    // The picker's value in this kind's own order; false leaves it to the list.
    virtual bool SelectedValue(QVariant &value)
    {
        Q_UNUSED(value);
        return false;
    }
    virtual bool DisablesCtrlEnter() const { return true; }
    // A key pressed in the grid that this kind takes itself.
    virtual bool GridKey(QKeyEvent *event)
    {
        Q_UNUSED(event);
        return false;
    }
    // The focus came into the grid or left it (after the form's own step).
    virtual void Entered() {}
    virtual void Left() {}
    virtual void Localized() {}
    // The record actions were enabled for the current row.
    virtual void ActionsUpdated() {}
    // The page margins of the printed list in millimetres.
    virtual QMarginsF PrintMargins() const { return QMarginsF(12.7, 12.7, 12.7, 12.7); }
    // The parameters a list opened as a child window makes for itself.
    virtual TParamsCxGrid *CreateMDIParams() const;
    // A numbered list that has no script and that the form does not give.
    virtual TPDList *NumberedListWithoutScript() { return nullptr; }

protected:
    TFormBaseCxGrid *Form() const { return m_form; }
    // An action of this kind's own, found by name among the form's.
    void AddAction(QAction *action);
    // A loaded list opens its rows again (a new layout shows them), on the same "ID".
    void ReopenKeepingID();

private:
    TFormBaseCxGrid *m_form;
};
