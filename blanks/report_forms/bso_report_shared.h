#pragma once

// What the first-generation blank reports share: the chosen organisations,
// persons and blank types of a settings page (an owning list beside a tree
// list, one node per record), the blank-type filter frame, the date checks
// with their messages, the holder parts of the pack conditions and the
// registration of the report forms.

#include "filter/frame_base_filter.h"
#include "fw_ptr.h"
#include "fw_types.h"
#include "report/flow_report_forms.h"

#include <QGroupBox>
#include <QPointer>
#include <QTreeWidget>

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

class QTreeWidget;
class QGroupBox;
class TDMSession;
class TPDList;
class TPDObject;
class TqrbDBDateEdit;
class TGridView;
class TFramePdrFilter;

// Task-tree nodes of the books the settings pages pick from.
constexpr int BsoOrgBookNode = 6001;
constexpr int BsoMolBookNode = 6003;
constexpr int BsoTypeBookNode = 6025;

// The records of one kind a report is restricted to: the list is what the
// report reads, the tree shows it; both change together.
class TBsoChosenRecords
{
public:
    enum class TKind
    {
        Org,
        Mol,
        Type
    };

    TBsoChosenRecords(TKind kind, QTreeWidget *tree);
    ~TBsoChosenRecords();
    TBsoChosenRecords(const TBsoChosenRecords &) = delete;
    TBsoChosenRecords &operator=(const TBsoChosenRecords &) = delete;

    // The empty list, on the form's session.
    void Create(TDMSession *session);
    TPDList *List() const { return m_list.get(); }
    QTreeWidget *Tree() const { return m_tree; }
    bool IsEmpty() const;
    // The identifiers in list order.
    QStringList IDs() const;
    // The names the tree shows, in its order.
    QStringList Names() const;
    // "(" + identifiers + ")", "(0)" when none is chosen.
    QString ExclusionText() const;
    // " org_id not in ", " id not in " or " type_id not in " + the exclusion.
    QString PickCondition() const;

    // Picks records not chosen yet and appends them; true when any was
    // added. A missing book node is reported and adds nothing.
    bool Add();
    // Removes the records of the selected nodes; true when the tree had any.
    bool RemoveSelected();
    // Removes the record of the focused node's index and the selected nodes.
    bool RemoveFocused();
    // Empties the list and the tree.
    void Clear();
    // Appends the record of the identifier with the name shown.
    void Append(TObjectID id, const QString &name);

    // The message of a missing book node when the list looks the node up
    // itself (empty: the kind's own; persons then leave it to the picker).
    QString MissingBookText;

private:
    bool Pick(QVariant &picked);

    TKind m_kind;
    // The form may free its widgets first.
    QPointer<QTreeWidget> m_tree;
    TFWPtr<TPDList> m_list;
};

// The blank types of a report: book 6025, key "type_id", a "Код" column
// with the airline code before the name.
class TFrameBsoType : public TFrameBaseFilter
{
    Q_OBJECT

public:
    explicit TFrameBsoType(QWidget *parent = nullptr);

    const TPDListClass &GetPDListClass() const override;
    const TPDClass &GetPDObjectClass() const override;
    int GetTreeID() const override { return BsoTypeBookNode; }
    QString GetKeyFieldName() const override { return QStringLiteral("type_id"); }

    // The frame's add command: the chosen types excluded, the frame's own
    // condition joined, picked from the book and shown with their code.
    void InsertTypes();
};

// A titled group of radio buttons, one of them chosen by index.
class TBsoRadioGroup : public QGroupBox
{
    Q_OBJECT

public:
    TBsoRadioGroup(const QString &name, const QString &caption, const QStringList &items, QWidget *parent);
    int ItemIndex() const;
    void SetItemIndex(int index);
    // Clicks the button of the index, as the user would.
    void Click(int index);

signals:
    void Clicked(int index);

private:
    QList<class QRadioButton *> m_buttons;
};

class TBsoReportSettings;
// "Выбор": "По внутренним подразделениям" (0), "По внешним организациям" (1).
TBsoRadioGroup *AddBsoHolderChoice(TBsoReportSettings *picks, const QString &name);
// "Фильтр" (rgFilter): "Организация" (0), "Подразделение" (1), "МОЛ" (2).
TBsoRadioGroup *AddBsoFilterChoice(TBsoReportSettings *picks);
// Only the group of the chosen filter enabled; the lists stay.
void EnableChosenFilter(int filter, const QList<QWidget *> &groups);

// --- date checks ---

// Whether the editor holds a date not before day zero; the empty editor
// holds none.
bool BsoDateEntered(const TqrbDBDateEdit *edit);
// The one-date check: message in an error box and the focus on the editor
// when the date is missing; a changed date is remembered and marks stale.
bool BsoCheckDate(TqrbDBDateEdit *edit, const QString &message, TDateTime &remembered, bool &stale);
// The period check: "Неверная дата!" (focus on the begin date) or
// "Начальная дата больше конечной!"; changed dates are remembered and mark
// stale.
bool BsoCheckPeriod(TqrbDBDateEdit *begin, TqrbDBDateEdit *end, TDateTime &from, TDateTime &to, bool &stale);
// The date of the editor (typed text first).
TDateTime BsoEditorDate(const TqrbDBDateEdit *edit);

