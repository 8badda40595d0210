/*
 * Edits the finance settings on one screen. Articles, accounts and processes are held as working
 * objects in m_fields, and their editors only show a property of them, so saving reads the object
 * and not the text; the line type is kept as a bare identifier, and the rest is read from the
 * controls. LoadConstants fills the screen, FormCreate gives the articles and accounts their
 * working objects, and SaveConstants writes everything through the session it is given. While
 * m_filling is set, the program's own writes to the controls don't mark the form modified.
 */
#include "settings/fin_constants_form.h"

#include "accounts/fin_balance_article.h"
#include "articles/fin_article.h"
#include "books/fin_small_books.h"
#include "db/db_schema.h"
#include "editors/qrb_edits.h"
#include "finance_schema.h"
#include "form_registry.h"
#include "fw_errors.h"
#include "fw_pdlist.h"
#include "fw_variant.h"
#include "model/flow_process.h"
#include "reference_pickers.h"
#include "script/script_value.h"
#include "settings/fin_settings.h"
#include "shell_session.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Used for the label and for the error message, so the user finds the named field on the screen.
const QString TaxCaption = QStringLiteral("%оборотных налогов");
// One section for positive and one for negative numbers, both with thousand separators and two
// decimals.
const QString TaxFormat = QStringLiteral(",0.00;-,0.00");

// Book of the finance business processes.
constexpr int ProcessBook = 6032;

// The reference book may return a single value or a list with the identifier first. An empty list
// gives an invalid value, not an error.
QVariant FirstOf(const QVariant &value)
{
    return value.typeId() == QMetaType::QVariantList ? value.toList().value(0) : value;
}

QCheckBox *CheckBox(const char *name, const QString &caption, QWidget *parent)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    return box;
}

// What a box shows of its record: the property's text, nothing for none.
QString ShownText(TPDObject *object, const QString &property)
{
    // A cleared field still has an object, only without a record, so the identifier is tested as
    // well as the pointer.
    return object && object->HasID() ? GetPropValueByPath(object, property).toString() : QString();
}

QString LineTypeName(TDMSession *session, TObjectID id)
{
    if (id.isNull())
        return QString();
    // The object is loaded only to read its name and is gone when the function returns.
    TFWPtr<TPDObject> type(TpdPrimaryDocArticle::Class().Create(session));
    type->Load(id);
    return ShownText(type.get(), QStringLiteral("Name"));
}

QLabel *Label(const QString &caption, QWidget *parent)
{
    return new QLabel(caption, parent);
}

} // namespace

// --- conversions ---

int FinConstantsPatternNum(const QString &text)
{
    return FinSettingToInt(text);
}

double FinConstantsTaxPercent(const QString &text)
{
    // Undoes the formatting of FinConstantsTaxText and allows for typed spaces: "1 234,50" becomes
    // "1234,50", then "1234.50", and reads as 1234.5. The thousand separator has to go before
    // commas turn into points: where it is a comma, "1,234.50" would otherwise become "1.234.50"
    // and fail.
    QString normal = text.trimmed();
    normal.remove(ScriptFormatSettings().ThousandSeparator);
    normal.remove(QLatin1Char(' '));
    normal.remove(QChar(0x00A0));
    normal.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    // The C locale reads a point as the decimal sign whatever the user's language is. It also
    // accepts "inf" and "nan", hence the test for a finite value.
    const double value = QLocale::c().toDouble(normal, &ok);
    // Empty text fails as well, so a percentage the user has wiped out stops the save instead of
    // being stored as zero.
    if (!ok || !std::isfinite(value))
        throw Exception(QStringLiteral("Значение \"") + text + QStringLiteral("\" поля \"") + TaxCaption +
                        QStringLiteral("\" не является числом. Настройки не сохранены."));
    return value;
}

QString FinConstantsTaxText(double value)
{
    return ScriptFormatFloat(TaxFormat, value);
}

// --- TFinConstantEdit ---

TFinConstantEdit::TFinConstantEdit(const QString &name, TClearRule rule, QWidget *parent)
    : TSettingsPickEdit(name, parent), m_rule(rule)
{}

