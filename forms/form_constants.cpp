/*
 * Edits the program's constants, reading and writing them in the session of an installed store.
 * TFormBaseConstants leaves the contents and the load and save steps to its descendants and
 * supplies the buttons, the transaction and the question on closing. TFormBaseConstantsGrid works
 * from a catalogue file instead: the definitions are read, narrowed to the groups of the tree
 * node, prepared by the descendant, turned into grid rows and then filled with values. OK posts
 * the open editor and writes the rows in one transaction. The grid forms need the store to be set
 * before their catalogue is loaded, while the plain form can fall back on its own session.
 */
#include "form_constants.h"
#include "fw_dm.h"

#include "filter/filter_grid.h"
#include "filter/filter_object.h"
#include "form_console.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_dm.h"
#include "fw_errors.h"
#include "settings/fw_report_info.h"
#include "xml/fw_xml.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSaveFile>
#include <QScopeGuard>
#include <QVBoxLayout>

namespace {

IConstantsStore *g_store = nullptr;

const QString SaveQuestion = QStringLiteral("Сохранить изменения?");

QPushButton *AddButton(QHBoxLayout *layout, QWidget *parent, const QString &name, const QString &caption,
                       const QString &hint = QString())
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(name);
    button->setToolTip(hint);
    // A dialog's push buttons are auto-default unless told otherwise, and Enter in a field would
    // then press one of them.
    button->setAutoDefault(false);
    layout->addWidget(button);
    return button;
}

} // namespace

void SetConstantsStore(IConstantsStore *store)
{
    // The pointer is only kept, not owned: whoever installs the store must keep it alive while
    // constants forms use it.
    g_store = store;
}

IConstantsStore &ConstantsStore()
{
    if (!g_store)
        throw Exception(QStringLiteral("Константы сессии не загружены"));
    return *g_store;
}

// --- TFormBaseConstants ---

TFormBaseConstants::TFormBaseConstants(QWidget *owner) : TFormBaseFMdi(owner)
{
    setWindowTitle(QStringLiteral("Базовая форма для констант"));
    auto *layout = new QVBoxLayout(this);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("PanelClient"));
    layout->addWidget(m_client, 1);
    auto *bottom = new QWidget(this);
    bottom->setObjectName(QStringLiteral("PanelBottom"));
    auto *buttons = new QHBoxLayout(bottom);
    buttons->addStretch();
    m_btnSave = AddButton(buttons, bottom, QStringLiteral("BtnSave"), QStringLiteral("Сохранить"));
    m_btnExit = AddButton(buttons, bottom, QStringLiteral("BtnExit"), QStringLiteral("Выход"));
    layout->addWidget(bottom);
    m_btnSave->setEnabled(false);
    connect(m_btnSave, &QPushButton::clicked, this, [this] { Guarded([this] { SaveExecute(); }); });
    connect(m_btnExit, &QPushButton::clicked, this, [this] { close(); });
}

// LoadConstants is called while the form is being created, and the base version raises, so a
// descendant that does not override it cannot be created.
void TFormBaseConstants::FormCreate()
{
    TFormBaseFMdi::FormCreate();
    SetModified(false);
    LoadConstants(ConstantsSession());
}

// May give null when there is neither a store session nor a form session; SaveExecute checks for
// that before it opens a transaction.
TDMSession *TFormBaseConstants::ConstantsSession() const
{
    return g_store ? g_store->Session() : FormSession();
}

void TFormBaseConstants::LoadConstants(TDMSession *)
{
    throw Exception(QStringLiteral("Procedure LoadConstants is not defined!"));
}

void TFormBaseConstants::SaveConstants(TDMSession *)
{
    throw Exception(QStringLiteral("Procedure SaveConstants is not defined!"));
}

// Keeps the flag and the Save button in step. Descendants should report edits through here, since
// done() asks its question by the flag and the user can save only by an enabled button.
void TFormBaseConstants::SetModified(bool modified)
{
    m_modified = modified;
    m_btnSave->setEnabled(modified);
}

