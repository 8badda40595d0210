/*
 * Traces one blank through its history by a carrier code and a blank number typed on the settings
 * page. CheckSettings refuses empty fields and sets the report kind, after which BuildReportList
 * converts the number and creates the list. The editors come from a shared helper that also marks
 * the given form's data stale on each change.
 */
#include "report_forms/bso_number_reports.h"

#include "packs/bso_obj.h"
#include "rs_prop_saver.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>

double BsoNumberOfText(const QString &text)
{
    bool ok = false;
    const double number = text.trimmed().toDouble(&ok);
    if (!ok)
        throw Exception(QStringLiteral("'%1' не является числом").arg(text));
    return number;
}

QGroupBox *AddBsoNumberEditors(TFormBaseReportBase *form, QLineEdit *&kodAvia, QLineEdit *&number)
{
    // The group has no parent yet: the caller must place it in a form, and the editors go with it
    // as its children.
    auto *group = new QGroupBox(QStringLiteral("Бланк"));
    auto *layout = new QFormLayout(group);
    kodAvia = new QLineEdit(group);
    kodAvia->setObjectName(QStringLiteral("edKodAvia"));
    kodAvia->setInputMask(QStringLiteral("999"));
    number = new QLineEdit(group);
    number->setObjectName(QStringLiteral("edNum"));
    // Ten digits at most, which a double holds exactly.
    number->setInputMask(QStringLiteral("9999999999"));
    layout->addRow(QStringLiteral("Код А/к"), kodAvia);
    layout->addRow(QStringLiteral("№ БСО"), number);
    // textChanged fires for text set by code as well as for typing, so either marks the data
    // stale.
    for (QLineEdit *edit : {kodAvia, number})
        QObject::connect(edit, &QLineEdit::textChanged, form, [form] { form->InvalidateData(); });
    return group;
}

namespace {

// The typed text without the blanks of the mask.
QString Typed(const QLineEdit *edit)
{
    return edit->text().trimmed();
}

} // namespace

TFormRepNum::TFormRepNum(QWidget *owner) : TFormBsoReport(owner)
{
    setWindowTitle(QStringLiteral("Движение бланка"));
    Picks()->AddWidget(AddBsoNumberEditors(this, edKodAvia, edNum));
    // The paths use the object names given in AddBsoNumberEditors.
    rsPropSaver->SetProperties(rsPropSaver->Properties()
                               << QStringLiteral("edKodAvia.text") << QStringLiteral("edNum.text"));
}

bool TFormRepNum::CheckSettings()
{
    TFormBsoReport::CheckSettings();
    if (Typed(edKodAvia).isEmpty() || Typed(edNum).isEmpty()) {
        AskUser(QStringLiteral("Ошибка"), QStringLiteral("Не заполнена шапка!"), TMsgKind::Error, mbOK);
        return false;
    }
    ReportKind = BsoKindNumberHistory;
    return true;
}

void TFormRepNum::BuildReportList()
{
    if (ReportKind != BsoKindNumberHistory)
        return;
    // Converted before the reset, so an exception leaves the previous list in place. The number
    // loses leading zeros, "0000000123" becoming 123, while the code is passed as text and keeps
    // them.
    const double number = BsoNumberOfText(edNum->text());
    ReportList.reset(TpdBSOObjList::CreateByNumberHistory(GetSession(), Typed(edKodAvia), number));
}

bool TFormRepNum::GetTemplateVariable(const QString &name, QVariant &value)
{
    if (BsoIsName(name, "KodAvia"))
        value = edKodAvia->text();
    else if (BsoIsName(name, "Num"))
        value = edNum->text();
    else
        return TFormBsoReport::GetTemplateVariable(name, value);
    return true;
}

void RegisterBsoNumberReports()
{
    // Nodes are registered once, the form class on every call.
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        RegisterBsoReportNodes(QStringLiteral("blanks.reports.number"),
                               BsoReportNodeSQL(QStringLiteral("Движение бланка"), QStringLiteral("TFormRepNum"),
                                                TFormRepNum::GetTreeID(), 50));
    }
    RegisterBsoReportForms({&TFormRepNum::Class()});
}

void UnregisterBsoNumberReports()
{
    UnregisterBsoReportForms({&TFormRepNum::Class()});
}
