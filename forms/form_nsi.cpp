/*
 * Two grid forms for small reference books, and their registration. TFormBaseNSI2 shows the rows
 * of one book out of a shared table: TableName tells which, WhereCondition filters by it, and the
 * OnNewRecord hook writes it into new rows. The book's entry in the catalogue file supplies the
 * window title and says which other book the NsiName button picks from. TFormBaseNsiInfo edits
 * that catalogue, and the Settings text it stores is what the NsiName button later takes apart.
 * Both forms design their columns in the constructor, before FormCreate and FormShow adjust them.
 */
#include "form_nsi.h"

#include "dataset/fw_dataset.h"
#include "form_ref_grid.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_rights.h"
#include "grid/grid_view.h"
#include "list/list_services.h"
#include "dataset/pd_list_dataset.h"
#include "reference_pickers.h"
#include "report/report_settings_grid.h"
#include "settings/fw_report_info.h"

#include <QStyle>

namespace {

// Columns of a form's own design: caption, field, band.
struct TDesignedColumn
{
    const char *caption;
    const char *field;
    // Index of the grid band: in TFormBaseNSI2, 0 is "Справочник" and 1 is "Описание".
    int band;
};

bool IsListAdmin(TFormTreeNode *node)
{
    return ListServices().IsAdministrator() || ListServices().IsTreeNodeAdmin(node);
}

} // namespace

const TPDClass *RequiredPDClass(const QString &className)
{
    const TPDClass *pdClass = FindPDClass(className);
    if (!pdClass)
        throw Exception(QStringLiteral("Класс %1 не найден").arg(className));
    return pdClass;
}

// --- TFormBaseNSI2 ---

TFormBaseNSI2::TFormBaseNSI2(QWidget *owner) : TFormBaseCxGrid(owner)
{
    setWindowTitle(QStringLiteral("Справочник"));
    TGridView *grid = Grid();
    // Band 0 must exist before it is read and renamed below; the band added after it then gets
    // index 1, which the column table counts on.
    if (grid->BandCount() == 0)
        grid->AddBand(TGridBand());
    TGridBand first = grid->Band(0);
    first.Caption = QStringLiteral("Справочник");
    grid->SetBand(0, first);
    TGridBand second;
    second.Caption = QStringLiteral("Описание");
    grid->AddBand(second);
    static const TDesignedColumn columns[] = {
        {"Код", "Kod", 0},           {"Наименование", "Name", 0}, {"Примечание", "Info", 0},
        {"Справочник", "NsiName", 0}, {"Фильтр 1", "NsiFilter1", 0}, {"Фильтр 2", "NsiFilter2", 0},
        {"Фильтр 3", "NsiFilter3", 0}, {"Фильтр 4", "NsiFilter4", 0}, {"Фильтр 5", "NsiFilter5", 0},
        {"Иконка", "IconIndex", 0},   {"ID", "ID", 1},               {"Владелец", "Owner", 1},
        {"Время изменения", "ChangeTime", 1}, {"Таблица", "TableName", 1}, {"GUID", "GUID", 1},
        {"NsiID", "NsiID", 1},
    };
    for (const TDesignedColumn &column : columns)
        grid->MoveColumn(AddDesignedColumn(QString::fromUtf8(column.caption), QString::fromLatin1(column.field)),
                         column.band);
    // Looked up once every column is in its band; the click handler and FormShow work with these
    // numbers.
    m_kodColumn = grid->FindColumn(QStringLiteral("Kod"));
    m_nsiNameColumn = grid->FindColumn(QStringLiteral("NsiName"));
    m_iconColumn = grid->FindColumn(QStringLiteral("IconIndex"));
    SetGridColumnKind(grid, m_nsiNameColumn, TGridColumnKind::Button);
    SetGridColumnKind(grid, m_iconColumn, TGridColumnKind::Image);
    grid->SetColumnReadOnly(grid->FindColumn(QStringLiteral("GUID")), true);
    grid->SetColumnVisible(grid->FindColumn(QStringLiteral("NsiID")), false);
    connect(grid, &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column == m_nsiNameColumn)
            Guarded([this] { NsiNameButtonClick(); });
    });
}

// Defined here because the header only declares TpdNsiInfoList, while releasing m_nsiList needs
// the full type.
TFormBaseNSI2::~TFormBaseNSI2() = default;

// The rows of the book shown; a numbered list is the book's default list.
class TFormBaseNSI2::TBehaviour : public TListBehaviour
{
public:
    explicit TBehaviour(TFormBaseNSI2 *form) : TListBehaviour(form), m_nsi(form) {}

    // Looked up by name at each call and never null: an unregistered class raises an exception
    // instead.
    const TPDClass *ObjectClass() const override { return RequiredPDClass(QStringLiteral("TpdFormBaseNsi")); }
    TPDList *CreateNumberedList() override { return CreateDefaultList(); }

