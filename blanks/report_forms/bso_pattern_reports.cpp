/*
 * Builds the settings pages of the blank pattern reports and turns their editors into script
 * variables. Constructors place date editors and filter frames through Picks(), edits mark the
 * data stale, and PageChanging checks the dates before a page switch. Each form's own or inherited
 * AddScriptVariables first clears the run's ScriptParams and then hands its values to AddVariable,
 * which writes them to the script and the parameters alike. Several reports differ from their
 * parent in little more than title and node, so a change to a parent's settings or variables
 * reaches them as well.
 */
#include "report_forms/bso_pattern_reports.h"

#include "book_forms/bso_book_forms.h"
#include "editors/qrb_edits.h"
#include "org/ref_org_filter.h"
#include "report_forms/bso_report_shared.h"
#include "script/script_engine.h"
#include "staff/ref_staff_forms.h"

#include <QCheckBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>

namespace {

// AddVariable compares type names exactly, so date variables must be declared with this constant
// to become DateTime parameters.
const QString DateType = QStringLiteral("TDateTime");
const QString TextType = QStringLiteral("string");

QDateTime DateValue(TqrbDBDateEdit *edit)
{
    return BsoEditorDate(edit).toQDateTime();
}

// The -1 marks a missing date for GetDateFrom and GetDateTo only; the script variables go through
// DateValue, which makes no such distinction.
TDateTime EnteredDate(const TqrbDBDateEdit *edit)
{
    return BsoDateEntered(edit) ? BsoEditorDate(edit) : TDateTime(-1);
}

} // namespace

// --- shared ---

TFormBsoPatternReport::TFormBsoPatternReport(QWidget *owner)
    : TFormBaseReportPatternInt(owner), m_picks(new TBsoReportSettings(this, PageControl()->widget(0)))
{}

TFormBsoPatternReport::~TFormBsoPatternReport() = default;

// One call feeds both sides, so the script variable and the SQL parameter cannot differ in name or
// value. A type name other than "TDateTime" or "boolean" gives a String parameter; the spelling
// "String" used by the single blank report therefore works like "string".
void TFormBsoPatternReport::AddVariable(TScript &script, const QString &name, const QString &typeName,
                                        const QVariant &value)
{
    script.AddVariable(name, typeName, value);
    TFieldType type = TFieldType::String;
    if (typeName == DateType)
        type = TFieldType::DateTime;
    else if (typeName == QLatin1String("boolean"))
        type = TFieldType::Boolean;
    Run().ScriptParams.Ensure(type, name)->Value = value;
}

// Meant for the constructors of forms with a period. It sets both editor pointers, and a non-null
// pointer is what makes GetDateFrom, GetDateTo and PageChanging treat the form as having a period.
void TFormBsoPatternReport::AddPeriod()
{
    auto *group = new QGroupBox(QStringLiteral("Период"));
    auto *layout = new QFormLayout(group);
    EdDatBeg = new TqrbDBDateEdit(group);
    EdDatBeg->setObjectName(QStringLiteral("EdDatBeg"));
    EdDatEnd = new TqrbDBDateEdit(group);
    EdDatEnd->setObjectName(QStringLiteral("EdDatEnd"));
    layout->addRow(QStringLiteral("С"), EdDatBeg);
    layout->addRow(QStringLiteral("По"), EdDatEnd);
    m_picks->AddWidget(group);
    StaleOnEdit(EdDatBeg);
    StaleOnEdit(EdDatEnd);
}

TDateTime TFormBsoPatternReport::GetDateFrom() const
{
    return EdDatBeg ? EnteredDate(EdDatBeg) : TFormBaseReportPatternInt::GetDateFrom();
}

TDateTime TFormBsoPatternReport::GetDateTo() const
{
    return EdDatEnd ? EnteredDate(EdDatEnd) : TFormBaseReportPatternInt::GetDateTo();
}

