/*
 * Fills a drop-down with employees joined to their people, and puts the query off until the list
 * is first opened.
 */
#include "staff/ref_employes_lookup.h"

#include "form_base.h"
#include "fw_errors.h"
#include "select_builders.h"

TEmployesLookupEdit::TEmployesLookupEdit(QWidget *parent) : TqrbDBLookupEdit(parent)
{
    SelectPDClass = QStringLiteral("TpdEmployes");
    SelectFieldList = QStringLiteral("Kod,Name");
    SelectFieldCaptionList = QStringLiteral("Таб. №,ФИО");
}

void TEmployesLookupEdit::LoadList()
{
    TDMSession *session = RequireSession(FormSessionOf(this));
    // The filter is the form's own text, never the user's.
    const QString where = SelectFilter.trimmed().isEmpty() ? QString() : QStringLiteral(" where ") + SelectFilter;
    // The left join keeps an employee whose people_id matches no person; "order by 3" sorts by the
    // third column, the name.
    SetListSource(OpenSelect(session, QStringLiteral("select a.id ID, a.tabnum Kod, p.name Name from employes a "
                                                     "left join people p on p.id = a.people_id") +
                                          where + QStringLiteral(" order by 3")),
                  false);
}

void TEmployesLookupEdit::showPopup()
{
    // When loading fails the popup stays closed; a disabled editor skips the query.
    if (ListIsPlaceholder() && isEnabled() && !Guarded([this] { LoadList(); }))
        return;
    TqrbDBLookupEdit::showPopup();
}