    // The book's condition is added to the inherited one, so both must hold. A form without a node
    // adds nothing and is not limited to one book.
    QString WhereCondition() override
    {
        QString result = TListBehaviour::WhereCondition();
        if (m_nsi->HasNode())
            result += QStringLiteral(" and table_name = ") + SQLQuoted(m_nsi->TableName());
        return result;
    }

    void AfterPostRecord() override
    {
        TListBehaviour::AfterPostRecord();
        GiveIdentifierCode(m_nsi);
    }

private:
    TFormBaseNSI2 *m_nsi;
};

std::unique_ptr<TListBehaviour> TFormBaseNSI2::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

void TFormBaseNSI2::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    // New rows belong to the book shown.
    auto inherited = ListController().Dataset()->OnNewRecord;
    // The handler found here is kept in the lambda and runs first, so the book's name is written
    // last and replaces what that handler may have put into TableName.
    ListController().Dataset()->OnNewRecord = [this, inherited](TDataSet *data) {
        if (inherited)
            inherited(data);
        if (!HasNode())
            return;
        // FindField gives null for a dataset without this field, and the row is then left as it
        // is.
        if (TField *field = data->FindField(QStringLiteral("TableName")))
            field->SetAsVariant(TableName());
    };
}

QString TFormBaseNSI2::TableName() const
{
    // Either way a missing source, be it the grid parameters or the node, gives an empty name and
    // not an error.
    if (ListController().ListNumber != 0) {
        TParamsCxGrid *params = GridParams();
        return params ? params->FilterValue.toString() : QString();
    }
    TFormTreeNode *node = ListNode();
    return node ? node->FilterName() : QString();
}

TpdNsiInfo *TFormBaseNSI2::NsiInfo()
{
    if (m_nsiInfoRead)
        return m_nsiInfo;
    // Set before the search, so the file is read at most once for this method: a search that found
    // nothing is not repeated, and later calls return null straight away.
    m_nsiInfoRead = true;
    TFormTreeNode *node = ListNode();
    // The result points into this list, so the form keeps the list as long as it may hand the
    // entry out.
    m_nsiList.reset(TpdNsiInfoList::CreateFromFile(GetSession(), GetNsiListFileName(GetSession())));
    const QString table = TableName();
    for (int i = 0; i < m_nsiList->GetCount() && !m_nsiInfo; ++i) {
        TpdNsiInfo *info = m_nsiList->GetNsiInfo(i);
        // Name and node number must both match: an entry with the right filter but TreeNum 1001 is
        // passed over on node 1000. Without a node nothing matches.
        if (info->FilterName() == table && node && info->TreeNum() == node->Num())
            m_nsiInfo = info;
    }
    return m_nsiInfo;
}

void TFormBaseNSI2::FormShow()
{
    TFormBaseCxGrid::FormShow();
    Guarded([this] {
        TGridView *grid = Grid();
        TFormTreeNode *node = ListNode();
        const bool admin = IsListAdmin(node);
        grid->SetColumnReadOnly(m_kodColumn, !admin);
        if (ListController().ListNumber == 0) {
            // A separate search from NsiInfo: here the filter name alone decides, whatever node
            // the entry gives, and the list is released as soon as the captions are set.
            TpdNsiInfoList *list = TpdNsiInfoList::CreateFromFile(GetSession(), GetNsiListFileName(GetSession()));
            const QString filterName = node ? node->FilterName() : QString();
            bool found = false;
            for (int i = 0; i < list->GetCount() && !found; ++i) {
                TpdNsiInfo *info = list->GetNsiInfo(i);
                if (info->FilterName() != filterName)
                    continue;
                // The first match ends the search, even when it has no note to put into the band's
                // caption.
                found = true;
                setWindowTitle(info->Name());
                if (!info->Info().isEmpty()) {
                    TGridBand band = grid->Band(0);
                    band.Caption = info->Info();
                    grid->SetBand(0, band);
                }
            }
            // The entries go with the list, so only the found flag is used after this. With no
            // entry, the node's own name becomes the title.
            list->Free();
            if (!found && node)
                setWindowTitle(node->Name());
        }
        if (!ListController().SQLMode) {
            TpdNsiInfo *info = NsiInfo();
            // The button needs the entry's Settings to know where to pick from, so without them
            // the whole column is hidden.
            grid->SetColumnVisible(m_nsiNameColumn, info && !info->Settings().isEmpty());
            grid->SetColumnVisible(m_kodColumn, admin);
        }
        // The icon column offers "no image" and every image of the form's list.
        TGridColumn icon = grid->Column(m_iconColumn);
        // Emptied first, so that showing the form again does not double the choices. With 3 images
        // the values become -1, 0, 1, 2.
        icon.Items.clear();
        icon.Items.append({-1, QString(), -1});
        for (int i = 0; i < grid->ImageCount(); ++i)
            icon.Items.append({i, QString(), i});
        // The items were changed in a local copy of the column; this call hands them to the grid.
        grid->UpdateColumn(m_iconColumn, icon);
    });
}

