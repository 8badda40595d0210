/*
 * Serves record states and icon pictures to the list forms through the IRecordStates interface.
 * Each request runs a query in the caller's session, copies what it needs into plain values and
 * frees the loaded objects before returning, so callers own nothing from the database layer.
 * InstallShellRecordStates hands the one shared instance to the forms.
 */
#include "form_glue/shell_form_states.h"

#include "form_ref_grid_states.h"
#include "fw_ptr.h"
#include "../public/shell_states.h"

#include <QPixmap>

namespace {

TRecordState ToState(TpdCondition *condition)
{
    TRecordState state;
    state.ID = condition->GetID();
    state.Name = condition->Name();
    state.IconIndex = condition->IconIndex();
    state.Blocked = !condition->AllowsCopy();
    state.NoDelete = !condition->AllowsDelete();
    state.NoEdit = condition->IsCanOpen() == 1;
    return state;
}

// The identifier of the first state a node's query gives; the query's list
// goes with it.
TObjectID FirstStateID(TpdCondition *condition)
{
    // No condition means the query gave no row; the caller then gets a null identifier.
    if (!condition)
        return TObjectID();
    // The identifier is copied first, because freeing the parent list takes the condition with it.
    const TObjectID id = condition->GetID();
    condition->Parent()->Free();
    return id;
}

class TShellRecordStates final : public IRecordStates
{
public:
    std::optional<TRecordState> State(TDMSession *session, TObjectID id) override
    {
        if (id.isNull())
            return std::nullopt;
        // Created on its own and not by a list, so both ways out have to free it here.
        auto *condition = TFWObject::Create<TpdCondition>(session);
        try {
            condition->Load(id);
        } catch (const Exception &) {
            // A record pointing at a state that is gone has none.
            condition->Free();
            return std::nullopt;
        }
        const TRecordState state = ToState(condition);
        condition->Free();
        return state;
    }

    TObjectID InsertState(TDMSession *session, int treeNum) override
    {
        return FirstStateID(TpdCondition::GetForNsiInsert(session, treeNum));
    }

    TObjectID CopyState(TDMSession *session, int treeNum) override
    {
        return FirstStateID(TpdCondition::GetForNsiCopy(session, treeNum));
    }

    QList<TRecordState> IconStates(TDMSession *session) override
    {
        // ToState copies each row into a plain value, which is why the list can be freed before
        // the states are returned.
        TPDList *list = TPDList::CreateBySQLFile<TpdConditionList>(session, &TpdCondition::Class(), QVariant(),
                                                                   QStringLiteral("Filter"),
                                                                   QStringLiteral("CreateForNsiIcons"));
        QList<TRecordState> states;
        for (int i = 0; i < list->GetCount(); ++i)
            states.append(ToState(static_cast<TpdCondition *>(list->GetItem(i))));
        list->Free();
        return states;
    }

    QList<QIcon> Images(TDMSession *session) override { return LoadIconImages(session); }
};

} // namespace

QList<QIcon> LoadIconImages(TDMSession *session, QHash<TObjectID, int> *positions)
{
    const TFWPtr<TpdIconList> icons(TPDList::CreateAll<TpdIconList>(session, &TpdIcon::Class()));
    QList<QIcon> images;
    for (int i = 0; i < icons->GetCount(); ++i) {
        // The place stored is also the index of the picture in the returned list, so every row
        // must append exactly one icon, even an empty one. Entries already in the hash are not
        // cleared.
        if (positions)
            positions->insert(icons->GetItem(i)->GetID(), i);
        QPixmap picture;
        if (!icons->GetItem(i)->Icon().isEmpty())
            picture.loadFromData(icons->GetItem(i)->Icon());
        images << (picture.isNull() ? QIcon() : QIcon(picture));
    }
    return images;
}

void InstallShellRecordStates()
{
    // SetRecordStates receives an address, so the object is static and outlives this call; calling
    // again passes the same object.
    static TShellRecordStates states;
    SetRecordStates(&states);
}