void TFinConstantEdit::keyPressEvent(QKeyEvent *event)
{
    // A partly selected name is kept, so that a stray key does not lose a
    // setting the user only meant to look at.
    if (event->key() == Qt::Key_Delete && m_rule == TClearRule::WholeTextSelected &&
        !(hasSelectedText() && selectedText() == text())) {
        // Goes past TSettingsPickEdit to the plain line edit, so the pick edit's own handling of
        // the key doesn't run. With nothing selected, as in an empty box, the key ends here too.
        QLineEdit::keyPressEvent(event);
        return;
    }
    TSettingsPickEdit::keyPressEvent(event);
}

// --- TFormFinConstants ---

TFormFinConstants::TFormFinConstants(QWidget *owner) : TFormBaseConstants(owner)
{
    setWindowTitle(QStringLiteral("Константы финансового учёта"));
    resize(578, 336);
    QWidget *client = ClientArea();
    using Rule = TFinConstantEdit::TClearRule;
    // The two helpers differ only in the clear rule: editors made by this one give up their record
    // on Delete only when the whole text is selected, those made by the next one with any
    // selection. This is unrelated to Guarded(), which wraps the click handlers below.
    auto guarded = [client](const char *name) {
        return new TFinConstantEdit(QLatin1String(name), Rule::WholeTextSelected, client);
    };
    auto loose = [client](const char *name) {
        return new TFinConstantEdit(QLatin1String(name), Rule::AnySelection, client);
    };
    edArticleNds = guarded("edArticleNds");
    edBalanceNds = guarded("edBalanceNds");
    edArticleNdsIn = guarded("edArticleNdsIn");
    edBalanceNdsIn = guarded("edBalanceNdsIn");
    edArticleBankKom = guarded("edArticleBankKom");
    edBankBuchAccount = guarded("edBankBuchAccount");
    edNdsTypeLinePd = guarded("edNdsTypeLinePd");
    // The first letter is a Latin "C", as users know the caption.
    cbOstByStatus =
        CheckBox("cbOstByStatus", QLatin1Char('C') + QStringLiteral("читать остаток по статусу \"Завершено\""), client);
    cbUseDifNum = CheckBox("cbUseDifNum", QStringLiteral("Вести раздельные нумераторы по валютам"), client);
    cbAutoDistrib = CheckBox("cbAutoDistrib", QStringLiteral("Разноска по умолчанию"), client);
    edMoneyDocIn = loose("edMoneyDocIn");
    edMoneyDocOut = loose("edMoneyDocOut");
    edMoneyDocSalary = loose("edMoneyDocSalary");
    edPatternNum = new QLineEdit(client);
    edPatternNum->setObjectName(QStringLiteral("edPatternNum"));
    cbBankByOrg = CheckBox("cbBankByOrg", QStringLiteral("KodExp=TypeOrg"), client);
    edTaxCirculating = new QLineEdit(client);
    edTaxCirculating->setObjectName(QStringLiteral("edTaxCirculating"));
    edTaxCirculating->setAlignment(Qt::AlignRight);
    cbAddParamDog = CheckBox("cbAddParamDog", QStringLiteral("В договорах"), client);
    cbAddParamPril = CheckBox("cbAddParamPril", QStringLiteral("В приложениях"), client);
    cbKassirPeriod = new QComboBox(client);
    cbKassirPeriod->setObjectName(QStringLiteral("cbKassirPeriod"));
    // The items must keep the order of the values from kpDay to kpMonth, because the index is
    // loaded and saved as the period itself.
    cbKassirPeriod->addItems(
        {QStringLiteral("день"), QStringLiteral("неделя"), QStringLiteral("декада"), QStringLiteral("месяц")});
    edKassirDate = new TqrbDBDateEdit(client);
    edKassirDate->setObjectName(QStringLiteral("edKassirDate"));
    cbKassirUseMol = CheckBox("cbKassirUseMol", QStringLiteral("Учет по МОЛам"), client);
    cbKassirUseAcc = CheckBox("cbKassirUseAcc", QStringLiteral("Учет по Р/сч"), client);

    const TPDClass &article = TpdArticle::Class();
    const TPDClass &account = TpdBalanceArticle::Class();
    const TPDClass &process = TpdProcessIn::Class();
    const int articles = TpdArticle::GetTreeNodeID();
    const int accounts = TpdBalanceArticle::GetTreeNodeID();
    // The last argument is the property shown in the editor: articles and processes appear by
    // name, accounts by code.
    AddObjectField(osArticleNds, edArticleNds, article, articles, "Name");
    AddObjectField(osBalanceNds, edBalanceNds, account, accounts, "Kod");
    AddObjectField(osArticleNdsIn, edArticleNdsIn, article, articles, "Name");
    AddObjectField(osBalanceNdsIn, edBalanceNdsIn, account, accounts, "Kod");
    AddObjectField(osArticleBankKom, edArticleBankKom, article, articles, "Name");
    AddObjectField(osBankBuchAccount, edBankBuchAccount, account, accounts, "Kod");
    // The three process fields share one class and one book, so only the setting tells them apart.
    AddObjectField(osMoneyDocIn, edMoneyDocIn, process, ProcessBook, "Name");
    AddObjectField(osMoneyDocOut, edMoneyDocOut, process, ProcessBook, "Name");
    AddObjectField(osMoneyDocSalary, edMoneyDocSalary, process, ProcessBook, "Name");
    // The line type has no entry in m_fields, as its setting is only an identifier, so it gets
    // handlers of its own.
    connect(edNdsTypeLinePd, &TFinConstantEdit::pickRequested, this, [this] { Guarded([this] { PickLineType(); }); });
    connect(edNdsTypeLinePd, &TFinConstantEdit::clearRequested, this, [this] { ClearLineType(); });

    // These signals also come when the program sets a value, which is why Changed tests m_filling.
    for (QCheckBox *box : {cbOstByStatus, cbUseDifNum, cbAutoDistrib, cbBankByOrg, cbAddParamDog, cbAddParamPril,
                           cbKassirUseMol, cbKassirUseAcc})
        connect(box, &QCheckBox::toggled, this, [this] { Changed(); });
    connect(cbKassirPeriod, &QComboBox::currentIndexChanged, this, [this] { Changed(); });
    // The cast gives the list one element type; the date editor is itself a line edit.
    for (QLineEdit *edit : {static_cast<QLineEdit *>(edKassirDate), edPatternNum, edTaxCirculating})
        connect(edit, &QLineEdit::textChanged, this, [this] { Changed(); });
    // Unlike textChanged, textEdited comes only from the user's typing and not from setText, so
    // the flag tells a typed percentage from a loaded one.
    connect(edTaxCirculating, &QLineEdit::textEdited, this, [this] { m_taxEdited = true; });

    // The screen, top to bottom.
    auto *layout = new QVBoxLayout(client);
    auto *nds = new QGroupBox(QStringLiteral("НДС"), client);
    auto *ndsRows = new QGridLayout(nds);
    int row = 0;
    // Adds one row of an article and its account, and moves the shared row counter on; the line
    // type below takes the next free row from it.
    auto pair = [&](const QString &caption, QLineEdit *article, QLineEdit *account) {
        ndsRows->addWidget(Label(caption, nds), row, 0);
        ndsRows->addWidget(article, row, 1);
        ndsRows->addWidget(Label(QStringLiteral("на счет"), nds), row, 2);
        ndsRows->addWidget(account, row, 3);
        ++row;
    };
    pair(QStringLiteral("Выделять при выплатах"), edArticleNds, edBalanceNds);
    pair(QStringLiteral("Выделять при поступлении"), edArticleNdsIn, edBalanceNdsIn);
    pair(QStringLiteral("Учет комиссии банка"), edArticleBankKom, edBankBuchAccount);
    ndsRows->addWidget(Label(QStringLiteral("Соответствующие тип линии ПД"), nds), row, 0);
    ndsRows->addWidget(edNdsTypeLinePd, row, 1, 1, 3);
    layout->addWidget(nds);

    auto *cash = new QGroupBox(QStringLiteral("Касса"), client);
    auto *cashRows = new QVBoxLayout(cash);
    for (QCheckBox *box : {cbOstByStatus, cbUseDifNum, cbAutoDistrib})
        cashRows->addWidget(box);
    layout->addWidget(cash);

    auto *orders = new QGroupBox(QStringLiteral("Создаваемые КО при операциях"), client);
    auto *orderRows = new QGridLayout(orders);
    orderRows->addWidget(Label(QStringLiteral("Выплаты"), orders), 0, 0);
    orderRows->addWidget(edMoneyDocIn, 0, 1);
    orderRows->addWidget(Label(QStringLiteral("Поступление"), orders), 1, 0);
    orderRows->addWidget(edMoneyDocOut, 1, 1);
    orderRows->addWidget(Label(QStringLiteral("Зарплата"), orders), 2, 0);
    orderRows->addWidget(edMoneyDocSalary, 2, 1);
    layout->addWidget(orders);

    auto *numbers = new QGridLayout;
    numbers->addWidget(Label(QStringLiteral("№ бизнес процесса - шаблона для банковской выписки"), client), 0, 0);
    numbers->addWidget(edPatternNum, 0, 1);
    numbers->addWidget(cbBankByOrg, 1, 0, 1, 2);
    numbers->addWidget(Label(TaxCaption, client), 2, 0);
    numbers->addWidget(edTaxCirculating, 2, 1);
    layout->addLayout(numbers);

    auto *tabs = new QGroupBox(QStringLiteral("Показывать закладку \"Ответственность\""), client);
    auto *tabRows = new QHBoxLayout(tabs);
    tabRows->addWidget(cbAddParamDog);
    tabRows->addWidget(cbAddParamPril);
    layout->addWidget(tabs);

    auto *book = new QGroupBox(QStringLiteral("Кассовая книга"), client);
    auto *bookRows = new QGridLayout(book);
    bookRows->addWidget(Label(QStringLiteral("Период формирования"), book), 0, 0);
    bookRows->addWidget(cbKassirPeriod, 0, 1);
    bookRows->addWidget(Label(QStringLiteral("Начало операций"), book), 1, 0);
    bookRows->addWidget(edKassirDate, 1, 1);
    bookRows->addWidget(cbKassirUseMol, 2, 0, 1, 2);
    bookRows->addWidget(cbKassirUseAcc, 3, 0, 1, 2);
    layout->addWidget(book);
    layout->addStretch();
}