bool TFormBsoPatternReport::PageChanging(int from, int to)
{
    // Staying on the same page passes unchecked. Otherwise the period is checked in both
    // directions, so a wrong one also holds the user on the report page.
    return from == to || !EdDatBeg || CheckPeriod(GetDateFrom(), GetDateTo());
}

QString TFormBsoPatternReport::IDList(TFrameBaseFilter *frame)
{
    return frame->GetIDList();
}

void TFormBsoPatternReport::StaleOnEdit(QLineEdit *edit)
{
    // The textChanged signal also fires when code sets the text, so a date filled in by the
    // program makes the data stale too.
    connect(edit, &QLineEdit::textChanged, this, [this] { InvalidateData(); });
}

// --- the card and the book ---

TFormBsoRepCardInt::TFormBsoRepCardInt(QWidget *owner) : TFormBsoPatternReport(owner)
{
    setWindowTitle(QStringLiteral("Карточка-справка"));
    AddPeriod();
    FrameMolFilter = Picks()->AddFrame<TFrameMolFilter>(QStringLiteral("FrameMolFilter"));
    FrameBsoType = Picks()->AddFrame<TFrameBsoType>(QStringLiteral("FrameBsoType"));
}

void TFormBsoRepCardInt::AddScriptVariables(TScript &script)
{
    // Parameters of the previous run would otherwise stay beside the new ones, so the clearing
    // must come before the first AddVariable.
    Run().ScriptParams.Clear();
    AddVariable(script, QStringLiteral("DatBeg"), DateType, DateValue(EdDatBeg));
    AddVariable(script, QStringLiteral("DatEnd"), DateType, DateValue(EdDatEnd));
    AddVariable(script, QStringLiteral("Mol"), TextType, IDList(FrameMolFilter));
    AddVariable(script, QStringLiteral("TypeBSO"), TextType, IDList(FrameBsoType));
}

TFormBsoRepBuckInt::TFormBsoRepBuckInt(QWidget *owner) : TFormBsoRepCardInt(owner)
{
    // The parent's constructor has already set its own title, which this one replaces; the
    // settings and variables stay those of the card.
    setWindowTitle(QStringLiteral("Приходно расходная книга по учету БСО"));
}

// --- movement and write-off ---

TFormBSORepMoveInt::TFormBSORepMoveInt(QWidget *owner) : TFormBsoPatternReport(owner)
{
    setWindowTitle(QStringLiteral("Движение БСО"));
    AddPeriod();
    FramePdrFilter = Picks()->AddFrame<TFramePdrFilter>(QStringLiteral("FramePdrFilter"));
    FrameOrgFilter1 = Picks()->AddFrame<TFrameOrgFilter>(QStringLiteral("FrameOrgFilter1"));
    FrameMolFilter = Picks()->AddFrame<TFrameMolFilter>(QStringLiteral("FrameMolFilter"));
    FrameBsoType = Picks()->AddFrame<TFrameBsoType>(QStringLiteral("FrameBsoType"));
    FrameBsoAkFilter = Picks()->AddFrame<TFrameBsoAkFilter>(QStringLiteral("FrameBsoAkFilter"));
    cbShowDetail = new QCheckBox(QStringLiteral("Выводить детальное движение"));
    cbShowDetail->setObjectName(QStringLiteral("cbShowDetail"));
    Picks()->AddWidget(cbShowDetail);
    // Needed for eventFilter to see the check box lose the focus; no other signal of the box is
    // connected here.
    cbShowDetail->installEventFilter(this);
}

bool TFormBSORepMoveInt::eventFilter(QObject *watched, QEvent *event)
{
    // The check box marks the data stale when it is left, as its value is
    // then final.
    if (watched == cbShowDetail && event->type() == QEvent::FocusOut)
        InvalidateData();
    // The event is passed on, so the check box still handles its own loss of focus.
    return TFormBsoPatternReport::eventFilter(watched, event);
}

