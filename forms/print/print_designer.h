#pragma once

// The visual designer of printed-form templates: the page with its bands at
// their heights and the objects on them, drawn in millimetres on a graphics
// scene; a property panel for what is selected; one undo stack for the mouse,
// the keys and the panel; saving through the template's own writer and a
// preview of the edited template over the host's data.

#include "print_engine.h"

#include <QDialog>
#include <QHash>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

class QAction;
class QGraphicsItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QScrollArea;
class QTabWidget;
class QUndoStack;
class QWidget;
class TDataSet;
class TPrintPreview;

class TPrintDesigner : public QDialog
{
    Q_OBJECT

public:
    // The band or object a selection entry names; object -1 is the band itself.
    using TPlace = std::pair<int, int>;

    static inline const QString Caption = QStringLiteral("Дизайнер шаблона");
    // Millimetres between bands: the band's title is drawn there.
    static constexpr double BandGap = 5;
    // The snap grid and the step of the arrow keys, millimetres.
    static constexpr double GridStep = 1;
    // A new text's font: Arial of 13 pixels (at 96 pixels an inch), in points.
    static constexpr double NewTextFontSize = 13 * 72.0 / 96;

    // Opens the template file; a file that does not exist starts an empty
    // template (A4 portrait, margins 10 mm). A file that does not load raises
    // the reader's error.
    explicit TPrintDesigner(const QString &fileName, QWidget *parent = nullptr);
    ~TPrintDesigner() override;

    // The host's data for the preview, as it gives them to its engine; the
    // datasets must outlive the designer.
    void SetDataset(const QString &name, TDataSet *dataSet);
    void SetVariables(const QVariantMap &variables);
    void SetVariableHandler(std::function<bool(const QString &name, QVariant &value)> handler);
    // Anything else the host sets on its engines (handlers of its own).
    void SetEngineSetup(std::function<void(TPrintEngine &engine)> setup);

    const QString &FileName() const { return m_fileName; }
    const TPrintTemplate &Template() const { return m_template; }
    // Whether the template differs from the file.
    bool Modified() const;
    // Whether the template was written at least once.
    bool Saved() const { return m_saved; }
    // Writes the template; false with the reason shown when it was not
    // written (the file then stays as it was).
    bool Save();
    QString LastError() const;

    QUndoStack *UndoStack() const { return m_undo; }
    QGraphicsScene *Scene() const { return m_scene; }
    QGraphicsView *View() const { return m_view; }
    QWidget *PropertyPanel() const { return m_panel; }
    TPrintPreview *Preview() const { return m_preview; }
    QTabWidget *Tabs() const { return m_tabs; }
    QGraphicsItem *BandItem(int band) const;
    QGraphicsItem *ObjectItem(int band, int object) const;

    std::vector<TPlace> Selection() const;
    void Select(const std::vector<TPlace> &places);
    // The band that takes new and pasted objects: the selected one or the
    // band of the selected object, else the first data band, else the first.
    int CurrentBand() const;

    // The commands of the tool bar and keys; each is one undo step.
    void InsertObject(TPrintObjectKind kind);
    void AddBand(TPrintBandKind kind);
    void MoveBand(int delta);
    void DeleteSelection();
    void CopySelection();
    void Paste();
    // Moves (or, with resize, sizes) the selected objects by millimetres.
    void NudgeSelection(double dx, double dy, bool resize);
    // "Просмотр": prepares the edited template over the host's data and
    // shows it; raises the engine's error for a template that does not run.
    void ShowPreview();
    // "XML": the template's text in the checking text editor; the template
    // is saved first when it was changed, and read again when the text was.
    void EditXml();

    // Changes the template as one undo step named text. Steps with the same
    // merge key on the same selection, one after another, become one.
    void Change(const QString &text, const std::function<void(TPrintTemplate &t)> &change, int mergeKey = -1);
    // Takes the positions and sizes the mouse gave the scene's items into
    // the template (one undo step).
    void CommitGeometry();

    // Closing: a changed template is offered for saving first; the result
    // is Accepted when the template was saved.
    void reject() override;

private:
    class TBandItem;
    class TObjectItem;
    class TCommand;
    class TPanel;
    friend class TCommand;

    void ApplyTemplate(const TPrintTemplate &t, const std::vector<TPlace> &selection);
    void Rebuild();
    void Layout();
    void SelectionChanged();
    void RefreshPanel();
    void ReloadFromFile();
    QStringList DatasetNames() const;
    // "Dataset.FIELD" of every field the host's datasets hold.
    QStringList FieldPicks() const;
    void SetupEngine(TPrintEngine &engine) const;

    QString m_fileName;
    TPrintTemplate m_template;
    bool m_saved = false;
    bool m_applying = false;
    bool m_panelEditing = false;
    QUndoStack *m_undo;
    QGraphicsScene *m_scene;
    QGraphicsView *m_view;
    QTabWidget *m_tabs;
    QScrollArea *m_panelArea;
    QWidget *m_panel = nullptr;
    QLabel *m_error;
    TPrintPreview *m_preview;
    std::unique_ptr<TPrintEngine> m_previewEngine;
    std::vector<TBandItem *> m_bands;
    std::vector<TPrintObject> m_clipboard;
    QHash<QString, TDataSet *> m_datasets;
    QStringList m_datasetOrder;
    QVariantMap m_variables;
    std::function<bool(const QString &, QVariant &)> m_variableHandler;
    std::function<void(TPrintEngine &)> m_engineSetup;
};

// Opens the designer modally on a template file with the host's data given
// through give (called with the designer). True when the template was saved.
bool DesignPrintTemplate(const QString &fileName, QWidget *parent,
                         const std::function<void(TPrintDesigner &designer)> &give);