TFormFinConstants::~TFormFinConstants() = default;

void TFormFinConstants::AddObjectField(TObjectSetting setting, TFinConstantEdit *edit, const TPDClass &pdClass,
                                       int book, const QString &shown)
{
    // The handlers keep a reference to this element after the call returns, so m_fields must not
    // move its elements while the form lives.
    TObjectField &field = m_fields[setting];
    field.edit = edit;
    field.pdClass = &pdClass;
    field.book = book;
    field.shown = shown;
    connect(edit, &TFinConstantEdit::pickRequested, this, [this, &field] { Guarded([&] { PickObject(field); }); });
    connect(edit, &TFinConstantEdit::clearRequested, this, [this, &field] { Guarded([&] { ClearObject(field); }); });
}

TPDObject *TFormFinConstants::WorkingObject(TObjectSetting setting) const
{
    // Null until SetObject has run for the setting; after that there is an object even when
    // nothing is chosen.
    return m_fields[setting].object.get();
}

void TFormFinConstants::SetObject(TObjectField &field, TObjectID id)
{
    // A record removed since the setting named it shows as none.
    TFWPtr<TPDObject> object(field.pdClass->Create(ConstantsSession()));
    // A null identifier skips the load and leaves an object without a record; this is how a
    // cleared field is held.
    if (!id.isNull())
        object->Load(id);
    // Replaced only after the load: if that throws, the field keeps its former object and text,
    // and the two still agree.
    field.object = std::move(object);
    field.edit->setText(ShownText(field.object.get(), field.shown));
}

