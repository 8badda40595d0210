#pragma once

#include "rs_storage.h"

#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

enum TrsPropSaverOption { poStoreFormPlacement = 0x1, poStoreDefValues = 0x2 };
Q_DECLARE_FLAGS(TrsPropSaverOptions, TrsPropSaverOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TrsPropSaverOptions)

enum TrsPropSaverLoad { wlManual, wlOnActivate, wlOnCreate, wlOnShow };
enum TrsPropSaverSave { wsManual, wsOnClose, wsOnDeactivate, wsOnDestroy, wsOnHide };

// One line of a saver's property list: a path, an optional default between
// commas and optional flag letters (enabled, kind, direction, encrypted).
struct TrsProperty
{
    QString Path;
    QString DefaultValue;
    bool Enabled = true;
    QChar Kind = QLatin1Char('P');      // P published, C custom, U user, V none
    QChar Direction = QLatin1Char('D'); // D load and save, R load only, W save only
    bool Encrypted = false;

    void Parse(const QString &line);
};

// A list of items with common properties, saved as one comma-separated text
// of one item property (grid columns and the like). Widgets that own such a
// list expose it as a child object of this class, named after the list.
class TrsCollection : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual int Count() const = 0;
    virtual QObject *Item(int index) const = 0;
    virtual QObject *Add() = 0;
    virtual void Delete(int index) = 0;
    virtual void BeginUpdate() {}
    virtual void EndUpdate() {}
};

// Provider of properties of kind C.
class TrsAddInProperties : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    virtual QVariant GetProperty(QObject *sender, QObject *instance, const QString &propName);
    virtual void SetProperty(QObject *sender, QObject *instance, const QString &propName, const QVariant &value);
};

// Remembers chosen properties of the owner's components, and the owner
// window's placement, in a storage between runs.
class TrsPropSaver : public TrsStorageClient
{
    Q_OBJECT

public:
    // The owner is the nearest widget up the parent chain (a form), else the
    // parent itself (a non-visual owner).
    explicit TrsPropSaver(QObject *owner);
    ~TrsPropSaver() override;

    bool Active() const { return m_active; }
    void SetActive(bool value) { m_active = value; }
    TrsPropSaverOptions Options() const { return m_options; }
    void SetOptions(TrsPropSaverOptions options) { m_options = options; }
    QString RootSection() const { return m_rootSection; }
    void SetRootSection(const QString &section);
    QStringList Properties() const { return m_properties; }
    void SetProperties(const QStringList &lines) { m_properties = lines; }
    TrsAddInProperties *CustomProperties() const { return m_custom; }
    void SetCustomProperties(TrsAddInProperties *provider) { m_custom = provider; }

    TrsPropSaverLoad WhenLoad() const { return m_whenLoad; }
    void SetWhenLoad(TrsPropSaverLoad value);
    TrsPropSaverSave WhenSave() const { return m_whenSave; }
    void SetWhenSave(TrsPropSaverSave value);

    QString EncryptPrefix() const { return m_encryptPrefix; }
    QObject *OwnerObject() const { return m_owner; }

    using Event = std::function<void(TrsPropSaver *)>;
    Event OnBeforeLoad, OnAfterLoad, OnBeforeSave, OnAfterSave;
    // Veto one published property: set allow false to skip the line.
    std::function<void(TrsPropSaver *, QObject *instance, const QString &propName, QVariant &value, bool &allow)>
        OnGetProperty, OnSetProperty;
    // Values of lines of kind U.
    std::function<void(TrsPropSaver *, const QString &propName, QVariant &value)> OnGetUserProperty,
        OnSetUserProperty;

    void LoadProperties();
    void SaveProperties();

    // "x,y,..." ten integers: flags, show command (1 normal, 2 minimised, 3
    // maximised), minimised and maximised positions, normal rectangle.
    QString GetFormPlacement() const;
    void SetFormPlacement(const QString &text);
    // A stored placement was given to the window by the last load.
    bool PlacementRestored() const { return m_placementRestored; }

    // Resolves a property path from the owner: the object and the property
    // name (empty for a whole component); false when the path names nothing.
    bool ResolvePath(const QString &path, QObject *&target, QString &propName) const;
    QObject *FindComponentByName(const QString &name) const;

    // Saves when WhenSave is wsOnDestroy; the owner form calls it while its
    // components still exist.
    void OwnerDestroying();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Fires before, runs body on the storage in the saver's section, fires
    // after also when body fails; without a storage only the events fire.
    void Bracketed(const Event &before, const Event &after, const std::function<void(TrsStorage *)> &body);
    void LoadHook();
    void SaveHook();
    void UpdateFilter();
    QWidget *PlacementWidget() const;
    void LoadPublished(QObject *target, const QString &propName, const TrsValue &value);
    bool SavePublished(QObject *target, const QString &propName, TrsValue &value);

    QPointer<QObject> m_owner;
    bool m_ownerIsForm = false;
    bool m_active = true;
    TrsPropSaverOptions m_options = TrsPropSaverOptions(poStoreFormPlacement) | poStoreDefValues;
    QString m_rootSection;
    QString m_encryptPrefix = QStringLiteral("\\");
    QStringList m_properties;
    QPointer<TrsAddInProperties> m_custom;
    TrsPropSaverLoad m_whenLoad = wlManual;
    TrsPropSaverSave m_whenSave = wsManual;
    bool m_polished = false;
    bool m_placementRestored = false;
    bool m_filtering = false;
    bool m_closing = false; // a close was asked for and not yet answered by a hide
    TrsProperty m_line;
};

// "[a,b]" of the set members' names, and the set from such a text.
QString SetToText(const QMetaEnum &metaEnum, int value);
int TextToSet(const QMetaEnum &metaEnum, const QString &text);
