/*
 * Holds the filter values of the vertical grid as a two-column tree: captions left, values right,
 * parameters grouped under categories. BuildRows fills a flat row vector whose positions serve as
 * the internal ids of the model indexes, and m_paramRows leads from a parameter number to its row.
 * The delegate edits through the model, which stores with SetValue and announces with ChangeValue;
 * these are separate steps, so code can alter a row without reporting a user change. The free
 * routines pick, check, clear and resolve values, keeping each reference row's text in step with
 * its identifier or picks.
 */
#include "filter_grid.h"

#include "editors/qrb_edits.h"
#include "editors/qrb_reference_edits.h"
#include "filter_object.h"
#include "filter_picks.h"
#include "fw_variant.h"
#include "form_dialogs.h"
#include "fw_dm.h"
#include "fw_pdobject.h"
#include "fw_ptr.h"
#include "reference_pickers.h"
#include "script/shared_data.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPalette>

namespace {

// Captions of the built-in categories. The first heads an ordinary parameter list, the other two
// split a list of constants into personal and common ones.
const QString TopCategoryCaption = QStringLiteral("Выберите значения фильтров");
const QString PersonalCaption = QStringLiteral("1. Личные");
const QString CommonCaption = QStringLiteral("2. Общие");

// Only a QVariantList counts as an array; a QStringList does not.
bool IsArray(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList;
}

// An array is represented by its first element, taken recursively: [["a", 1], 2] gives "a" and an
// empty array gives empty text. Booleans become the fixed words "True" and "False", so False is
// not mistaken for an empty value.
QString ValueText(const QVariant &value)
{
    if (IsArray(value)) {
        const QVariantList items = value.toList();
        return items.isEmpty() ? QString() : ValueText(items.first());
    }
    if (value.typeId() == QMetaType::Bool)
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    return Variant::ToString(value);
}

} // namespace

// One line of the tree. Its position in m_rows is its identity: parent, children, m_paramRows and
// the model indexes all refer to it by that number, so rows may not be removed or reordered
// between resets.
struct TFilterGridModel::Row
{
    int param = -1; // -1: a category row
    // Position of the parent in m_rows, -1 for a top-level row.
    int parent = -1;
    std::vector<int> children;
    QString name;
    QString caption;
    QString hint;
    int icon = -1;
    QVariant value;
    // Text shown in place of the value, such as the name behind a lookup key. When empty, the
    // value's own text is shown.
    QString display;
    QStringList items;
    TFilterRowStyle style = TFilterRowStyle::Normal;
    // 1 while a pick for this row is running, which keeps ResolveFilterRowText from acting;
    // otherwise 0.
    int tag = 0;
};

TFilterGridModel::TFilterGridModel(QObject *parent) : QAbstractItemModel(parent), TFilterRows(TFilterLayout::Grid) {}

TFilterGridModel::~TFilterGridModel() = default;

// Sends no model signals, so callers must bracket it with beginResetModel and endResetModel.
void TFilterGridModel::Reset()
{
    m_rows.clear();
    m_top.clear();
    m_paramRows.clear();
    m_lookups.clear();
}