void TFormFinConstants::Changed()
{
    if (!m_filling)
        SetModified(true);
}

void TFormFinConstants::PickObject(TObjectField &field)
{
    TSelectParams params;
    // KeyValue works both ways: it carries the current record into the book and brings the chosen
    // one back.
    params.KeyValue = IDToStr(field.object ? field.object->GetID() : TObjectID());
    params.Session = ConstantsSession();
    // A cancelled choice returns before anything is touched, and the form doesn't become modified.
    if (!SelectFromReferenceBook(field.book, params))
        return;
    SetObject(field, StrToID(Variant::ToString(FirstOf(params.KeyValue))));
    // Marks the form modified even when the same record was picked again.
    Changed();
}

void TFormFinConstants::ClearObject(TObjectField &field)
{
    SetObject(field, TObjectID());
    Changed();
}

void TFormFinConstants::PickLineType()
{
    TSelectParams params;
    // The values in KeyValue follow the order of these fields: identifier first, name second.
    params.KeyField = QStringLiteral("id;name");
    params.KeyValue = QVariantList{IDToStr(m_ndsTypeLinePd), edNdsTypeLinePd->text()};
    params.Session = ConstantsSession();
    if (!SelectFromReferenceBook(TpdPrimaryDocArticle::GetTreeNodeID(), params))
        return;
    const QVariant &chosen = params.KeyValue;
    m_ndsTypeLinePd = StrToID(Variant::ToString(FirstOf(chosen)));
    // The name is taken from the answer when it has one. A single value or a list of one element
    // carries only the identifier, and the name is then loaded from the record.
    const bool named = chosen.typeId() == QMetaType::QVariantList && chosen.toList().size() > 1;
    edNdsTypeLinePd->setText(named ? Variant::ToString(chosen.toList().at(1))
                                   : LineTypeName(ConstantsSession(), m_ndsTypeLinePd));
    Changed();
}

