#pragma once

// Mailing lists: a stored set of addresses, message texts and SMTP settings
// that the exchange procedures, the report runner and other modules mail
// through, and the Base64 routines the mail subject and the exchange packets
// use.

#include "fw_pdobject.h"
#include "fw_typed_pdlist.h"
#include "shell_session.h"
#include "shell_users.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Attachment kinds of SendMail (a report's export format).
enum TMailAttachType
{
    matPdf = 0,
    matExcel = 1,
    matWord = 2,
    matJpeg = 3
};

class TpdFlowMailExport : public TPDObject
{
    Q_GADGET
    FW_PD_CLASS(TpdFlowMailExport, TPDObject)
    Q_CLASSINFO("MemoryOnly", "MessageTextAdd,TypeExport")
    Q_PROPERTY(QString Address READ Address WRITE SetAddress)
    Q_PROPERTY(QString CCAddress READ CCAddress WRITE SetCCAddress)
    Q_PROPERTY(QString SmtpHost READ SmtpHost WRITE SetSmtpHost)
    Q_PROPERTY(int SmtpPort READ SmtpPort WRITE SetSmtpPort)
    Q_PROPERTY(QString Subject READ Subject WRITE SetSubject)
    Q_PROPERTY(QString MessageText READ MessageText WRITE SetMessageText)
    Q_PROPERTY(QString MessageTextAdd READ MessageTextAdd WRITE SetMessageTextAdd)
    Q_PROPERTY(int ShowExportDialog READ ShowExportDialog WRITE SetShowExportDialog)
    Q_PROPERTY(QString FromMail READ FromMail WRITE SetFromMail)
    Q_PROPERTY(QString FromName READ FromName WRITE SetFromName)
    Q_PROPERTY(QString FromCompany READ FromCompany WRITE SetFromCompany)
    Q_PROPERTY(QString Signature READ Signature WRITE SetSignature)
    Q_PROPERTY(QString Login READ Login WRITE SetLogin)
    Q_PROPERTY(QString Password READ Password WRITE SetPassword)
    Q_PROPERTY(int UseIniFile READ UseIniFile WRITE SetUseIniFile)
    Q_PROPERTY(QString LogFile READ LogFile WRITE SetLogFile)
    Q_PROPERTY(int TimeOut READ TimeOut WRITE SetTimeOut)
    Q_PROPERTY(int TypeExport READ TypeExport WRITE SetTypeExport)
    Q_PROPERTY(int ConfirmReading READ ConfirmReading WRITE SetConfirmReading)
    Q_PROPERTY(TObjectID UserGroupID READ UserGroupID WRITE SetUserGroupID)
    Q_PROPERTY(TpdUserGroup *UserGroup READ UserGroup)

public:
    static QString GetClassCaption() { return QStringLiteral("Список адресов рассылки"); }