// The write-off report and both summaries inherit this set, so a variable renamed or dropped here
// changes for their scripts too.
void TFormBSORepMoveInt::AddScriptVariables(TScript &script)
{
    Run().ScriptParams.Clear();
    AddVariable(script, QStringLiteral("DatBeg"), DateType, DateValue(EdDatBeg));
    AddVariable(script, QStringLiteral("DatEnd"), DateType, DateValue(EdDatEnd));
    // The variable names are what the definitions' scripts refer to and need not match the fields:
    // "Org" comes from FrameOrgFilter1.
    AddVariable(script, QStringLiteral("Org"), TextType, IDList(FrameOrgFilter1));
    AddVariable(script, QStringLiteral("Pdr"), TextType, IDList(FramePdrFilter));
    AddVariable(script, QStringLiteral("Mol"), TextType, IDList(FrameMolFilter));
    AddVariable(script, QStringLiteral("TypeBSO"), TextType, IDList(FrameBsoType));
    AddVariable(script, QStringLiteral("KodAK"), TextType, IDList(FrameBsoAkFilter));
    AddVariable(script, QStringLiteral("ShowDetail"), QStringLiteral("boolean"), cbShowDetail->isChecked());
}

TFormBSORepDiscardingInt::TFormBSORepDiscardingInt(QWidget *owner) : TFormBSORepMoveInt(owner)
{
    setWindowTitle(QStringLiteral("Списание БСО"));
}

TFormBSORepDiscardingTotalInt::TFormBSORepDiscardingTotalInt(QWidget *owner) : TFormBSORepDiscardingInt(owner)
{
    setWindowTitle(QStringLiteral("Итоговая ведомость списания БСО"));
    PopupMenu = new QMenu(this);
    PopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu->addAction(QStringLiteral("Добавить"));
    PopupMenu->addAction(QStringLiteral("Удалить"));
}

TFormBSORepMoveTotalInt::TFormBSORepMoveTotalInt(QWidget *owner) : TFormBSORepDiscardingTotalInt(owner)
{
    setWindowTitle(QStringLiteral("Итоговая ведомость движения БСО"));
}

// --- presence ---

TFormBsoRepPresenceInt::TFormBsoRepPresenceInt(QWidget *owner) : TFormBsoPatternReport(owner)
{
    setWindowTitle(QStringLiteral("Ведомость наличия БСО"));
    // A single date replaces the period. EdDatBeg and EdDatEnd stay null, so GetDateFrom and
    // GetDateTo answer with the base's dates and not with this one.
    auto *group = new QGroupBox(QStringLiteral("На дату"));
    auto *layout = new QFormLayout(group);
    EdDat = new TqrbDBDateEdit(group);
    EdDat->setObjectName(QStringLiteral("EdDat"));
    layout->addRow(EdDat);
    Picks()->AddWidget(group);
    StaleOnEdit(EdDat);
    FramePdrFilter = Picks()->AddFrame<TFramePdrFilter>(QStringLiteral("FramePdrFilter"));
    FrameOrgFilter = Picks()->AddFrame<TFrameOrgFilter>(QStringLiteral("FrameOrgFilter"));
    FrameMolFilter = Picks()->AddFrame<TFrameMolFilter>(QStringLiteral("FrameMolFilter"));
    FrameBsoType = Picks()->AddFrame<TFrameBsoType>(QStringLiteral("FrameBsoType"));
}

void TFormBsoRepPresenceInt::AddScriptVariables(TScript &script)
{
    Run().ScriptParams.Clear();
    AddVariable(script, QStringLiteral("Dat"), DateType, DateValue(EdDat));
    AddVariable(script, QStringLiteral("Org"), TextType, IDList(FrameOrgFilter));
    AddVariable(script, QStringLiteral("Pdr"), TextType, IDList(FramePdrFilter));
    AddVariable(script, QStringLiteral("Mol"), TextType, IDList(FrameMolFilter));
    AddVariable(script, QStringLiteral("TypeBSO"), TextType, IDList(FrameBsoType));
}