void TFormFinConstants::ClearLineType()
{
    // The identifier is what gets saved, so clearing the text alone would not remove the setting.
    m_ndsTypeLinePd = TObjectID();
    edNdsTypeLinePd->clear();
    Changed();
}

void TFormFinConstants::LoadConstants(TDMSession *session)
{
    m_filling = true;
    // The guard lowers the flag on an exception too; if it stayed up, no later change would mark
    // the form modified.
    const QScopeGuard filled([this] { m_filling = false; });
    auto show = [](QLineEdit *edit, TPDObject *object, const char *property) {
        edit->setText(ShownText(object, QLatin1String(property)));
    };
    // Only the texts of the articles and accounts are set here; the working objects that get saved
    // for them are made in FormCreate.
    show(edArticleNds, GetFinArticleNds(session), "Name");
    show(edArticleNdsIn, GetFinArticleNdsIn(session), "Name");
    show(edArticleBankKom, GetArticleBankKom(session), "Name");
    show(edBalanceNds, GetFinBalanceNds(session), "Kod");
    show(edBalanceNdsIn, GetFinBalanceNdsIn(session), "Kod");
    show(edBankBuchAccount, GetBankBuchAccount(session), "Kod");

    m_ndsTypeLinePd = GetNdsTypeLinePd(session);
    edNdsTypeLinePd->setText(LineTypeName(session, m_ndsTypeLinePd));

    cbOstByStatus->setChecked(GetOstByStatus(session));
    cbUseDifNum->setChecked(GetUseDifNum(session));
    cbAutoDistrib->setChecked(GetAutoDistrib(session));
    cbBankByOrg->setChecked(GetBankByOrg(session));
    cbAddParamDog->setChecked(GetAddParamDog(session));
    cbAddParamPril->setChecked(GetAddParamPril(session));
    cbKassirUseMol->setChecked(GetKassirUseMol(session));
    cbKassirUseAcc->setChecked(GetKassirUseAcc(session));
    const int period = GetKassirPeriod(session);
    // A stored value outside the known periods is shown as the day, and the next save writes the
    // day.
    cbKassirPeriod->setCurrentIndex(period >= kpDay && period <= kpMonth ? period : kpDay);
    const TDateTime date = GetKassirDate(session);
    // A stored date of zero or less is shown as an empty field.
    edKassirDate->SetDate(date.value() > 0 ? date : TDateTime());
    edPatternNum->setText(QString::number(GetPatternNum(session)));
    // The exact number is kept because the editor shows just two decimals. The flag is lowered
    // here, and the setText that follows doesn't raise it again.
    m_taxLoaded = GetTaxCirculating(session);
    m_taxEdited = false;
    edTaxCirculating->setText(FinConstantsTaxText(m_taxLoaded));

    // The processes are working objects from the start: the editors show
    // what will be saved.
    SetObject(m_fields[osMoneyDocIn], GetFinMoneyDocIn(session));
    // The process settings are read as identifiers, while those of articles and accounts are read
    // as objects.
    SetObject(m_fields[osMoneyDocOut], GetFinMoneyDocOut(session));
    SetObject(m_fields[osMoneyDocSalary], GetFinMoneyDocSalary(session));
}