// Rebuilds the whole tree within one model reset. Constants go under the personal or common
// category, other parameters under the category parameter that precedes them in the list. If a
// setting or a query raises, the model is left empty but consistent and the exception goes on to
// the caller.
void TFilterGridModel::BuildRows(TpdReportInfoBaseList *params, TDMSession *session)
{
    beginResetModel();
    Reset();
    SetParams(params);
    SetSession(session);
    // Appends a row, links it to its parent or the top level, and returns its position. Rows are
    // only ever appended, so positions given out earlier stay valid.
    auto addRow = [this](int parent, const QString &name, const QString &caption) {
        auto row = std::make_unique<Row>();
        row->parent = parent;
        row->name = name;
        row->caption = caption;
        const int at = int(m_rows.size());
        m_rows.push_back(std::move(row));
        if (parent < 0)
            m_top.push_back(at);
        else
            m_rows[std::size_t(parent)]->children.push_back(at);
        return at;
    };
    try {
        auto *constants = dynamic_cast<TpdReportInfoConstList *>(params);
        int personal = -1, common = -1, top = -1, latest = -1;
        if (constants) {
            personal = addRow(-1, QString(), PersonalCaption);
            common = addRow(-1, QString(), CommonCaption);
            m_rows[std::size_t(personal)]->style = m_rows[std::size_t(common)]->style = TFilterRowStyle::Category;
            // Sorting has to come before the companions and the loop: both work by parameter
            // number, and a later sort would attach them to the wrong parameters.
            constants->Sort(QStringLiteral("Task;IsGlobal;Weight"));
        } else {
            top = addRow(-1, QString(), TopCategoryCaption);
            m_rows[std::size_t(top)]->style = TFilterRowStyle::Category;
        }
        BuildCompanions();
        const int count = Count();
        // Category parameters keep the -1, so the value methods treat them as having no row.
        m_paramRows.assign(std::size_t(count), -1);
        m_lookups.resize(std::size_t(count));
        int number = 1;
        for (int i = 0; i < count; ++i) {
            TpdReportInfoBase *param = Param(i);
            const int kind = Kind(i);
            const bool global = constants && static_cast<TpdReportInfoConst *>(param)->IsGlobal() == 1;
            if (kind == rpLookup) {
                // The setting has up to six parts separated by "^". Parts left out come through as
                // empty strings, since value() tolerates an index past the end.
                const QStringList items = param->Setting().split(QLatin1Char('^'));
                m_lookups[std::size_t(i)] = std::make_unique<TLookupComboSetup>(SetupLookupEditorRow(
                    session, items.value(0), items.value(1), items.value(2), items.value(3), items.value(4),
                    items.value(5), param->Filter()));
            }
            if (kind == rpCategory) {
                // A category row keeps param at -1, which is how the model, delegate and view
                // recognise it. Among constants it hangs under personal or common, and it does not
                // collect the parameters that follow it.
                const int at = addRow(constants ? (global ? common : personal) : -1, param->NameEng(), param->Name());
                m_rows[std::size_t(at)]->hint = param->Info();
                m_rows[std::size_t(at)]->style = TFilterRowStyle::Category;
                if (!constants)
                    latest = at;
                continue;
            }
            // Parameters listed before the first category parameter fall under the general top
            // category.
            const int parent = constants ? (global ? common : personal) : (latest >= 0 ? latest : top);
            // Numbers run on across categories, and category rows take none. The third parameter,
            // if required, reads "3. Name*".
            QString caption = QString::number(number++) + QStringLiteral(". ") + param->Name();
            if (param->NotNull())
                caption += QLatin1Char('*');
            const int at = addRow(parent, param->NameEng(), caption);
            Row &row = *m_rows[std::size_t(at)];
            row.param = i;
            row.hint = param->Info();
            if (auto *line = dynamic_cast<TpdReportInfoLine *>(param))
                row.icon = line->IconIndex();
            if (kind == rpEnum)
                row.items = param->Setting().split(QLatin1Char(','));
            if (kind == rpReferenceDropDown) {
                const QStringList setting = param->Setting().split(QLatin1Char(','));
                // Both a table part and a field part are needed; with fewer the drop-down list
                // stays empty.
                if (setting.size() >= 2)
                    FillStringsFromTable(session, setting.at(0).trimmed(), setting.at(1).trimmed(), param->Filter(),
                                         DropDownIDs(i), row.items);
            }
            m_paramRows[std::size_t(i)] = at;
        }
    } catch (...) {
        // The reset must be ended even on failure, or attached views would wait for it forever.
        // Clearing first makes sure they find no half-built rows.
        Reset();
        endResetModel();
        throw;
    }
    endResetModel();
}

