#pragma once

// What every in-house editor shares: the read-only colour and tab-stop rules,
// the refresh of dependent fields when an editor is left, the English-input
// switch and the binding of an editor to one field of a dataset.
//
// A "data source" here is the dataset itself: editors, hooks and fillers take
// the TDataSet they show.

#include "dataset/fw_dataset.h"

#include <QColor>
#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QVariant>
#include <QWidget>

#include <functional>

// --- Colours and keyboard layouts ------------------------------------------

// Light yellow (red 255, green 255, blue 153) for a read-only editor, the
// window colour of editors otherwise.
QColor ReadOnlyColor(bool readOnly);

// A keyboard layout as the platform names it; 0 is "none".
using TKeyboardLayout = quintptr;

// The platform's keyboard layouts. Qt has no portable way to switch the
// keyboard layout, so the default does nothing (it reports layout 0); a
// platform that can switch installs its own. Editors marked for English input
// also ask the input method for Latin text, which is what Qt can do.
class IKeyboardLayouts
{
public:
    virtual ~IKeyboardLayouts() = default;
    // The active layout of the calling thread.
    virtual TKeyboardLayout Active() = 0;
    virtual void Activate(TKeyboardLayout layout) = 0;
    // Loads US English ("00000409") and makes it active.
    virtual void ActivateEnglish() = 0;
    // Loads the layout of that name ("00000419" Russian, "00000409" US
    // English) and makes it active; a platform without names knows English only.
    virtual void ActivateNamed(const QString &name)
    {
        if (name == QLatin1String("00000409"))
            ActivateEnglish();
    }
};

// Null restores the default.
void SetKeyboardLayouts(IKeyboardLayouts *layouts);

// The layout that was active when an English-input editor was last entered
// (one slot for the whole program).
extern TKeyboardLayout SavedKeyboardLayout;

void SwitchToEnglishLayout();
// The named layout through the installed platform switch.
void ActivateNamedLayout(const QString &name);
TKeyboardLayout GetKeyboardLayoutHandle();
void ActivateSavedLayout(TKeyboardLayout layout);

// --- Shared routines ---------------------------------------------------------

// Run when an editor is left while its record is being edited: writes the ID
// field back onto itself, then reopens the dataset ("1") or writes the named
// fields (joined by ";") back onto themselves, so that what depends on them is
// worked out again; then switches the keyboard back when english is set. An
// empty refresh text ends with the silent abort after the ID field step.
void RefreshEditFields(QObject *sender, TDataSet *dataSet, const QString &refresh, bool english,
                       const QString &idField);

// Reopens a record so that every worked-out value of it follows, and edits it
// again with what was entered: closing cancels an edit, so the values of the
// writable fields are written back, not saved. The record keeps its place
// (found again by "ID" when relocate is set and it has one).
void ReopenKeepingEntered(TDataSet *dataSet, bool relocate);

// A value reached through a reference ("Org.Name"): shown read-only by the
// record, yet an editor's text stays for typing a name its exit resolves.
bool IsReferencePathField(const TField *field);

// Run when an editor is entered: with english set and the record being edited,
// remembers the active layout and switches to US English.
void EnterEnglishEdit(QObject *sender, TDataSet *dataSet, bool english);

// Whether the dataset's record is being edited (edit, insert).
bool IsDataSetEditing(const TDataSet *dataSet);

// Writes a value into a field of the current record, putting the dataset into
// edit state first when it is browsing. A missing field raises the dataset's
// error.
void WriteFieldValue(TDataSet *dataSet, const QString &fieldName, const QVariant &value);

// An identifier as the editors compare it: the number in general format ("12",
// "12.5"); empty for null.
QString IDValueText(const QVariant &value);
// An identifier given as a number, a text or an identifier, 0 for null:
// IDFromValue of the SQL layer (sql/sql_object.h).
TObjectID IDFromValue(const QVariant &value);

// The tab stop of a widget: in the tab order (strong focus) or reached only by
// the mouse (click focus).
bool TabStop(const QWidget *widget);
void SetTabStop(QWidget *widget, bool tabStop);

// --- The editor core -----------------------------------------------------------

