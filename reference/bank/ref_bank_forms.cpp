/*
 * Builds the screens for banks, correspondent accounts and the accounts of organisations: three
 * grid lists and one bank card. Each list's constructor places its columns and declares the
 * dataset fields; FormCreate then adds bands, menus or handlers. A nested behaviour class turns
 * the list number and filter value into the list to load, and for the two account lists also into
 * defaults for a new row. Buttons and menu items act on the current row: they pick a reference
 * into it or open a bank. The organisations' list also remembers a typed bank code, which feeds
 * its code button and the card.
 */
#include "bank/ref_bank_forms.h"

#include "dataset/pd_list_dataset.h"
#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_ptr.h"
#include "grid/grid_view.h"
#include "list/list_params.h"
#include "bank/ref_bank_acc.h"
#include "bank/ref_banks.h"
#include "nsi/ref_id_variant.h"
#include "reference_pickers.h"
#include "shell_session.h"
#include "sql/sql_file_list.h"
#include "sql/sql_object.h"
#include "txt/fw_codepage.h"

#include <QAction>
#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QFrame>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStyleOptionTab>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Passed both to the pickers and to the record opener, so choosing a bank and opening one stay on
// the same book.
const int BanksBook = 6021;

// The element of an array value (the value itself for element 0 of a single one).
QVariant Element(const QVariant &value, int index)
{
    // QList::value gives an invalid QVariant for an index past the end, so a short array reads as
    // missing elements instead of failing. A single value "A" behaves like an array of one:
    // element 0 is "A", element 1 is invalid.
    if (Variant::IsArray(value))
        return value.toList().value(index);
    return index == 0 ? value : QVariant();
}

// A tab bar that draws each caption 3 pixels right of and below the top left
// corner of its tab.
class TOwnerDrawnTabBar : public QTabBar
{
public:
    using QTabBar::QTabBar;

protected:
    // The base paintEvent is not called, so whatever is to be seen on the bar has to be drawn
    // here. The style draws the shape from an option whose text was cleared, and the caption
    // follows on top of it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int i = 0; i < count(); ++i) {
            QStyleOptionTab option;
            initStyleOption(&option, i);
            option.text.clear();
            style()->drawControl(QStyle::CE_TabBarTabShape, &option, &painter, this);
            const QRect rect = tabRect(i);
            // Only the left and top edges move: a tab spanning x 100 to 179 gives its text the
            // span 103 to 179.
            painter.drawText(rect.adjusted(3, 3, 0, 0), Qt::AlignLeft | Qt::AlignTop, tabText(i));
        }
    }
};

// A drop-down box that hands its text over when it closes.
class TMemoDropDown : public QFrame
{
public:
    // Qt::Popup makes a click outside close the box, and that closing leads to hideEvent, where
    // the text is handed over. There is no separate way to cancel: whatever the memo holds at that
    // moment is passed on.
    TMemoDropDown(QWidget *owner, const QString &text, std::function<void(const QString &)> onClose)
        : QFrame(owner, Qt::Popup), m_onClose(std::move(onClose))
    {
        // Closing the box also deletes it, so a pointer to it is good only until then.
        setAttribute(Qt::WA_DeleteOnClose);
        setFrameShape(QFrame::Box);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(1, 1, 1, 1);
        m_memo = new QPlainTextEdit(this);
        m_memo->setObjectName(QStringLiteral("mmDropDown"));
        m_memo->setPlainText(text);
        layout->addWidget(m_memo);
        // The caller gives focus to the box itself; the proxy passes it on to the memo so that
        // typing can start at once.
        setFocusProxy(m_memo);
    }

protected:
    void hideEvent(QHideEvent *event) override
    {
        // std::exchange empties the callback before it runs, so another hide event, even one the
        // callback itself causes, hands nothing over a second time. The memo still exists here,
        // because the deletion on close comes after the hiding.
        if (m_onClose)
            std::exchange(m_onClose, nullptr)(m_memo->toPlainText());
        QFrame::hideEvent(event);
    }

private:
    QPlainTextEdit *m_memo;
    std::function<void(const QString &)> m_onClose;
};

class TOwnerDrawnTabs : public QTabWidget
{
public:
    // QTabWidget::setTabBar is protected and has to be called before the first tab is added, hence
    // a subclass that does it in its constructor.
    explicit TOwnerDrawnTabs(QWidget *parent) : QTabWidget(parent) { setTabBar(new TOwnerDrawnTabBar(this)); }
};

// The bank a row refers to, opened through the bank book.
void OpenBankRecord(TDMSession *session, TObjectID bankId)
{
    // An empty reference opens nothing, so callers may pass the identifier of a row without a bank
    // as it stands.
    if (!bankId.isNull())
        EditReferenceRecord(session, BanksBook, bankId);
}

} // namespace

// Resolves typed text by the number of banks that match it. None shows notFound and returns a
// default result, exactly one is taken without asking, and two or more open the bank book with
// listNum as the list number and the text as the filter value. The identifier is meant to be used
// only when the outcome is Chosen.
TTypedBank BankOfTypedText(TDMSession *session, const QString &query, const QString &text, const QString &notFound,
                           int listNum)
{
    TFWPtr<TpdBanksList> banks(TpdBanksList::CreateLike(session, query, text));
    if (banks->GetCount() == 0) {
        FormMessage(QStringLiteral("Предупреждение"), notFound, TMsgKind::Warning);
        return {};
    }
    if (banks->GetCount() == 1)
        return {TTypedBank::Chosen, banks->GetItem(0)->GetID()};
    TSelectParams params;
    params.ListNumber = listNum;
    params.FilterValue = text;
    params.Session = session;
    if (!SelectFromReferenceBook(BanksBook, params))
        return {TTypedBank::Cancelled, TObjectID()};
    // The picker returns the choice in the same params object it was given, so the identifier is
    // read from KeyValue after the call.
    return {TTypedBank::Chosen, IDFromValue(params.KeyValue)};
}

// The picker buttons of both account lists come through here. The list number and the filter
// belong together, since the book's own behaviour class decides what a filter means for a given
// number.
void PickIntoRow(TDMSession *session, TDataSet *data, int book, const QString &target, int listNum,
                 const QVariant &filter)
{
    // No refresh list: writing the shown values back would run the look-up
    // of a typed bank name or code, and the other paths are read only.
    PickReferenceValueFiltered(session, data, book, target, QString(), listNum, filter, QString(), false);
}

