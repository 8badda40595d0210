#include "form_glue/shell_form_constants.h"

#include "db/db_schema.h"
#include "form_constants.h"
#include "session/shell_constants.h"
#include "shell_schema.h"
#include "session/shell_state.h"
#include "../public/shell_tree.h"
#include "../public/shell_users.h"

namespace {

enum
{
    CommonValues = 0,
    OwnValues = 1
};

// Reads and writes through a list of its own, read afresh for each load and
// save of an editor, so that an editor works on what the database holds.
class TShellConstantsStore final : public IConstantsStore
{
public:
    TDMSession *Session() override
    {
        if (!MainSession)
            throw Exception(QStringLiteral("Нет соединения с базой данных"));
        return MainSession;
    }

    void Open() override
    {
        TpdConstantsList *fresh = TpdConstantsList::CreateForUser(Session(), UserID());
        Close();
        m_list = fresh;
    }

    void Close() override
    {
        if (m_list)
            m_list->Free();
        m_list = nullptr;
    }

    QString Value(const QString &code, bool global) override
    {
        return List()->GetValue(code, global ? CommonValues : OwnValues);
    }

    void SetValue(const QString &code, const QString &text, bool encoded, bool global) override
    {
        List()->SetValue(code, text, global ? CommonValues : OwnValues, encoded);
    }

    void Committed() override
    {
        // The start-up's copy of the constants and every value and object read
        // from them are read afresh on their next use.
        LoadSessionConstants(Session());
        ObjectCacheClear();
    }

private:
    static TObjectID UserID()
    {
        if (!SessionUser())
            throw Exception(QStringLiteral("Константы сессии не загружены"));
        return SessionUser()->GetID();
    }

    TpdConstantsList *List()
    {
        if (!m_list)
            throw Exception(QStringLiteral("Константы сессии не загружены"));
        return m_list;
    }

    TpdConstantsList *m_list = nullptr;
};

} // namespace

void RegisterShellFormConstants()
{
    static TShellConstantsStore store;
    SetConstantsStore(&store);
    RegisterConstantsForms();
    RegisterSchemaScript(QStringLiteral("shell.forms.constants"), 265,
                         TreeNodeInsertSQL(6122, TreeRootID, QStringLiteral("Константы"),
                                           TFormBaseConstants3::GetPackageName(), QStringLiteral("TFormBaseConstants3"),
                                           6122, 6122, QStringLiteral("Системные константы")));
}
