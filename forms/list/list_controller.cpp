/*
 * Runs a list with or without a view: it builds the filter condition, loads rows, moves between
 * them, checks rights and edits or deletes records. Rows come either from a list of objects shown
 * by the controller's own dataset or from a query on a script file. Methods tell the two apart by
 * comparing GridDataSet() with that dataset. A load goes from Refresh through the behaviour to
 * BaseLoadList, which gathers conditions and parameters and then gives the grid its dataset.
 * Decisions that a kind of list may change go through the behaviour object. The sheet tabs of a
 * list are kept apart, as plain captions with a current index.
 */
#include "list_controller.h"

#include "list_behaviour.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_sqltext.h"
#include "form_dialogs.h"
#include "form_services.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "fw_pdlist.h"
#include "fw_pdobject.h"
#include "lang_texts.h"
#include "list_filter_hook.h"
#include "list_params.h"
#include "list_services.h"
#include "proc_operations_params.h"
#include "script/script_engine.h"
#include "script/shared_data.h"
#include "settings/fw_shared_path.h"
#include "sql/sql_files.h"
#include "sql/sql_object.h"
#include "sql/sql_params.h"
#include "sql/sql_query.h"
#include "sql/sql_session.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>

#include <optional>

namespace {

// The reason a row whose object refuses to be deleted is named with.
QString DeletionRefused()
{
    return QStringLiteral("удаление запрещено");
}

// The condition with every ":NAME" of values (outside quoted texts and
// comments) replaced by the value as a literal: numbers as they are,
// everything else quoted.
QString InlineQuoted(const QString &condition, const QVariantMap &values)
{
    // Object-mode loads bind no parameters, so the values must stand in the text itself. With p
    // holding the integer 5, "ID = :P" becomes "ID = 5", because names match without regard to
    // case.
    if (values.isEmpty())
        return condition;
    return ReplaceNamedParams(condition, [&](const QString &name) -> std::optional<QString> {
        for (auto v = values.cbegin(); v != values.cend(); ++v) {
            if (v.key().compare(name, Qt::CaseInsensitive) != 0)
                continue;
            // Only these three types go in bare. Everything else, dates and booleans included, is
            // written as quoted text. A name that has no value yields nullopt instead of a
            // replacement.
            const auto type = v.value().typeId();
            const bool number = type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::Double;
            return number ? v.value().toString() : SQLQuoted(v.value().toString());
        }
        return std::nullopt;
    });
}

// The selection kept by the controller itself when no view shows the list.
class TOwnSelection : public IListSelection
{
public:
    QList<int> SelectedRows() const override { return rows; }
    void ClearSelection() override { rows.clear(); }
    std::function<void()> KeepSelection() override
    {
        // The rows are copied into the function, so it brings them back even after ClearSelection.
        // It also holds a plain pointer to this selection and must not be called once the
        // selection is gone.
        return [this, kept = rows] { rows = kept; };
    }
    QList<int> rows;
};

} // namespace

// --- sheets ----------------------------------------------------------------------------------

TListSheets::TListSheets() : m_captions{QStringLiteral("Лист 1")} {}

QString TListSheets::CurrentCaption() const
{
    // An index of -1, which Reset sets for an empty set, reads as the first sheet. An index past
    // the end gives an empty string, because QList::value does not fail on it.
    if (m_captions.isEmpty())
        return QString();
    return m_captions.value(m_current < 0 ? 0 : m_current);
}

// Takes the lowest number whose caption is free. With sheets numbered 1 and 3 it gives number 2.
// The loop must end, since the captions are finite in number.
QString TListSheets::NewCaption() const
{
    for (int n = 1;; ++n) {
        const QString caption = sMs_List + QString::number(n);
        if (!m_captions.contains(caption))
            return caption;
    }
}

// The new sheet is not selected. The caller gets its index and can pass it to Select.
int TListSheets::Add(const QString &caption)
{
    m_captions.append(caption);
    return m_captions.size() - 1;
}

void TListSheets::Rename(int index, const QString &caption)
{
    if (index < 0 || index >= m_captions.size())
        return;
    // The layout of the old caption stays on disk; the sheet is saved under
    // its new caption when it is left.
    m_captions[index] = caption;
    // m_shown is the caption Select hands back when the sheet is left. It has to follow the
    // rename, or the caller would be given the old caption for this sheet.
    if (index == m_current)
        m_shown = caption;
}

// The last remaining sheet can't be removed. False means that nothing changed.
bool TListSheets::Remove(int index)
{
    if (index < 0 || index >= m_captions.size() || m_captions.size() <= 1)
        return false;
    m_captions.removeAt(index);
    // Keeps the index on the same sheet when one before it goes: with sheet 2 current, removing
    // sheet 0 makes it 1. If the current sheet itself goes, the index stays and now means the next
    // sheet, or steps back by one when there is no next.
    if (m_current >= m_captions.size() || m_current > index)
        m_current = qMax(0, m_current - 1);
    return true;
}

bool TListSheets::Move(int from, int to)
{
    if (from < 0 || to < 0 || from >= m_captions.size() || to >= m_captions.size() || from == to)
        return false;
    m_captions.move(from, to);
    // The moved sheet becomes the current one, whichever was current before, and m_shown is set to
    // match it.
    m_current = to;
    m_shown = CurrentCaption();
    return true;
}

// Returns the caption shown until now, so that the caller can still store that sheet's layout
// after the switch. A bad index changes nothing and returns the same caption.
QString TListSheets::Select(int index)
{
    const QString previous = m_shown;
    if (index < 0 || index >= m_captions.size())
        return previous;
    m_current = index;
    m_shown = m_captions.at(index);
    return previous;
}

// Only computes the neighbour's index and selects nothing. There is no wrap-around: a step beyond
// either end gives -1, which Select ignores.
int TListSheets::Step(int step) const
{
    const int index = m_current + step;
    return index >= 0 && index < m_captions.size() ? index : -1;
}

void TListSheets::Reset(const QStringList &captions, int current)
{
    m_captions = captions;
    // The index is clamped to the captions: 7 with three sheets becomes 2, and a negative one
    // becomes 0. With no captions it is -1. m_shown is left alone, so the next Select still
    // returns the caption shown before the reset.
    m_current = captions.isEmpty() ? -1 : qBound(0, current, int(captions.size()) - 1);
}

// False means that the file is missing or holds no sheets. The captions present before the call
// then stay as they were.
bool TListSheets::Read(const QString &fileName)
{
    if (!QFileInfo::exists(fileName))
        return false;
    const QList<TListSheet> sheets = ReadListSheets(fileName);
    if (sheets.isEmpty())
        return false;
    QStringList captions;
    for (const TListSheet &sheet : sheets)
        captions << sheet.Caption;
    // A negative answer from CurrentListSheet is taken as the first sheet.
    Reset(captions, qMax(0, CurrentListSheet(sheets)));
    return true;
}