// Valid only for indexes of this model made since the last reset, because the internal id is used
// as a position without a range check.
TFilterGridModel::Row *TFilterGridModel::RowAt(const QModelIndex &index) const
{
    if (!index.isValid())
        return nullptr;
    return m_rows[std::size_t(index.internalId())].get();
}

// Gives -1 for a number out of range and for category parameters. The value, style and tag methods
// rely on this to ignore such numbers quietly.
int TFilterGridModel::ParamRow(int param) const
{
    if (param < 0 || std::size_t(param) >= m_paramRows.size())
        return -1;
    return m_paramRows[std::size_t(param)];
}

// Qt wants the position among siblings, not the one in m_rows, so it is searched for. Reading the
// parent without a check relies on BuildRows placing each parameter row under a category.
QModelIndex TFilterGridModel::IndexOfParam(int param, int column) const
{
    const int at = ParamRow(param);
    if (at < 0)
        return QModelIndex();
    const Row &row = *m_rows[std::size_t(at)];
    const auto &siblings = m_rows[std::size_t(row.parent)]->children;
    const int position = int(std::find(siblings.begin(), siblings.end(), at) - siblings.begin());
    return createIndex(position, column, quintptr(at));
}

int TFilterGridModel::ParamOf(const QModelIndex &index) const
{
    const Row *row = RowAt(index);
    return row ? row->param : -1;
}

QString TFilterGridModel::RowCaption(int param) const
{
    const int at = ParamRow(param);
    return at < 0 ? QString() : m_rows[std::size_t(at)]->caption;
}

// A number without a row reports the category style.
TFilterRowStyle TFilterGridModel::RowStyle(int param) const
{
    const int at = ParamRow(param);
    return at < 0 ? TFilterRowStyle::Category : m_rows[std::size_t(at)]->style;
}

void TFilterGridModel::SetRowStyle(int param, TFilterRowStyle style)
{
    const int at = ParamRow(param);
    // Setting the same style again sends no signal, which spares the view needless repaints when
    // the required rows are checked repeatedly.
    if (at < 0 || m_rows[std::size_t(at)]->style == style)
        return;
    m_rows[std::size_t(at)]->style = style;
    emit dataChanged(IndexOfParam(param, 0), IndexOfParam(param, 1));
}

int TFilterGridModel::RowTag(int param) const
{
    const int at = ParamRow(param);
    return at < 0 ? 0 : m_rows[std::size_t(at)]->tag;
}

void TFilterGridModel::SetRowTag(int param, int tag)
{
    const int at = ParamRow(param);
    if (at >= 0)
        m_rows[std::size_t(at)]->tag = tag;
}

// Null for parameters of other kinds. The model keeps ownership, and the next BuildRows frees the
// setup, so the pointer should not be stored.
TLookupComboSetup *TFilterGridModel::Lookup(int param) const
{
    if (param < 0 || std::size_t(param) >= m_lookups.size())
        return nullptr;
    return m_lookups[std::size_t(param)].get();
}

// --- values ---

QString TFilterGridModel::Text(int index) const
{
    const int at = ParamRow(index);
    return at < 0 ? QString() : ValueText(m_rows[std::size_t(at)]->value);
}

QVariant TFilterGridModel::Value(int index) const
{
    const int at = ParamRow(index);
    return at < 0 ? QVariant() : m_rows[std::size_t(at)]->value;
}

QString TFilterGridModel::DisplayText(int index) const
{
    const int at = ParamRow(index);
    if (at < 0)
        return QString();
    const Row &row = *m_rows[std::size_t(at)];
    return row.display.isEmpty() ? ValueText(row.value) : row.display;
}

// Stores and repaints but does not call ChangeValue; that is left to callers acting for the user.
// The display text is replaced together with the value, so an old name can't stay beside a new
// key.
void TFilterGridModel::SetValue(int index, const QVariant &value, const QString &display)
{
    const int at = ParamRow(index);
    if (at < 0)
        return;
    Row &row = *m_rows[std::size_t(at)];
    row.value = value;
    row.display = display;
    emit dataChanged(IndexOfParam(index, 0), IndexOfParam(index, 1));
}

