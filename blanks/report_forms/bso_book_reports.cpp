/*
 * Provides two report windows over the movement of numbered blanks, a book and a card, on a shared
 * base that holds the period, the type filter and the person. A run first checks the settings,
 * which fixes the period in CheckedFrom and CheckedTo, then builds the list from these values and
 * refreshes the data set. The windows differ in their checks and in the variables they give to the
 * template: the book requires a person, while the card also works for everyone.
 */
#include "report_forms/bso_book_reports.h"

#include "dataset/pd_list_dataset.h"
#include "doc_forms/bso_head_edits.h"
#include "editors/qrb_edits.h"
#include "fw_variant.h"
#include "packs/bso_obj.h"
#include "report/report_values.h"
#include "report_forms/bso_movement_reports.h"
#include "rs_prop_saver.h"

#include <QAction>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTreeWidget>
#include <QVBoxLayout>

// --- shared ---

TFormBsoPersonReport::TFormBsoPersonReport(QWidget *owner) : TFormBsoReport(owner)
{
    // Has to come first, as both date edits are used in the lines that follow.
    AddBsoPeriodGroup(Picks(), DateBegin, DateEnd);
    // textEdited comes from the user's typing and not from setText, so dates set by code do not
    // make the data stale through this link.
    for (TqrbDBDateEdit *edit : {DateBegin, DateEnd})
        connect(edit, &QLineEdit::textEdited, this, [this] { InvalidateData(); });
    rsPropSaver->SetProperties(rsPropSaver->Properties()
                               << QStringLiteral("DateBegin.Date") << QStringLiteral("DateEnd.Date"));
    // The types' group: "Добавить" and "Удалить" in its menu, so the type
    // filter can be used at all.
    Types =
        Picks()->AddChosenGroup(TBsoChosenRecords::TKind::Type, QStringLiteral("Фильтр"), QStringLiteral("Название"));
    Types->Tree()->setObjectName(QStringLiteral("dxType"));

    auto *person = new QGroupBox(QStringLiteral("МОЛ"));
    Picks()->AddWidget(person);
    auto *layout = new QVBoxLayout(person);
    edpMol = new QLineEdit(person);
    edpMol->setObjectName(QStringLiteral("edpMol"));
    edpMol->setReadOnly(true);
    QAction *pick = edpMol->addAction(QIcon(), QLineEdit::TrailingPosition);
    pick->setText(QStringLiteral("..."));
    connect(pick, &QAction::triggered, this, [this] { Guarded([this] { edpMolButtonClick(); }); });
    layout->addWidget(edpMol);
    ReportKind = 0;
}

void TFormBsoPersonReport::SetMol(TObjectID id, const QString &name)
{
    m_molID = id;
    edpMol->setText(name);
    // The rows already built belong to the former person, so they must not pass as current.
    InvalidateData();
}

void TFormBsoPersonReport::edpMolButtonClick()
{
    QVariant answer;
    // The key is "name;id", so part 0 of the answer is the name and part 1 the id. If the user
    // cancels, the person stays as it was.
    if (!PickFromBook(GetSession(), BsoMolBookNode, QStringLiteral("name;id"),
                      QVariantList{edpMol->text(), m_molID.isNull() ? QString() : IDToStr(m_molID)}, answer))
        return;
    SetMol(StrToID(Variant::ToString(KeyPart(answer, 1))), Variant::ToString(KeyPart(answer, 0)));
}

bool TFormBsoPersonReport::CheckPeriodSettings()
{
    TFormBsoReport::CheckSettings();
    return BsoCheckPeriod(DateBegin, DateEnd, CheckedFrom, CheckedTo, DataStale);
}

void TFormBsoPersonReport::BuildReportList()
{
    // CheckSettings of the book and of the card sets this kind. The list uses the checked dates,
    // not the present text of the edits; an empty type list or a null person leaves that filter
    // out.
    if (ReportKind != BsoKindBook)
        return;
    ReportList.reset(
        TpdBSOObjList::CreateMovementByTypes(GetSession(), Types->List(), m_molID, CheckedFrom, CheckedTo));
}

void TFormBsoPersonReport::RefreshData()
{
    // The base refresh goes first, since the field is looked up in the data set it leaves behind.
    // The section label is computed by the select, so it is not open to editing.
    TFormBsoReport::RefreshData();
    if (TField *field = Dataset()->FindField(QStringLiteral("DocTypeForRep")))
        field->SetReadOnly(true);
}