void TListSheets::Write(const QString &fileName) const
{
    QList<TListSheet> sheets;
    for (int i = 0; i < m_captions.size(); ++i)
        sheets.append({m_captions.at(i), i == m_current});
    WriteListSheets(fileName, sheets);
}

// --- construction ----------------------------------------------------------------------------

TListController::TListController(TListGeneration generation)
    : m_generation(generation), m_dataset(std::make_unique<TPDListDataset>()),
      m_ownSelection(std::make_unique<TOwnSelection>())
{
    m_dataset->SetStringWidth(100);
    m_multiSelect = generation.MultiSelectByDefault;
    // The handlers capture this controller. They are set once on the dataset it owns and hold for
    // every later load.
    SetupDatasetEvents();
}

TListController::~TListController()
{
    // The dataset must let go of the list before the list is freed, or it would be left pointing
    // at freed rows. The detail queries are plain pointers made by NewSessionQuery and have to be
    // deleted here.
    m_dataset->SetPDList(nullptr);
    qDeleteAll(m_detailQueries);
    if (m_loadedList)
        m_loadedList->Free();
}

const TPDClass *TListController::GivenObjectClass() const
{
    // Without a class from SetClasses the base class stands in, so callers don't have to test for
    // null.
    return m_objectClass ? m_objectClass : &TPDObject::Class();
}

const TPDListClass *TListController::GivenListClass() const
{
    return m_listClass ? m_listClass : &TPDList::Class();
}

// While a view is attached, its session, parameters and settings name win, and the controller's
// own fields serve only without one. The result can be null, so callers that may run without a
// session have to test it.
TDMSession *TListController::Session() const
{
    return m_view ? m_view->ViewSession() : m_session;
}

TParamsCxGrid *TListController::Params() const
{
    return m_view ? m_view->ViewParams() : m_params;
}

QString TListController::SettingsName() const
{
    return m_view ? m_view->ViewSettingsName() : m_settingsName;
}

// --- the behaviour -----------------------------------------------------------------------------

TListBehaviour &TListController::Behaviour() const
{
    // The behaviour is made at its first use, even from a const method. The factory therefore has
    // to be set before any call that reaches the behaviour. The link back to the controller is set
    // before the object is stored, so nobody gets a behaviour without its list.
    if (!m_behaviour) {
        auto made = m_makeBehaviour ? m_makeBehaviour() : std::make_unique<TListBehaviour>();
        made->m_list = const_cast<TListController *>(this);
        m_behaviour = std::move(made);
    }
    return *m_behaviour;
}

void TListController::SetBehaviourFactory(std::function<std::unique_ptr<TListBehaviour>()> factory)
{
    // A behaviour that has already been made stays in place. The factory only counts while there
    // is none.
    m_makeBehaviour = std::move(factory);
}

// Takes ownership and replaces a present behaviour at once, so references obtained from
// Behaviour() earlier become invalid. The argument must not be null, as it is used straight away.
void TListController::SetBehaviour(std::unique_ptr<TListBehaviour> behaviour)
{
    behaviour->m_list = this;
    m_behaviour = std::move(behaviour);
}

// This method and the forwarding ones after it are the way the controller asks its own questions.
// BaseCheckInsertRight, for example, calls HasInsertRight and not BaseHasInsertRight, so a
// behaviour that changes one answer affects all the code built on it. Calling a Base method
// directly would bypass the behaviour.
const TPDClass *TListController::ObjectClass() const
{
    return Behaviour().ObjectClass();
}

const TPDListClass *TListController::ListClass() const
{
    return Behaviour().ListClass();
}

const TPDClass *TListController::RowClass() const
{
    return Behaviour().RowClass();
}

void TListController::AddSQLParams(QStringList &params)
{
    Behaviour().AddSQLParams(params);
}

QString TListController::WhereCondition()
{
    return Behaviour().WhereCondition();
}

QString TListController::TreeScriptCondition()
{
    return Behaviour().TreeScriptCondition();
}

QString TListController::SQLFileName() const
{
    return Behaviour().SQLFileName();
}

QString TListController::DetailSQLFileName(int level) const
{
    return Behaviour().DetailSQLFileName(level);
}

TPDList *TListController::CreateDefaultList()
{
    return Behaviour().CreateDefaultList();
}

TPDList *TListController::CreateNumberedList()
{
    return Behaviour().CreateNumberedList();
}

void TListController::LoadList()
{
    Behaviour().LoadList();
}

void TListController::Reopen()
{
    Behaviour().Reopen();
}

bool TListController::CheckRightsAlways() const
{
    return Behaviour().CheckRightsAlways();
}

bool TListController::IsAutoEdit() const
{
    return Behaviour().IsAutoEdit();
}

bool TListController::HasInsertRight()
{
    return Behaviour().HasInsertRight();
}

bool TListController::CheckInsertRight()
{
    return Behaviour().CheckInsertRight();
}

bool TListController::HasRecordRight()
{
    return Behaviour().HasRecordRight();
}

bool TListController::IsReadOnly() const
{
    return m_view ? m_view->ViewReadOnly() : m_readOnly;
}

// A read-only list can still be edited when its view was opened to edit and the behaviour agrees.
// Without a view the answer is false.
bool TListController::EditAllowedReadOnly() const
{
    return m_view && m_view->OpenedToEdit() && Behaviour().AllowEditReadOnly();
}

void TListController::SetClasses(const TPDClass *objectClass, const TPDListClass *listClass)
{
    m_objectClass = objectClass;
    m_listClass = listClass;
}

// The view's node is final, even when it is null. Without a view the node of the parameters comes
// first and the controller's own is the last resort.
TFormTreeNode *TListController::Node() const
{
    if (m_view)
        return m_view->ViewNode();
    if (TParamsCxGrid *params = Params(); params && params->TreeNode)
        return params->TreeNode;
    return m_node;
}

TListSettingsFiles TListController::SettingsFiles() const
{
    if (m_view)
        return m_view->ViewSettingsFiles();
    TFormTreeNode *node = Node();
    return TListSettingsFiles(SettingsName(), ListNumber, SessionDialectSuffix(Session()),
                              node ? node->FilterName() : QString());
}

// The caller owns the returned query. BaseLoadList puts it into m_listQuery, and
// CreateDetailQueries keeps it in the list that the destructor deletes.
TSQLQuery *TListController::NewSessionQuery()
{
    TDMSession *session = Session();
    if (!session)
        throw Exception(QStringLiteral("Сессия не выполняет SQL-запросы"));
    return session->CreateQuery().release();
}

// Goes on from the queries that already exist, so a second call adds no duplicates. It stops at
// the first missing file: with files for levels 1, 2 and 4 there are two queries. Level k always
// sits at index k - 1, which BaseLoadList relies on.
void TListController::CreateDetailQueries()
{
    for (int k = m_detailQueries.size() + 1; SharedFilePresent(DetailSQLFileName(k)); ++k)
        m_detailQueries.append(NewSessionQuery());
}