// Creates the dataset's fields from the properties of the class, then adds a string field for each
// dotted path that leads through a reference, such as Bank.Name. The paths are no properties of
// the class itself, so the loop over the meta object would not find them.
void DeclareFields(TPDListDataset *data, const QMetaObject *meta, const QStringList &paths, const QStringList &typed)
{
    // A dataset that has fields is left alone, so a repeated call cannot double them; the paths of
    // such a call are ignored as well.
    if (data->FieldCount() > 0)
        return;
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        // A property a class declares again (the bank's code) is one field:
        // the most derived declaration's.
        if (meta->indexOfProperty(property.name()) != i)
            continue;
        const TFieldType type = TPDListDataset::FieldTypeOf(property);
        // A property without a WRITE accessor becomes a read-only field, since nothing could take
        // the value. BankAcc of an account declares SetBankAcc and therefore stays editable.
        if (type != TFieldType::Unknown)
            data->AddField(QString::fromLatin1(property.name()), type)->SetReadOnly(!property.isWritable());
    }
    // The tag sets the paths listed in typed apart, 1 against 0. The organisations' list names
    // Bank.Kod and Bank.Name there, the two fields that get an OnValidate handler in its
    // FormCreate; the other two lists leave the argument out.
    for (const QString &path : paths)
        data->AddField(path, TFieldType::String)->SetTag(typed.contains(path) ? 1 : 0);
}

void PlaceColumn(TGridView *grid, int column, int band, TGridColumnKind kind, bool readOnly, bool visible)
{
    // Bands missing up to the wanted one are added without captions. With one band present, asking
    // for band 2 adds bands 1 and 2; FormCreate gives the captions later.
    while (grid->BandCount() <= band)
        grid->AddBand(TGridBand());
    // The column is changed as a copy, so without the UpdateColumn at the end the grid would keep
    // its old settings. Whatever is not set here, such as the caption and field name, goes back
    // unchanged.
    TGridColumn value = grid->Column(column);
    value.Band = band;
    value.Kind = kind;
    value.ReadOnly = readOnly;
    value.Visible = visible;
    grid->UpdateColumn(column, value);
}

// --- the bank card ---

TFormBankDlg::TFormBankDlg(QWidget *owner) : TFormNsiDlg(owner)
{
    setWindowTitle(QStringLiteral("Карточка банка"));
    AddEdit(QStringLiteral("Краткое наименование"), QStringLiteral("ShortName"));
    m_pages = new TOwnerDrawnTabs(ClientArea());
    m_pages->setObjectName(QStringLiteral("pcBank"));
    FormLayout()->addRow(m_pages);
    auto *russian = new QWidget(m_pages);
    // AddPageEdit casts the page's layout to QFormLayout without a check, so each page must have
    // this layout before its first edit is added.
    russian->setLayout(new QFormLayout);
    m_pages->addTab(russian, QStringLiteral("Реквизиты по русски"));
    auto *latin = new QWidget(m_pages);
    latin->setLayout(new QFormLayout);
    m_pages->addTab(latin, QStringLiteral("Реквизиты на латинице"));

    AddPageEdit(russian, QStringLiteral("Наименование"), QStringLiteral("Name"));
    AddPageEdit(russian, QStringLiteral("Адрес"), QStringLiteral("Adress"));
    AddPageEdit(russian, QStringLiteral("Код"), QStringLiteral("Kod"));
    AddPageEdit(russian, QStringLiteral("Город"), QStringLiteral("City.Name"), true);
    AddPageEdit(russian, QStringLiteral("Страна"), QStringLiteral("Country.Name"), true);
    auto *korr = new QCheckBox(QStringLiteral("Является корреспондентом"), russian);
    korr->setObjectName(QStringLiteral("cbIsKorrBank"));
    korr->setToolTip(QStringLiteral("Является банком-корреспондентом"));
    static_cast<QFormLayout *>(russian->layout())->addRow(QString(), korr);
    // The box is not bound to the dataset. A toggle writes 1 or 0 straight into the working copy,
    // and AfterOpenEditing sets the box from it; without a working copy a toggle changes nothing.
    connect(korr, &QCheckBox::toggled, this, [this](bool checked) {
        Guarded([&] {
            if (auto *bank = dynamic_cast<TpdBanks *>(WorkingCopy()))
                bank->SetIsKorrBank(checked ? 1 : 0);
        });
    });
    AddPageEdit(russian, QStringLiteral("К/C"), QStringLiteral("Acc"));

    AddPageEdit(latin, QStringLiteral("Name"), QStringLiteral("NameEng"));
    AddPageEdit(latin, QStringLiteral("City"), QStringLiteral("City.NameLat"), true);
    AddPageEdit(latin, QStringLiteral("Adress"), QStringLiteral("AdressEng"));
    AddPageEdit(latin, QStringLiteral("SWIFT"), QStringLiteral("Swift"));
    AddPageEdit(latin, QStringLiteral("Country"), QStringLiteral("Country.NameLat"), true);
    AddAdminRows();
}

// Binds an edit to one field of the head dataset and adds it as a row of the page. The object name
// is "ed" plus the field without its dots, so City.Name becomes edCityName. ShowCountry looks the
// edits up by these names and skips those it does not find, so a changed field path would stop the
// refresh silently.
TqrbDBEdit *TFormBankDlg::AddPageEdit(QWidget *page, const QString &caption, const QString &field, bool readOnly)
{
    auto *edit = new TqrbcxDBEdit(page);
    edit->setObjectName(QStringLiteral("ed") + QString(field).remove(QLatin1Char('.')));
    edit->SetDataSource(DatasetHead());
    edit->SetDataField(field);
    // This is what the layout receives in the end: the bare edit, or the container that withButton
    // puts around the edit and its button.
    QWidget *row = edit;
    // An edit with a button beside it.
    const auto withButton = [&](const std::function<void()> &onClick) {
        row = new QWidget(page);
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        edit->setParent(row);
        layout->addWidget(edit);
        auto *button = new QToolButton(row);
        button->setObjectName(QStringLiteral("bt") + edit->objectName());
        layout->addWidget(button);
        // The lambda keeps its own copy of onClick, because the parameter is a reference that ends
        // with this call while the connection lives as long as the button.
        connect(button, &QToolButton::clicked, this, [this, onClick] { Guarded(onClick); });
        return button;
    };
    if (field == QLatin1String("Name") || field == QLatin1String("NameEng")) {
        withButton([this, edit] { DropDownMemo(edit); })->setArrowType(Qt::DownArrow);
    } else if (field.startsWith(QLatin1String("City."))) {
        // The city is chosen with the button; what is typed is never stored.
        withButton([this] { PickCity(); })->setText(QStringLiteral("..."));
    }
    // Only the edit becomes read-only, so the button beside a city still works although its text
    // cannot be typed. The country rows have no button at all: their text follows from the bank's
    // references, and the tint marks them.
    if (readOnly) {
        edit->SetReadOnly(true);
        if (field.startsWith(QLatin1String("Country.")))
            edit->setStyleSheet(QStringLiteral("background-color: #FFFFE0"));
    }
    static_cast<QFormLayout *>(page->layout())->addRow(caption, row);
    m_pageEdits << edit;
    return edit;
}

