/*
 * Lists written-off goods lines and stamps the selected ones with a period date. The list
 * condition is the base list's text plus the output of an SQL script, and the line class adds two
 * computed columns by loading the line it was issued from and that line's document. The date edit
 * in the bottom panel feeds WriteOffExecute, which saves and commits line by line, then reloads
 * the list. The registration function ties the line class, the tree node and the form class to the
 * shell.
 */
#include "journal/tmc_woff_expense_form.h"

#include "dataset/pd_list_dataset.h"
#include "db/db_schema.h"
#include "doc/tmc_doc_dm.h"
#include "doc/tmc_oborot.h"
#include "editors/qrb_edits.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "list/list_behaviour.h"
#include "list/list_controller.h"
#include "list/list_grid_fields.h"
#include "org/ref_org.h"
#include "script/shared_data.h"
#include "shell_session.h"

#include <QAction>
#include <QBoxLayout>
#include <QFormLayout>
#include <QFrame>
#include <QMenu>

// --- the line ---

TpdTmcDocDetail *TpdTmcWOffExpenseLine::SourceLine()
{
    // The source line is loaded on first use and kept, so both computed columns of a row share one
    // load. A row without a source id gives null, which the callers turn into an empty value.
    const TObjectID id = TmcDocDetailID();
    if (id.isNull())
        return nullptr;
    // The id is compared as well as the pointer, so a row that is given another source line loads
    // that one instead of showing the old values.
    if (!m_source || m_sourceId != id) {
        m_source.reset(TPDObject::CreateById<TpdTmcDocDetail>(GetSession(), id));
        m_sourceId = id;
    }
    return m_source.get();
}

TDateTime TpdTmcWOffExpenseLine::SourcePaid()
{
    TpdTmcDocDetail *source = SourceLine();
    return source ? source->Opl() : TDateTime();
}

QString TpdTmcWOffExpenseLine::SourceBuyer()
{
    TpdTmcDocDetail *source = SourceLine();
    // Each step may be missing: no source line, no document, or a document without an organisation
    // all give an empty name. OrgId is tested first so that Org() is not asked for a null id.
    TpdTmcDoc *doc = source ? source->TmcDoc() : nullptr;
    return doc && !doc->OrgId().isNull() ? doc->Org()->Name() : QString();
}

// --- the form ---

class TFormTmcDocDetail::TBehaviour : public TFormBehaviour<TFormTmcDocDetail, TListBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;

    QString WhereCondition() override
    {
        // The list takes a whole condition: one that starts with its
        // " and " gets a true term in front.
        const QString condition = TListBehaviour::WhereCondition() + TFormTmcDocDetail::ScriptCondition();
        // For example, an empty base text and a script result " and kol > 0" give "1=1 and kol >
        // 0", while "kol > 0" passes unchanged. Only the test uses the trimmed copy; the leading
        // space of the original separates the two terms.
        return condition.trimmed().startsWith(QLatin1String("and "), Qt::CaseInsensitive)
                   ? QStringLiteral("1=1") + condition
                   : condition;
    }
};