// --- the book ---

TFormBsoRepBuck::TFormBsoRepBuck(QWidget *owner) : TFormBsoPersonReport(owner)
{
    setWindowTitle(QStringLiteral("Приходно-расходная книга по учёту бланков строгой отчётности"));
}

bool TFormBsoRepBuck::CheckSettings()
{
    if (!CheckPeriodSettings())
        return false;
    // Without this check a null id would drop the person filter, and the book would mix the packs
    // of all persons.
    if (MolID().isNull()) {
        AskUser(QStringLiteral("Ошибка"), QStringLiteral("Не выбран МОЛ!"), TMsgKind::Error, mbOK);
        return false;
    }
    ReportKind = BsoKindBook;
    return true;
}

bool TFormBsoRepBuck::GetTemplateVariable(const QString &name, QVariant &value)
{
    IReportValues *values = ReportValues();
    if (BsoIsName(name, "Period")) {
        // Takes the dates from the last check, so the heading names the same period as the rows.
        value = QStringLiteral("период с ") + DateToStr(CheckedFrom) + QStringLiteral(" по ") + DateToStr(CheckedTo) +
                QStringLiteral("\r\n(МОЛ ") + edpMol->text() + QStringLiteral(").");
    } else if (BsoIsName(name, "Boss")) {
        // Without a provider of report values the name is printed as an empty string.
        value = values ? values->BossName(GetSession()) : QString();
    } else if (BsoIsName(name, "BookKeeper")) {
        value = values ? values->BookKeeperName(GetSession()) : QString();
    } else {
        return TFormBsoPersonReport::GetTemplateVariable(name, value);
    }
    return true;
}

// --- the card ---

TFormBsoRepCard::TFormBsoRepCard(QWidget *owner) : TFormBsoPersonReport(owner)
{
    setWindowTitle(QStringLiteral("Карточка-справка"));
    // The field is read-only, so Delete would not clear it by itself; the filter catches the key
    // and resets the person. Returning true keeps the edit from handling the event as well.
    edpMol->installEventFilter(this);
}

bool TFormBsoRepCard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == edpMol) {
        if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete) {
            SetMol(TObjectID(), QString());
            return true;
        }
        if (event->type() == QEvent::MouseButtonDblClick) {
            Guarded([this] { edpMolButtonClick(); });
            return true;
        }
    }
    return TFormBsoPersonReport::eventFilter(watched, event);
}

bool TFormBsoRepCard::CheckSettings()
{
    if (!CheckPeriodSettings())
        return false;
    ReportKind = BsoKindBook;
    const QStringList names = Types->Names();
    // The text is fixed at check time for the template. Two chosen types A and B give "A, B", and
    // no choice gives "Все.", in line with the filter being left out.
    TypeText = names.isEmpty() ? QStringLiteral("Все.") : names.join(QStringLiteral(", "));
    return true;
}

bool TFormBsoRepCard::GetTemplateVariable(const QString &name, QVariant &value)
{
    // "Type" is a word of the template language: templates read it as
    // "Types".
    if (!BsoIsName(name, "Type") && !BsoIsName(name, "Types"))
        return TFormBsoPersonReport::GetTemplateVariable(name, value);
    value = TypeText;
    return true;
}

void RegisterBsoBookReports()
{
    static bool seeded = false;
    // The tree nodes are registered once, but the forms on each call, so they can be registered
    // again after UnregisterBsoBookReports, which leaves the nodes in place.
    if (!seeded) {
        seeded = true;
        RegisterBsoReportNodes(QStringLiteral("blanks.reports.book"),
                               BsoReportNodeSQL(QStringLiteral("Приходно-расходная книга по учёту БСО"),
                                                QStringLiteral("TFormBsoRepBuck"), TFormBsoRepBuck::GetTreeID(), 30) +
                                   BsoReportNodeSQL(QStringLiteral("Карточка-справка"),
                                                    QStringLiteral("TFormBsoRepCard"), TFormBsoRepCard::GetTreeID(),
                                                    31));
    }
    RegisterBsoReportForms({&TFormBsoRepBuck::Class(), &TFormBsoRepCard::Class()});
}

void UnregisterBsoBookReports()
{
    UnregisterBsoReportForms({&TFormBsoRepBuck::Class(), &TFormBsoRepCard::Class()});
}