// Replaces the period check of the shared class, which would let every switch pass here because
// this form has no period editors.
bool TFormBsoRepPresenceInt::PageChanging(int from, int to)
{
    return from == to || BsoCheckDate(EdDat, QStringLiteral("Неверная дата!"), m_checkedDat, DataStale);
}

TFormBsoRepInventoryInt::TFormBsoRepInventoryInt(QWidget *owner) : TFormBsoRepPresenceInt(owner)
{
    setWindowTitle(QStringLiteral("Инвентаризационная опись"));
}

// --- one blank ---

TFormBSORepMoveNumInt::TFormBSORepMoveNumInt(QWidget *owner) : TFormBsoPatternReport(owner)
{
    setWindowTitle(QStringLiteral("Движение бланка"));
    auto *group = new QGroupBox(QStringLiteral("Бланк"));
    auto *layout = new QFormLayout(group);
    edSerie = new QLineEdit(group);
    edSerie->setObjectName(QStringLiteral("edSerie"));
    edSerie->setMaxLength(5);
    edNum = new QLineEdit(group);
    edNum->setObjectName(QStringLiteral("edNum"));
    // The part after the semicolon makes the underscore the blank character. QLineEdit leaves
    // blanks out of text(), so typing 123 gives "123" and not a padded string.
    edNum->setInputMask(QStringLiteral("9999999999;_"));
    layout->addRow(QStringLiteral("Серия"), edSerie);
    layout->addRow(QStringLiteral("Номер"), edNum);
    Picks()->AddWidget(group);
    StaleOnEdit(edSerie);
    StaleOnEdit(edNum);
}

void TFormBSORepMoveNumInt::AddScriptVariables(TScript &script)
{
    Run().ScriptParams.Clear();
    AddVariable(script, QStringLiteral("Serie"), QStringLiteral("String"), edSerie->text());
    // Passed as text and not as a number, so leading zeros reach the script: "00123" stays
    // "00123".
    AddVariable(script, QStringLiteral("Num"), QStringLiteral("String"), edNum->text());
}

// --- registration ---

namespace {

// Ties a form class to the node its definition is catalogued under. The node is stored apart from
// the class because GetTreeID does not always give it.
struct TPatternNode
{
    const TReportFormClass &form;
    int node;
    const char *caption;
};

// The node numbers repeat each form's GetTreeID and must be kept equal to it, except in the last
// row: that form answers 10015, which the write-off summary already occupies, so its definition is
// placed under 10019.
const TPatternNode PatternNodes[] = {
    {TFormBSORepMoveInt::Class(), 10011, "Движение БСО"},
    {TFormBSORepDiscardingInt::Class(), 10012, "Списание БСО"},
    {TFormBsoRepPresenceInt::Class(), 10013, "Ведомость наличия БСО"},
    {TFormBSORepMoveNumInt::Class(), 10014, "Движение бланка"},
    {TFormBSORepDiscardingTotalInt::Class(), 10015, "Итоговая ведомость списания БСО"},
    {TFormBsoRepCardInt::Class(), 10016, "Карточка-справка"},
    {TFormBsoRepBuckInt::Class(), 10017, "Приходно расходная книга по учету БСО"},
    {TFormBsoRepInventoryInt::Class(), 10018, "Инвентаризационная опись"},
    {TFormBSORepMoveTotalInt::Class(), BsoMoveTotalIntNode, "Итоговая ведомость движения БСО"},
};

} // namespace

void RegisterBsoPatternReports()
{
    // Guards the node registration alone; the form classes below are registered on every call.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        QString sql;
        for (const TPatternNode &node : PatternNodes)
            sql += BsoReportNodeSQL(QString::fromUtf8(node.caption), node.form.ClassName(), node.node, node.node % 100);
        RegisterBsoReportNodes(QStringLiteral("blanks.reports.pattern"), sql);
    }
    for (const TPatternNode &node : PatternNodes)
        RegisterBsoReportForm(node.form);
}
