#pragma once

// The windows of the process-scheme editor: the editor itself, its block
// dialog and the two small dialogs standing in for the chart's own (link
// properties and the choice of a union). Their parts are public so that the
// tests can drive them as the user would.

#include "pattern/flow_chart_editor.h"
#include "fw_types.h"

#include <QDialog>
#include <QFrame>
#include <QPointer>

class QAbstractButton;
class QAction;
class QCheckBox;
class QComboBox;
class QGraphicsItem;
class QLabel;
class QLineEdit;
class QMenu;
class QSpinBox;
class QToolButton;
class TpdFlowObject;
class TDMSession;

// How long a hint stays up (milliseconds): the application's hint-hide
// pause, which the editor lengthens while a union hint shows.
int FlowHintHidePause();
void SetFlowHintHidePause(int msecs);

// A colour panel: shows a colour; reports clicks (with the button) and
// double clicks.
class TFlowColorPanel : public QFrame
{
    Q_OBJECT

public:
    explicit TFlowColorPanel(QWidget *parent = nullptr);
    QColor Color() const { return m_color; }
    void SetColor(const QColor &color);

signals:
    void Clicked(Qt::MouseButton button);
    void DoubleClicked();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    QColor m_color;
};

// One item of the hidden copy buffer: a block (kind 0) or a link (kind 1) of
// the buffer's chart.
class TBuferItem
{
public:
    void SetItem(QGraphicsItem *item) { Item = item; }
    void SetKind(int kind) { Kind = kind; }
    QGraphicsItem *Item = nullptr;
    int Kind = 0;
};

class TFChartEditor2 : public QDialog
{
    Q_OBJECT

public:
    explicit TFChartEditor2(QWidget *parent = nullptr);
    ~TFChartEditor2() override;

    // The session the pattern is edited in: the block dialog reads its
    // process objects there.
    TDMSession *Session = nullptr;

    // --- Parts ---
    TFlowChart *Chart = nullptr;
    QToolButton *btnCreateObject = nullptr;
    QToolButton *btnCreateConnectDirect = nullptr;
    QToolButton *btnCreateConnectReturn = nullptr;
    QToolButton *btnZoom = nullptr;
    QToolButton *btnFit = nullptr;
    QToolButton *sbShape = nullptr;
    QToolButton *sbLine = nullptr;
    QToolButton *sbTextPosition = nullptr;
    QToolButton *sbImagePosition = nullptr;
    QToolButton *sbStyle = nullptr;
    QToolButton *sbObjectFont = nullptr;
    QToolButton *sbConnectFont = nullptr;
    TFlowColorPanel *pColor = nullptr;
    TFlowColorPanel *pBkColor = nullptr;
    QList<TFlowColorPanel *> Palette;
    QMenu *pmShape = nullptr;
    QMenu *pmLine = nullptr;
    QMenu *pmTextPosition = nullptr;
    QMenu *pmImagePosition = nullptr;
    QMenu *pmStyle = nullptr;
    QMenu *pmChart = nullptr;

    QAction *miOpen = nullptr;
    QAction *miSaveAs = nullptr;
    QAction *miUndo = nullptr;
    QAction *miCut = nullptr;
    QAction *miCopy = nullptr;
    QAction *miPaste = nullptr;
    QAction *miDelete = nullptr;
    QAction *miSelectAll = nullptr;
    QAction *miClearSelection = nullptr;
    QAction *miRemovePoint = nullptr;
    QAction *miBringToFront = nullptr;
    QAction *miSendToBack = nullptr;
    QAction *miNewUnion = nullptr;
    QAction *miAddToUnion = nullptr;
    QAction *miRemoveFromUnion = nullptr;
    QAction *miClearUnion = nullptr;
    QAction *miClearAllUnions = nullptr;
    QAction *miProperties = nullptr;
    QAction *miZoomIn = nullptr;
    QAction *miZoomOut = nullptr;
    QAction *miFit = nullptr;
    QAction *miActualSize = nullptr;
    QAction *miContents = nullptr;

