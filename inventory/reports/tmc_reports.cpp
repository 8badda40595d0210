/*
 * Lets the user set up the goods turnover report and hands the settings to its script and its
 * template. The person and the account are picked from reference books into small read-only edits
 * that hold an identifier beside the shown text, and the period comes from two date edits. Any
 * change to these four controls invalidates the report's data. CheckSettings requires both dates,
 * after which the same dates are given out twice: to the script as variables and to the template
 * under other names. Registration adds the report's tree node and its form class.
 */
#include "reports/tmc_reports.h"

#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "form_dialogs.h"
#include "form_registry.h"
#include "fw_variant.h"
#include "reference_pickers.h"
#include "script/script_engine.h"
#include "shell_session.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int MolBook = 6003;
constexpr int BalanceArticleBook = 12002;

// The text a date edit shows, as the script and the template are handed it.
QString DateText(const TqrbDBDateEdit *edit)
{
    // An empty date is handed over as an empty string, whatever text the edit displays for it.
    return edit->Date().isEmpty() ? QString() : edit->text();
}

// An empty date refused with its error, the focus put on it.
bool DateGiven(TqrbDBDateEdit *edit, const QString &error)
{
    if (!edit->Date().isEmpty())
        return true;
    FormMessage(QStringLiteral("Ошибка"), error, TMsgKind::Error);
    edit->setFocus();
    return false;
}

} // namespace

// --- TTmcBookEdit ---

TTmcBookEdit::TTmcBookEdit(QWidget *parent, int bookNum, const QString &keyFields, const char *name)
    : QWidget(parent), m_edit(new QLineEdit), m_button(new QToolButton), m_bookNum(bookNum), m_keyFields(keyFields)
{
    m_edit->setObjectName(QString::fromLatin1(name));
    m_edit->setReadOnly(true);
    // The edit is read-only and so ignores the Delete key by itself; the filter catches the key to
    // clear the choice.
    m_edit->installEventFilter(this);
    m_button->setText(QStringLiteral("..."));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
}

void TTmcBookEdit::Pick(TDMSession *session)
{
    TSelectParams params;
    params.KeyField = m_keyFields;
    // The order follows the key fields: for "Name;id" the shown text comes first and the
    // identifier second. The result is read back below in the same order.
    params.KeyValue = QVariantList{m_edit->text(), IDToStr(m_id)};
    params.Session = session;
    if (!SelectFromReferenceBook(m_bookNum, params))
        return;
    const QVariant chosen = params.KeyValue;
    // A single value is wrapped into a list so that both shapes are read alike; value() gives an
    // invalid variant for a missing position instead of failing.
    const QVariantList values = chosen.typeId() == QMetaType::QVariantList ? chosen.toList() : QVariantList{chosen};
    Set(StrToID(Variant::ToString(values.value(1))), Variant::ToString(values.value(0)));
}

void TTmcBookEdit::Set(TObjectID id, const QString &text)
{
    m_id = id;
    // Text is shown only together with an identifier, so a null id blanks the edit even when a
    // text was passed. Changed is emitted also when the same record is set again.
    m_edit->setText(id.isNull() ? QString() : text);
    emit Changed();
}

QString TTmcBookEdit::IDText() const
{
    return m_id.isNull() ? QStringLiteral("0") : IDToStr(m_id);
}