void TFormBaseConstants::SaveExecute()
{
    TDMSession *session = ConstantsSession();
    if (!session)
        throw Exception(QStringLiteral("Нет соединения с базой данных"));
    // A failed save leaves the database as it was, and the values the
    // program keeps of the constants as the database holds them.
    try {
        // The guard lives inside the try block, so it is destroyed before the handler runs: the
        // store is told to refresh only after the failed transaction has ended.
        TTransactionGuard transaction(session);
        SaveConstants(session);
        transaction.Commit();
    } catch (...) {
        if (g_store) {
            try {
                g_store->Committed();
            } catch (...) {
                // The failure of the save is the one to report.
            }
        }
        // Passes on the original exception, so done() sees the failure through Guarded and keeps
        // the form open.
        throw;
    }
    if (g_store)
        g_store->Committed();
    // Reached only after a successful commit; after a failure the flag and the Save button stay on
    // and the user can try again.
    SetModified(false);
    AfterSave();
}

QString TFormBaseConstants::CloseQuestion() const
{
    return SaveQuestion;
}

// Closing goes on after No, or after Yes with a save that succeeded, with the result first asked
// for. Cancel, a dismissed question (mrNone) or a failed save return early and leave the form open
// with its edits.
void TFormBaseConstants::done(int result)
{
    if (m_modified) {
        const int answer =
            FormAsk(QStringLiteral("Сообщение"), CloseQuestion(), TMsgKind::Information, mbYes | mbNo | mbCancel);
        if (answer == mrCancel || answer == mrNone)
            return;
        if (answer == mrYes && !Guarded([this] { SaveExecute(); }))
            return;
    }
    TFormBaseFMdi::done(result);
}

// --- TFormBaseConstantsGrid ---

TFormBaseConstantsGrid::TFormBaseConstantsGrid(QWidget *owner) : TFormBase(owner)
{
    setWindowTitle(QStringLiteral("Константы"));
    auto *layout = new QVBoxLayout(this);
    m_tooltip = new QLabel(this);
    m_tooltip->setObjectName(QStringLiteral("edTooltip"));
    m_tooltip->setWordWrap(true);
    layout->addWidget(m_tooltip);
    m_grid = new TFilterGrid(this);
    m_grid->setObjectName(QStringLiteral("ListOpt"));
    layout->addWidget(m_grid, 1);
    m_buttons = new QWidget(this);
    m_buttons->setObjectName(QStringLiteral("PanelBottom"));
    auto *buttons = new QHBoxLayout(m_buttons);
    buttons->addStretch();
    m_btnCancel = AddButton(buttons, m_buttons, QStringLiteral("btnCancel"), QStringLiteral("Отмена"));
    m_btnOK = AddButton(buttons, m_buttons, QStringLiteral("btnOK"), QStringLiteral("OK"));
    layout->addWidget(m_buttons);

    connect(m_btnOK, &QPushButton::clicked, this, [this] { Guarded([this] { OKExecute(); }); });
    connect(m_btnCancel, &QPushButton::clicked, this, [this] { done(mrCancel); });
    m_grid->OnButton = [this](int param, int button) { ButtonPressed(param, button); };
    // LoadValues also sets texts through the model; without the m_loading check, merely filling
    // the grid would count as an edit and closing would ask to save.
    connect(m_grid->Model(), &TFilterGridModel::valueChanged, this, [this] {
        if (!m_loading)
            m_modified = true;
    });
    connect(m_grid->Model(), &QAbstractItemModel::dataChanged, this, [this](const QModelIndex &index) {
        const int param = m_grid->Model()->ParamOf(index);
        // The parameter is checked against the catalogue at both ends, because the signal can also
        // concern rows that stand for no parameter.
        if (param >= 0 && param < Catalogue()->GetCount())
            m_tooltip->setText(m_grid->Model()->Param(param)->Info());
    });
    connect(m_grid, &QAbstractItemView::clicked, this, [this](const QModelIndex &index) {
        const int param = m_grid->Model()->ParamOf(index);
        m_tooltip->setText(param >= 0 ? m_grid->Model()->Param(param)->Info() : QString());
    });
}

