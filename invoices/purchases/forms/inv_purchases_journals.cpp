/*
 * Builds three document journals and registers them as forms. Each constructor gives the list
 * controller its object and list classes before adding columns, and the base journal does the
 * rest. The purchases book journal also has two menu commands that ask for a file through one
 * replaceable dialog function, remember the folder as a user setting and hand the work to the XML
 * reader or writer. The trip journal adds grid bands and its own behaviour class, which decides
 * how its list is built. Registration also installs the picker that supplies a process for a
 * loaded book.
 */
#include "purchases/forms/inv_purchases_journals.h"

#include "form_registry.h"
#include "grid/grid_view.h"
#include "fw_errors.h"
#include "fw_ptr.h"
#include "list/list_controller.h"
#include "reference_pickers.h"
#include "powers/inv_dover.h"
#include "purchases/inv_book_purch_xml.h"
#include "shell_session.h"
#include "trips/inv_komandirovka.h"

#include <QAction>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>

namespace {

TFormFinEntBookPurchases::TFileDialog DefaultBookFileDialog()
{
    // Both Qt dialogs answer an empty string when the user cancels, and the two commands rely on
    // that to stop.
    return [](QWidget *owner, TFormFinEntBookPurchases::TFileKind kind, const QString &folder) {
        const QString filter = QStringLiteral("*.xml");
        return kind == TFormFinEntBookPurchases::TFileKind::Open
                   ? QFileDialog::getOpenFileName(owner, QString(), folder, filter)
                   : QFileDialog::getSaveFileName(owner, QString(), folder, filter);
    };
}

// The function-local static is created on first use and shared by every purchases book journal, so
// a replacement affects all of them until it is replaced again.
TFormFinEntBookPurchases::TFileDialog &BookFileDialog()
{
    static TFormFinEntBookPurchases::TFileDialog dialog = DefaultBookFileDialog();
    return dialog;
}

// The journal is the parent of the action and the context of the connection. The action is
// therefore deleted with the journal and the handler cannot run after it, which lets the callers
// capture this.
QAction *AddBookCommand(TFormBaseCxGrid *journal, const char *name, const QString &caption,
                        std::function<void()> handler)
{
    auto *item = new QAction(caption, journal);
    item->setObjectName(QString::fromLatin1(name));
    QObject::connect(item, &QAction::triggered, journal, [handler = std::move(handler)] { Guarded(handler); });
    journal->MainMenu()->addAction(item);
    return item;
}

} // namespace

// The label goes first and the dollar signs after it, so "$Revision:1.3$" becomes "1.3".
QString CleanRevision(const QString &text)
{
    QString clean = text;
    clean.remove(QRegularExpression(QStringLiteral("Revision:"), QRegularExpression::CaseInsensitiveOption));
    clean.remove(QLatin1Char('$'));
    return clean;
}

// --- "Книга покупок" ---