// Searches only the edits AddPageEdit has made, so the short name above the pages is not found
// here. An unknown name gives null, which ShowCountry tests for.
TqrbDBEdit *TFormBankDlg::PageEdit(const QString &name) const
{
    for (TqrbDBEdit *edit : m_pageEdits) {
        if (edit->objectName() == name)
            return edit;
    }
    return nullptr;
}

void TFormBankDlg::AfterOpenEditing()
{
    TFormNsiDlg::AfterOpenEditing();
    if (auto *bank = dynamic_cast<TpdBanks *>(WorkingCopy())) {
        // A bank opened to be added is stored already (saved for the card):
        // OK keeps it even when nothing was changed, only Cancel takes it away.
        if (GetEditMode() == emAdd)
            bank->SetModified(true);
        auto *box = findChild<QCheckBox *>(QStringLiteral("cbIsKorrBank"));
        // Signals are blocked because setChecked would emit toggled, and the handler would write
        // the value back into a bank the user has not touched. Only the value 1 ticks the box.
        QSignalBlocker block(box);
        box->setChecked(bank->IsKorrBank() == 1);
    }
}

// Opens the text of an edit in a larger box right below it. Returns null, and opens nothing, when
// the edit is read-only or the card is only being viewed; otherwise the box returned deletes
// itself on closing.
QWidget *TFormBankDlg::DropDownMemo(TqrbDBEdit *edit)
{
    if (edit->ReadOnly() || GetEditMode() == emView)
        return nullptr;
    // The edit may be destroyed while the box is open. The QPointer then reads as null and the
    // text is dropped instead of being written to a dead widget.
    QPointer<TqrbDBEdit> target(edit);
    auto *popup = new TMemoDropDown(edit, edit->text(), [target](const QString &text) {
        if (!target || text == target->text())
            return;
        target->setText(text);
        // In Qt, setText does not count as a user's edit and sends no textEdited, so the signal is
        // emitted by hand to make the new text pass for typed input. Unchanged text has returned
        // above and therefore does not touch the record.
        emit target->textEdited(text);
    });
    popup->resize(MemoDropDownWidth, 120);
    // A popup is a window of its own and is placed in screen coordinates, hence mapToGlobal. For
    // an edit 24 pixels high the box starts 24 pixels below the edit's top left corner.
    popup->move(edit->mapToGlobal(QPoint(0, edit->height())));
    popup->show();
    popup->setFocus();
    return popup;
}

void TFormBankDlg::PickCity()
{
    auto *bank = dynamic_cast<TpdBanks *>(WorkingCopy());
    if (!bank || GetEditMode() == emView)
        return;
    TSelectParams params;
    params.Session = GetSession();
    // KeyValue works in both directions: it goes in with the present city and comes back with the
    // chosen one. When the picker is cancelled, SetCity is not called and the bank keeps its city.
    params.KeyValue = IDVar(bank->CityId());
    if (SelectFromReferenceBook(6028, params))
        SetCity(IDFromValue(params.KeyValue));
}

// Writes to the working copy directly, past the bound edits, and so has to let ShowCountry refresh
// the texts that depend on the city. A null identifier empties the two city edits.
void TFormBankDlg::SetCity(TObjectID cityId)
{
    auto *bank = dynamic_cast<TpdBanks *>(WorkingCopy());
    if (!bank)
        return;
    bank->SetCityId(cityId);
    ShowCountry();
}

void TFormBankDlg::ShowCountry()
{
    auto *bank = dynamic_cast<TpdBanks *>(WorkingCopy());
    if (!bank)
        return;
    // The identifiers are tested before City() and Country() are dereferenced; a missing reference
    // gives an empty text, which also wipes what an earlier city has left in the edit.
    const bool city = !bank->CityId().isNull();
    const bool country = !bank->CountryId().isNull();
    // The names on the left must match the object names AddPageEdit builds from the field paths.
    const QPair<const char *, QString> texts[] = {
        {"edCityName", city ? bank->City()->Name() : QString()},
        {"edCityNameLat", city ? bank->City()->NameLat() : QString()},
        {"edCountryName", country ? bank->Country()->Name() : QString()},
        {"edCountryNameLat", country ? bank->Country()->NameLat() : QString()},
    };
    for (const auto &[name, text] : texts) {
        if (TqrbDBEdit *edit = PageEdit(QString::fromLatin1(name))) {
            // These texts are derived from the references, so signals stay blocked to keep the
            // listeners of the edit from taking them for something typed.
            QSignalBlocker block(edit);
            edit->setText(text);
        }
    }
}

// --- the bank list ---