// Empty text becomes an invalid value. An unset check row therefore differs from one set to False,
// which matters to the check of required rows.
void TFilterGridModel::SetText(int index, const QString &text)
{
    if (Kind(index) == rpCheck)
        SetValue(index, text.isEmpty() ? QVariant() : QVariant(FilterTextToBool(text)));
    else
        SetValue(index, text.isEmpty() ? QVariant() : QVariant(text));
}

QStringList TFilterGridModel::Items(int index) const
{
    const int at = ParamRow(index);
    return at < 0 ? QStringList() : m_rows[std::size_t(at)]->items;
}

// Empties value and display text only. The identifier or picks of a reference row are kept
// elsewhere and must be cleared separately, as ClearFilterGrid does.
void TFilterGridModel::ClearValue(int index)
{
    SetValue(index, QVariant());
}

// --- item model ---

QModelIndex TFilterGridModel::index(int row, int column, const QModelIndex &parent) const
{
    if (row < 0 || column < 0 || column > 1)
        return QModelIndex();
    const std::vector<int> &rows = parent.isValid() ? RowAt(parent)->children : m_top;
    if (std::size_t(row) >= rows.size())
        return QModelIndex();
    return createIndex(row, column, quintptr(rows[std::size_t(row)]));
}

// A parent index is always in column 0, as Qt expects of tree models. Its row is the parent's
// place among its own siblings, which may lie one level down, because a category of constants sits
// under personal or common.
QModelIndex TFilterGridModel::parent(const QModelIndex &child) const
{
    const Row *row = RowAt(child);
    if (!row || row->parent < 0)
        return QModelIndex();
    const int parentAt = row->parent;
    const Row &parentRow = *m_rows[std::size_t(parentAt)];
    const std::vector<int> &siblings =
        parentRow.parent < 0 ? m_top : m_rows[std::size_t(parentRow.parent)]->children;
    const int position = int(std::find(siblings.begin(), siblings.end(), parentAt) - siblings.begin());
    return createIndex(position, 0, quintptr(parentAt));
}

int TFilterGridModel::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    // Only column 0 has children, by Qt's convention; otherwise the same subtree would appear
    // under the value cell too.
    if (parent.column() != 0)
        return 0;
    return int(RowAt(parent)->children.size());
}

int TFilterGridModel::columnCount(const QModelIndex &) const
{
    return 2;
}

QVariant TFilterGridModel::data(const QModelIndex &index, int role) const
{
    const Row *row = RowAt(index);
    if (!row)
        return QVariant();
    const int kind = row->param >= 0 ? Kind(row->param) : rpCategory;
    switch (role) {
    case Qt::DisplayRole:
        if (index.column() == 0)
            return row->caption;
        // A check row shows just its box, and a category has nothing in the value column.
        if (row->param < 0 || kind == rpCheck)
            return QVariant();
        return DisplayText(row->param);
    case Qt::EditRole:
        // Editing sees the raw value, while the display role may show a name in its place.
        return index.column() == 1 ? row->value : QVariant(row->caption);
    case Qt::CheckStateRole:
        if (index.column() == 1 && kind == rpCheck && row->param >= 0)
            return row->value.toBool() ? Qt::Checked : Qt::Unchecked;
        return QVariant();
    case Qt::ToolTipRole:
        return row->hint.isEmpty() ? QVariant() : QVariant(row->hint);
    case Qt::ForegroundRole:
        // The error colour applies to caption and value alike, so an empty required row still
        // shows red through its caption.
        if (row->style == TFilterRowStyle::Error)
            return QColor(Qt::red);
        if (row->style == TFilterRowStyle::Category)
            return QColor(Qt::black);
        return QVariant();
    case Qt::BackgroundRole:
        if (row->style == TFilterRowStyle::Category)
            return QApplication::palette().color(QPalette::Inactive, QPalette::Highlight).lighter(150);
        return QApplication::palette().color(QPalette::ToolTipBase);
    case Qt::FontRole:
        if (row->param < 0) {
            QFont font;
            font.setBold(true);
            return font;
        }
        return QVariant();
    default:
        return QVariant();
    }
}

