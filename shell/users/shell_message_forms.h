#pragma once

// The forms of the internal messages: the message journal (6126) with its
// record dialog and the command that hands a message to its addressee's
// members, and the history of the recipients' rows (6127).

#include "form_base_db.h"
#include "list/form_base_db_grid.h"

#include <memory>

class TOperationsDlg;
class TpdKorvelMessage;
class TqrbcxDBButtonEdit;
class TqrbcxDBMemo;

// Hands a message to its addressee: one recipient row for every direct
// member of an addressee group, one for an addressee user himself. Answers
// the number of rows written; nothing is committed.
int SendMessageToAddressee(TpdKorvelMessage *message);

class TFormKorvelMessageDlg : public TFormBaseDB
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelMessageDlg, TFormBaseDB)

public:
    explicit TFormKorvelMessageDlg(QWidget *owner = nullptr);

    TqrbcxDBButtonEdit *AddresseeEdit() const { return m_addressee; }
    TqrbcxDBMemo *ContentMemo() const { return m_content; }

private:
    TqrbcxDBButtonEdit *m_addressee = nullptr;
    TqrbcxDBMemo *m_content = nullptr;
};

class TFormKorvelMessage : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormKorvelMessage, TFormBaseDBGrid)

public:
    explicit TFormKorvelMessage(QWidget *owner = nullptr);
    ~TFormKorvelMessage() override;
    static int GetTreeID() { return 6126; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    // "Отправить сообщение": the current message to its addressee's members,
    // committed when the form commits by itself, then "Сообщение отправлено.".
    void SendExecute();
    QAction *SendAction() const { return m_send; }

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    class TBehaviour;

    TOperationsDlg *Operations();

    std::unique_ptr<TOperationsDlg> m_operations;
    QAction *m_send = nullptr;
};

class TFormMessageRecipient : public TFormBaseDBGrid
{
    Q_OBJECT
    FORM_CLASS(TFormMessageRecipient, TFormBaseDBGrid)

public:
    explicit TFormMessageRecipient(QWidget *owner = nullptr);
    static int GetTreeID() { return 6127; }
    static QString GetPackageName() { return QStringLiteral("korvel_.bpl"); }
    static QString GetRevision() { return TFormBaseDBGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }
};

// The form classes and the task-tree nodes of a new database.
void RegisterShellMessageForms();
