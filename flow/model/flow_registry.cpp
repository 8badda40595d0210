/*
 * Keeps a registry of procedures by name and a yes/no setting read through the session. Registered
 * names and their items sit in two parallel lists, and registering, removing and finding go
 * through one case-insensitive search that gives the index for both. The setting is looked up in
 * the session values first and in the constants after that, and writing it updates both places.
 */
#include "model/flow_registry.h"

#include "fw_errors.h"
#include "fw_ptr.h"
#include "shell_session.h"
#include "shell_constants_list.h"

TFlowProcFactory::~TFlowProcFactory() = default;

TFlowProcFactory *TFlowProcFactory::AccessInstance(int request)
{
    // The one instance lives in this function's static slot; what happens to it is decided by
    // Access from the request.
    static std::unique_ptr<TFlowProcFactory> slot;
    return Access(slot, request);
}

void TFlowProcFactory::Create()
{
    RaiseInstanceOnly("TFlowProcFactory");
}

void RaiseIllegalInstanceRequest(int request)
{
    throw Exception(QStringLiteral("Illegal request %1 in AccessInstance").arg(request));
}

void RaiseInstanceOnly(const char *className)
{
    throw Exception(QStringLiteral("Access class %1 through Instance only").arg(QString::fromLatin1(className)));
}

// Returns the position shared by m_names and m_items, or -1 when the name is unknown. Case is
// ignored, so "Pay" and "PAY" are one name.
int TFlowProcFactory::IndexOf(const QString &name) const
{
    for (int i = 0; i < m_names.size(); ++i) {
        if (m_names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void TFlowProcFactory::RegisterItem(const QString &name, void (*proc)(), const QString &caption,
                                    const TPDClass *pdClass, const QString &revision)
{
    // A second entry of one name would never be found and only hide a
    // module's mistake.
    if (IndexOf(name) >= 0)
        throw Exception(
            QStringLiteral("Процедура %1 уже зарегистрирована в %2.").arg(name, QString::fromLatin1(ClassName())));
    auto item = std::make_unique<TFlowItem>();
    item->Proc = proc;
    item->Caption = caption;
    item->PDClass = pdClass;
    item->Revision = revision;
    m_names.append(name);
    m_items.push_back(std::move(item));
}

void TFlowProcFactory::Unregister(const QString &name)
{
    const int index = IndexOf(name);
    if (index < 0)
        return;
    // Both lists lose the same index; removing from one only would pair later names with the wrong
    // items.
    m_names.removeAt(index);
    m_items.erase(m_items.begin() + index);
}

// Returns a pointer to a function without arguments or result. An unknown name raises an exception
// instead of giving null.
void (*TFlowProcFactory::FindItem(const QString &name) const)()
{
    const int index = IndexOf(name);
    if (index < 0)
        throw Exception(QStringLiteral("Процедура ") + name +
                        QStringLiteral(" не найдена. Проверьте настройку операции."));
    return m_items.at(index)->Proc;
}

// --- IS_FIN_PROCESS_IN ---

namespace {

const QString FinProcessInCode = QStringLiteral("IS_FIN_PROCESS_IN");
constexpr int CommonIndication = 0;

// The session's constants, or the common ones read afresh when no log-in
// loaded them (scheduled jobs).
template<class F>
auto WithConstants(TDMSession *session, F &&use)
{
    if (TpdConstantsList *constants = SessionConstants())
        return use(constants);
    // This list lives only until use returns, so use must hand back a value, not a pointer into
    // the list.
    auto own = MakeOwned(TpdConstantsList::CreateCommon(session));
    return use(own.get());
}

} // namespace

bool IsFinProcessIn(TDMSession *session)
{
    QString text = SessionValue(FinProcessInCode);
    // Empty means not cached yet. If the constant itself is empty, the constants are read again on
    // the next call, and the answer is false, as for any text other than "1".
    if (text.isEmpty()) {
        text = WithConstants(session, [](TpdConstantsList *constants) {
            return constants->GetValue(FinProcessInCode, CommonIndication);
        });
        SetSessionValue(FinProcessInCode, text);
    }
    return text == QLatin1String("1");
}

void SetIsFinProcessIn(TDMSession *session, bool value)
{
    const QString text = value ? QStringLiteral("1") : QStringLiteral("0");
    WithConstants(session, [&](TpdConstantsList *constants) {
        constants->SetValue(FinProcessInCode, text, CommonIndication, false);
        return 0;
    });
    // Without this, IsFinProcessIn would go on returning the value cached earlier in the session.
    SetSessionValue(FinProcessInCode, text);
}
