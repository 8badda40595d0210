#pragma once

// The process-wide state of a logged-in session and the small routines every
// module calls: the messages, the logged-in user's system groups and the
// scrambling of stored settings.
//
// The accessors of the task tree's parts of the session (the root, the
// user's tree rights, the additional rights) and the administrator check of a
// tree node live with the tree classes.

#include "fw_services.h"
#include "../public/shell_session.h"

#include <QString>
#include <QStringList>

class TDMSession;
class TpdTree;
class TpdTreeRightsAddList;
class TpdTreeRightsList;
class TpdUserGroup;
class TpdUserGroupList;
class TpdUserGroupMemberList;
class TpdConstantsList;
class TShellSessionServices;

// What the shell holds for one logged-in user, as one object: the user, the
// constants, every user, group and membership, the task tree with the user's
// rights, and whether the forms' hooks into the session are installed. It is
// made by the first setter after log-in and ended as a whole by the log-in
// cleanup (log-out, change of user, end of the program): the hooks are
// removed first, then every object is freed, so nothing of the old session
// stays reachable. Null while nobody is logged in.
TShellSessionServices *SessionServices();

// Every user and group and every membership, reloaded with the task tree.
TpdUserGroupList *AllUserGroups();
TpdUserGroupMemberList *AllUserGroupMembers();

// The setters free the object they replace (null clears).
void SetSessionUser(TpdUserGroup *user);
void SetSessionConstants(TpdConstantsList *constants);
void SetAllUserGroups(TpdUserGroupList *list);
void SetAllUserGroupMembers(TpdUserGroupMemberList *list);
// Ends the session's services: removes the forms' hooks and frees every
// object of the state (the tree and the rights included); the shell calls it
// before it frees the database session they live in.
void ClearSessionState();

const QStringList &QuarterNames();

// A message for the user: a line on standard output in a console run, a
// modal box otherwise.
void ShellShowMsg(const QString &text);
// Makes ShellShowMsg the framework's ShowMsg (the program start does this;
// tests keep the framework's console line).
void InstallShellMessages();

// The scrambled form of stored settings: every Windows-1251 byte combined
// with one fixed byte by exclusive or, written as two upper-case hex digits.
// Decoding reads hex digits in either case and stops at the first other
// character.
QString EncodeConstValue(const QString &text);