// How one editor class follows the family rules.
struct TqrbEditRules
{
    // The read-only setter paints the editor (all but the check editors).
    bool Colour = true;
    // TabStopFreeze is honoured: clearing ReadOnly leaves the tab stop alone.
    bool FreezeRule = false;
    // The enter routine switches the keyboard for English input.
    bool EnterRoutine = false;
    // The exit routine is given IsEnglish (else false).
    bool ExitEnglish = false;
    // Every change is written to the field at once (else when the editor is left).
    bool ImmediatePost = false;
    // The editor shows the field again on every scroll and record change;
    // without it only when the dataset opens, closes or is bound.
    bool FollowsRecord = true;
};

// Binding, properties and built-in handlers of one editor. The editor gives it
// what only the editor knows: how to set its platform read-only flag and how
// to show a field value.
class TqrbEditCore : public TDataLink
{
public:
    using TEditorEvent = std::function<void(QObject *sender)>;

    TqrbEditCore(QWidget *editor, TqrbEditRules rules);
    ~TqrbEditCore() override;

    QWidget *Editor() const { return m_editor; }
    const TqrbEditRules &Rules() const { return m_rules; }
    void SetImmediatePost(bool value) { m_rules.ImmediatePost = value; }

    // The bound dataset and field; without either the editor works unbound.
    TDataSet *DataSource() const { return DataSet(); }
    void SetDataSource(TDataSet *dataSet);
    QString DataField() const { return m_dataField; }
    void SetDataField(const QString &name);
    // The bound field, when the dataset is open and has it.
    TField *Field() const;

    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value);
    QString SelectFieldRefresh;
    bool TabStopFreeze = false;
    bool IsEnglish() const { return m_english; }
    void SetIsEnglish(bool value);
    // The ID field the exit routine writes back (the reference editors' key).
    QString ExitIDField;

    // Built-in handlers, installed at creation. A form that assigns its own
    // replaces the family behaviour for that editor.
    TEditorEvent OnEnter;
    TEditorEvent OnExit;
    void DefaultEnter();
    void DefaultExit();

    // Editor side.
    std::function<void(bool readOnly)> ApplyReadOnly;
    // Shows the field's value (the field is null when unbound or there is
    // no record).
    std::function<void(TField *field)> ShowValue;
    // The value the user typed, checked (may raise with the editor's own text).
    std::function<QVariant()> TakeValue;

    // The editor tells that the user changed its value; post false keeps the
    // change pending even for an immediate-post editor (incomplete input).
    void UserChanged(bool post = true);
    // Writes a pending change into the field.
    void Commit();
    bool Dirty() const { return m_dirty; }
    // Reads the field into the editor again.
    void Reload();
    // True while the editor is being filled from the field.
    bool Loading() const { return m_loading; }

    // Focus events of the editor (the core watches them itself); exceptions
    // never leave them. Focus lost to another window or a popup is no leaving.
    void FocusIn(const QFocusEvent *event);
    void FocusOut(const QFocusEvent *event);
    // Watches the editor: focus, and a read-only list kept from the wheel and
    // the arrow keys.
    bool FilterEvent(QEvent *event);

    // TDataLink
    void ActiveChanged() override { Reload(); }
    void DataSetChanged() override;
    void RecordChanged(int row, TField *field) override;
    void DataSetScrolled(int row) override;

private:
    QWidget *m_editor;
    QPointer<QObject> m_filter;
    TqrbEditRules m_rules;
    QString m_dataField;
    bool m_readOnly = false;
    bool m_english = false;
    bool m_dirty = false;
    bool m_loading = false;
    bool m_writing = false;
};

// Accessors every editor class forwards to its core; moc sees the
// Q_PROPERTY lines each class writes itself.
#define QRB_EDITOR_CORE_ACCESSORS                                                                  \
public:                                                                                            \
    TqrbEditCore &Core() { return m_core; }                                                        \
    const TqrbEditCore &Core() const { return m_core; }                                            \
    TDataSet *DataSource() const { return m_core.DataSource(); }                                   \
    void SetDataSource(TDataSet *dataSet) { m_core.SetDataSource(dataSet); }                       \
    QString DataField() const { return m_core.DataField(); }                                       \
    void SetDataField(const QString &name) { m_core.SetDataField(name); }                          \
    bool ReadOnly() const { return m_core.ReadOnly(); }                                            \
    void SetReadOnly(bool value) { m_core.SetReadOnly(value); }                                    \
    QString SelectFieldRefresh() const { return m_core.SelectFieldRefresh; }                       \
    void SetSelectFieldRefresh(const QString &value) { m_core.SelectFieldRefresh = value; }        \
    bool TabStopFreeze() const { return m_core.TabStopFreeze; }                                    \
    void SetTabStopFreeze(bool value) { m_core.TabStopFreeze = value; }                            \
    bool IsEnglish() const { return m_core.IsEnglish(); }                                          \
    void SetIsEnglish(bool value) { m_core.SetIsEnglish(value); }                                  \
    TqrbEditCore::TEditorEvent &OnEnter() { return m_core.OnEnter; }                               \
    TqrbEditCore::TEditorEvent &OnExit() { return m_core.OnExit; }