TFormBaseConstantsGrid::~TFormBaseConstantsGrid()
{
    // Done in the destructor body while both the catalogue and the grid still exist: the members
    // go after this body, and the child widgets later still, in the QWidget destructor.
    m_grid->Model()->FreeCompanions();
}

// The text is a comma-separated list of groups. A form opened without a tree node gives an empty
// one, which leaves the catalogue whole.
QString TFormBaseConstantsGrid::GroupsText() const
{
    return TreeNode() ? TreeNode()->FilterName() : QString();
}

// Builds the list on the first call and returns the same one afterwards, so narrowing and
// PrepareCatalogue are applied once. The rows, the hints and the descendants' changes all work on
// these shared definitions.
TpdReportInfoConstList *TFormBaseConstantsGrid::Catalogue()
{
    if (m_catalogue)
        return m_catalogue.get();
    const QString fileName = GetConstListFileName();
    // Text lists live in a session; the forms close before their session ends.
    m_catalogue.reset(TpdReportInfoConstList::CreateFromFile(ConstantsStore().Session(), fileName));
    QStringList groups;
    // Blank pieces are ignored and the others trimmed: "A, B,," gives A and B.
    for (const QString &group : GroupsText().split(QLatin1Char(',')))
        if (!group.trimmed().isEmpty())
            groups.append(group.trimmed());
    if (!groups.isEmpty()) {
        // Runs from the end because DeleteAt shifts the later items down: after deleting item 3 of
        // 5, the old item 4 sits at 3 but has already been checked.
        for (int i = m_catalogue->GetCount() - 1; i >= 0; --i)
            if (!groups.contains(m_catalogue->GetReportInfoConst(i)->Task()))
                m_catalogue->DeleteAt(i);
    }
    PrepareCatalogue(m_catalogue.get());
    return m_catalogue.get();
}

void TFormBaseConstantsGrid::BuildRows()
{
    // Both FormShow and LoadValues call this; the flag makes the later calls do nothing, so values
    // can be loaded again without rebuilding the rows.
    if (m_rowsBuilt)
        return;
    m_rowsBuilt = true;
    m_grid->Model()->BuildRows(Catalogue(), ConstantsStore().Session());
}

void TFormBaseConstantsGrid::FormShow()
{
    TFormBase::FormShow();
    Guarded([this] {
        BuildRows();
        LoadValues();
        if (Catalogue()->GetCount() > 0) {
            const QModelIndex first = m_grid->Model()->IndexOfParam(0, 1);
            m_grid->setCurrentIndex(first);
            m_grid->setFocus();
        }
    });
}