TFormTmcDocDetail::TFormTmcDocDetail(QWidget *owner) : TFormBaseEQGrid(owner)
{
    setWindowTitle(QStringLiteral("Включить в расходы списанные ТМЦ"));
    ListController().SetObjectClass(&TpdTmcWOffExpenseLine::Class());
    ListController().SetListClass(&TpdTmcDocDetailList::Class());
    QStringList paths;
    // Only the first entry spells out std::pair; the braces after it take their type from it.
    for (const auto &[caption, field] : {std::pair{"Наименование", "Tmc.ShortName"},
                                         {"Ед.", "Tmc.Ediz.NameShort"},
                                         {"Кол", "Kol"},
                                         {"Сумма", "PSumMinus"},
                                         {"Списано", "Doc.Dat"},
                                         {"№ док", "Doc.NumStr"},
                                         {"Оплачено", "SourcePaid"},
                                         {"Покупатель", "SourceBuyer"},
                                         {"Оплатил", "Oborot.PayDat"}}) {
        AddDesignedColumn(QString::fromUtf8(caption), QString::fromLatin1(field));
        // A dotted name such as Tmc.ShortName reaches through a referenced object and is no
        // property of the line class itself, so it is handed to DeclareListFields as a path beside
        // the meta-object.
        if (QString::fromLatin1(field).contains(QLatin1Char('.')))
            paths << QString::fromLatin1(field);
    }
    DeclareListFields(ListController().Dataset(), &TpdTmcWOffExpenseLine::staticMetaObject, paths);
    SetReadOnly(true);

    m_date = new TqrbDBDateEdit(BottomPanel());
    m_date->setObjectName(QStringLiteral("edDatWriteOff"));
    auto *row = new QFormLayout;
    row->addRow(QStringLiteral("Включить в период"), m_date);
    // A Qt widget does not replace a layout it already has, so an existing box layout takes the
    // date row at its top.
    if (auto *box = qobject_cast<QBoxLayout *>(BottomPanel()->layout()))
        box->insertLayout(0, row);
    else
        BottomPanel()->setLayout(row);
    BottomPanel()->show();

    m_writeOff = new QAction(QStringLiteral("Дата списания"), this);
    m_writeOff->setObjectName(QStringLiteral("aWriteOff"));
    // WriteOffExecute throws when the date is missing, and Qt does not support exceptions leaving
    // a slot, hence the Guarded wrapper.
    connect(m_writeOff, &QAction::triggered, this, [this] { Guarded([this] { WriteOffExecute(); }); });
    MainMenu()->addAction(m_writeOff);
    m_actions.insert(m_writeOff->objectName(), m_writeOff);
}

std::unique_ptr<TListBehaviour> TFormTmcDocDetail::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

QString TFormTmcDocDetail::ScriptCondition()
{
    const QString file = QStringLiteral("SQL\\TMC_DOC_DETAIL\\FilterByWriteOff.sql");
    // Packed mode passes the relative script path as it is; otherwise the path is completed with
    // the reports folder.
    return RunSQLScriptFile(PackedMode ? file : GetReportsFolder() + QStringLiteral("\\") + file, QVariant(),
                            QVariant());
}

void TFormTmcDocDetail::WriteOffExecute()
{
    TListController &list = ListController();
    TDMSession *session = RequireSession(list.Session());
    const TDateTime date = m_date->Date();
    if (date.isEmpty()) {
        m_date->setFocus();
        throw Exception(QStringLiteral("Не введена дата периода"));
    }
    TPDObject *current = list.CurrentObject();
    // The id is kept rather than the pointer, because the refresh below may replace the list's
    // objects.
    const QString currentId = current ? IDToStr(current->GetID()) : QString();
    // A row still being edited is posted first, so the loop does not run beside unsaved input.
    if (TPDListDataset *rows = list.Dataset(); rows->Active() && rows->IsEditing())
        rows->Post();
    list.ForEachSelected(
        QVariant(), false,
        [session, date](TPDObject *object, const QVariant &) {
            auto *line = dynamic_cast<TpdTmcDocDetail *>(object);
            if (!line)
                return;
            // Each line on its own: a failure keeps the lines done before it.
            TTransactionGuard transaction(session);
            line->SetWriteOff(date);
            line->Save();
            // An exception from SetWriteOff or Save skips this commit, so the line's change is not
            // made permanent.
            transaction.Commit();
        },
        false);
    // The refresh applies the script's condition again, so stamped lines may leave the list; the
    // cursor then goes back to the former line by its id.
    RefreshExecute(true);
    if (!currentId.isEmpty())
        list.LocateID(currentId);
}

void RegisterTmcWOffExpenseForm()
{
    static bool seeded = false;
    // The class and the schema script are registered once per run, while the form class below is
    // looked up in the registry at each call.
    if (!seeded) {
        seeded = true;
        RegisterShellClass(TpdTmcWOffExpenseLine::Class(), TdmTmcDocDetail::Class(), QString());
        RegisterSchemaScript(
            QStringLiteral("inventory.woff_expense"), InventoryDataOrder,
            TreeNodeInsertSQL(-13011, InventoryFolderID, QStringLiteral("Включить в расходы списанные ТМЦ"),
                              QString::fromLatin1(InventoryLibrary), QStringLiteral("TFormTmcDocDetail"), 13011, 11));
    }
    if (!FindFormClass(TFormTmcDocDetail::Class().ClassName()))
        RegisterFormClass(TFormTmcDocDetail::Class(), QStringLiteral("Включить в расходы списанные ТМЦ"));
}