    QString Address() const { return m_address; }
    void SetAddress(const QString &value) { SetStringValue(m_address, value); }
    QString CCAddress() const { return m_ccAddress; }
    void SetCCAddress(const QString &value) { SetStringValue(m_ccAddress, value); }
    QString SmtpHost() const { return m_smtpHost; }
    void SetSmtpHost(const QString &value) { SetStringValue(m_smtpHost, value); }
    int SmtpPort() const { return m_smtpPort; }
    void SetSmtpPort(int value) { SetIntegerValue(m_smtpPort, value); }
    QString Subject() const { return m_subject; }
    void SetSubject(const QString &value) { SetStringValue(m_subject, value); }
    QString MessageText() const { return m_messageText; }
    void SetMessageText(const QString &value) { SetStringValue(m_messageText, value); }
    QString MessageTextAdd() const { return m_messageTextAdd; }
    void SetMessageTextAdd(const QString &value) { SetStringValue(m_messageTextAdd, value); }
    int ShowExportDialog() const { return m_showExportDialog; }
    void SetShowExportDialog(int value) { SetIntegerValue(m_showExportDialog, value); }
    QString FromMail() const { return m_fromMail; }
    void SetFromMail(const QString &value) { SetStringValue(m_fromMail, value); }
    QString FromName() const { return m_fromName; }
    void SetFromName(const QString &value) { SetStringValue(m_fromName, value); }
    QString FromCompany() const { return m_fromCompany; }
    void SetFromCompany(const QString &value) { SetStringValue(m_fromCompany, value); }
    QString Signature() const { return m_signature; }
    void SetSignature(const QString &value) { SetStringValue(m_signature, value); }
    QString Login() const { return m_login; }
    void SetLogin(const QString &value) { SetStringValue(m_login, value); }
    // Plain in memory; the mapper stores it protected.
    QString Password() const { return m_password; }
    void SetPassword(const QString &value) { SetStringValue(m_password, value); }
    int UseIniFile() const { return m_useIniFile; }
    void SetUseIniFile(int value) { SetIntegerValue(m_useIniFile, value); }
    QString LogFile() const { return m_logFile; }
    void SetLogFile(const QString &value) { SetStringValue(m_logFile, value); }
    int TimeOut() const { return m_timeOut; }
    void SetTimeOut(int value) { SetIntegerValue(m_timeOut, value); }
    int TypeExport() const { return m_typeExport; }
    void SetTypeExport(int value) { SetIntegerValue(m_typeExport, value); }
    int ConfirmReading() const { return m_confirmReading; }
    void SetConfirmReading(int value) { SetIntegerValue(m_confirmReading, value); }
    TObjectID UserGroupID() const { return ObjectIDDef(m_userGroup, m_userGroupID); }
    void SetUserGroupID(TObjectID value);
    TpdUserGroup *UserGroup();

    // Sends one message with the list's texts, text and the files that exist
    // (fileName first, then fileList in order). Blocks until the server has
    // answered; never throws. False on any failure, shown as "ERROR: " and
    // the message when showError is set.
    bool SendMail(const QString &text, const QString &fileName, const QStringList *fileList, bool showError,
                  int attachType);
    // SendMail for a caller that reports the failure itself: nothing is
    // shown, the reason goes to error. timeoutSeconds limits the whole
    // conversation (0: the SMTP client's own limit).
    bool TrySendMail(const QString &text, const QString &fileName, const QStringList *fileList, int attachType,
                     int timeoutSeconds, QString &error);

    // The whole message SendMail hands to the server (headers and body,
    // Windows-1251, CR LF lines). Raises on an address or name that would
    // break the header layout.
    QByteArray ComposeMessage(const QString &text, const QString &fileName, const QStringList *fileList,
                              int attachType) const;

protected:
    TpdFlowMailExport() = default;

private:
    QString m_address;
    QString m_ccAddress;
    QString m_smtpHost;
    int m_smtpPort = 0;
    QString m_subject;
    QString m_messageText;
    QString m_messageTextAdd;
    int m_showExportDialog = 0;
    QString m_fromMail;
    QString m_fromName;
    QString m_fromCompany;
    QString m_signature;
    QString m_login;
    QString m_password;
    int m_useIniFile = 0;
    QString m_logFile;
    int m_timeOut = 0;
    int m_typeExport = 0;
    int m_confirmReading = 0;
    TObjectID m_userGroupID;
    TpdUserGroup *m_userGroup = nullptr;
};

class TpdFlowMailExportList : public TTypedPDList<TpdFlowMailExport>
{
    Q_GADGET
    FW_PD_LIST_CLASS(TpdFlowMailExportList, TPDList)

protected:
    TpdFlowMailExportList() = default;
};

// One address of an address text: the bare address for the envelope and
// the text the header shows.
struct TMailAddress
{
    QString Name;
    QString Address;
};
// Splits an address text at commas outside quoted words, comments and angle
// brackets, trims every item and skips empty ones. "Name <addr>" (the name
// may be quoted, with "\" before a quote or backslash inside), a bare
// address and comments in parentheses (dropped) are understood. Raises on a
// line break, a NUL or a malformed item.
QList<TMailAddress> ParseMailAddresses(const QString &text);

// Standard Base64 without line breaks. The text forms take the text's
// Windows-1251 bytes and give them back as text.
QByteArray Base64EncodeBytes(const QByteArray &bytes);
// Padding ends decoding, characters outside the alphabet are skipped, an
// incomplete last group is dropped.
QByteArray Base64DecodeBytes(const QByteArray &text);
QString Base64Encode(const QString &text);
QString Base64Decode(const QString &text);
