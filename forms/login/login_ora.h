#pragma once

#include "login_frame.h"

class QLabel;
class QLineEdit;

// The Oracle log-in frame: owner (user), password and server. The password is
// kept in the user's store only in protected form.
class TFrameSDORALogin : public TFrameLogin
{
    Q_OBJECT
    LOGIN_FRAME_CLASS(TFrameSDORALogin)

public:
    explicit TFrameSDORALogin(QWidget *owner = nullptr);

    static QString GetDBTypeName() { return QStringLiteral("ORACLE"); }
    TDMObjectFactory *GetObjectFactory() const override;
    void ConnectSession(TDMSession *session) override;

protected:
    QStringList SavedProperties() const override;
    QStringList ProtectedProperties() const override;
    void AfterLoad() override;

private:
    QLabel *m_lblUser;
    QLabel *m_lblPassword;
    QLabel *m_lblServer;
};