TFormFinEntBookPurchases::TFormFinEntBookPurchases(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Книга покупок"));
    ListController().SetObjectClass(&TpdFinEntBookPurchasesDoc::Class());
    ListController().SetListClass(&TpdFinEntBookPurchasesDocList::Class());
    // Captions contain Cyrillic and are decoded as UTF-8; the field names are plain ASCII, for
    // which Latin-1 is enough.
    for (const auto &[caption, field] :
         std::initializer_list<std::pair<const char *, const char *>>{{"№", "Num"},
                                                                      {"Из", "NumAll"},
                                                                      {"Дата", "Dat"},
                                                                      {"Тип книги", "TypeBook.Name"},
                                                                      {"Примечание", "Info"},
                                                                      {"Бизнес-процесс", "FlowProcessName"},
                                                                      {"Владелец", "Owner"},
                                                                      {"Изменен", "ChangeTime"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
    AddBookCommand(this, "aLoadXml", QStringLiteral("Загрузить из XML"), [this] { LoadFromXml(); });
    QAction *save = AddBookCommand(this, "aSaveXml", QStringLiteral("Сохранить в XML"), [this] { SaveToXml(); });
    // The state is worked out each time the menu is about to open, because the current row can
    // change between openings.
    connect(MainMenu(), &QMenu::aboutToShow, save,
            [this, save] { save->setEnabled(ListController().CurrentObject() != nullptr); });
}

QString TFormFinEntBookPurchases::GetRevision()
{
    // The base class's text comes first and this class's number is joined to it without a
    // separator, so the result ends in "1.3".
    return CleanRevision(TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.3$"));
}

void TFormFinEntBookPurchases::SetFileDialog(TFileDialog dialog)
{
    // An empty function brings the standard Qt dialogs back, so the stored function can always be
    // called.
    BookFileDialog() = dialog ? std::move(dialog) : DefaultBookFileDialog();
}

void TFormFinEntBookPurchases::LoadFromXml()
{
    const QString setting = QString::fromLatin1(BookPurchasesInPathConst);
    const QString file = BookFileDialog()(this, TFileKind::Open, GetUserConstStr(setting));
    // Leaving before the setting is written keeps the remembered folder unchanged after a cancel.
    if (file.isEmpty())
        return;
    // The folder is stored before the file is read, so the next dialog opens there even if the
    // reading throws.
    SetUserConstStr(setting, QFileInfo(file).absolutePath());
    bool success = false;
    ReadBookPurchasesXml(GetSession(), file, success);
    ListController().Refresh(true);
}

void TFormFinEntBookPurchases::SaveToXml()
{
    TPDObject *current = ListController().CurrentObject();
    // The menu state is only a convenience; the command can also be called directly, so it checks
    // for a current book itself.
    if (!current)
        return;
    // Only the identifier is carried past the file dialog and the refresh, so nothing below
    // depends on the list's object still being alive.
    const TObjectID id = current->GetID();
    const QString setting = QString::fromLatin1(BookPurchasesOutPathConst);
    // Not const because a trailing extension is cut below: "out/book.XML" goes on as "out/book",
    // while "out/book" passes unchanged.
    QString file = BookFileDialog()(this, TFileKind::Save, GetUserConstStr(setting));
    if (file.isEmpty())
        return;
    SetUserConstStr(setting, QFileInfo(file).absolutePath());
    // The dialog's name is the file's name without the extension the writer adds.
    if (file.endsWith(QStringLiteral(".xml"), Qt::CaseInsensitive))
        file.chop(4);
    // The writer takes a list, so a separate one is made for this single book, which is created
    // from its identifier. The journal's own list is not handed over.
    auto books = MakeOwned(TFWObject::Create<TpdFinEntBookPurchasesDocList>(GetSession()));
    TPDObject::CreateById<TpdFinEntBookPurchasesDoc>(books.get(), id);
    bool done = false;
    WriteBookPurchasesXml(GetSession(), file, books.get(), done, false);
    ListController().Refresh(true);
    // The refresh reads the list again, so the saved book is found by its identifier to make it
    // current once more.
    ListController().LocateID(IDToStr(id));
}

// --- "Доверенность" ---

TFormFinDoverDoc::TFormFinDoverDoc(QWidget *owner) : TFormFlowcxDoc2(owner)
{
    setWindowTitle(QStringLiteral("Доверенность"));
    ListController().SetObjectClass(&TpdFinDoverDoc::Class());
    ListController().SetListClass(&TpdFinDoverDocList::Class());
    for (const auto &[caption, field] : std::initializer_list<std::pair<const char *, const char *>>{
             {"ID", "ID"},
             {"Состояние", "ProcessStatusName"},
             {"Изменен", "ChangeTime"},
             {"Владелец", "Owner"},
             {"№", "Num"},
             {"Дата", "Dat"},
             {"Бизнес-процесс", "FlowProcessName"},
             {"Действ. до", "DatEnd"},
             {"Выдана (Ф.И.О.)", "Mol.People.Name"},
             {"На получение от (организация)", "OrgKontr.Name"},
             {"ТМЦ по...", "NameDoc"}})
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
}

QString TFormFinDoverDoc::GetRevision()
{
    return CleanRevision(TFormFlowcxDoc2::GetRevision() + QStringLiteral("$Revision:1.2$"));
}

// --- "Командировочные удостоверения" ---

TFormFinKomandirovkaDoc::TFormFinKomandirovkaDoc(QWidget *owner) : TFormFlowDocNumDat(owner)
{
    setWindowTitle(QStringLiteral("Командировочные удостоверения"));
    ListController().SetObjectClass(&TpdFinKomandirovkaDoc::Class());
    ListController().SetListClass(&TpdFinKomandirovkaDocList::Class());
    // One row of the column table. The band is a zero-based position in the band list below, so 0
    // is "Командировочное удостоверение" and 3 is "Прочее"; inserting a band in the middle means
    // renumbering the rows after it.
    struct TBandColumn
    {
        const char *caption;
        const char *field;
        int band;
        bool visible;
    };
    // Captions repeat ("№" and "Дата" stand in bands 0 and 2), so a column is told apart by its
    // field, which is unique here. The rows marked false are still added as columns, only hidden.
    const TBandColumn columns[] = {
        {"№", "Num", 0, true},
        {"Дата", "Dat", 0, true},
        {"Состояние", "ProcessStatusName", 0, true},
        {"Подразделение", "Pdr.Name", 1, true},
        {"Должность", "Post.Name", 1, false},
        {"Сотрудник", "Mol.People.Name", 1, true},
        {"в город", "City.Name", 1, true},
        {"с", "DatBeg", 1, true},
        {"по", "DatEnd", 1, true},
        {"№", "PrikazNum", 2, true},
        {"Дата", "PrikazDat", 2, true},
        {"Состояние", "Condition.Name", 3, false},
        {"Бизнес-процесс", "FlowProcessName", 3, true},
        {"ID", "ID", 3, true},
        {"Изменен", "ChangeTime", 3, true},
        {"Владелец", "Owner", 3, true},
    };
    QList<TGridBand> bands;
    for (const char *band : {"Командировочное удостоверение", "Командируется", "Приказ", "Прочее"})
        bands << TGridBand{QString::fromUtf8(band)};
    // The bands are set before the columns, so each band number assigned below already has its
    // band.
    Grid()->SetBands(bands);
    for (const TBandColumn &c : columns) {
        const int index = AddDesignedColumn(QString::fromUtf8(c.caption), QString::fromLatin1(c.field));
        // This is a copy of the column's settings; the changes reach the grid only through
        // UpdateColumn.
        TGridColumn column = Grid()->Column(index);
        column.Caption = QString::fromUtf8(c.caption);
        column.Band = c.band;
        column.Visible = c.visible;
        Grid()->UpdateColumn(index, column);
    }
    // The newest numbers first.
    Grid()->SortBy(Grid()->FindColumn(QStringLiteral("Num")), Qt::DescendingOrder);
    // The action may be absent, in which case there is nothing to show.
    if (QAction *copy = ListAction(TListAction::Copy))
        copy->setVisible(true);
}

QString TFormFinKomandirovkaDoc::GetRevision()
{
    return CleanRevision(TFormFlowDocNumDat::GetRevision() + QStringLiteral("$Revision:1.0$"));
}

// Replaces only the building of the lists; everything else comes from the behaviour of the base
// journal.
class TFormFinKomandirovkaDoc::TBehaviour : public TFormBehaviour<TFormFinKomandirovkaDoc, TFormFlowcxDoc::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    TPDList *CreateDefaultList() override
    {
        // The general list of numbered documents is used, with the certificate class passed in and
        // the journal's condition as the filter.
        return TpdFlowDocDatNumList::CreateByWhere(List().Session(), WhereCondition(), TpdFinKomandirovkaDoc::Class());
    }
    TPDList *CreateNumberedList() override
    {
        // List 1 is the same as the default list. Other numbers go straight to TListBehaviour by
        // its qualified name, which passes over any override in the classes between.
        return List().ListNumber == 1 ? CreateDefaultList() : TListBehaviour::CreateNumberedList();
    }
};

std::unique_ptr<TListBehaviour> TFormFinKomandirovkaDoc::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

// A repeated call sets the same picker again and skips the form classes already found by name.
void RegisterPurchasesJournals()
{
    // A book read from a file without the process of its code takes one the
    // user picks among the processes of books.
    SetBookPurchasesProcessPicker([](TDMSession *session) {
        TSelectParams params;
        params.KeyField = QStringLiteral("ID");
        params.ListNumber = 19;
        params.FilterValue = QStringLiteral("TpdFinEntBookPurchasesDoc");
        params.ReadOnly = true;
        // The choice is made in the session the picker is called with, not in one kept from
        // registration.
        params.Session = session;
        // Without a choice the answer is an empty identifier.
        if (!SelectFromReferenceBook(6032, params))
            return TObjectID();
        // The key can come back as one value or as a list, of which the first item counts: a list
        // of 17 and 42 gives 17. An empty list gives an invalid value and so an empty identifier
        // below.
        QVariant picked = params.KeyValue;
        if (picked.typeId() == QMetaType::QVariantList)
            picked = picked.toList().value(0);
        return picked.isValid() && !picked.isNull() ? StrToID(picked.toString()) : TObjectID();
    });
    // The class name is the key of the lookup, so each form is registered under it only once.
    if (!FindFormClass(TFormFinEntBookPurchases::Class().ClassName()))
        RegisterFormClass(TFormFinEntBookPurchases::Class(), QStringLiteral("Книга покупок"));
    if (!FindFormClass(TFormFinDoverDoc::Class().ClassName()))
        RegisterFormClass(TFormFinDoverDoc::Class(), QString());
    if (!FindFormClass(TFormFinKomandirovkaDoc::Class().ClassName()))
        RegisterFormClass(TFormFinKomandirovkaDoc::Class(), QString());
}
