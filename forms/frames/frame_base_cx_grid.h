#pragma once

// The grid panel of the current generation: the lines of a document, the
// parameters of an organisation, the procedures of a business process. A
// frame shows its rows in one of two modes fixed at creation: list mode (the
// objects of a list) and SQL mode (the rows of its query script, chosen when
// its column file exists). It has the record actions, optional marks,
// multi-selection and the same definition files as the grid list forms,
// under "FormSettings\" + the frame's class name. A frame with a filter
// definition owns its filter frame: "ОК" and "Закрыть" there allow and run
// the frame's refresh.

#include "dataset/fw_dataset.h"
#include "filter/filter_frame.h"
#include "frame_grid_base.h"
#include "fw_ptr.h"

#include <QVariant>

#include <functional>
#include <memory>

class QModelIndex;
class TDMSession;
class TGridView;
class TPDClass;
class TPDList;
class TPDListDataset;
class TPDObject;
class TSQLQuery;
class TpdReportBandList;
class TpdReportColumnList;

class TFrameBasecxGrid : public TFrameGridBase, public IFilterOwner
{
    Q_OBJECT

public:
    explicit TFrameBasecxGrid(QWidget *owner = nullptr);
    ~TFrameBasecxGrid() override;

    // Makes a frame of class F and reads its definition files (the mode
    // depends on the class name, which a base constructor cannot see).
    template<class F>
    static F *Create(QWidget *owner)
    {
        F *frame = new F(owner);
        frame->Init();
        return frame;
    }
    // Fixes the mode and the class-dependent items; once (later calls do nothing).
    void Init();

    // --- virtual operations ---
    // True shows the "#" column and the mark commands.
    virtual bool UsesMarks() const { return false; }
    // The domain class of the rows.
    virtual const TPDClass *GetPDObjectClass() const;
    // Called by the adapter that docked the frame, once it is placed.
    virtual void AfterPlaced() {}
    // Builds the columns, bands and the filter frame from the definition
    // files; once per frame.
    virtual void LoadSettings(const QString &folder);

    // --- definition files ---
    // "FormSettings\" + class name in packed mode, else under the reports folder.
    QString GetSettingsDir() const;
    // The folder, "\", the class name and the suffix (".column", ".band", ...).
    QString DefinitionFile(const QString &suffix) const;
    // ".sql" + "ib" for an InterBase session ("ora" otherwise) when present, else ".sql".
    QString SQLFileName() const;
    QString ClassName() const;

    // --- operations ---
    // The master's value changed: the first call opens the filter (or allows
    // refreshing without one); then the value is kept and the rows refreshed.
    void Reload(const QVariant &filterValue);
    void SetMultiSelect(bool on);
    bool MultiSelect() const { return m_multiSelect; }
    using TSelectedProc = std::function<void(TPDObject *object, const QVariant &value)>;
    // Runs proc for the selected rows (the last first) or the current one:
    // in SQL mode an object of the row class loaded by "ID", in list mode
    // the list's object of the row.
    void ForEachSelected(const QVariant &value, bool keepSelection, bool refreshAfter, const TSelectedProc &proc);
    // Shows list (not owned; null: none) in list mode, as a docking adapter
    // does; a list the frame read itself goes.
    void SetList(TPDList *list) override;

    // --- state ---
    bool RefreshAllowed = false;
    bool SqlMode = false;
    QVariant FilterValue;
    bool FirstLoad = true;
    // Source rows of the marked rows.
    QList<int> MarkedRecords;
    QString SettingsFolder() const { return m_settingsFolder; }
    bool SettingsLoaded() const { return m_settingsLoaded; }

    // --- parts ---
    TSQLQuery *QueryDataset() const { return m_query.get(); }
    // The dataset the grid shows (the list dataset, the query or a detail dataset).
    TDataSet *DataSet() const;
    TcxFrameFilter *FilterFrame() const { return m_filterFrame; }
    TpdReportColumnList *ColumnList();
    TpdReportBandList *BandList();
    // The session handed to the frame, else its form's; "Нет сессии базы
    // данных" when neither is there.
    TDMSession *Session() const;
    void SetSession(TDMSession *session) { m_session = session; }
    // "ID" of the current row of whichever dataset the grid shows (null when none).
    QVariant CurrentRowID() const;
    bool LocateRowID(const QVariant &id);
    // Runs the action's handler whatever its enabled state (the frame's own calls).
    void RunAction(const QString &action);

    void RefreshExecute();
    void EditExecute();
    // Appends a row; a copy takes the current object's values.
    void InsertExecute(bool copy);
    void DeleteExecute();
    void GridFilterExecute();
    void MarkExecute();
    void UnMarkExecute();
    // Toggles the mark of a source row (a click on its "#" cell).
    void ToggleMark(int sourceRow);
    bool IsMarked(int sourceRow) const { return MarkedRecords.contains(sourceRow); }
    void CopyText();
    void PasteText();
    void ColumnSettings();
    void FilterSettings();
    void ShowPD();
    // The enabling of Insert, Edit and Delete by the state of the dataset the grid shows.
    void UpdateMenuItems() override;

    // --- IFilterOwner ---
    void SetListEnabled(bool enabled) override { RefreshAllowed = enabled; }
    void RefreshList() override { RunAction(QStringLiteral("aRefresh")); }
    void FocusGrid() override;
    TDMSession *FilterSession() override { return KnownSession(); }
    TDMSession *FrameSession() const override { return KnownSession(); }

protected:
    // A focused button column with an empty read-only field opens its picker at once.
    bool OpenEmptyPicker();
    void SetEditingOptions(bool editing) override;
    // The grid-wide read-only look of the list forms.
    void ApplyGridReadOnly(bool readOnly) override;
    void DatasetAfterCancel() override;

private:
    void BuildActions();
    void BuildMenu();
    void ShowDataSet(TDataSet *dataSet);
    QList<QVariant> SelectedIDs() const;
    void DblClick();
    void CellPressed(const QModelIndex &index);
    void FocusedColumnChanged();
    void CreateOwnFilterFrame();
    // The handed or the form's session; null when neither is there.
    TDMSession *KnownSession() const;

    std::unique_ptr<TSQLQuery> m_query;
    TFWPtr<TPDList> m_ownList;
    TFWPtr<TpdReportColumnList> m_columnList;
    TFWPtr<TpdReportBandList> m_bandList;
    TcxFrameFilter *m_filterFrame = nullptr;
    QString m_settingsFolder;
    TDMSession *m_session = nullptr;
    bool m_settingsLoaded = false;
    bool m_multiSelect = false;
    bool m_initialised = false;
    int m_markColumn = -1;
    int m_lastFocusedColumn = -1;
};
