/*
 * Adds columns to the DB-grid journal in two layers and replaces the way its list is built. The
 * constructors run from base to derived, so number and date come before currency and rate. The
 * behaviour made by CreateBehaviour sends both of its list openings through CreateNumberedList.
 */
#include "journal/flow_journal_db.h"

#include "document/flow_pd_doc_numdat.h"
#include "grid/grid_view.h"

// --- TFormFlowDocNumDat ---

TFormFlowDocNumDat::TFormFlowDocNumDat(QWidget *owner) : TFormFlowDoc2(owner)
{
    setWindowTitle(QStringLiteral("Документы"));
    AddDesignedColumn(QStringLiteral("Документ №"), QStringLiteral("Num"));
    AddDesignedColumn(QStringLiteral("Дата"), QStringLiteral("Dat"));
    for (const auto &[caption, field] : {std::pair{QStringLiteral("Изменён"), QStringLiteral("ChangeTime")},
                                         std::pair{QStringLiteral("Владелец"), QStringLiteral("Owner")}}) {
        // The column is taken as a copy, so the hidden state reaches the grid only through
        // UpdateColumn.
        const int index = AddDesignedColumn(caption, field);
        TGridColumn column = Grid()->Column(index);
        column.Visible = false;
        Grid()->UpdateColumn(index, column);
    }
}

QString TFormFlowDocNumDat::GetRevision()
{
    QString text = TFormFlowDoc2::GetRevision() + QStringLiteral("$Revision:1.0$");
    // The marks are stripped from the joined text, the inherited part included: "$Revision:1.0$"
    // leaves "1.0" at its end.
    text.remove(QStringLiteral("Revision:"), Qt::CaseInsensitive);
    text.remove(QLatin1Char('$'));
    return text;
}

// The journal lists its documents through the dated documents' numbered
// list, with the journal's condition, whether opened with a list number or not.
class TFormFlowDocNumDat::TBehaviour : public TFormBehaviour<TFormFlowDocNumDat, TFormFlowcxDoc::TBehaviour>
{
public:
    using TFormBehaviour::TFormBehaviour;
    TPDList *CreateNumberedList() override;
    TPDList *CreateDefaultList() override { return CreateNumberedList(); }
};

std::unique_ptr<TListBehaviour> TFormFlowDocNumDat::CreateBehaviour()
{
    return std::make_unique<TBehaviour>(this);
}

TPDList *TFormFlowDocNumDat::TBehaviour::CreateNumberedList()
{
    const TPDClass *docClass = ObjectClass();
    // Without a domain class the inherited default list is used. The call names the base because
    // this class's own CreateDefaultList leads back here and would recurse endlessly.
    if (!docClass)
        return TFormFlowcxDoc::TBehaviour::CreateDefaultList();
    return TpdFlowDocDatNumList::CreateByWhere(List().Session(), WhereCondition(), *docClass);
}

// --- TFormFlowDocCur ---

TFormFlowDocCur::TFormFlowDocCur(QWidget *owner) : TFormFlowDocNumDat(owner)
{
    AddDesignedColumn(QStringLiteral("Валюта"), QStringLiteral("Currency.Kod"));
    AddDesignedColumn(QStringLiteral("Курс"), QStringLiteral("Course"));
}