    // The tag of a setting button (shape, width, layouts, style + 1).
    static int Tag(const QToolButton *button);
    // Sets the tag and the glyph of the menu item with that tag.
    void SetTag(QToolButton *button, int tag);
    // The small image list of the setting menus.
    const QList<QPixmap> &Images() const { return m_images; }

    // --- Operations (also the menu commands) ---
    // Applies one setting code of the toolbar to a block or link (0 all).
    void ApplyBlockSettings(TFlowBlock *block, int code);
    void ApplyLinkSettings(TFlowLink *link, int code);
    void ApplyToSelected(int blockCode, int linkCode);
    void RefreshToolbar();
    void UpdateCommands();
    void RecordState();
    void CopySelection();
    void CutSelection();
    void PasteBuffer();
    int BufferCount() const { return int(m_buffer.size()); }
    void DeleteSelection();
    void RemovePoint();
    void BringSelectionToFront();
    void SendSelectionToBack();
    void NewUnion();
    void AddToUnion();
    void RemoveFromUnion();
    void ClearUnion();
    void ClearAllUnions();
    void EditItem();
    void UndoLast();
    void ZoomIn();
    void ZoomOut();
    void SetFit(bool fit);
    void ActualSize();
    void OpenFile();
    void SaveFileAs();
    void ShowContextMenu(const QPoint &globalPos);
    // The hint over a block: main item and child item of unions.
    QString UnionHint(const TFlowBlock *block) const;

    TUndoManager &UndoManager() { return m_undo; }
    // The fonts of new blocks and links (the two font buttons).
    TFlowFont ObjectFont() const { return m_objectFont; }
    TFlowFont ConnectFont() const { return m_connectFont; }
    bool RecordUndo() const { return m_recordUndo; }
    // The point (chart coordinates) where the left or right button last went down.
    QPoint DownPoint() const { return m_downChart; }
    // The hint-hide pause remembered at opening.
    int SavedHintPause() const { return m_savedHintPause; }

    // The help file looked for by "&Contents"; nothing happens while none is
    // installed.
    static QString HelpFileName() { return QStringLiteral("FCEditor.hlp"); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void BuildToolbar(QWidget *host);
    void BuildMenus();
    void BuildImages();
    QMenu *SettingMenu(QToolButton *button, const QStringList &names, const QList<int> &images, int firstTag);
    void SettingChosen(QToolButton *button, int tag);
    void PaletteClicked(TFlowColorPanel *panel, Qt::MouseButton button);
    void ColorPanelClicked(TFlowColorPanel *panel);
    void ColorPanelDoubleClicked(TFlowColorPanel *panel);
    void FontButtonClicked(bool links);
    void LinkButtonToggled(QToolButton *button, bool down);
    bool MousePress(QMouseEvent *event);
    bool MouseMove(QMouseEvent *event);
    bool MouseRelease(QMouseEvent *event);
    bool KeyPress(QKeyEvent *event);
    bool KeyRelease(QKeyEvent *event);
    void FinishCreation(const QPoint &viewportPoint);
    void CancelDrag();
    void FinishRubberBand(const QPoint &viewportPoint, bool shift);
    void CreateBlockAt(const QRect &viewportRect);
    void CreateLinkBetween(const QPoint &from, const QPoint &to, bool direct);
    void UpdateOutline(const QPoint &viewportPoint);
    void ClearBuffer();
    void ChartChanged();
    void SelectionChanged();
    bool AllowSelect(QGraphicsItem *item) const;
    void SetZoomChecked(int zoom);
    void UpdateZoomCommands();
    void ShowHint(const QPoint &viewportPoint);

    enum TDragKind
    {
        dkNone,
        dkObject,
        dkLink,
        dkRubber
    };
    TDragKind m_drag = dkNone;
    QPoint m_down;      // viewport point where the left button went down
    QPoint m_last;      // last drag point (viewport)
    QPoint m_downChart; // the same in chart coordinates (also the right button's)
    bool m_recordUndo = true;
    bool m_refreshing = false;
    bool m_fit = false;
    QList<TBuferItem> m_buffer;
    TFlowChart *m_bufferChart = nullptr;
    TUndoManager m_undo;
    TFlowBlock *m_hintBlock = nullptr;
    int m_savedHintPause = 0;
    bool m_hintPauseChanged = false;
    bool m_shownOnce = false;
    QList<QPixmap> m_images;
    QGraphicsItem *m_outline = nullptr;
    TFlowFont m_objectFont;
    TFlowFont m_connectFont;
};

// The block dialog: look, process object and the captions of the Part.
class TFEditObject2 : public QDialog
{
    Q_OBJECT

public:
    TFEditObject2(QWidget *parent = nullptr);
    ~TFEditObject2() override;