// --- the condition and parameters ----------------------------------------------------------

void TListController::SetLikeFilter(const QString &condition, const QVariantMap &values)
{
    // The filter serves one condition only: ConsumeLikeFilter clears it with its values when the
    // next one is built. The names in the condition must match the keys of values.
    m_likeFilter = condition;
    m_likeValues = values;
}

// One parameter serves all the fields. For NAME and CODE, the text "a_b*" and the parameter p, the
// condition is (upper(NAME) like :p escape '\' or upper(CODE) like :p escape '\') and p becomes
// %A\_B%. Both sides are in upper case, so case doesn't matter, and the outer percent signs find
// the text anywhere in the field. At least one field is needed, or the parentheses stay empty.
QString TListController::LikeFindCondition(const QStringList &fields, const QString &text, QVariantMap &values,
                                           const QString &paramName)
{
    // A field name is part of the SQL text and can't be bound as a parameter. A name with an
    // alias, such as d.NAME, passes; one with a space throws.
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_.$]*$"));
    QStringList terms;
    for (const QString &field : fields) {
        // Field names come from the list's definitions; anything else is refused.
        if (!identifier.match(field).hasMatch())
            throw Exception(QStringLiteral("Неверное имя поля для поиска: ") + field);
        terms << QStringLiteral("upper(") + field + QStringLiteral(") like :") + paramName
                     + QStringLiteral(" escape '\\'");
    }
    // What the user typed is searched as it stands: the pattern characters
    // of LIKE are escaped, and only "*" (the filters' wildcard) matches any text.
    QString pattern;
    for (const QChar c : text.toUpper()) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            pattern += QLatin1Char('\\');
        pattern += c == QLatin1Char('*') ? QLatin1Char('%') : c;
    }
    values.insert(paramName, QLatin1Char('%') + pattern + QLatin1Char('%'));
    return QStringLiteral("(") + terms.join(QStringLiteral(" or ")) + QStringLiteral(")");
}

// With bind the text keeps its ":name" marks and the values wait in m_boundLikeValues until
// BuildSQLParams moves them to the query's parameters. Without it the values are written into the
// text. Either way the filter is used up, so a second call returns an empty string.
QString TListController::ConsumeLikeFilter(bool bind)
{
    QString condition = m_likeFilter;
    if (bind)
        m_boundLikeValues.insert(m_likeValues);
    else
        condition = InlineQuoted(condition, m_likeValues);
    m_likeFilter.clear();
    m_likeValues.clear();
    return condition;
}

// Calling this changes state: it uses up the like filter, and in SQL mode it also collects values
// to bind. Build the condition once per load and keep the result, because a second call would
// leave the like filter out.
QString TListController::BaseWhereCondition()
{
    TParamsCxGrid *params = Params();
    QString result = ListServices().OwnerFilter(Node());
    // The parentheses keep an "or" inside the added condition from reaching beyond it. Without
    // them "x and a=1 or b=2" would let in rows with b=2 whatever x says.
    if (params && !params->Condition.isEmpty())
        result += QStringLiteral(" and (") + params->Condition + QLatin1Char(')');
    if (OnGetCondition) {
        QString extra;
        OnGetCondition(extra);
        if (!extra.isEmpty())
            result += QStringLiteral(" and (") + extra + QLatin1Char(')');
    }
    if (!m_likeFilter.isEmpty()) {
        // In SQL mode the values are bound to the query (BuildSQLParams
        // asks for that); object-mode conditions carry them quoted.
        result += QStringLiteral(" and ( ") + ConsumeLikeFilter(SQLMode) + QStringLiteral(" ) ");
    }
    // The bookmark, tree script and filter frame conditions are appended as they are, so each has
    // to bring its own leading " and ".
    if (m_view && m_view->ViewBookmarksShown())
        result += m_view->ViewBookmarkCondition();
    result += TreeScriptCondition();
    if (IListFilterFrame *frame = m_view ? m_view->ViewFilterFrame() : nullptr) {
        // The filter frame's condition and parameters: its values are bound
        // in SQL mode and carried quoted in object mode, whose load binds none.
        const QString condition = frame->Condition();
        if (SQLMode) {
            result += condition;
            m_boundLikeValues.insert(frame->Params());
        } else {
            result += InlineQuoted(condition, frame->Params());
        }
    }
    return result;
}

void TListController::GetIDsCondition(QString &text)
{
    if (!IDsCondition.isEmpty()) {
        // Joined with "or", so that records ForEachSelected has worked on can stay in the list
        // even when they no longer meet the filter. For "ID=5 or ID=7" the text gets " or ( ID=5
        // or ID=7 ) ". The condition is then cleared and counts for one load only.
        text += QStringLiteral(" or ( ") + IDsCondition + QStringLiteral(" ) ");
        IDsCondition.clear();
    }
}

// Runs the script that belongs to the node's filter and returns its text as an extra condition. No
// node, no filter name or no script file means no condition. When a script does run, the session
// must exist, as it formats the dates.
QString TListController::BaseTreeScriptCondition()
{
    TFormTreeNode *node = Node();
    if (!node || node->FilterName().isEmpty())
        return QString();
    const QString file = SettingsFiles().TreeSQLFile();
    if (!SharedFilePresent(file))
        return QString();
    TDMSession *session = Session();
    const TListUserValues user = ListServices().UserValues();
    TScript script;
    script.SetText(ReadSharedText(file));
    const QString str = QStringLiteral("string");
    script.AddVariable(QStringLiteral("FilterName"), str, node->FilterName());
    // Whether the script sees the user's periods and IDs depends on the generation of the list.
    // FilterName and DateWorkTomorrow are there in either case.
    if (m_generation.SessionValuesInTreeScript) {
        script.AddVariable(QStringLiteral("DateWPeriodBegin"), str, session->DateToStrSession(user.PeriodBegin));
        script.AddVariable(QStringLiteral("DateWPeriodEnd"), str, session->DateToStrSession(user.PeriodEnd));
        script.AddVariable(QStringLiteral("DateWork"), str, session->DateToStrSession(user.DateWork));
        script.AddVariable(QStringLiteral("CurrentMol"), str, IDToStr(user.MolId));
        script.AddVariable(QStringLiteral("CurrentPdr"), str, IDToStr(user.PdrId));
        script.AddVariable(QStringLiteral("CurrentOrg"), str, IDToStr(user.OrgId));
        script.AddVariable(QStringLiteral("BaseCurrencyID"), str, IDToStr(user.BaseCurrencyId));
        script.AddVariable(QStringLiteral("CurrentUser"), str, IDToStr(user.UserId));
    }
    // TDateTime counts in days, so adding 1 gives the same time on the following day.
    script.AddVariable(QStringLiteral("DateWorkTomorrow"), str,
                       session->DateToStrSession(TDateTime(user.DateWork.value() + 1)));
    // A script that doesn't compile stops the load with its error. Returning an empty condition
    // instead would show the list without the filter.
    if (!script.Compile())
        throw Exception(script.ErrorMsg());
    script.Execute();
    return script.ResultText();
}