void TFormBaseNSI2::NsiNameButtonClick()
{
    TpdNsiInfo *info = NsiInfo();
    const QString settings = info ? info->Settings() : QString();
    const QStringList parts = settings.split(QLatin1Char(','));
    // Two or three parts separated by commas are accepted: the first is the book, the third the
    // field, and the second is only counted here. An absent or empty setting splits into one part
    // and is refused.
    if (parts.size() < 2 || parts.size() > 3)
        throw Exception(QStringLiteral("Неверная настройка ") + settings);
    TDataSet *data = ListController().GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    bool ok = false;
    // A first part that is not a number leaves ok false, and book 0 is asked for below.
    const int bookNum = parts.at(0).trimmed().toInt(&ok);
    // A setting without a field picks by the book's name.
    const QString field = parts.size() == 3 && !parts.at(2).trimmed().isEmpty() ? parts.at(2).trimmed()
                                                                              : QStringLiteral("Name");
    TSelectParams params;
    params.Session = GetSession();
    // Field names and values run in parallel, and the choice comes back in the same order.
    // "7000,TpdX,Kod" gives the key "ID;Kod", "7000,TpdX" gives "ID;Name".
    params.KeyField = QStringLiteral("ID;") + field;
    params.KeyValue = QVariantList{data->FieldByName(QStringLiteral("NsiID"))->AsVariant(),
                                   data->FieldByName(QStringLiteral("NsiName"))->AsVariant()};
    params.ReadOnly = true;
    params.ListNumber = 0;
    params.FilterValue = QString();
    if (!SelectFromReferenceBook(ok ? bookNum : 0, params))
        return;
    const QVariantList chosen = params.KeyValue.toList();
    if (chosen.size() < 2)
        return;
    // A row already being edited or inserted takes the values as it stands. Nothing is posted
    // here, so the change stays pending.
    if (!data->IsEditing())
        data->Edit();
    data->FieldByName(QStringLiteral("NsiID"))->SetAsVariant(chosen.at(0));
    data->FieldByName(QStringLiteral("NsiName"))->SetAsVariant(chosen.at(1));
}

// --- TFormBaseNsiInfo ---

TFormBaseNsiInfo::TFormBaseNsiInfo(QWidget *owner) : TFormBaseCxGrid(owner)
{
    setWindowTitle(QStringLiteral("Настройка базовых справочников"));
    ListController().SetClasses(&TpdNsiInfo::Class(), &TpdNsiInfoList::Class());
    static const TDesignedColumn columns[] = {
        {"Название", "Name", 0},
        {"Примечание", "Info", 0},
        {"Фильтр", "FilterName", 0},
        {"Номер узла", "TreeNum", 0},
        {"Справочник", "Settings", 0},
    };
    for (const TDesignedColumn &column : columns)
        AddDesignedColumn(QString::fromUtf8(column.caption), QString::fromLatin1(column.field));
    m_settingsColumn = Grid()->FindColumn(QStringLiteral("Settings"));
    SetGridColumnKind(Grid(), m_settingsColumn, TGridColumnKind::Button);
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int) {
        if (column == m_settingsColumn)
            Guarded([this] { SettingsButtonClick(); });
    });
}

void TFormBaseNsiInfo::FormCreate()
{
    TFormBaseCxGrid::FormCreate();
    // A number other than 0 makes this a numbered list, whose rows come from CreateNumberedList of
    // the behaviour below.
    ListController().ListNumber = 1;
    // The catalogue is not exchanged: its export and import stay hidden.
    for (const char *name : {"aExchangeExport", "aExchangeExportFull", "aExchangeImport"})
        if (QAction *action = Action(QString::fromLatin1(name)))
            action->setVisible(false);
    SaveRowsWhenPosted(this);
}

namespace {

// The catalogue is read from "Nsi.list"; posting a row writes the file back.
class TNsiInfoBehaviour : public TListBehaviour
{
public:
    using TListBehaviour::TListBehaviour;

    TPDList *CreateNumberedList() override
    {
        return TpdNsiInfoList::CreateFromFile(List().Session(), GetNsiListFileName(List().Session()));
    }
};

} // namespace

std::unique_ptr<TListBehaviour> TFormBaseNsiInfo::CreateBehaviour()
{
    return std::make_unique<TNsiInfoBehaviour>(this);
}

void TFormBaseNsiInfo::SettingsButtonClick()
{
    TDataSet *data = ListController().GridDataSet();
    if (!data->Active() || data->IsEmpty())
        return;
    QString setting;
    // Asked before the row is touched: a cancelled pick does not even put it into edit.
    if (!PickBookField(GetSession(), setting))
        return;
    if (!data->IsEditing())
        data->Edit();
    data->FieldByName(QStringLiteral("Settings"))->SetAsVariant(setting);
}

void RegisterNsiForms()
{
    const std::pair<const TFormClass *, const char *> forms[] = {
        {&TFormBaseNSI2::Class(), "Базовый справочник"},
        {&TFormBaseNsiInfo::Class(), "Настройка отчетов"},
    };
    for (const auto &[formClass, caption] : forms)
        if (!FindFormClass(formClass->ClassName()))
            RegisterFormClass(*formClass, QString::fromUtf8(caption));
}