// Fills each row by its kind. A reference keeps its identifier in RowID and shows the object's
// text, a drop-down shows the item that belongs to the stored identifier, and other kinds show the
// stored value itself. SaveValues makes the reverse conversion, so the two must be changed
// together.
void TFormBaseConstantsGrid::LoadValues()
{
    BuildRows();
    IConstantsStore &store = ConstantsStore();
    store.Open();
    TFilterGridModel &rows = *m_grid->Model();
    m_loading = true;
    // Leaves loading mode and closes the store on every way out, also when a value cannot be read
    // and an exception passes through.
    const auto restore = qScopeGuard([this, &store] {
        m_loading = false;
        store.Close();
    });
    for (int i = 0; i < rows.Count(); ++i) {
        auto *definition = static_cast<TpdReportInfoConst *>(rows.Param(i));
        const int kind = rows.Kind(i);
        if (kind == rpCategory)
            continue;
        const QString value = store.Value(definition->NameEng(), definition->IsGlobal() == 1);
        if (kind == rpReference) {
            const TObjectID id = StrToID(value.trimmed());
            // Set even for a null identifier, so that no identifier of an earlier load stays
            // behind in the row.
            rows.SetRowID(i, IDToStr(id));
            QString text;
            if (!id.isNull()) {
                if (TFilterObject *object = rows.Object(i)) {
                    // The row's object is reused from load to load, so its former picks are
                    // cleared; otherwise the text would name the old value as well.
                    object->ClearPicks();
                    object->AddPicked(QVariant::fromValue(id));
                    text = object->GetValuesText();
                } else {
                    // Without an object to look up the name, the stored identifier itself is
                    // shown.
                    text = value;
                }
            }
            rows.SetText(i, text);
        } else if (kind == rpReferenceDropDown) {
            // The two lists run in parallel: with identifiers 5 and 9 and items "A" and "B", a
            // stored "9" is found at 1 and shows "B". An empty or unknown identifier gives -1 and
            // an empty cell.
            const qsizetype at = value.isEmpty() ? -1 : rows.DropDownIDs(i).indexOf(value);
            rows.SetText(i, at >= 0 ? rows.Items(i).value(at) : QString());
        } else {
            rows.SetText(i, value);
        }
    }
    // Loading replaces whatever was typed before, so earlier edits no longer count as unsaved.
    m_modified = false;
}

// Writes every row that is not a category, changed or not, in one transaction: an exception at any
// row leaves before Commit.
void TFormBaseConstantsGrid::SaveValues()
{
    IConstantsStore &store = ConstantsStore();
    TDMSession *session = store.Session();
    TFilterGridModel &rows = *m_grid->Model();
    store.Open();
    // Declared before the transaction guard, and locals are destroyed in reverse order, so the
    // transaction ends before the store is closed.
    const auto close = qScopeGuard([&store] { store.Close(); });
    TTransactionGuard transaction(session);
    for (int i = 0; i < rows.Count(); ++i) {
        auto *definition = static_cast<TpdReportInfoConst *>(rows.Param(i));
        const int kind = rows.Kind(i);
        if (kind == rpCategory)
            continue;
        QString text = rows.Text(i);
        // The visible text decides whether a reference is set at all. An emptied cell is stored as
        // empty even if RowID still holds an identifier; otherwise RowID is stored, with "0"
        // turned into empty.
        if (kind == rpReference && !text.isEmpty()) {
            text = rows.RowID(i);
            if (text == QLatin1String("0"))
                text.clear();
        } else if (kind == rpReferenceDropDown) {
            // The reverse of loading: "B" at position 1 is stored as "9". A text that is not among
            // the items is stored as it stands.
            const qsizetype at = rows.Items(i).indexOf(text);
            if (at >= 0)
                text = rows.DropDownIDs(i).value(at);
        }
        // A constant kept scrambled stays scrambled whichever editor changes it.
        store.SetValue(definition->NameEng(), text, definition->EncodeType() != 0, definition->IsGlobal() == 1);
    }
    transaction.Commit();
    // Told only after the commit, so the store does not take over values that could still be
    // rolled back.
    store.Committed();
}

void TFormBaseConstantsGrid::OKExecute()
{
    // The open cell editor posts its value first.
    QWidget *editor = QApplication::focusWidget();
    // The focus may be in a widget nested inside the editor, while the view knows only the direct
    // child of its viewport. The climb stops at that child, or at null when the focus is outside
    // the grid.
    while (editor && editor->parentWidget() != m_grid->viewport())
        editor = editor->parentWidget();
    // commitData is a protected slot of the view, so it is called by name. It has to run before
    // m_modified is read, since the posted value may be the only edit.
    if (editor)
        QMetaObject::invokeMethod(m_grid, "commitData", Q_ARG(QWidget *, editor));
    if (m_modified) {
        m_modified = false;
        SaveValues();
    }
    m_modified = false;
    // Calls the base version directly, because by now there is nothing left to ask about.
    TFormBase::done(mrOk);
}