void TListController::AddSessionSQLParams(TDMSession *session, QStringList &params)
{
    // The list is flat, with each name followed by its value, so entries have to be added in
    // pairs. One odd entry would shift all that follow.
    const TListUserValues user = ListServices().UserValues();
    params << QStringLiteral("DateWPeriodBegin") << session->DateToStrSession(user.PeriodBegin)
           << QStringLiteral("DateWPeriodEnd") << session->DateToStrSession(user.PeriodEnd)
           << QStringLiteral("DateWork") << session->DateToStrSession(user.DateWork)
           << QStringLiteral("CurrentMol") << IDToStr(user.MolId) << QStringLiteral("CurrentPdr")
           << IDToStr(user.PdrId) << QStringLiteral("CurrentOrg") << IDToStr(user.OrgId)
           << QStringLiteral("BaseCurrencyID") << IDToStr(user.BaseCurrencyId) << QStringLiteral("CurrentUser")
           << IDToStr(user.UserId);
}

// Binds the dates as real date values, next to the text forms that BuildSQLParams puts into the
// name and value list. A date equal to UnsetWorkDate is passed as a default TDateTime, so the
// marker itself does not reach the query.
void AddWorkDateParams(TSQLParams &params, const TListUserValues &user)
{
    const auto date = [](TDateTime value) {
        return QVariant::fromValue(value.value() == UnsetWorkDate ? TDateTime() : value);
    };
    params.Ensure(TFieldType::Date, QStringLiteral("DateWPeriodBegin"))->Value = date(user.PeriodBegin);
    params.Ensure(TFieldType::Date, QStringLiteral("DateWPeriodEnd"))->Value = date(user.PeriodEnd);
    params.Ensure(TFieldType::Date, QStringLiteral("DateWork"))->Value = date(user.DateWork);
}

// Prepares a script's input in two forms: the returned name and value pairs, and the typed
// parameters in m_sqlParams. The order of steps matters, because building the condition both uses
// up the like filter and collects values to bind.
QStringList TListController::BuildSQLParams()
{
    TFormTreeNode *node = Node();
    TDMSession *session = Session();
    const TListUserValues user = ListServices().UserValues();
    // Has to come before WhereCondition, which fills this map again. Values left from the previous
    // load would otherwise be bound once more.
    m_boundLikeValues.clear();
    QStringList params;
    params << QStringLiteral("FilterName") << (node ? node->FilterName() : QString());
    // Read before WhereCondition is called, because that call clears the like filter and the
    // script would get an empty text here.
    params << QStringLiteral("LikeFilter") << m_likeFilter;
    params << QStringLiteral("GetFilterStr") << WhereCondition();
    IListFilterFrame *frame = m_view ? m_view->ViewFilterFrame() : nullptr;
    params << QStringLiteral("ExternalFilter") << (frame ? frame->Condition() : QString());
    if (m_view && m_view->ViewBookmarksShown())
        params << QStringLiteral("GetBookmarkFilterStr") << m_view->ViewBookmarkCondition();
    params << QStringLiteral("GetFilterStrForTree") << ListServices().OwnerFilter(node);
    QString ids;
    // This also empties IDsCondition, so the records it names are added to this load and not to
    // the next.
    GetIDsCondition(ids);
    params << QStringLiteral("GetFilterStrDocIds") << ids;
    params << QStringLiteral("DateWPeriodBegin") << session->DateToStrSession(user.PeriodBegin)
           << QStringLiteral("DateWPeriodEnd") << session->DateToStrSession(user.PeriodEnd)
           << QStringLiteral("DateWork") << session->DateToStrSession(user.DateWork) << QStringLiteral("CurrentMol")
           << IDToStr(user.MolId) << QStringLiteral("CurrentMolOrg") << IDToStr(user.MolOrgId)
           << QStringLiteral("CurrentPdr") << IDToStr(user.PdrId) << QStringLiteral("CurrentOrg") << IDToStr(user.OrgId)
           << QStringLiteral("BaseCurrencyID") << IDToStr(user.BaseCurrencyId);
    if (m_generation.UserInListParams)
        params << QStringLiteral("CurrentUser") << IDToStr(user.UserId);
    AddSQLParams(params);

    // The parameters are rebuilt from nothing for each load, so one that the current filters no
    // longer use does not linger.
    m_sqlParams.Clear();
    AddWorkDateParams(m_sqlParams, user);
    // The IDs are bound as Float by way of a double, which holds whole numbers exactly up to 2^53.
    const std::pair<const char *, TObjectID> ids2[] = {{"CurrentMol", user.MolId},
                                                       {"CurrentPdr", user.PdrId},
                                                       {"CurrentOrg", user.OrgId},
                                                       {"BaseCurrencyID", user.BaseCurrencyId},
                                                       {"CurrentUser", user.UserId}};
    for (const auto &[name, id] : ids2)
        m_sqlParams.Ensure(TFieldType::Float, QString::fromLatin1(name))->Value = id.toDouble();
    // These values exist only after WhereCondition has run. Each one answers a ":name" left in the
    // condition text, so it must be set before the query is opened.
    for (auto it = m_boundLikeValues.cbegin(); it != m_boundLikeValues.cend(); ++it)
        m_sqlParams.SetValue(it.key(), it.value());
    return params;
}

// --- loading ---------------------------------------------------------------------------------

TDataSet *TListController::GridDataSet() const
{
    // Null means that no other dataset was set and the controller's own is in use. Callers compare
    // the result with m_dataset to learn whether rows are objects or query records.
    return m_gridDataSet ? m_gridDataSet : m_dataset.get();
}

void TListController::SetGridDataSet(TDataSet *dataSet)
{
    // Setting the same dataset again does not raise OnGridDataSetChanged, so a repeated load into
    // the same query doesn't make the listener bind its grid anew.
    if (m_gridDataSet == dataSet)
        return;
    m_gridDataSet = dataSet;
    if (OnGridDataSetChanged)
        OnGridDataSetChanged(dataSet);
}

// The order is fixed. The dataset lets go first, then the view is told while the pointer is still
// valid and can be matched against any lists it keeps, and only then is the list freed.
void TListController::FreeLoadedList()
{
    m_dataset->SetPDList(nullptr);
    if (m_loadedList) {
        if (m_view)
            m_view->ViewListFreed(m_loadedList);
        m_loadedList->Free();
    }
    m_loadedList = nullptr;
}

// The list attached before is not freed here, as it may still be kept elsewhere, for instance for
// another bookmark tab. The new list becomes the controller's own: FreeLoadedList or the
// destructor will free it. Null leaves the dataset closed.
void TListController::AttachList(TPDList *list)
{
    m_dataset->Close();
    m_dataset->SetPDList(list);
    m_loadedList = list;
    if (list)
        m_dataset->Open();
}

