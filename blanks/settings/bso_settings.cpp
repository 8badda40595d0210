/*
 * Keeps flow type identifiers in numbered constants and asks the user whether to go on when one is
 * unset. All reads and writes go through BsoSettingCode, which rejects numbers out of range. The
 * session parameter is passed along but does not affect which constant is used.
 */
#include "settings/bso_settings.h"

#include "fw_errors.h"
#include "fw_user_dialogs.h"
#include "shell_session.h"

QString BsoSettingCode(int number)
{
    // Numbers start at 1, so 4 gives "BSO4", while 0 throws before any constant is touched.
    if (number < 1 || number > BsoSettingCount)
        throw Exception(QStringLiteral("Нет настройки БСО с номером ") + QString::number(number));
    return QStringLiteral("BSO") + QString::number(number);
}

// The constants are those of the logged-in user's session; the session
// argument names whose settings are asked for.
TObjectID GetBSOSetting(TDMSession *, int number)
{
    return ConstTextToId(GetConstValue(BsoSettingCode(number)));
}

void SetBSOSetting(TDMSession *, int number, TObjectID flowTypeId)
{
    const QString code = BsoSettingCode(number);
    // The identifier passes through ConstTextToId, the same conversion used for reading, so the
    // stored text is one that GetBSOSetting reads back alike.
    SetConstValue(code, IDToStr(ConstTextToId(IDToStr(flowTypeId))));
}

TObjectID GetBSO1(TDMSession *session)
{
    return GetBSOSetting(session, 1);
}
TObjectID GetBSO2(TDMSession *session)
{
    return GetBSOSetting(session, 2);
}
TObjectID GetBSO3(TDMSession *session)
{
    return GetBSOSetting(session, 3);
}
TObjectID GetBSO4(TDMSession *session)
{
    return GetBSOSetting(session, 4);
}
TObjectID GetBSO5(TDMSession *session)
{
    return GetBSOSetting(session, 5);
}
void SetBSO1(TDMSession *session, TObjectID flowTypeId)
{
    SetBSOSetting(session, 1, flowTypeId);
}
void SetBSO2(TDMSession *session, TObjectID flowTypeId)
{
    SetBSOSetting(session, 2, flowTypeId);
}
void SetBSO3(TDMSession *session, TObjectID flowTypeId)
{
    SetBSOSetting(session, 3, flowTypeId);
}
void SetBSO4(TDMSession *session, TObjectID flowTypeId)
{
    SetBSOSetting(session, 4, flowTypeId);
}
void SetBSO5(TDMSession *session, TObjectID flowTypeId)
{
    SetBSOSetting(session, 5, flowTypeId);
}

bool ConfirmBsoSettings(TDMSession *session)
{
    for (int number = 1; number <= BsoSettingCount; ++number) {
        // The first unset constant decides, so one call asks at most one question however many are
        // missing. Any answer but Yes returns false, and with everything set nobody is asked.
        if (GetBSOSetting(session, number).isNull())
            return AskUser(QStringLiteral("Предупреждение"),
                           QStringLiteral("\r\nНе выполнена настройка для БСО (константы).\r\n"
                                          "   Отчет будет неверным. Продолжить?"),
                           TMsgKind::Warning, mbYes | mbNo) == mrYes;
    }
    return true;
}