void TFormBaseConstantsGrid::done(int result)
{
    // Only closing without a positive result brings up the question; OKExecute has saved before it
    // closes with mrOk.
    if ((result == mrNone || result == mrCancel) && m_modified) {
        const int answer = FormAsk(QStringLiteral("Вопрос"), SaveQuestion, TMsgKind::Confirmation,
                                   mbYes | mbNo | mbCancel);
        if (answer == mrCancel || answer == mrNone)
            return;
        if (answer == mrYes) {
            // OKExecute closes the form itself with mrOk, so the result first asked for is dropped
            // here. If saving raises, the form is not closed.
            Guarded([this] { OKExecute(); });
            return;
        }
        // No discards the edits, so a further call of done() does not ask again.
        m_modified = false;
    }
    TFormBase::done(result);
}

// Ctrl with the main Enter or the keypad one works as OK. The key counts as handled even when
// saving fails, so it does not travel on to other handlers.
bool TFormBaseConstantsGrid::FormKey(QKeyEvent *event)
{
    if ((event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter)
        || !event->modifiers().testFlag(Qt::ControlModifier))
        return false;
    Guarded([this] { OKExecute(); });
    return true;
}

void TFormBaseConstantsGrid::ButtonPressed(int param, int button)
{
    TFilterGridModel &rows = *m_grid->Model();
    Guarded([&] {
        // Only these kinds have something to pick; a button press on a row of another kind does
        // nothing.
        switch (rows.Kind(param)) {
        case rpReference:
            PickFilterRowObject(rows, param);
            break;
        case rpReferenceMulti:
            PickFilterRowObjects(rows, param, button, ConstantsStore().Session());
            break;
        case rpURL:
        case rpFile:
            PickFilterRowFile(rows, param);
            break;
        default:
            break;
        }
    });
}

// --- TFormBaseConstants2 ---

TFormBaseConstants2::TFormBaseConstants2(QWidget *owner) : TFormBaseConstantsGrid(owner) {}

// Puts the scope, common or personal, in front of each name. Catalogue() calls this once per form;
// a second run over the same list would add the prefix twice.
void TFormBaseConstants2::PrepareCatalogue(TpdReportInfoConstList *list)
{
    for (int i = 0; i < list->GetCount(); ++i) {
        TpdReportInfoConst *definition = list->GetReportInfoConst(i);
        definition->SetName((definition->IsGlobal() == 1 ? QStringLiteral("Общие:   ") : QStringLiteral("Личные: "))
                            + definition->Name());
    }
    list->Sort(QStringLiteral("Weight"));
}

// --- TFormBaseConstants3 ---

TFormBaseConstants3::TFormBaseConstants3(QWidget *owner) : TFormBaseConstantsGrid(owner)
{
    Grid()->setObjectName(QStringLiteral("cxVerticalGrid"));
    Grid()->header()->resizeSection(0, 323);
    m_heading = new QLabel(this);
    m_heading->setObjectName(QStringLiteral("CategoryNode"));
    m_heading->setAlignment(Qt::AlignCenter);
    m_heading->hide();
    // Position 1 is between the hint label and the grid. The casts here and on the button panel
    // rely on the layout types that the base constructor creates, so they must change together.
    static_cast<QVBoxLayout *>(layout())->insertWidget(1, m_heading);
    auto *buttons = static_cast<QHBoxLayout *>(ButtonPanel()->layout());
    const std::pair<TExportKind, QString> exports[] = {
        {TExportKind::Excel, QStringLiteral("Сохранить в формате EXCEL")},
        {TExportKind::Xml, QStringLiteral("Сохранить в формате XML")},
        {TExportKind::Html, QStringLiteral("Сохранить в формате HTML")},
    };
    int n = 0;
    for (const auto &[kind, hint] : exports) {
        // The counter names the buttons btnSave1, btnSave2 and btnSave3 in the order of the table
        // above, so reordering that table also changes which name stands for which format.
        QPushButton *button = AddButton(buttons, ButtonPanel(), QStringLiteral("btnSave%1").arg(++n),
                                        QStringLiteral("Сохранить"), hint);
        // The kind is copied into the handler, since the loop variable is gone by the time the
        // button is clicked.
        connect(button, &QPushButton::clicked, this, [this, kind = kind] { Guarded([&] { ExportExecute(kind); }); });
    }
}