TFormBanks::TFormBanks(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdBanks::Class(), &TpdBanksList::Class(), &TFormBankDlg::Class())
{
    setWindowTitle(QStringLiteral("Банки"));
    // Band 0 "Реквизиты на русском", 1 "Реквизиты на латинице", 2 "Описание" (hidden).
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Страна"), QStringLiteral("Country.Name")), 0,
                TGridColumnKind::Text, true);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Name")), 0);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Город"), QStringLiteral("City.Name")), 0,
                TGridColumnKind::Text, true);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Адрес"), QStringLiteral("Adress")), 0);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Swift"), QStringLiteral("Swift")), 0);
    const int korr = AddDesignedColumn(QStringLiteral("Корр."), QStringLiteral("IsKorrBank"));
    PlaceColumn(Grid(), korr, 0, TGridColumnKind::Check);
    // Read again after PlaceColumn, so that the band and the kind it has just set survive this
    // second update.
    TGridColumn check = Grid()->Column(korr);
    check.CheckedValue = QStringLiteral("1");
    check.UncheckedValue = QStringLiteral("0");
    Grid()->UpdateColumn(korr, check);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Краткое наименование"), QStringLiteral("ShortName")), 0);
    // The last two arguments are readOnly and visible: the column exists and may be edited, but is
    // hidden.
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("БИК"), QStringLiteral("Bik")), 0, TGridColumnKind::Text,
                false, false);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Name"), QStringLiteral("NameEng")), 1);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Country"), QStringLiteral("Country.NameLat")), 1,
                TGridColumnKind::Text, true);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("City"), QStringLiteral("City.NameLat")), 1,
                TGridColumnKind::Text, true);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Adress"), QStringLiteral("AdressEng")), 1);
    DeclareFields(ListController().Dataset(), &TpdBanks::staticMetaObject,
                  {QStringLiteral("Country.Name"), QStringLiteral("City.Name"), QStringLiteral("Country.NameLat"),
                   QStringLiteral("City.NameLat")});
}

void TFormBanks::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    TGridBand russian = Grid()->Band(0);
    russian.Caption = QStringLiteral("Реквизиты на русском");
    Grid()->SetBand(0, russian);
    TGridBand latin = Grid()->Band(1);
    latin.Caption = QStringLiteral("Реквизиты на латинице");
    Grid()->SetBand(1, latin);
    TGridBand about;
    about.Caption = QStringLiteral("Описание");
    about.Visible = false;
    const int band = Grid()->AddBand(about);
    // A field without a column is passed over. The others keep their kind and flags and change
    // only their band, so they disappear from view together with the hidden band.
    for (const char *field : {"ID", "Owner", "ChangeTime", "LinkID", "GUID"}) {
        const int column = Grid()->FindColumn(QString::fromLatin1(field));
        if (column > 0)
            PlaceColumn(Grid(), column, band, Grid()->Column(column).Kind, Grid()->Column(column).ReadOnly,
                        Grid()->Column(column).Visible);
    }
}

class TFormBanks::TBehaviour : public TFormBehaviour<TFormBanks, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: correspondent banks; 2, 3, 4: code, name, SWIFT like the filter text;
    // 9, 10: FindByValue.
    TPDList *CreateNumberedList() override;
};

std::unique_ptr<TListBehaviour> TFormBanks::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormBanks::TBehaviour::CreateNumberedList()
{
    const QString text = Variant::ToString(Owner().FilterValue());
    switch (List().ListNumber) {
    case 1:
        // The filter value plays no part here: the list is fixed to the banks whose IsKorrBank is
        // 1.
        return TPDList::CreateByFilterValues<TpdBanksList>(List().Session(), {1}, QStringLiteral("IsKorrBank"),
                                                           &TpdBanks::Class());
    case 2: return TpdBanksList::CreateLike(List().Session(), QStringLiteral("CreateLikeKod"), text);
    case 3: return TpdBanksList::CreateLike(List().Session(), QStringLiteral("CreateLikeName"), text);
    case 4: return TpdBanksList::CreateLike(List().Session(), QStringLiteral("CreateLikeSwift"), text);
    case 9:
    case 10: return Owner().FindByValue(List().ListNumber, Owner().FilterValue());
    default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
    }
}

// Both numbers take the same pair, code first and name second, and each uses its own element. For
// ("044", "Nord") list 9 looks for codes like 044 and list 10 for names like Nord. A single value
// counts as element 0, so it can serve as a code but not as a name.
TPDList *TFormBanks::FindByValue(int listNumber, const QVariant &value)
{
    if (listNumber == 9)
        return TpdBanksList::CreateLike(GetSession(), QStringLiteral("CreateLikeKod"),
                                        Variant::ToString(Element(value, 0)));
    if (listNumber == 10)
        return TpdBanksList::CreateLike(GetSession(), QStringLiteral("CreateLikeName"),
                                        Variant::ToString(Element(value, 1)));
    return TFormBaseCxGridNSI::FindByValue(listNumber, value);
}

// Offers to add a bank that a look-up did not find. Returns the new bank's identifier, or a null
// one when there was no value, the question was declined or the card was closed without saving.
TObjectID TFormBanks::AddNotFoundValue(const QVariant &value, const QVariant &extraValue)
{
    if (!value.isValid() || value.isNull())
        return TObjectID();
    const QString kod = Variant::ToString(Element(value, 0));
    const QString name = Variant::ToString(Element(value, 1));
    if (FormAsk(QStringLiteral("Вопрос"),
                QStringLiteral("Банк ") + kod + name + QStringLiteral(" не найден. Добавить?"), TMsgKind::Confirmation,
                mbYes | mbNo) != mrYes)
        return TObjectID();
    TFWPtr<TpdBanks> bank(TFWObject::Create<TpdBanks>(GetSession()));
    bank->SetName(name);
    bank->SetKod(kod);
    // The bank is stored before the card opens, since the card is given an existing object to
    // edit. That is why a card that does not end in erSaved is followed by Delete: otherwise the
    // half-filled bank would stay in the book.
    bank->Save();
    TParamsEdit params;
    params.Session = GetSession();
    params.EditObject = bank.get();
    params.EditMode = emAdd;
    params.ParamValue = extraValue;
    params.TreeNode = ListNode();
    if (ExecuteEditDialog(TFormBankDlg::Class(), &params) != erSaved) {
        bank->Delete();
        return TObjectID();
    }
    return bank->GetID();
}

// --- correspondent accounts ---

TFormBankAccCorr::TFormBankAccCorr(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdBankAccCorr::Class(), &TpdBankAccCorrList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Корр. счета"));
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Счет бенефициара"), QStringLiteral("BankAcc.BankAcc")), 0,
                TGridColumnKind::Button);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Банк бенефициара"), QStringLiteral("Bank.Name")), 0,
                TGridColumnKind::Button, true);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Вал."), QStringLiteral("BankAcc.Currency.Kod")), 0,
                TGridColumnKind::Text, true);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Банк корреспондент"), QStringLiteral("BankCorr.Name")), 0,
                TGridColumnKind::Button);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Номер кор. счета"), QStringLiteral("AccCorr")), 0);
    DeclareFields(ListController().Dataset(), &TpdBankAccCorr::staticMetaObject,
                  {QStringLiteral("BankAcc.BankAcc"), QStringLiteral("Bank.Name"),
                   QStringLiteral("BankAcc.Currency.Kod"), QStringLiteral("BankCorr.Name")});
}

