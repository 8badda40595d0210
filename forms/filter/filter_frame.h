#pragma once

// The filter panel of a list form: reads the filter parameters from the
// list's definition file, shows one editor per parameter (rows of a vertical
// grid at the left, or editors placed by coordinates above the list), keeps
// the values per user between sessions, and turns them into the list's
// condition by running the list's filter script. The values reach the SQL as
// bound parameters of the same names.

#include "filter_controls.h"
#include "fw_ptr.h"
#include "filter_grid.h"
#include "filter_rows.h"
#include "filter_tree_list.h"
#include "script/script_engine.h"

#include <QFrame>
#include <QVariant>

#include <functional>

class QPushButton;
class TDMSession;
class TListSettingsFiles;
class TSQLParams;

// What a frame needs of the list form that owns it.
class IFilterOwner
{
public:
    virtual ~IFilterOwner() = default;
    // The list may be loaded (false until the frame is applied or closed).
    virtual void SetListEnabled(bool enabled) = 0;
    // Runs the form's refresh action ("Обновить").
    virtual void RefreshList() = 0;
    virtual void FocusGrid() = 0;
    // The session of the drop-down and lookup lists; null: the program's session.
    virtual TDMSession *FilterSession() { return nullptr; }
};

class TcxFrameFilter : public QFrame
{
    Q_OBJECT

public:
    explicit TcxFrameFilter(QWidget *parent = nullptr);
    ~TcxFrameFilter() override;

    QString ParamsFileName;
    QString ValuesFileName;
    QString ScriptFileName;
    IFilterOwner *OwnerForm = nullptr;
    bool FilterChanged = false;

    // The parameters, read from ParamsFileName on first access (a missing
    // file gives none).
    TpdReportInfoLineList *GetParams();
    // The values of the layout.
    virtual TFilterRows &Rows() = 0;

    // Saves the values into the values file (when the form is destroyed) and
    // frees what the frame built.
    virtual void SaveAndRelease();
    // Builds the editors and loads the saved values (once, after the file names were set).
    virtual void BuildFilter();
    // Runs the filter script with the values and returns its Result with
    // every "*" turned into "%"; the SQL parameters go to params.
    QString GetFilterCondition(TSQLParams &params);
    virtual void ActivateFilter() {}
    virtual QString GetFilterCaption() { return QString(); }
    virtual QVariant GetFilterValue(const QString &) { return QVariant(); }
    void MarkChanged()
    {
        FilterChanged = true;
        if (OnChanged)
            OnChanged();
    }
    // Called on every change of a value (the list keeps its refresh-on-hide mark by it).
    std::function<void()> OnChanged;

    // The buttons' handlers.
    virtual void OKClick();
    void CloseClick();
    virtual void ClearClick() {}

    QPushButton *OKButton() const { return m_ok; }
    QPushButton *CloseButton() const { return m_close; }
    QPushButton *ClearButton() const { return m_clear; }

protected:
    // Loads the values file into the rows without marking a change.
    void LoadSavedValues();
    // The area above the button panel where a layout puts its editors.
    QWidget *ClientArea() const { return m_client; }
    TDMSession *ListSession() const { return OwnerForm ? OwnerForm->FilterSession() : nullptr; }
    // The editor buttons of every layout.
    void ButtonPressed(int param, int button);

private:
    QWidget *m_client = nullptr;
    QPushButton *m_ok = nullptr;
    QPushButton *m_close = nullptr;
    QPushButton *m_clear = nullptr;
    TFWPtr<TpdReportInfoLineList> m_params;
    TScript m_script;
    TFilterScriptLists m_scriptLists;
};

// Parameter rows in a vertical grid at the left of the list.
class TcxFrameFilterGrid : public TcxFrameFilter
{
    Q_OBJECT

public:
    explicit TcxFrameFilterGrid(QWidget *parent = nullptr);

    TFilterGrid *Grid() const { return m_grid; }
    TFilterRows &Rows() override { return *m_grid->Model(); }

    void BuildFilter() override;
    QString GetFilterCaption() override;
    QVariant GetFilterValue(const QString &name) override;
    void OKClick() override;
    void ClearClick() override;

private:
    TFilterGrid *m_grid;
};

// Editors placed by coordinates above the list.
class TcxFrameFilterControl : public TcxFrameFilter
{
    Q_OBJECT

public:
    explicit TcxFrameFilterControl(QWidget *parent = nullptr);
    ~TcxFrameFilterControl() override;

    TFilterControls &Controls() { return *m_controls; }
    TFilterRows &Rows() override { return *m_controls; }
    QPushButton *SettingsButton() const { return m_settings; }

    void SaveAndRelease() override;
    void BuildFilter() override;
    void ActivateFilter() override;
    QString GetFilterCaption() override;
    void ClearClick() override;

private:
    TFilterControls *m_controls;
    QPushButton *m_settings;
};

// The older generation's control frame (DB-grid lists): the same editors,
// "ОК" in Cyrillic letters, no "Настройка", height largest Top + 50.
class TFrameFilterControl : public TcxFrameFilterControl
{
    Q_OBJECT

public:
    explicit TFrameFilterControl(QWidget *parent = nullptr);
    void BuildFilter() override;
};

// The older generation's rows frame (DB-grid lists): caption and value cells
// per parameter, the focused value shown in a label above, "ОК" and
// "Закрыть" in the top panel, no clearing, no summary; the script gets the
// grid's variables and no SQL parameters. Height 20 per parameter + 30.
class TFrameFilterGrid : public TcxFrameFilter
{
    Q_OBJECT

public:
    explicit TFrameFilterGrid(QWidget *parent = nullptr);

    TFilterTreeList *List() const { return m_list; }
    QLabel *ValueLabel() const { return m_label; }
    TFilterRows &Rows() override { return *m_list; }

    void BuildFilter() override;

private:
    TFilterTreeList *m_list;
    QLabel *m_label;
};

// The frame a list form gets from its definition files: none without a
// filter file, the control kind when a ".filter_control" file is present,
// else the grid kind; its three file names set (the values file of the form
// class), hidden, not yet built.
TcxFrameFilter *CreateFilterFrame(const TListSettingsFiles &files, const QString &formClassName, IFilterOwner *owner,
                                  QWidget *parent);

// The picker of both generations' button editors (PickReferenceValue), which
// the program installs at start-up.
void InstallFilterPickHook();
void RemoveFilterPickHook();