// Accepts only the value cell of a parameter row. Ticking a box stores and announces the change;
// edited text is in addition reported through textEdited, so that a typed name can be looked up.
bool TFilterGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    Row *row = RowAt(index);
    if (!row || row->param < 0 || index.column() != 1)
        return false;
    if (role == Qt::CheckStateRole) {
        SetValue(row->param, value.toInt() == Qt::Checked);
    } else if (role == Qt::EditRole) {
        // An unchanged value counts as success but announces nothing, so the filter is not marked
        // as changed.
        if (Variant::Equals(row->value, value))
            return true;
        SetValue(row->param, value, row->display);
        ChangeValue(row->param);
        emit textEdited(row->param);
        return true;
    } else {
        return false;
    }
    ChangeValue(row->param);
    return true;
}

// Check rows are checkable but not editable, as the box itself takes the click and createEditor
// has no editor for them. Captions and categories can only be selected.
Qt::ItemFlags TFilterGridModel::flags(const QModelIndex &index) const
{
    const Row *row = RowAt(index);
    if (!row)
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (row->param < 0 || index.column() != 1)
        return result;
    if (Kind(row->param) == rpCheck)
        return result | Qt::ItemIsUserCheckable;
    return result | Qt::ItemIsEditable;
}

// --- delegate ---

TFilterGridDelegate::TFilterGridDelegate(TFilterGrid *grid) : QStyledItemDelegate(grid), m_grid(grid) {}

// The editor follows the parameter kind; a null result means the cell can't be edited. Single
// references, addresses and files get one button, multiple references two.
QWidget *TFilterGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                           const QModelIndex &index) const
{
    TFilterGridModel *model = m_grid->Model();
    const int param = model->ParamOf(index);
    if (param < 0)
        return nullptr;
    auto buttonEdit = [this, parent, param](int buttons) {
        return CreateFilterButtonEdit(parent, buttons, [this, param](int b) {
            // OnButton is looked up at the time of the press, so a handler installed after the
            // editor was created still works.
            if (m_grid->OnButton)
                m_grid->OnButton(param, b);
        });
    };
    switch (model->Kind(param)) {
    case rpReference:
    case rpURL:
    case rpFile:
        return buttonEdit(1);
    case rpReferenceMulti:
        return buttonEdit(2);
    case rpDate:
        return new TqrbcxDateEdit(parent);
    case rpTime: {
        auto *edit = new TqrbcxTimeEdit(parent);
        edit->setDisplayFormat(QStringLiteral("HH:mm"));
        return edit;
    }
    case rpCheck:
        return nullptr;
    case rpEnum:
    case rpReferenceDropDown: {
        auto *combo = new QComboBox(parent);
        combo->addItems(model->Items(param));
        return combo;
    }
    case rpLookup: {
        auto *combo = new QComboBox(parent);
        if (TLookupComboSetup *lookup = model->Lookup(param); lookup && lookup->List) {
            TDataSet *list = lookup->List.get();
            // Only the first listed field is shown: "NAME;CODE" shows NAME. The key goes in as
            // item data, again just its first field, with ID assumed when none is given.
            const QString shown = lookup->ListFieldNames.split(QLatin1Char(';')).value(0);
            const QString key = lookup->KeyFieldNames.isEmpty() ? QStringLiteral("ID") : lookup->KeyFieldNames;
            // Moves the cursor of the shared data set, which may stand at the end after an earlier
            // editor, hence the return to the first record.
            list->First();
            while (!list->Eof()) {
                combo->addItem(Variant::ToString(list->FieldByName(shown)->AsVariant()),
                               list->FieldByName(key.split(QLatin1Char(';')).value(0))->AsVariant());
                list->Next();
            }
        }
        return combo;
    }
    case rpNumber:
    case rpCalculator:
    case rpString:
    case rpHyperlink:
    case rpMask:
    default:
        return new TqrbcxEdit(parent);
    }
    Q_UNUSED(option);
}

void TFilterGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    TFilterGridModel *model = m_grid->Model();
    const int param = model->ParamOf(index);
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // A lookup is matched by key, since the stored value is not the visible name. An unset or
        // unknown value gives -1, which leaves the combo box without a selection.
        if (model->Kind(param) == rpLookup)
            combo->setCurrentIndex(combo->findData(model->Value(param)));
        else
            combo->setCurrentIndex(combo->findText(model->Text(param)));
    } else if (auto *time = qobject_cast<QTimeEdit *>(editor)) {
        // "H:mm" reads hours with or without a leading zero, so both "8:05" and "08:05" are
        // accepted. Empty text gives an invalid time, which the editor ignores.
        time->setTime(QTime::fromString(model->Text(param), QStringLiteral("H:mm")));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        line->setText(model->Text(param));
    }
}

// Reads the editor back by its type. A lookup yields the key as value and the name as display
// text; for the other kinds the display text stays empty, so the value itself is shown.
void TFilterGridDelegate::setModelData(QWidget *editor, QAbstractItemModel *, const QModelIndex &index) const
{
    TFilterGridModel *model = m_grid->Model();
    const int param = model->ParamOf(index);
    QVariant value;
    QString display;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        if (model->Kind(param) == rpLookup) {
            value = combo->currentData();
            display = combo->currentText();
        } else {
            value = combo->currentText();
        }
    } else if (auto *time = qobject_cast<QTimeEdit *>(editor)) {
        value = time->time().toString(QStringLiteral("HH:mm"));
    } else if (auto *line = qobject_cast<QLineEdit *>(editor)) {
        QString text = line->text();
        // A date mask nobody filled in holds only dots and blanks and must count as empty.
        // remove() changes the text itself, so the full text is read again in the other branch.
        if (model->Kind(param) == rpDate && text.remove(QLatin1Char('.')).trimmed().isEmpty())
            text.clear();
        else
            text = line->text();
        value = text.isEmpty() ? QVariant() : QVariant(text);
    }
    // Opening and leaving an editor without a change must not mark the filter as changed or drop
    // the stored display text.
    if (Variant::Equals(model->Value(param), value))
        return;
    model->SetValue(param, value, display);
    model->ChangeValue(param);
}

// --- view ---

TFilterGrid::TFilterGrid(QWidget *parent) : QTreeView(parent)
{
    setObjectName(QStringLiteral("VGridSettings"));
    m_model = new TFilterGridModel(this);
    setModel(m_model);
    setItemDelegate(new TFilterGridDelegate(this));
    // A cell opens for editing as soon as it becomes current, without a double click.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setAlternatingRowColors(false);
    header()->hide();
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    header()->resizeSection(0, 180);
    // Category rows take the whole width; every category stays open.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        const std::function<void(const QModelIndex &)> span = [&](const QModelIndex &parent) {
            for (int r = 0; r < m_model->rowCount(parent); ++r) {
                const QModelIndex index = m_model->index(r, 0, parent);
                if (m_model->ParamOf(index) < 0) {
                    setFirstColumnSpanned(r, parent, true);
                    // Categories can be nested, as with constants, so the walk goes down into each
                    // one.
                    span(index);
                }
            }
        };
        span(QModelIndex());
        expandAll();
    });
    connect(m_model, &TFilterGridModel::focusRequested, this, [this](const QModelIndex &index) {
        setCurrentIndex(index);
        scrollTo(index);
    });
}