// Whether a template or title name is the text, letter case ignored.
bool BsoIsName(const QString &name, const char *text);

// --- condition parts ---

// " and <column> in ( " + identifiers + ")"; empty for none.
QString BsoHolderPart(const QString &column, const QStringList &ids);
// "орг.- " + organisations, then " МОЛ - " + persons, each when chosen.
QString BsoHolderTitle(const QStringList &orgs, const QStringList &mols);

// --- the report forms ---

// A grid column on a dataset field, in a band (created on first use; an
// empty band: the first one); format for the cells, a footer sum when
// footerFormat is given.
int BsoAddGridColumn(TGridView *grid, const QString &band, const QString &field, const QString &caption,
                     bool visible = true, const QString &format = QString(), const QString &footerFormat = QString());
// The index of the grid's column on the field, -1 when none.
int BsoGridColumn(TGridView *grid, const QString &field);

// The settings page part every blank report shares: the chosen lists made
// with the form and freed with it, the filter frames, and the stale mark of
// every change of them. Owned by the form.
class TBsoReportSettings : public QObject
{
    Q_OBJECT

public:
    TBsoReportSettings(TFormBaseReportBase *form, QWidget *page);
    ~TBsoReportSettings() override;

    // A chosen list in a group box with its tree and popup menu ("Добавить"
    // Insert, "Удалить" Delete); both mark the data stale.
    TBsoChosenRecords *AddChosenGroup(TBsoChosenRecords::TKind kind, const QString &groupCaption,
                                      const QString &columnCaption, QGroupBox **group = nullptr);
    // A filter frame whose add and remove mark the data stale.
    template<class F>
    F *AddFrame(const QString &name)
    {
        auto *frame = new F(m_area);
        frame->setObjectName(name);
        WireFrame(frame);
        return frame;
    }
    // A widget of the form's own, in the settings column.
    void AddWidget(QWidget *widget);
    QWidget *Area() const { return m_area; }
    // The lists made anew on the form's session.
    void CreateLists(TDMSession *session);
    // Colours the group of a focused chosen tree.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void WireFrame(TFrameBaseFilter *frame);
    void Changed();

    TFormBaseReportBase *m_form;
    QWidget *m_area;
    std::vector<std::unique_ptr<TBsoChosenRecords>> m_chosen;
};

// A first-generation blank report on TFormBaseReport with pack rows.
class TFormBsoReport : public TFormBaseReport
{
    Q_OBJECT
    REPORT_FORM_CLASS(TFormBsoReport, TFormBaseReport)

public:
    explicit TFormBsoReport(QWidget *owner = nullptr);
    ~TFormBsoReport() override;

    static QString GetPackageName() { return QStringLiteral("bso_.bpl"); }

    const TPDClass *GetPDObjectClass() const override;
    const TPDListClass *GetPDListClass() const override;
    void SetSessions(TDMSession *session, TDMSession *querySession = nullptr) override;

    TBsoReportSettings *Picks() const { return m_picks; }

    // The remembered date or period of the last successful check.
    TDateTime CheckedFrom;
    TDateTime CheckedTo;

private:
    TBsoReportSettings *m_picks;
};

// The task-tree folder of the blank reports, below the blanks' folder.
constexpr qint64 BsoReportsFolderID = -1001310;
// A report's node in that folder (identifier: minus the node number), as a
// new database gets it.
QString BsoReportNodeSQL(const QString &caption, const QString &formClass, int node, double order);
// The folder and the nodes of the reports; safe to call again.
void RegisterBsoReportNodes(const QString &key, const QString &sql);

// The three holder filters of a report, one of them applied: organisations
// ("Организации"), the department frame, persons ("МОЛы (Кассиры)").
struct TBsoHolderFilters
{
    void Create(TBsoReportSettings *picks);
    // Only the chosen filter's group enabled; the lists stay.
    void EnableChosen();
    // The holder part of the chosen filter; empty when its list is.
    QString Condition() const;
    // " and a.org_id in ( ids)", " and a.pdr_id in " + the bracketed
    // department identifiers, " and a.mol_id in ( ids)" for filter 0, 1, 2.
    static QString ConditionOf(int filter, const QStringList &orgIDs, const QString &pdrIDList,
                               const QStringList &molIDs);

    TBsoRadioGroup *rgFilter = nullptr;
    TBsoChosenRecords *Orgs = nullptr;
    TFramePdrFilter *FramePdrFilter = nullptr;
    TBsoChosenRecords *Mols = nullptr;
    QGroupBox *OrgGroup = nullptr;
    QGroupBox *MolGroup = nullptr;
};

// Registers the report forms of the module; the first-generation ones leave
// again when the module stops.
void RegisterBsoReportForm(const TReportFormClass &formClass, const QString &caption = QString());
void UnregisterBsoReportForm(const TReportFormClass &formClass);
void RegisterBsoReportForms(std::initializer_list<const TReportFormClass *> forms);
void UnregisterBsoReportForms(std::initializer_list<const TReportFormClass *> forms);