void TFormFinConstants::FormCreate()
{
    // The common form's part goes first; the working objects are made after it on the session it
    // provides.
    TFormBaseConstants::FormCreate();
    TDMSession *session = ConstantsSession();
    m_filling = true;
    const QScopeGuard filled([this] { m_filling = false; });
    auto idOf = [](TPDObject *object) { return object ? object->GetID() : TObjectID(); };
    // Only the identifier is taken from the setting's object, and SetObject loads a working object
    // of its own, so a pick on the screen doesn't change the object the getter returned.
    SetObject(m_fields[osArticleNds], idOf(GetFinArticleNds(session)));
    SetObject(m_fields[osArticleNdsIn], idOf(GetFinArticleNdsIn(session)));
    SetObject(m_fields[osArticleBankKom], idOf(GetArticleBankKom(session)));
    SetObject(m_fields[osBalanceNds], idOf(GetFinBalanceNds(session)));
    SetObject(m_fields[osBalanceNdsIn], idOf(GetFinBalanceNdsIn(session)));
    SetObject(m_fields[osBankBuchAccount], idOf(GetBankBuchAccount(session)));
    // Comes last, so the form opens as unmodified whatever the steps before it did.
    SetModified(false);
}

void TFormFinConstants::SaveConstants(TDMSession *session)
{
    // Everything goes into the caller's one transaction: an error on the
    // way (a date or a percentage that does not read) rolls it all back.
    SetArticleBankKom(session, WorkingObject(osArticleBankKom));
    SetKassirUseMol(session, cbKassirUseMol->isChecked());
    SetKassirUseAcc(session, cbKassirUseAcc->isChecked());
    SetBankByOrg(session, cbBankByOrg->isChecked());
    SetKassirDate(session, edKassirDate->ParseText());
    // An empty box has index -1, which is saved as 0, the first item.
    SetKassirPeriod(session, qMax(cbKassirPeriod->currentIndex(), 0));

    SetPatternNum(session, FinConstantsPatternNum(edPatternNum->text()));

    SetFinArticleNds(session, WorkingObject(osArticleNds));
    SetFinArticleNdsIn(session, WorkingObject(osArticleNdsIn));
    // The cast holds because the constructor gave the three account fields the class
    // TpdBalanceArticle; a change of class there must be matched here.
    SetFinBalanceNds(session, static_cast<TpdBalanceArticle *>(WorkingObject(osBalanceNds)));
    SetFinBalanceNdsIn(session, static_cast<TpdBalanceArticle *>(WorkingObject(osBalanceNdsIn)));
    SetBankBuchAccount(session, static_cast<TpdBalanceArticle *>(WorkingObject(osBankBuchAccount)));

    SetAddParamDog(session, cbAddParamDog->isChecked());
    SetAddParamPril(session, cbAddParamPril->isChecked());
    SetOstByStatus(session, cbOstByStatus->isChecked());
    SetAutoDistrib(session, cbAutoDistrib->isChecked());
    SetUseDifNum(session, cbUseDifNum->isChecked());

    // Saved from the member, not from the editor, whose text is only the name.
    SetNdsTypeLinePd(session, m_ndsTypeLinePd);

    // An untouched percentage is saved as it was loaded: 2.0625 appears with two decimals but goes
    // back as 2.0625. Only typed text is parsed, so only it can raise the error about a wrong
    // number.
    SetTaxCirculating(session, m_taxEdited ? FinConstantsTaxPercent(edTaxCirculating->text()) : m_taxLoaded);

    // Process settings are stored by identifier, so a cleared process goes in as the identifier of
    // its empty object, where articles and accounts pass the object itself.
    auto idOf = [this](TObjectSetting setting) {
        TPDObject *process = WorkingObject(setting);
        return process ? process->GetID() : TObjectID();
    };
    SetFinMoneyDocOut(session, idOf(osMoneyDocOut));
    SetFinMoneyDocIn(session, idOf(osMoneyDocIn));
    SetFinMoneyDocSalary(session, idOf(osMoneyDocSalary));
    // The common form clears the modified flag once the transaction is committed.
}

void RegisterFinConstantsForm()
{
    // A second call does nothing, so the form and its script are registered once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    RegisterFormClass(TFormFinConstants::Class(), QStringLiteral("Константы финансового учёта"));
    // The tree row follows the pattern of the report nodes: form 12050 gets node -12050, and the
    // last argument is its remainder by 1000, 50. The class name is written out as text here, so
    // it must be changed together with the class.
    RegisterSchemaScript(QStringLiteral("finance_forms.constants.tree"), FinanceBooksDataOrder,
                         TreeNodeInsertSQL(-12050, FinanceFolderID, QStringLiteral("Константы финансового учёта"),
                                           QString::fromLatin1(FinanceLibrary), QStringLiteral("TFormFinConstants"),
                                           12050, 50));
}