QString TFormBaseConstants3::GroupsText() const
{
    // A break inside a group name becomes a blank here; blanks around a name are trimmed later, so
    // "A,\r\nB" still gives A and B.
    return ReplaceLineBreaks(TFormBaseConstantsGrid::GroupsText());
}

void TFormBaseConstants3::FormShow()
{
    const QString filterName = TreeNode() ? TreeNode()->FilterName() : QString();
    m_heading->setText(filterName);
    m_heading->setVisible(!filterName.isEmpty());
    Guarded([this] {
        TpdReportInfoConstList *list = Catalogue();
        for (int i = 0; i < list->GetCount(); ++i) {
            TpdReportInfoConst *definition = list->GetReportInfoConst(i);
            const QString mark = QStringLiteral(" (") + definition->NameEng() + QLatin1Char(')');
            // The check of the ending keeps a second showing of the form from adding the mark
            // again: a constant named Rate gets " (Rate)" once. Categories get none.
            if (definition->TypeObjectIndex() != rpCategory && !definition->Info().endsWith(mark))
                definition->SetInfo(definition->Info() + mark);
        }
    });
    // Comes last because the inherited method builds the rows from the catalogue, whose hints must
    // carry their marks by then.
    TFormBaseConstantsGrid::FormShow();
}

// Asks for a file name, flattens the grid into lines and writes them in the chosen format. An
// empty name, which a cancelled dialog gives, ends it before anything is read or written.
void TFormBaseConstants3::ExportExecute(TExportKind kind)
{
    static const struct {
        const char *filter;
        const char *extension;
    } formats[] = {{"Файлы Excel|*.xls", "xls"}, {"Файлы Xml|*.xml", "xml"}, {"Файлы Html|*.html", "html"}};
    // The kind is used as an index, so the table must stand in the order of the enumerators'
    // values.
    const auto &format = formats[int(kind)];
    QString fileName = SelectSaveFileName(QString::fromUtf8(format.filter));
    if (fileName.isEmpty())
        return;
    const QString extension = QString::fromLatin1(format.extension);
    // "report" becomes "report.xls", but a name that already has a suffix is kept, even if that
    // suffix belongs to another format.
    if (QFileInfo(fileName).suffix().isEmpty())
        fileName += QLatin1Char('.') + extension;

    // The rows as they stand: categories and values, in grid order.
    struct Line {
        QString caption, value;
        bool category;
    };
    QList<Line> lines;
    TFilterGridModel &model = *Grid()->Model();
    // Depth first: each row is added before its children, so a category comes directly ahead of
    // its constants. It is a std::function because the lambda has to call itself. A row without a
    // parameter counts as a category and gets an empty value.
    std::function<void(const QModelIndex &)> walk = [&](const QModelIndex &parent) {
        for (int r = 0; r < model.rowCount(parent); ++r) {
            const QModelIndex caption = model.index(r, 0, parent);
            const int param = model.ParamOf(caption);
            lines.append({caption.data().toString(), param >= 0 ? model.DisplayText(param) : QString(), param < 0});
            walk(caption);
        }
    };
    walk(QModelIndex());

    if (kind == TExportKind::Excel) {
        // An Excel XML workbook: one sheet of captions and values.
        const TXmlNode document = XmlNewDocument(QString());
        XmlAddProcessingInstruction(document, QStringLiteral("mso-application"),
                                    QStringLiteral("progid=\"Excel.Sheet\""));
        const TXmlNode workbook = XmlAddElement(document, QStringLiteral("Workbook"));
        const QString ss = QStringLiteral("urn:schemas-microsoft-com:office:spreadsheet");
        // The same namespace is declared as the default and as ss, because the elements are
        // written without a prefix and their attributes with one.
        XmlSetAttribute(workbook, QStringLiteral("xmlns"), ss);
        XmlSetAttribute(workbook, QStringLiteral("xmlns:ss"), ss);
        const TXmlNode sheet = XmlAddElement(workbook, QStringLiteral("Worksheet"));
        XmlSetAttribute(sheet, QStringLiteral("ss:Name"), QStringLiteral("Константы"));
        const TXmlNode table = XmlAddElement(sheet, QStringLiteral("Table"));
        for (const Line &line : lines) {
            const TXmlNode row = XmlAddElement(table, QStringLiteral("Row"));
            for (const QString &cell : {line.caption, line.value}) {
                const TXmlNode data =
                    XmlAddElementText(XmlAddElement(row, QStringLiteral("Cell")), QStringLiteral("Data"), cell);
                // Every cell is typed as text, so a value such as 007 keeps its zeros instead of
                // being read as a number.
                XmlSetAttribute(data, QStringLiteral("ss:Type"), QStringLiteral("String"));
            }
        }
        XmlSaveToFile(document, fileName, true);
    } else if (kind == TExportKind::Xml) {
        const TXmlNode document = XmlNewDocument(QStringLiteral("Constants"));
        for (const Line &line : lines) {
            const TXmlNode row = XmlAddElement(document.documentElement(),
                                               line.category ? QStringLiteral("Category") : QStringLiteral("Row"));
            XmlSetAttribute(row, QStringLiteral("Caption"), line.caption);
            // Categories carry no Value attribute at all, while a constant with an empty value
            // still gets an empty one.
            if (!line.category)
                XmlSetAttribute(row, QStringLiteral("Value"), line.value);
        }
        XmlSaveToFile(document, fileName, true);
    } else {
        // HTML has no XML declaration; the document type line goes before it.
        const TXmlNode document = TXmlNode::Create(TXmlNode::Document);
        const TXmlNode html = XmlAddElement(document, QStringLiteral("html"));
        const TXmlNode head = XmlAddElement(html, QStringLiteral("head"));
        XmlSetAttribute(XmlAddElement(head, QStringLiteral("meta")), QStringLiteral("charset"),
                        QStringLiteral("utf-8"));
        XmlAddElementText(head, QStringLiteral("title"), windowTitle());
        const TXmlNode table = XmlAddElement(XmlAddElement(html, QStringLiteral("body")), QStringLiteral("table"));
        XmlSetAttribute(table, QStringLiteral("border"), QStringLiteral("1"));
        for (const Line &line : lines) {
            const TXmlNode tr = XmlAddElement(table, QStringLiteral("tr"));
            if (line.category) {
                const TXmlNode th = XmlAddElementText(tr, QStringLiteral("th"), line.caption);
                // A category heading spans both the caption and the value column.
                XmlSetAttribute(th, QStringLiteral("colspan"), QStringLiteral("2"));
            } else {
                XmlAddElementText(tr, QStringLiteral("td"), line.caption);
                XmlAddElementText(tr, QStringLiteral("td"), line.value);
            }
        }
        const QByteArray bytes = QByteArrayLiteral("<!DOCTYPE html>\n") + XmlSaveToData(document, true);
        QSaveFile file(fileName);
        // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
        // failed or short write leaves an existing file as it was.
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw Exception(QStringLiteral("Не удалось записать файл ") + fileName + QStringLiteral(": ") +
                            file.errorString());
    }
}

void RegisterConstantsForms()
{
    // Only the two finished grid forms are registered, not their bases. A class name that is
    // already known is passed over, so calling this again adds nothing.
    for (const TFormClass *formClass : {&TFormBaseConstants2::Class(), &TFormBaseConstants3::Class()})
        if (!FindFormClass(formClass->ClassName()))
            RegisterFormClass(*formClass, QStringLiteral("Константы"));
}