void TFormBankAccCorr::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    // The row the signal carries is ignored in this list; the pickers work on the dataset's
    // current row.
    connect(Grid(), &TGridView::columnButtonClicked, this,
            [this](int column, int) { Guarded([&] { ColumnButton(column); }); });
    QAction *openBank = MainMenu()->addAction(QStringLiteral("Банк бенефициара"));
    openBank->setObjectName(QStringLiteral("pmOpenBank"));
    connect(openBank, &QAction::triggered, this, [this] { Guarded([this] { OpenBank(); }); });
    QAction *openCorr = MainMenu()->addAction(QStringLiteral("Банк корреспондент"));
    openCorr->setObjectName(QStringLiteral("pmOpenCorrBank"));
    connect(openCorr, &QAction::triggered, this, [this] { Guarded([this] { OpenCorrBank(); }); });
}

void TFormBankAccCorr::ColumnButton(int column)
{
    // The column is recognised by its field name and not by its index, so moving columns in the
    // constructor does not send a button to the wrong picker.
    const QString field = Grid()->Column(column).FieldName;
    if (field == QLatin1String("BankAcc.BankAcc"))
        PickAccount();
    else if (field == QLatin1String("Bank.Name"))
        PickBank();
    else if (field == QLatin1String("BankCorr.Name"))
        PickCorrBank();
}

class TFormBankAccCorr::TBehaviour : public TFormBehaviour<TFormBankAccCorr, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // 1: FindByValue 1; 2: the accounts at a bank; 3: at a bank and of an account.
    TPDList *CreateNumberedList() override;
    // A new row takes what its list is filtered by.
    void InsertRecord(bool copy) override;
};

std::unique_ptr<TListBehaviour> TFormBankAccCorr::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormBankAccCorr::TBehaviour::CreateNumberedList()
{
    switch (List().ListNumber) {
    case 1: return Owner().FindByValue(1, Owner().FilterValue());
    case 2:
        return TPDList::CreateByFilterValues<TpdBankAccCorrList>(List().Session(), {Owner().FilterValue()},
                                                                 QStringLiteral("BankID"), &TpdBankAccCorr::Class());
    case 3:
        // Values and field names are paired by position: element 0 of the filter goes with BankID,
        // element 1 with BankAccID.
        return TPDList::CreateByFilterValues<TpdBankAccCorrList>(
            List().Session(), {Element(Owner().FilterValue(), 0), Element(Owner().FilterValue(), 1)},
            QStringLiteral("BankID;BankAccID"), &TpdBankAccCorr::Class());
    default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
    }
}

void TFormBankAccCorr::TBehaviour::InsertRecord(bool copy)
{
    TFormBaseCxGridNSI::TBehaviour::InsertRecord(copy);
    auto *corr = dynamic_cast<TpdBankAccCorr *>(List().CurrentObject());
    // The defaults are written only while the dataset is inserting. If the base class has not
    // started a new row, the current object is an existing record and must not be overwritten.
    if (!corr || List().GridDataSet()->State() != TDataSetState::Insert)
        return;
    // List 1 is searched by a text and a bank, in that order, as FindByValue reads them: the text
    // becomes the account number of the new row and the second element its bank. List 2 is
    // filtered by a bank alone, so the whole filter value is the identifier.
    if (List().ListNumber == 1) {
        corr->SetAccCorr(Variant::ToString(Element(Owner().FilterValue(), 0)));
        corr->SetBankID(IDFromValue(Element(Owner().FilterValue(), 1)));
    } else if (List().ListNumber == 2) {
        corr->SetBankID(IDFromValue(Owner().FilterValue()));
    }
    // The setters change the object and not the dataset's fields, so the grid is told to repaint
    // the row.
    Owner().Grid()->update();
}

TPDList *TFormBankAccCorr::FindByValue(int listNumber, const QVariant &value)
{
    if (listNumber != 1)
        return TFormBaseCxGridNSI::FindByValue(listNumber, value);
    // The text goes into the query in upper case, so it makes no difference in which case it was
    // typed. Element 1 is turned into an identifier first and then into the variant the query
    // expects.
    return ListBySQLFile<TpdBankAccCorrList>(
        GetSession(), TpdBankAccCorr::Class(), QStringLiteral("CreateLikeNameBankID"),
        {{QStringLiteral("aName"), UpperCp1251(Variant::ToString(Element(value, 0)))},
         {QStringLiteral("aBankID"), IDVar(IDFromValue(Element(value, 1)))}},
        true);
}

void TFormBankAccCorr::PickAccount()
{
    PickIntoRow(GetSession(), ListController().GridDataSet(), 6046, QStringLiteral("BankAccID"), 3, QVariant());
}

void TFormBankAccCorr::PickBank()
{
    // The read-only flag of the column decides whether the bank may be chosen from here; OpenBank
    // makes the same test before it shows the bank.
    if (!Grid()->Column(Grid()->FindColumn(QStringLiteral("Bank.Name"))).ReadOnly)
        PickIntoRow(GetSession(), ListController().GridDataSet(), BanksBook, QStringLiteral("BankID"), 0, QVariant());
}

void TFormBankAccCorr::OpenBank()
{
    if (auto *corr = dynamic_cast<TpdBankAccCorr *>(ListController().CurrentObject());
        corr && !Grid()->Column(Grid()->FindColumn(QStringLiteral("Bank.Name"))).ReadOnly)
        OpenBankRecord(GetSession(), corr->BankID());
}

void TFormBankAccCorr::PickCorrBank()
{
    PickIntoRow(GetSession(), ListController().GridDataSet(), BanksBook, QStringLiteral("BankCorrID"), 0, QVariant());
}

void TFormBankAccCorr::OpenCorrBank()
{
    if (auto *corr = dynamic_cast<TpdBankAccCorr *>(ListController().CurrentObject()))
        OpenBankRecord(GetSession(), corr->BankCorrID());
    // The bank may have been renamed while it was open, and the row shows that name, so the grid
    // is repainted.
    Grid()->update();
}

// --- the accounts of organisations ---