// --- routines ---

void PickFilterRowObject(TFilterGridModel &model, int param)
{
    if (param < 0 || model.Kind(param) != rpReference)
        return;
    const QString text = model.Text(param);
    model.SetRowTag(param, 1);
    // The tag is taken back in a destructor so that it is also cleared when the pick raises; a tag
    // left at 1 would switch off name lookup for the row.
    struct TagBack
    {
        TFilterGridModel &model;
        int param;
        ~TagBack() { model.SetRowTag(param, 0); }
    } tagBack{model, param};
    TpdReportInfoBase *info = model.Param(param);
    TFilterSetting setting = TFilterSetting::Parse(info->Setting());
    // With three or more items the companion's setting takes the place of the one parsed here.
    if (setting.ItemCount >= 3 && model.Object(param))
        setting = model.Object(param)->Setting();
    const QString condition = ApplyFilterTemplate(model, info->Filter(), text);
    PickSingleReference(model, param, setting.TreeNum, setting.DisplayField, setting.TreeFilterName, condition,
                        true);
}

void PickFilterRowObjects(TFilterRows &rows, int param, int button, TDMSession *session)
{
    if (param < 0 || rows.Kind(param) != rpReferenceMulti)
        return;
    TpdReportInfoBase *info = rows.Param(param);
    // Button 1 opens the value-choice form with the filter as written; the book behind button 0
    // gets it with the row's text worked in.
    const QString condition = button == 1 ? info->Filter() : ApplyFilterTemplate(rows, info->Filter(), rows.Text(param));
    PickMultipleReferences(rows, param, button, condition, session);
}

void PickFilterRowFile(TFilterGridModel &model, int param)
{
    const QString path = ChooseFilterFile(model.Text(param));
    if (path.isEmpty())
        return;
    model.SetText(param, path);
    model.ChangeValue(param);
}

// Marks required rows without a value and returns false if there are any. It changes rows without
// calling ChangeValue, so it can run from a valueChanged handler without triggering itself.
bool CheckRequiredFilterRows(TFilterGridModel &model, bool showBalloon)
{
    bool result = true;
    // Goes from last to first because each missing row asks for the focus and the last request
    // wins. With rows 1 and 4 missing, the focus ends on row 1.
    for (int i = model.Count() - 1; i >= 0; --i) {
        const int kind = model.Kind(i);
        if (kind == rpCategory)
            continue;
        model.SetRowStyle(i, TFilterRowStyle::Normal);
        if (!model.Param(i)->NotNull())
            continue;
        bool missing = false;
        if (kind == rpReference) {
            // What counts is the picked record, not the text: a typed name without an identifier
            // is no value, and it is removed so the row does not look filled in.
            missing = !model.HasRowID(i);
            if (missing)
                model.ClearValue(i);
        } else if (kind == rpReferenceMulti) {
            missing = !model.Object(i) || !model.Object(i)->HasPicks();
            if (missing)
                model.ClearValue(i);
        } else {
            // A check row set to False has the text "False" and passes; one never touched is empty
            // and is reported.
            missing = model.Text(i).isEmpty();
        }
        if (!missing)
            continue;
        if (showBalloon)
            ShowTrayHint(QStringLiteral("Заполните обязательные поля"),
                         QStringLiteral("Не заполнено поле \"") + model.RowCaption(i) + QLatin1Char('"'), 3);
        model.SetRowStyle(i, TFilterRowStyle::Error);
        emit model.focusRequested(model.IndexOfParam(i));
        result = false;
    }
    return result;
}