// --- Labels --------------------------------------------------------------------

enum TLabelPosition { lpAbove, lpBelow, lpLeft, lpRight };

// The caption label of the labeled editors.
class TBoundLabel2 : public QLabel
{
    Q_OBJECT

public:
    explicit TBoundLabel2(QWidget *parent = nullptr) : QLabel(parent) {}
};

// Where a label of the given size goes beside an editor's geometry.
QPoint LabelPlace(const QRect &editor, const QSize &label, TLabelPosition position, int spacing);

// Makes Editor a labeled editor: it owns a TBoundLabel2 that stays beside it,
// shares its parent and follows its visibility, enabled state and direction.
// When the label is destroyed first the editor forgets it.
template<class Editor>
class TqrbLabeled : public Editor
{
public:
    explicit TqrbLabeled(QWidget *parent = nullptr) : Editor(parent)
    {
        m_label = new TBoundLabel2(parent);
        m_label->setBuddy(this);
        m_label->setVisible(parent != nullptr && !this->isHidden());
        PlaceLabel();
    }
    ~TqrbLabeled() override { delete m_label.data(); }

    TBoundLabel2 *EditLabel() const { return m_label.data(); }
    TLabelPosition LabelPosition() const { return m_position; }
    void SetLabelPosition(TLabelPosition value)
    {
        m_position = value;
        PlaceLabel();
    }
    int LabelSpacing() const { return m_spacing; }
    void SetLabelSpacing(int value)
    {
        m_spacing = value;
        PlaceLabel();
    }

    void setVisible(bool visible) override
    {
        Editor::setVisible(visible);
        if (m_label && m_label->parentWidget())
            m_label->setVisible(visible);
    }

    // Puts the label in its place for the editor's geometry.
    void PlaceLabel()
    {
        if (m_label)
            m_label->move(LabelPlace(this->geometry(), m_label->size(), m_position, m_spacing));
    }

protected:
    // Qt tells a hidden widget of its moves only when it is shown, so the
    // label is placed on every move, resize and show.
    void showEvent(QShowEvent *event) override
    {
        Editor::showEvent(event);
        PlaceLabel();
    }
    void moveEvent(QMoveEvent *event) override
    {
        Editor::moveEvent(event);
        PlaceLabel();
    }
    void resizeEvent(QResizeEvent *event) override
    {
        Editor::resizeEvent(event);
        PlaceLabel();
    }
    void changeEvent(QEvent *event) override
    {
        Editor::changeEvent(event);
        if (!m_label)
            return;
        if (event->type() == QEvent::EnabledChange)
            m_label->setEnabled(this->isEnabled());
        else if (event->type() == QEvent::LayoutDirectionChange)
            m_label->setLayoutDirection(this->layoutDirection());
    }
    bool event(QEvent *event) override
    {
        const bool result = Editor::event(event);
        if (event->type() == QEvent::ParentChange && m_label) {
            m_label->setParent(this->parentWidget());
            m_label->setVisible(this->parentWidget() != nullptr && !this->isHidden());
            PlaceLabel();
        }
        return result;
    }

private:
    QPointer<TBoundLabel2> m_label;
    TLabelPosition m_position = lpAbove;
    int m_spacing = 3;
};

// Property lines of the labeled classes.
#define QRB_LABELED_ACCESSORS                                                                      \
public:                                                                                            \
    int LabelPositionValue() const { return int(this->LabelPosition()); }                          \
    void SetLabelPositionValue(int value) { this->SetLabelPosition(TLabelPosition(value)); }