TFormOrgBankAcc::TFormOrgBankAcc(QWidget *owner)
    : TFormBaseCxGridNSI(owner, &TpdOrgBankAcc::Class(), &TpdOrgBankAccList::Class(), nullptr)
{
    setWindowTitle(QStringLiteral("Банковские счета"));
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Номер счета"), QStringLiteral("BankAcc")), 0);
    // A Lookup column has no choices yet at this point; FormCreate fills this one and the
    // organisation's from their lists.
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Вал."), QStringLiteral("CurrencyId")), 0,
                TGridColumnKind::Lookup);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Код"), QStringLiteral("Bank.Kod")), 1,
                TGridColumnKind::Button);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Название"), QStringLiteral("Bank.Name")), 1,
                TGridColumnKind::Button);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("Организация"), QStringLiteral("OrgId")), 2,
                TGridColumnKind::Lookup);
    PlaceColumn(Grid(), AddDesignedColumn(QStringLiteral("BankId"), QStringLiteral("BankId")), 2, TGridColumnKind::Text,
                true, false);
    // The last list holds the paths whose cells accept typing. The short name, SWIFT and address
    // of the bank get fields without a column placed here.
    DeclareFields(ListController().Dataset(), &TpdOrgBankAcc::staticMetaObject,
                  {QStringLiteral("Bank.Kod"), QStringLiteral("Bank.Name"), QStringLiteral("Bank.ShortName"),
                   QStringLiteral("Bank.Swift"), QStringLiteral("Bank.Adress")},
                  {QStringLiteral("Bank.Kod"), QStringLiteral("Bank.Name")});
}

void TFormOrgBankAcc::FormCreate()
{
    TFormBaseCxGridNSI::FormCreate();
    // The constructor has used bands 0 to 2, so the loop also creates band 3 when it is missing,
    // and the hidden band is added behind the four named ones.
    const QStringList bands{QStringLiteral("Банковский счет"), QStringLiteral("Банк"), QStringLiteral("Прочее"),
                            QStringLiteral("Код")};
    for (int i = 0; i < bands.size(); ++i) {
        while (Grid()->BandCount() <= i)
            Grid()->AddBand(TGridBand());
        TGridBand band = Grid()->Band(i);
        band.Caption = bands.at(i);
        Grid()->SetBand(i, band);
    }
    TGridBand about;
    about.Caption = QStringLiteral("Описание");
    about.Visible = false;
    Grid()->AddBand(about);

    // The two look-up combos: currencies by "KOD;NAME", organisations by
    // "NAME;KOD"; the cell shows the first of the columns.
    auto fill = [this](const QString &field, TPDList *list, const QStringList &captions,
                       const std::function<QStringList(TPDObject *)> &texts) {
        // The smart pointer releases the list when fill ends. The column items therefore hold only
        // identifiers and texts, never pointers to the listed objects.
        TFWPtr<TPDList> rows(list);
        const int column = Grid()->FindColumn(field);
        TGridColumn value = Grid()->Column(column);
        value.Items.clear();
        value.ListCaptions = captions;
        for (int i = 0; i < rows->GetCount(); ++i) {
            const QStringList shown = texts(rows->GetItem(i));
            // An item carries the identifier the field stores, the text for the cell and the texts
            // of the drop-down's columns. A currency with code USD and name US dollar shows USD in
            // the cell and both texts in the list.
            value.Items.append({IDVar(rows->GetItem(i)->GetID()), shown.value(0), -1, shown});
        }
        Grid()->UpdateColumn(column, value);
    };
    fill(QStringLiteral("CurrencyId"), TPDList::CreateAll<TpdCurrencyList>(GetSession(), &TpdCurrency::Class()),
         {QStringLiteral("Код"), QStringLiteral("Наименование")}, [](TPDObject *o) {
             return QStringList{static_cast<TpdCurrency *>(o)->Kod(), static_cast<TpdCurrency *>(o)->Name()};
         });
    fill(QStringLiteral("OrgId"), TPDList::CreateAll<TpdOrgList>(GetSession(), &TpdOrg::Class()),
         {QStringLiteral("Наименование"), QStringLiteral("Код")}, [](TPDObject *o) {
             return QStringList{static_cast<TpdOrg *>(o)->Name(), static_cast<TpdOrg *>(o)->Kod()};
         });

    // A button acts on the row it was pressed on.
    connect(Grid(), &TGridView::columnButtonClicked, this, [this](int column, int row) {
        Guarded([&] {
            // The row is selected first because the pickers use the current account. Changing rows
            // also runs the handler below, so a code typed on another row is dropped before the
            // button could use it.
            Grid()->SetCurrentSourceRow(row);
            ColumnButton(column);
        });
    });
    // Text typed on a row that is left no longer feeds the buttons.
    connect(Grid(), &TGridView::currentSourceRowChanged, this, [this] {
        // The signal alone is not enough: the typed code is dropped only if the current account is
        // no longer the one it was typed for.
        if (CurrentAccount() != m_typedFor)
            ForgetTypedKod();
    });
    for (const auto &[name, caption, handler] :
         {std::tuple{"pmEditBank", "Редактировать банк", &TFormOrgBankAcc::EditBankByKod},
          std::tuple{"pmAddBank", "Добавить банк", &TFormOrgBankAcc::AddBankByKod},
          std::tuple{"pmOpenBank", "Банк", &TFormOrgBankAcc::OpenBank}}) {
        QAction *action = MainMenu()->addAction(QString::fromUtf8(caption));
        action->setObjectName(QString::fromLatin1(name));
        // Before C++20 a lambda could not portably capture a structured binding, so the member
        // pointer is copied into an ordinary variable first.
        const auto run = handler;
        connect(action, &QAction::triggered, this, [this, run] { Guarded([&] { (this->*run)(); }); });
    }
    // Declared fields outlive every reopening of the list.
    if (TField *kod = ListController().Dataset()->FindField(QStringLiteral("Bank.Kod")))
        // What is typed here only feeds the buttons: the bank is never renamed.
        kod->OnValidate = [this](TField *, const QVariant &value) {
            // The text is kept together with the account it was typed for, and Abort then keeps it
            // out of the field. From here on BankKodCellText returns it for that account until
            // ForgetTypedKod runs.
            m_typedKod = value.toString();
            m_typedFor = CurrentAccount();
            Abort();
        };
    if (TField *name = ListController().Dataset()->FindField(QStringLiteral("Bank.Name")))
        name->OnValidate = [this](TField *, const QVariant &value) {
            // The name is resolved to a bank, and the account's reference is set, before Abort
            // turns the typed text away. What the cell shows afterwards comes from the referenced
            // bank.
            BankNameTyped(value.toString());
            Abort();
        };
    // A handler that is already on the dataset is saved and called after the warnings; simply
    // assigning a new one would switch it off.
    auto previousPost = ListController().Dataset()->BeforePost;
    ListController().Dataset()->BeforePost = [this, previousPost](TDataSet *data) {
        WarnBeforePost();
        if (previousPost)
            previousPost(data);
    };
    PaintRowsWithoutBank();
}