void TListController::ShowSingleObject(TPDObject *object)
{
    FreeLoadedList();
    // The list is created for the object's actual class, which may differ from ObjectClass().
    // SQLMode is switched off below, so later loads also work with objects until it is set again.
    m_loadedList = ListClass()->Create(Session(), &object->GetClass());
    m_loadedList->AppendObject(object);
    SQLMode = false;
    SetGridDataSet(m_dataset.get());
    m_dataset->SetPDList(m_loadedList);
    m_dataset->Open();
}

TPDList *TListController::BaseCreateDefaultList()
{
    // The condition is built before the list exists. The list is then held by a smart pointer
    // while it loads and is released to the caller only after LoadByFilter has succeeded.
    const QString condition = WhereCondition();
    TFWPtr<TPDList> list(ListClass()->Create(Session(), ObjectClass()));
    list->LoadByFilter(condition, ObjectClass());
    return list.release();
}

// Picks the source of the rows. A script file opens as a query in SQL mode and as an object list
// otherwise. Without a file, a nonzero ListNumber asks for the numbered list and zero for the
// default one. A script thus takes priority over ListNumber.
void TListController::BaseLoadList()
{
    // The old objects go before BeforeLoadList and before the new ones are read, so two full lists
    // are not held at once.
    if (!SQLMode)
        FreeLoadedList();
    Behaviour().BeforeLoadList();
    const QString script = SQLFileName();
    const bool present = SharedFilePresent(script);
    TParamsCxGrid *params = Params();
    const QVariant filter = params ? params->FilterValue : QVariant();
    if (present && SQLMode) {
        QStringList values = BuildSQLParams();
        AddSessionSQLParams(values);
        AddSQLParams(values);
        // The query is made once and reused by later loads, so the grid keeps the same dataset.
        if (!m_listQuery)
            m_listQuery.reset(NewSessionQuery());
        OpenSQLFileByPath(Session(), ObjectClass(), m_listQuery.get(), &values, filter, QStringLiteral("Filter"),
                          script, &m_sqlParams);
        SetGridDataSet(m_listQuery.get());
        // Detail levels are numbered from 1 and the queries from 0, hence k + 1. All of them get
        // the values and parameters of the main query, so they work under the same filter.
        for (int k = 0; k < m_detailQueries.size(); ++k) {
            OpenSQLFileByPath(Session(), ObjectClass(), m_detailQueries.at(k), &values, filter,
                              QStringLiteral("Filter"), DetailSQLFileName(k + 1), &m_sqlParams);
        }
        return;
    }
    if (present) {
        m_loadedList = TPDList::CreateBySQLFileName(Session(), ObjectClass(), filter, QStringLiteral("Filter"),
                                                    script);
    } else if (ListNumber != 0) {
        m_loadedList = CreateNumberedList();
    } else {
        m_loadedList = CreateDefaultList();
    }
    if (!m_gridDataSet)
        SetGridDataSet(m_dataset.get());
    m_dataset->Close();
    m_dataset->SetPDList(m_loadedList);
    if (m_loadedList)
        m_dataset->Open();
}

// Called from the action, and with parameters present, it clears the session's caches and loads
// anew through the behaviour. Otherwise it only closes and reopens the dataset. In both cases it
// returns to the record that was current. While ListEnabled is off it does nothing, which
// ForEachSelected uses.
void TListController::Refresh(bool fromAction)
{
    if (!ListEnabled)
        return;
    // A reload may put another dataset into the grid. The one whose controls were disabled is
    // remembered, so that EnableControls reaches the same object.
    TDataSet *before = GridDataSet();
    const bool disable = !(m_view && m_view->ViewFiltered());
    if (disable)
        before->DisableControls();
    QVariant kept;
    // A failure to read the current ID must not prevent the refresh. The position is then simply
    // not restored.
    try {
        kept = CurrentID();
    } catch (const Exception &) {
    }
    {
        // The inner block ends before LocateID, so the controls are already enabled when the
        // record is looked up. The guard also enables them when the load throws.
        auto enable = qScopeGuard([before, disable] {
            if (disable)
                before->EnableControls();
        });
        if (fromAction && Params()) {
            Session()->ClearCaches();
            LoadList();
        } else {
            TDataSet *data = GridDataSet();
            // The controller's own dataset can't be reopened before it has a list. A query has no
            // such condition.
            if (data != m_dataset.get() || m_dataset->PDList()) {
                data->Close();
                data->Open();
            }
        }
    }
    if (!kept.isNull())
        LocateID(kept);
    if (m_view)
        m_view->ViewListRefreshed();
}

// Null stands for no current record: a closed or empty dataset, no object, or a query without an
// ID column. Refresh takes that as nothing to return to.
QVariant TListController::CurrentID() const
{
    TDataSet *data = GridDataSet();
    if (!data || !data->Active() || data->IsEmpty())
        return QVariant();
    if (data == m_dataset.get()) {
        TPDObject *object = m_dataset->GetCurrentObject();
        return object ? QVariant::fromValue(object->GetID().toInt()) : QVariant();
    }
    const TField *field = data->FindField(QStringLiteral("ID"));
    return field ? field->AsVariant() : QVariant();
}

bool TListController::LocateID(const QVariant &id)
{
    TDataSet *data = GridDataSet();
    if (id.isNull() || !id.isValid() || !data->Active())
        return false;
    // In the controller's own dataset the ID is a TObjectID, while CurrentID and RowID hand out
    // plain numbers. The number has to be converted back, or the values compared would differ in
    // type.
    if (data == m_dataset.get())
        return m_dataset->Locate(QStringLiteral("ID"), QVariant::fromValue(TObjectID::fromInt(id.toLongLong())));
    return data->Locate(QStringLiteral("ID"), id);
}