bool TTmcBookEdit::eventFilter(QObject *watched, QEvent *event)
{
    // Delete is consumed here after clearing both the text and the identifier; other events take
    // the usual way.
    if (watched == m_edit && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
        Set(TObjectID(), QString());
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// --- TFormRepOborot ---

TFormRepOborot::TFormRepOborot(QWidget *owner)
    : TFormBaseReportFast(owner), m_mol(new TTmcBookEdit(nullptr, MolBook, QStringLiteral("Name;id"), "EdMol")),
      m_article(new TTmcBookEdit(nullptr, BalanceArticleBook, QStringLiteral("kod;id"), "EdArticle")),
      m_datBeg(new TqrbDBDateEdit), m_datEnd(new TqrbDBDateEdit)
{
    setWindowTitle(QStringLiteral("Оборотная ведомость по ТМЦ"));
    m_datBeg->setObjectName(QStringLiteral("EdDatBeg"));
    m_datEnd->setObjectName(QStringLiteral("EdDatEnd"));
    // The settings page keeps its own vertical layout when it has one, and the rows are added to
    // it; otherwise one is created.
    auto *layout = qobject_cast<QVBoxLayout *>(SettingsPage()->layout());
    if (!layout)
        layout = new QVBoxLayout(SettingsPage());
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("МОЛ"), m_mol);
    form->addRow(QStringLiteral("Счет учета"), m_article);
    form->addRow(new QLabel(QStringLiteral("Период")));
    form->addRow(QStringLiteral("С"), m_datBeg);
    form->addRow(QStringLiteral("ПО"), m_datEnd);
    layout->addLayout(form);
    layout->addStretch(1);
    for (TTmcBookEdit *edit : {m_mol, m_article}) {
        // The session is asked for at the click, not when the form is built, and errors of the
        // pick are handled by Guarded.
        connect(edit->Button(), &QToolButton::clicked, this,
                [this, edit] { Guarded([&] { edit->Pick(GetSession()); }); });
        connect(edit, &TTmcBookEdit::Changed, this, [this] { InvalidateData(); });
    }
    for (TqrbDBDateEdit *edit : {m_datBeg, m_datEnd})
        connect(edit, &QLineEdit::textChanged, this, [this] { InvalidateData(); });
}

bool TFormRepOborot::CheckSettings()
{
    // The second check runs only when the first has passed, so with both dates missing the user
    // sees one error, for the start date, and the focus stays there.
    return DateGiven(m_datBeg, QStringLiteral("Дата начала периода не введена")) &&
           DateGiven(m_datEnd, QStringLiteral("Дата конца периода не введена"));
}

void TFormRepOborot::AddScriptVariables(TScript &script)
{
    TFormBaseReportFast::AddScriptVariables(script);
    // Dates and identifiers alike go in as strings, and a person or account that was not chosen
    // arrives as "0", not as an empty text.
    const QString type = QStringLiteral("String");
    script.AddVariable(QStringLiteral("DatBeg"), type, DateText(m_datBeg));
    script.AddVariable(QStringLiteral("DatEnd"), type, DateText(m_datEnd));
    script.AddVariable(QStringLiteral("MolId"), type, m_mol->IDText());
    script.AddVariable(QStringLiteral("ArticleId"), type, m_article->IDText());
}

bool TFormRepOborot::GetTemplateVariable(const QString &name, QVariant &value)
{
    // The template asks for the period as DatFrom and DatTo, while the script knows the same dates
    // as DatBeg and DatEnd. The comparison is case-sensitive, and other names are left to the base
    // form.
    if (name == QLatin1String("DatFrom"))
        value = DateText(m_datBeg);
    else if (name == QLatin1String("DatTo"))
        value = DateText(m_datEnd);
    else
        return TFormBaseReportFast::GetTemplateVariable(name, value);
    return true;
}

// --- registration ---

void RegisterTmcReports()
{
    // The schema script is registered once per process by this flag, whereas the form class below
    // is checked against the registry itself.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        // The class name and 13050 repeat TFormRepOborot and its GetTreeID, so a change to either
        // must be made in both places.
        RegisterSchemaScript(QStringLiteral("inventory.reports"), InventoryDataOrder,
                             TreeNodeInsertSQL(-13050, InventoryFolderID, QStringLiteral("Оборотная ведомость по ТМЦ"),
                                               QString::fromLatin1(InventoryLibrary), QStringLiteral("TFormRepOborot"),
                                               13050, 50));
    }
    if (!FindFormClass(TFormRepOborot::Class().ClassName()))
        RegisterFormClass(TFormRepOborot::Class(), QStringLiteral("Оборотная ведомость по ТМЦ"));
}