// Empties the rows together with their identifiers and picks, then marks required ones at once
// without a hint. ChangeValue is not called, so the caller has to mark the filter as changed.
void ClearFilterGrid(TFilterGridModel &model)
{
    for (int i = model.Count() - 1; i >= 0; --i) {
        const int kind = model.Kind(i);
        if (kind == rpCategory)
            continue;
        model.ClearValue(i);
        if (kind == rpReference)
            model.SetRowID(i, QStringLiteral("0"));
        if (kind == rpReferenceMulti && model.Object(i))
            model.Object(i)->ClearPicks();
        model.SetRowStyle(i, TFilterRowStyle::Normal);
        if (model.Param(i)->NotNull()) {
            model.SetRowStyle(i, TFilterRowStyle::Error);
            // The backward loop leaves the focus on the topmost required row.
            emit model.focusRequested(model.IndexOfParam(i));
        }
    }
}

// Takes the key only for reference rows, whose text can't be erased apart from the record behind
// it. False leaves the key to the ordinary editor.
bool HandleFilterGridDeleteKey(TFilterRows &rows, int param)
{
    if (param < 0)
        return false;
    const int kind = rows.Kind(param);
    if (kind == rpReferenceMulti && rows.Object(param))
        rows.Object(param)->ClearPicks();
    else if (kind == rpReference)
        rows.SetRowID(param, QStringLiteral("0"));
    else
        return false;
    rows.ClearValue(param);
    // Announced last, so that handlers find identifier, picks and text already cleared.
    rows.ChangeValue(param);
    return true;
}

bool HandleFilterGridEnterKey(TFilterGrid &grid, int param)
{
    // The -1 stands for no parameter and matches none of the kinds below, so Kind() is not asked
    // about an invalid number.
    const int kind = param < 0 ? -1 : grid.Model()->Kind(param);
    if (kind != rpReference && kind != rpReferenceMulti && kind != rpURL && kind != rpFile)
        return false;
    if (grid.OnButton)
        grid.OnButton(param, 0);
    return true;
}

// Turns a name typed into a reference row into a record. A match stores the identifier and shows
// the record's own display text; otherwise the user may choose from the book. A row whose pick is
// still running is skipped.
void ResolveFilterRowText(TFilterGridModel &model, int param)
{
    if (param < 0 || model.RowTag(param) == 1)
        return;
    const int kind = model.Kind(param);
    if (kind != rpReference && kind != rpReferenceMulti)
        return;
    const QString text = model.Text(param);
    TpdReportInfoBase *info = model.Param(param);
    // Lookup by name needs a setting of exactly five comma-separated items, as in "a,b,c,d,e";
    // other rows keep the text as typed.
    if (text.isEmpty() || info->Setting().split(QLatin1Char(',')).size() != 5)
        return;
    TFilterObject *object = model.Object(param);
    if (!object || !object->PDClass())
        return;
    // The typed text replaces an earlier pick: no match means no record, not
    // the one picked before.
    const TObjectID id =
        ResolveReferenceID(model.Session(), object->TreeNum(), object->Option(), text, TObjectID(), QVariant(), false);
    if (!id.isNull()) {
        model.SetRowID(param, IDToStr(id));
        const TFWPtr<TPDObject> record(object->PDClass()->CreateById(model.Session(), id));
        const QString shown = Variant::ToString(GetPropValueByPath(record.get(), object->DisplayField()));
        // Replaces the typed text with the record's. SetText does not emit textEdited, so the
        // lookup does not start again.
        model.SetText(param, shown);
        return;
    }
    // The identifier is dropped before the question is asked, so no answer can leave the earlier
    // record attached to the unmatched text.
    model.SetRowID(param, QStringLiteral("0"));
    const bool pick = FormAsk(QStringLiteral("Вопрос"),
                              info->Name() + QLatin1Char(' ') + text + QStringLiteral(" не найдена. Выбрать из справочника?"),
                              TMsgKind::Confirmation, mbYes | mbNo)
                      == mrYes;
    // Cleared whatever the answer, so a refused or abandoned choice leaves an empty row, not a
    // name without a record.
    model.ClearValue(param);
    if (pick)
        PickSingleReference(model, param, object->TreeNum(), object->DisplayField(), object->TreeFilterName(),
                            QString(), true);
}