bool TListController::LocateRecord(const QString &keyFields, const QVariant &keyValues)
{
    TDataSet *data = GridDataSet();
    if (!data->Active())
        return false;
    // A search by ID goes through LocateID for its type conversion and looks for an exact value.
    // Other keys match without regard to case and also by their beginning.
    if (keyFields.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
        return LocateID(keyValues);
    return data->Locate(keyFields, keyValues, TLocateOptions(TLocateOption::CaseInsensitive) | TLocateOption::PartialKey);
}

// Reads the ID without moving the current row. The row must exist, and in object mode the dataset
// must have a list, as neither is checked here.
QVariant TListController::RowID(int sourceRow) const
{
    TDataSet *data = GridDataSet();
    if (data == m_dataset.get()) {
        TPDObject *object = m_dataset->PDList()->GetItem(sourceRow);
        return object ? QVariant::fromValue(object->GetID().toInt()) : QVariant();
    }
    const TField *field = data->FindField(QStringLiteral("ID"));
    return field ? data->ValueAt(sourceRow, field) : QVariant();
}

TPDObject *TListController::CurrentObject() const
{
    // Query rows have no objects, so in SQL mode the answer is null. Edit therefore returns false
    // there.
    if (GridDataSet() != m_dataset.get() || !m_dataset->Active())
        return nullptr;
    return m_dataset->GetCurrentObject();
}

// --- rights ----------------------------------------------------------------------------------

bool TListController::AutoCommit() const
{
    TParamsCxGrid *params = Params();
    return params && params->AutoCommit;
}

// Without a tree node there is nothing to check against and the row is allowed. A closed dataset
// or a row out of range is refused. A row of the current user, or one whose owner is unknown, is
// allowed. For another's row the rights service decides, and if there is none the row is allowed.
bool TListController::HasRowRight(int sourceRow)
{
    TFormTreeNode *node = Node();
    if (!node)
        return true;
    TDataSet *data = GridDataSet();
    if (!data->Active() || sourceRow < 0 || sourceRow >= data->RecordCount())
        return false;
    QString owner;
    if (data == m_dataset.get()) {
        TPDObject *object = m_dataset->PDList()->GetItem(sourceRow);
        owner = object ? object->GetOwner() : QString();
    } else if (const TField *field = data->FindField(QStringLiteral("owner"))) {
        owner = data->ValueAt(sourceRow, field).toString();
    }
    if (owner.isEmpty() || owner.compare(ListServices().CurrentUserName(), Qt::CaseInsensitive) == 0)
        return true;
    IEditRights *rights = EditRights();
    return !rights || rights->HasEditRight(node, owner);
}

bool TListController::BaseHasRecordRight()
{
    if (!Node())
        return true;
    TDataSet *data = GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return false;
    return HasRowRight(data->CurrentRow());
}

bool TListController::BaseHasInsertRight()
{
    IEditRights *rights = EditRights();
    return ListServices().IsAdministrator() || !rights || rights->HasAddRight(Node());
}

bool TListController::BaseCheckInsertRight()
{
    // HasInsertRight only answers, while this method also tells the user why nothing will happen.
    // Use it for an action the user has just asked for.
    if (HasInsertRight())
        return true;
    FormMessage(sMs_Warning, sMs_Form_Base_No_Right_Add_Record);
    return false;
}

QString TListController::LockResultText(int lock)
{
    switch (lock) {
    // An empty text means that the lock was obtained. Any other result gives a reason that can be
    // put after the record's ID in a RefusedLine.
    case lrLocked:
        return QString();
    case 1:
        return sMs_Recod_Locked;
    case 2:
        return sMs_Recod_Deleted;
    case 3:
        return sMs_Recod_Modified;
    default:
        return QStringLiteral("запись не заблокирована");
    }
}

// --- record operations -----------------------------------------------------------------------

void TListController::SetupDatasetEvents()
{
    auto editing = [this](bool on) {
        // Starting to edit drops the selection. The listener is told afterwards and so sees it
        // already cleared.
        if (on)
            Selection().ClearSelection();
        if (OnEditingChanged)
            OnEditingChanged(on);
    };
    // The transaction has to begin before the row changes, so that the whole change can be undone
    // together.
    m_dataset->BeforeEdit = [this, editing](TDataSet *) {
        BeginRowTransaction();
        editing(true);
    };
    m_dataset->BeforeInsert = [this, editing](TDataSet *) {
        BeginRowTransaction();
        editing(true);
    };
    m_dataset->AfterPost = [this, editing](TDataSet *) {
        // Runs before the commit, so what the behaviour stores for the posted record belongs to
        // the same transaction.
        Behaviour().AfterPostRecord();
        EndRowTransaction(true);
        editing(false);
    };
    m_dataset->AfterCancel = [this, editing](TDataSet *) {
        EndRowTransaction(false);
        editing(false);
    };
    m_dataset->BeforeDelete = [this](TDataSet *) { BeginRowTransaction(); };
    m_dataset->AfterDelete = [this](TDataSet *) { EndRowTransaction(true); };
    m_dataset->OnNewRecord = [this](TDataSet *data) {
        TParamsCxGrid *params = Params();
        if (!params || params->DefaultField.isEmpty())
            return;
        // A default field that the dataset doesn't have is skipped without an error.
        if (TField *field = data->FindField(params->DefaultField))
            field->SetAsVariant(params->DefaultValue);
    };
}

// With automatic commit each change of a row is a transaction of its own:
// it begins when the row starts to change and ends when the row is posted,
// deleted or cancelled. A delete of several rows commits once, after the
// last (DeleteListRows): a commit would end the locks the other rows were
// checked with.
void TListController::BeginRowTransaction()
{
    // A transaction that is already open is kept, so this can be called again within one change.
    // While several rows are being deleted DeleteListRows holds a transaction of its own, and none
    // is opened here.
    if (AutoCommit() && !m_deletingRows && !m_rowTransaction)
        m_rowTransaction.emplace(Session());
}

void TListController::EndRowTransaction(bool commit)
{
    if (!AutoCommit() || m_deletingRows)
        return;
    // A change begun before the list knew of it (a lock taken first) ends
    // here all the same.
    BeginRowTransaction();
    if (commit)
        m_rowTransaction->Commit();
    // Dropping the guard without a commit undoes the change, which is how a cancelled row ends.
    m_rowTransaction.reset();
}

// True means that the row has gone into editing. If it was being edited already, the call posts it
// and returns false, so a second call closes the edit. A missing right throws, while a lock that
// can't be had returns false.
bool TListController::Edit()
{
    if (IsReadOnly() && !EditAllowedReadOnly())
        return false;
    TPDObject *object = CurrentObject();
    if (!object || !object->CanEdit())
        return false;
    if (m_dataset->IsEditing()) {
        m_dataset->Post();
        return false;
    }
    if (ChecksRights()) {
        if (!HasRecordRight())
            throw Exception(sMs_Form_Base_No_Right_Edit_Record);
        // A record without an ID has not been stored yet, so there is nothing to lock. The lock is
        // taken before the dataset starts editing, and a refusal leaves the row untouched.
        if (object->HasID() && !CheckLockResult(object->Lock()))
            return false;
    }
    m_dataset->Edit();
    return true;
}

bool TListController::Insert(bool copy)
{
    // Rows of a list script are stored by the descendants' record dialogs.
    if (GridDataSet() != m_dataset.get() || !m_dataset->Active())
        return false;
    if (IsReadOnly() || ViewOnly)
        return false;
    // A copy is a new record: it needs the insert right as much as an insert.
    if ((ChecksRights() || copy) && !CheckInsertRight())
        return false;
    TPDObject *source = nullptr;
    if (copy) {
        // Pending changes are posted first, so that the copy is made from a finished record. The
        // source is fetched before Append, which moves the current row to the new record.
        if (m_dataset->IsEditing())
            m_dataset->Post();
        source = CurrentObject();
        if (!source)
            return false;
    }
    m_dataset->DisableControls();
    auto enable = qScopeGuard([this] { m_dataset->EnableControls(); });
    m_dataset->Append();
    if (source) {
        // Assign fills the new object directly and not by way of the dataset's fields, so
        // RewriteFields has to follow it. The controls stay disabled until both are done.
        m_dataset->GetCurrentObject()->Assign(source);
        m_dataset->RewriteFields();
    }
    return true;
}

void TListController::Post()
{
    if (GridDataSet()->IsEditing())
        GridDataSet()->Post();
}

// Sorts the rows into those to delete and those refused. With a single row a missing right throws
// and a failed lock returns false, which ends the whole delete. With several rows each failure
// becomes a line in refused: if the second of three is locked, the first and third remain victims.
// In SQL mode the victims point at objects owned by loaded, so loaded has to outlive their use.
bool TListController::CheckDeleteRows(const QList<int> &rows, QList<TVictim> &victims, QStringList &refused,
                                      std::vector<TFWPtr<TPDObject>> &loaded)
{
    const bool sqlRows = GridDataSet() != m_dataset.get();
    const bool checks = ChecksRights();
    const bool single = rows.size() == 1;
    for (int row : rows) {
        const QVariant id = RowID(row);
        // The row is read again even in object mode: the list's copy does not
        // tell that another user deleted it meanwhile.
        TPDObject *object = nullptr;
        if (sqlRows || RereadsListRows()) {
            object = LoadDeletable(RowClass(), Session(), id, refused, loaded);
            if (!object)
                continue;
        }
        if (!sqlRows) {
            // In object mode the object read above served only as a check. The list's own object
            // replaces it here, because that is the one the dataset will delete.
            object = m_dataset->PDList()->GetItem(row);
            if (!object || !object->CanDelete()) {
                refused << RefusedLine(id, DeletionRefused());
                continue;
            }
        }
        if (checks && !HasRowRight(row)) {
            if (single)
                throw Exception(sMs_Form_Base_No_Right_Delete_Record);
            refused << RefusedLine(id, sMs_Form_Base_No_Right_Delete_Record);
            continue;
        }
        if (checks && object->HasID()) {
            const int lock = object->Lock();
            if (single && !CheckLockResult(lock))
                return false;
            if (!single && lock != lrLocked) {
                refused << RefusedLine(id, LockResultText(lock));
                continue;
            }
        }
        victims.append({id, object});
    }
    return true;
}

TPDObject *TListController::LoadDeletable(const TPDClass *rowClass, TDMSession *session, const QVariant &id,
                                          QStringList &refused, std::vector<TFWPtr<TPDObject>> &loaded)
{
    // The object is handed to loaded before anything else happens, so it is owned on every way
    // out, refusals included.
    loaded.emplace_back(rowClass->Create(session));
    TPDObject *object = loaded.back().get();
    const TObjectID wanted = IDFromValue(id);
    try {
        object->Load(wanted);
    } catch (const Exception &) {
        // A failed load is treated like a missing record. The object is cleared so that a partly
        // read one can't pass the comparison of IDs below.
        object->Clear();
    }
    // A missing record reads as no record at all, without an error.
    if (wanted.isNull() || object->GetID() != wanted) {
        refused << RefusedLine(id, sMs_Recod_Deleted);
        return nullptr;
    }
    if (!object->CanDelete()) {
        refused << RefusedLine(id, DeletionRefused());
        return nullptr;
    }
    return object;
}

QString TListController::RefusedLine(const QVariant &id, const QString &reason)
{
    return IDToStr(IDFromValue(id)) + QStringLiteral(": ") + reason;
}

void TListController::ReportRefused(const QStringList &refused)
{
    if (!refused.isEmpty())
        FormMessage(sMs_Warning, QStringLiteral("Не удалены записи:\n") + refused.join(QLatin1Char('\n')));
}

void TListController::DeleteObjects(TDMSession *session, const QList<TPDObject *> &objects, bool autoCommit,
                                    QStringList &refused)
{
    // With automatic commit the rows go in one transaction: a failure
    // rolls it back and is reported with the rows that were refused.
    try {
        // Declared inside the try block, so the guard is gone and the changes are undone before a
        // handler adds its line to refused. Without automatic commit the first error just ends the
        // loop, and undoing the earlier rows is up to whoever holds the transaction.
        std::optional<TTransactionGuard> transaction;
        if (autoCommit)
            transaction.emplace(session);
        for (TPDObject *object : objects) {
            object->BeforeDelete();
            object->Delete();
        }
        if (transaction)
            transaction->Commit();
    } catch (const EAbort &) {
        refused << QStringLiteral("ошибка удаления, изменения отменены");
    } catch (const Exception &error) {
        refused << error.message();
    }
}

void TListController::DeleteQueryRows(const QList<TVictim> &victims, QStringList &refused)
{
    QList<TPDObject *> objects;
    for (const TVictim &victim : victims)
        objects << victim.Object;
    DeleteObjects(Session(), objects, AutoCommit(), refused);
}

void TListController::DeleteListRows(const QList<TVictim> &victims)
{
    m_dataset->DisableControls();
    // Set only for several rows. A single row keeps its own transaction, begun and committed by
    // the dataset's BeforeDelete and AfterDelete handlers.
    m_deletingRows = victims.size() > 1;
    auto restore = qScopeGuard([this] {
        m_deletingRows = false;
        m_dataset->EnableControls();
    });
    // Several rows go together, or not at all when one of them fails.
    std::optional<TTransactionGuard> transaction;
    if (m_deletingRows && AutoCommit())
        transaction.emplace(Session());
    for (const TVictim &victim : victims) {
        // Rows are found by ID, since every deletion shifts the row numbers after it. A row that
        // can't be found any more is passed over.
        if (!LocateID(victim.ID))
            continue;
        TPDObject *object = m_dataset->GetCurrentObject();
        Behaviour().BeforeDeleteObject(object);
        object->BeforeDelete();
        m_dataset->Delete();
    }
    if (transaction)
        transaction->Commit();
}

bool TListController::ConfirmRowsDelete()
{
    return FormAsk(sMs_Question, sMs_Del_Question, TMsgKind::Confirmation, mbYes | mbNo, mbNo) == mrYes;
}

// Checks all rows, asks the user, asks the behaviour, deletes, reports the refusals and reloads,
// in that order. The result tells whether the behaviour allowed the deletion, not whether every
// row went: it can be true while some rows were refused.
bool TListController::Delete()
{
    if (IsReadOnly() || ViewOnly)
        return false;
    TDataSet *data = GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return false;
    const bool sqlRows = data != m_dataset.get();
    // A row being edited blocks the delete, unless the list edits automatically and is thus often
    // in that state.
    if (!sqlRows && data->IsEditing() && !IsAutoEdit())
        return false;
    const QList<int> rows = SelectedRows();
    if (rows.isEmpty())
        return false;

    // Every row is checked before anything is deleted: rights, CanDelete and
    // the lock. A row that fails stays and is reported; the others go.
    QList<TVictim> victims;
    QStringList refused;
    std::vector<TFWPtr<TPDObject>> loaded; // row objects created here (SQL mode)
    auto report = [&refused] { ReportRefused(refused); };
    if (!CheckDeleteRows(rows, victims, refused, loaded))
        return false;
    if (victims.isEmpty()) {
        report();
        return false;
    }
    if (ConfirmDelete && !ConfirmRowsDelete())
        return false;
    const bool allowed = Behaviour().AllowDelete();
    if (allowed) {
        if (sqlRows)
            DeleteQueryRows(victims, refused);
        else
            DeleteListRows(victims);
    }
    // The row objects are freed before the reload. From here on the pointers in victims must not
    // be used in SQL mode.
    loaded.clear();
    report();
    if (sqlRows)
        Refresh(true);
    else
        Reopen();
    return allowed;
}

// --- the selection ---------------------------------------------------------------------------

IListSelection &TListController::Selection() const
{
    return m_selection ? *m_selection : *m_ownSelection;
}

bool TListController::MultiSelect() const
{
    // The view decides first, then the parameters, then the controller's own flag. SetMultiSelect
    // writes to the last two, so they agree when the parameters go away.
    if (m_view)
        return m_view->ViewMultiSelect();
    TParamsCxGrid *params = Params();
    return params ? params->MultiSelect : m_multiSelect;
}

void TListController::SetMultiSelect(bool multi)
{
    m_multiSelect = multi;
    if (TParamsCxGrid *params = Params())
        params->MultiSelect = multi;
}

// Falls back to the current row when nothing is marked, so callers need not treat a single row
// apart. The list is empty only when there is no current row either.
QList<int> TListController::SelectedRows() const
{
    if (MultiSelect()) {
        const QList<int> rows = Selection().SelectedRows();
        if (!rows.isEmpty())
            return rows;
    }
    const int row = GridDataSet()->Active() ? GridDataSet()->CurrentRow() : -1;
    return row >= 0 ? QList<int>{row} : QList<int>{};
}

// Calls proc for each marked record, or for the current one when none is marked. In SQL mode proc
// gets an object loaded for that call, freed right after it, so proc must not keep the pointer.
void TListController::ForEachSelected(const QVariant &param, bool keepSelection, const TSelectedProc &proc,
                                       bool refreshAfter)
{
    TDataSet *data = GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    const bool multi = MultiSelect() && !Selection().SelectedRows().isEmpty();
    QList<QVariant> ids;
    // The IDs are collected before the first call, because proc may change the list and the row
    // numbers would no longer hold.
    for (int row : SelectedRows())
        ids << RowID(row);
    // Visiting the rows moves the current row, which would drop the selection.
    const std::function<void()> restoreSelection = Selection().KeepSelection();
    {
        const bool wasEnabled = ListEnabled;
        // With several rows a Refresh called from proc returns at once, so the list isn't reloaded
        // between records. The guard restores the former state even when proc throws, and does so
        // before the final Refresh below.
        if (multi)
            ListEnabled = false;
        auto restore = qScopeGuard([&] { ListEnabled = wasEnabled; });
        if (data != m_dataset.get()) {
            if (!multi)
                IDsCondition.clear();
            for (const QVariant &id : std::as_const(ids)) {
                LocateID(id);
                TFWPtr<TPDObject> object(RowClass()->Create(Session()));
                object->Load(IDFromValue(id));
                const QString column = Session()->GetDMObject(object.get())->GetIDFieldName();
                const QString term = column + QLatin1Char('=') + IDToStr(object->GetID());
                // Builds a condition such as "ID=5 or ID=7", which GetIDsCondition adds to the
                // next load. The column name comes from the session's own description of the
                // object.
                IDsCondition = IDsCondition.isEmpty() ? term : IDsCondition + QStringLiteral(" or ") + term;
                proc(object.get(), param);
            }
        } else {
            for (const QVariant &id : std::as_const(ids)) {
                // Several records have to be made current one by one, and one that can't be found
                // is skipped. A single record is current already.
                if (multi && !LocateID(id))
                    continue;
                if (TPDObject *object = m_dataset->GetCurrentObject())
                    proc(object, param);
            }
        }
    }
    if (!keepSelection)
        Selection().ClearSelection();
    else if (multi)
        restoreSelection();
    if (refreshAfter)
        Refresh(true);
}

// Gives a text such as "5, 7, 9", fit for an SQL "in" list. Unlike SelectedRows it doesn't fall
// back to the current row: with nothing marked, or an unknown field, the text is empty, and the
// caller has to handle that.
QString TListController::GetSelectedIDs(const QString &fieldName)
{
    TDataSet *data = GridDataSet();
    const TField *field = data->FindField(fieldName);
    const QList<int> rows = Selection().SelectedRows();
    if (!field || rows.isEmpty())
        return QString();
    QStringList ids;
    for (int row : rows)
        ids << IDToStr(IDFromValue(data->ValueAt(row, field)));
    return ids.join(QStringLiteral(", "));
}

// The shape of the result depends on the mode. Without multiple selection it is the value of the
// current row, and with it a list of such values, even for one row. For the key "a;b" each row is
// itself a list of two values. No key field gives a null value.
QVariant TListController::SelectedValue(const std::function<bool(QVariant &)> &custom)
{
    TParamsCxGrid *params = Params();
    const QString keyField = params ? params->KeyField : QString();
    if (keyField.isEmpty())
        return QVariant();
    const bool byID = keyField.compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0;
    TDataSet *data = GridDataSet();
    // Several key fields ("a;b;c") give each row as the list of their values.
    const QStringList names = keyField.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    // A row of -1 means the current record. The ID is taken from CurrentID or RowID, so that
    // object lists give the same plain number as queries do.
    const auto fieldValue = [&](const QString &name, int row) -> QVariant {
        if (name.trimmed().compare(QLatin1String("ID"), Qt::CaseInsensitive) == 0)
            return row < 0 ? CurrentID() : RowID(row);
        const TField *field = data->FindField(name.trimmed());
        return !field ? QVariant() : row < 0 ? field->AsVariant() : data->ValueAt(row, field);
    };
    const auto rowValue = [&](int row) -> QVariant {
        if (byID || names.size() <= 1)
            return fieldValue(keyField, row);
        QVariantList values;
        for (const QString &name : names)
            values << fieldValue(name, row);
        return values;
    };
    if (!MultiSelect())
        return rowValue(-1);
    QVariant value;
    // The caller's function may supply the value itself. It is asked only with multiple selection,
    // and when it returns false its value is ignored.
    if (custom && custom(value))
        return value;
    const QList<int> selected = Selection().SelectedRows();
    QVariantList values;
    if (selected.isEmpty()) {
        values.append(rowValue(-1));
        return values;
    }
    // Goes from the last marked row to the first: rows 2, 5 and 7 give the values of 7, 5 and 2.
    for (auto it = selected.crbegin(); it != selected.crend(); ++it)
        values.append(rowValue(*it));
    return values;
}