void TFormOrgBankAcc::PaintRowsWithoutBank()
{
    // The dataset and the field are looked up on each call and not captured, so the function goes
    // on working when the list is reopened and also while no dataset is active. The value is read
    // for the row being painted, which need not be the current one.
    Grid()->SetRowColors([this](int row) -> QPair<QColor, QColor> {
        TDataSet *data = ListController().GridDataSet();
        const TField *bank = data && data->Active() ? data->FindField(QStringLiteral("BankId")) : nullptr;
        if (bank && IDFromValue(data->ValueAt(row, bank)).isNull())
            return {SilverColor, QColor()};
        return {};
    });
}

void TFormOrgBankAcc::ColumnButton(int column)
{
    const QString field = Grid()->Column(column).FieldName;
    if (field == QLatin1String("Bank.Kod"))
        PickBankByKod();
    else if (field == QLatin1String("Bank.Name"))
        PickBankByName();
}

class TFormOrgBankAcc::TBehaviour : public TFormBehaviour<TFormOrgBankAcc, TFormBaseCxGridNSI::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    // By number: 1 an organisation, 2 an organisation and a currency, 3 the organisation GetOrgId
    // returns, 4 a bank's code, a currency and an organisation, 5 one organisation or all
    // accounts, 6 and 7 a search by number through FindByValue, 8 a bank.
    TPDList *CreateNumberedList() override;
    void LoadList() override;
    void InsertRecord(bool copy) override;
};

std::unique_ptr<TListBehaviour> TFormOrgBankAcc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormOrgBankAcc::TBehaviour::CreateNumberedList()
{
    const QVariant filter = Owner().FilterValue();
    switch (List().ListNumber) {
    case 1: return TpdOrgBankAccList::CreateByOrg(List().Session(), IDFromValue(filter));
    case 2:
        // The filter is the array (organisation, currency); InsertRecord reads it in the same
        // order when it fills a new row.
        return TpdOrgBankAccList::CreateByOrgCurrency(List().Session(), IDFromValue(Element(filter, 0)),
                                                      IDFromValue(Element(filter, 1)));
    case 3: return TpdOrgBankAccList::CreateByOrg(List().Session(), GetOrgId());
    case 4:
        // Here the filter starts with the bank's code as text, followed by the identifiers of the
        // currency and the organisation.
        return TpdOrgBankAccList::CreateByBankKodCurrency(List().Session(), Variant::ToString(Element(filter, 0)),
                                                          IDFromValue(Element(filter, 1)),
                                                          IDFromValue(Element(filter, 2)));
    case 5:
        // Without an organisation in the filter this list falls through to all accounts instead of
        // coming up empty.
        if (!IDFromValue(filter).isNull())
            return TpdOrgBankAccList::CreateByOrg(List().Session(), IDFromValue(filter));
        return TPDList::CreateAll<TpdOrgBankAccList>(List().Session(), &TpdOrgBankAcc::Class());
    case 6:
    case 7: return Owner().FindByValue(List().ListNumber, filter);
    case 8: return TpdOrgBankAccList::CreateByBank(List().Session(), IDFromValue(filter));
    default: return TFormBaseCxGridNSI::TBehaviour::CreateNumberedList();
    }
}

void TFormOrgBankAcc::TBehaviour::LoadList()
{
    // The typed code is tied to an account object of the list that is about to be replaced, so it
    // is forgotten before the new list is loaded.
    Owner().ForgetTypedKod();
    TFormBaseCxGridNSI::TBehaviour::LoadList();
    Owner().PaintRowsWithoutBank();
}

void TFormOrgBankAcc::TBehaviour::InsertRecord(bool copy)
{
    TFormBaseCxGridNSI::TBehaviour::InsertRecord(copy);
    TpdOrgBankAcc *account = Owner().CurrentAccount();
    // As long as no insert is under way the current account is an existing one, and the defaults
    // below would overwrite its data.
    if (!account || List().GridDataSet()->State() != TDataSetState::Insert)
        return;
    const QVariant filter = Owner().FilterValue();
    if (List().ListNumber == 2 && !List().SQLMode) {
        account->SetOrgId(IDFromValue(Element(filter, 0)));
        account->SetCurrencyId(IDFromValue(Element(filter, 1)));
    } else if (List().ListNumber == 3) {
        account->SetOrgId(GetOrgId());
    } else if (List().ListNumber == 6 || List().ListNumber == 7) {
        // For these lists the filter is (number, bank's code, organisation), the order FindByValue
        // uses, so the organisation is element 2. A search for a number that found nothing can
        // thus go on with a new row that already holds it.
        account->SetOrgId(IDFromValue(Element(filter, 2)));
        account->SetBankAcc(Variant::ToString(Element(filter, 0)));
    }
    Owner().RefreshRow();
}

TPDList *TFormOrgBankAcc::FindByValue(int listNumber, const QVariant &value)
{
    if (listNumber != 6 && listNumber != 7)
        return TFormBaseCxGridNSI::FindByValue(listNumber, value);
    // Only the account number is put in upper case; the bank's code goes into the query as it was
    // given.
    return ListBySQLFile<TpdOrgBankAccList>(
        GetSession(), TpdOrgBankAcc::Class(), QStringLiteral("CreateLikeBankAcc"),
        {{QStringLiteral("BankAcc"), UpperCp1251(Variant::ToString(Element(value, 0)))},
         {QStringLiteral("BankKod"), Variant::ToString(Element(value, 1))},
         {QStringLiteral("OrgID"), IDVar(IDFromValue(Element(value, 2)))}},
        true);
}

// Gives null when no row is current or the object is of another class, so code that goes on to use
// the account tests it first.
TpdOrgBankAcc *TFormOrgBankAcc::CurrentAccount() const
{
    return dynamic_cast<TpdOrgBankAcc *>(ListController().CurrentObject());
}