    QComboBox *cbTextPosition = nullptr;
    QComboBox *cbShapeStyle = nullptr;
    QLineEdit *seShapeWidth = nullptr;
    QToolButton *sbFont = nullptr;
    TFlowColorPanel *pColor = nullptr;
    TFlowColorPanel *pBkColor = nullptr;
    QCheckBox *cbTransparent = nullptr;
    QLineEdit *edpFlowObject = nullptr;
    QToolButton *edpFlowObjectButton = nullptr;
    QLabel *lblNodeNumber = nullptr;
    QAbstractButton *btnOK = nullptr;
    QAbstractButton *btnCancel = nullptr;

    // Which controls the user changed since the dialog opened.
    bool TextPositionChanged = false;
    bool ShapeChanged = false;
    bool WidthChanged = false;
    bool FontChanged = false;
    bool ColorChanged = false;
    bool BkColorChanged = false;
    bool TransparentChanged = false;

    QFont ChosenFont;
    QColor ChosenFontColor;
    // The session the process objects are read in.
    TDMSession *Session = nullptr;
    // The chosen process object (owned; made on first use).
    TpdFlowObject *FlowObject = nullptr;
    QString FlowPdClass;
    int FlowObjectType = 0;

    // The width as the dialog takes it: an empty or unreadable text is 1.
    int ShapeWidth() const;
    // Whether a width text may stand in the field (1..9999999; empty counts as 1).
    static bool AcceptsWidthText(const QString &text);
    // Loads and shows a process object (0: none).
    void SetFlowObject(TObjectID id);
    void PickFlowObject();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};

// Stands in for the chart's own connection dialog: the look of a link.
class TFlowLinkDialog : public QDialog
{
    Q_OBJECT

public:
    explicit TFlowLinkDialog(TFlowLink *link, QWidget *parent = nullptr);
    // Applies the dialog to the link (after OK).
    void Apply(TFlowLink *link) const;

    QComboBox *cbStyle = nullptr;
    TFlowColorPanel *pColor = nullptr;
    QLineEdit *edText = nullptr;
    QComboBox *cbSourceArrow = nullptr;
    QSpinBox *seSourceWidth = nullptr;
    QSpinBox *seSourceHeight = nullptr;
    QComboBox *cbTargetArrow = nullptr;
    QSpinBox *seTargetWidth = nullptr;
    QSpinBox *seTargetHeight = nullptr;
    TFlowColorPanel *pArrowColor = nullptr;
    QComboBox *cbSourcePoint = nullptr;
    QComboBox *cbTargetPoint = nullptr;
};

// Stands in for the chart's union-choice dialog: one of the main items.
class TFlowUnionDialog : public QDialog
{
    Q_OBJECT

public:
    TFlowUnionDialog(TFlowChart *chart, TFlowBlock *start, QWidget *parent = nullptr);
    // The chosen main item; null when the chart has none.
    TFlowBlock *Chosen() const;

    QComboBox *cbUnion = nullptr;

private:
    QList<TFlowBlock *> m_mains;
};
