#pragma once

// The five settings of the blank summaries, each a common system constant
// holding the identifier of a flow type of business processes: which
// processes count as external receipt (BSO1), receipt from internal movement
// (BSO2), issue to internal movement (BSO3), write-off (BSO4) and other
// disposal (BSO5). A read takes the user's own value first, else the common
// one, and gives 0 for a text that is no number; a write stores the common
// value as text in the session's transaction.

#include "fw_types.h"

#include <QString>

class TDMSession;

constexpr int BsoSettingCount = 5;

// "BSO1" to "BSO5" for 1 to 5.
QString BsoSettingCode(int number);
// The setting 1 to 5.
TObjectID GetBSOSetting(TDMSession *session, int number);
void SetBSOSetting(TDMSession *session, int number, TObjectID flowTypeId);

TObjectID GetBSO1(TDMSession *session);
TObjectID GetBSO2(TDMSession *session);
TObjectID GetBSO3(TDMSession *session);
TObjectID GetBSO4(TDMSession *session);
TObjectID GetBSO5(TDMSession *session);
void SetBSO1(TDMSession *session, TObjectID flowTypeId);
void SetBSO2(TDMSession *session, TObjectID flowTypeId);
void SetBSO3(TDMSession *session, TObjectID flowTypeId);
void SetBSO4(TDMSession *session, TObjectID flowTypeId);
void SetBSO5(TDMSession *session, TObjectID flowTypeId);

// Whether a summary query may run: true when all five settings are made;
// otherwise the user is warned that the report will be wrong and asked to
// go on (Yes and No), and only Yes gives true.
bool ConfirmBsoSettings(TDMSession *session);