void TFormOrgBankAcc::RefreshRow()
{
    Grid()->update();
}

void TFormOrgBankAcc::WarnBeforePost()
{
    // Runs from the dataset's BeforePost handler. The three tests are independent of each other,
    // so a completely empty account brings up three messages in turn.
    TpdOrgBankAcc *account = CurrentAccount();
    if (!account)
        return;
    // Each only informs: the account is saved as entered.
    if (account->OrgId().isNull())
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Не заполнена организация"), TMsgKind::Warning);
    if (account->BankAcc().isEmpty())
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Не заполнен номер счета"), TMsgKind::Warning);
    if (account->BankId().isNull())
        FormMessage(QStringLiteral("Предупреждение"), QStringLiteral("Не заполнен банк"), TMsgKind::Warning);
}

// The two members change together. A null m_typedFor means that no code is typed, which matters
// because an empty typed code is a valid entry of its own.
void TFormOrgBankAcc::ForgetTypedKod()
{
    m_typedKod.clear();
    m_typedFor = nullptr;
}

// Gives the code the buttons work with. A code typed for this account wins, even an empty one;
// otherwise it is the code of the account's bank, or an empty text without a bank. If the bank has
// 044 and the user typed 055, the result is 055 until the typed code is forgotten.
QString TFormOrgBankAcc::BankKodCellText()
{
    TpdOrgBankAcc *account = CurrentAccount();
    if (!account)
        return QString();
    if (account == m_typedFor)
        return m_typedKod;
    return account->BankId().isNull() ? QString() : account->Bank()->Kod();
}

void TFormOrgBankAcc::PickBankByKod()
{
    // List 2 of the bank book is the one TFormBanks builds with CreateLikeKod, so the book opens
    // on the banks whose code is like the text in the cell.
    PickIntoRow(GetSession(), ListController().GridDataSet(), BanksBook, QStringLiteral("BankId"), 2,
                BankKodCellText());
}

// The common part of editing and adding: it stores the bank with the code from the cell, shows the
// card, and then makes the account refer to that bank. The caller keeps ownership of the bank
// object; the account only receives its identifier.
void TFormOrgBankAcc::RunBankCard(TpdBanks *bank, int mode)
{
    TpdOrgBankAcc *account = CurrentAccount();
    if (!account)
        return;
    bank->SetKod(BankKodCellText());
    // Set by hand because a code equal to the old one may not count as a change, while the bank
    // has to be stored before the card opens.
    bank->SetModified(true);
    bank->Save();
    TParamsEdit params;
    params.Session = GetSession();
    params.EditObject = bank;
    params.EditMode = mode;
    if (ExecuteEditDialog(TFormBankDlg::Class(), &params) != erSaved && mode == emAdd) {
        // A bank added for the card and then cancelled is taken away again;
        // the account keeps the bank it had.
        bank->Delete();
        return;
    }
    TDataSet *data = ListController().GridDataSet();
    // The row is put into edit state before the account is changed, so the new reference belongs
    // to an open edit that can be posted.
    if (!data->IsEditing())
        data->Edit();
    account->SetBankId(bank->GetID());
    // The row shows what the card left of the bank, not what it held before.
    account->Bank()->Load(bank->GetID());
    // BankKodCellText prefers a typed code to the bank's own, so one left behind would hide the
    // code of the bank just assigned.
    ForgetTypedKod();
    RefreshRow();
}

void TFormOrgBankAcc::EditBankByKod()
{
    TpdOrgBankAcc *account = CurrentAccount();
    if (!account)
        return;
    // The card works on a separate object and not on account->Bank(), which is why RunBankCard
    // loads the account's own bank again afterwards.
    TFWPtr<TpdBanks> bank(TFWObject::Create<TpdBanks>(GetSession()));
    const bool known = !account->BankId().isNull();
    if (known)
        bank->Load(account->BankId());
    // An account without a bank has nothing to edit, so the same menu item adds a bank instead.
    RunBankCard(bank.get(), known ? emEdit : emAdd);
}

void TFormOrgBankAcc::AddBankByKod()
{
    // Starts from a new bank even when the account already has one. The account is switched to it
    // only after the card was saved.
    TFWPtr<TpdBanks> bank(TFWObject::Create<TpdBanks>(GetSession()));
    RunBankCard(bank.get(), emAdd);
}

// Called while the typed name is being validated. It changes the reference to the bank and never
// the bank's name, so other accounts at the same bank are not affected.
void TFormOrgBankAcc::BankNameTyped(const QString &text)
{
    TpdOrgBankAcc *account = CurrentAccount();
    if (!account)
        return;
    const TTypedBank bank = BankOfTypedText(GetSession(), QStringLiteral("CreateLikeName"), text,
                                            QStringLiteral("Банк ") + text + QStringLiteral(" не найден"), 2);
    // Nothing found or nothing picked leaves the account's bank as it was.
    if (bank.Outcome != TTypedBank::Chosen)
        return;
    account->SetBankId(bank.ID);
    account->SetModified(true);
    RefreshRow();
}

void TFormOrgBankAcc::PickBankByName()
{
    // No filter is passed, so unlike PickBankByKod the choice is not narrowed by what the cell
    // shows.
    PickIntoRow(GetSession(), ListController().GridDataSet(), BanksBook, QStringLiteral("BankID"), 0, QVariant());
    if (TpdOrgBankAcc *account = CurrentAccount())
        account->SetModified(true);
    RefreshRow();
}

void TFormOrgBankAcc::OpenBank()
{
    if (TpdOrgBankAcc *account = CurrentAccount()) {
        OpenBankRecord(GetSession(), account->BankId());
        account->SetModified(true);
    }
    // The code or the name may have been changed while the bank was open, and both are shown in
    // this row.
    RefreshRow();
}

// The lists and the card go to different registries. The lists are registered as forms, the card
// as a dialog, and RunBankCard and AddNotFoundValue open it by the same class that is registered
// here.
void RegisterBankForms()
{
    RegisterFormClass(TFormBanks::Class(), QStringLiteral("Банки"));
    RegisterFormClass(TFormBankAccCorr::Class(), QString());
    RegisterFormClass(TFormOrgBankAcc::Class(), QStringLiteral("Банки организаций"));
    RegisterDialogForm(TFormBankDlg::Class(), QStringLiteral("Карточка банка"));
}
