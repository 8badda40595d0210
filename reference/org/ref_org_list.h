#pragma once

// The organisations reference book: the list with its numbered lists for
// pickers, the moves of selected organisations into and out of groups, the
// link of duplicates and the XML exchange, and the card behind it.

#include "form_ref_grid.h"

#include <functional>
#include <memory>

class QTabBar;
class TFrameOrgParams;
class TObjectFrameAdapter;

// The file names of the XML commands (the file dialogs by default); an empty
// name ends the command. Tests replace it.
using TOrgXmlFileAsk = std::function<QString(QWidget *owner, bool save)>;
void SetOrgXmlFileAsk(TOrgXmlFileAsk ask);

class TFormOrg : public TFormBaseCxGridNSI
{
    Q_OBJECT
    FORM_CLASS(TFormOrg, TFormBaseCxGridNSI)

public:
    explicit TFormOrg(QWidget *owner = nullptr);
    ~TFormOrg() override;

    static int GetTreeID() { return 6001; }
    static QString GetPackageName() { return QStringLiteral("sprstd_.bpl"); }
    static QString GetRevision() { return TFormBaseCxGridNSI::GetRevision() + QStringLiteral("$Revision:1.12$"); }

    // 9: "CreateLikeName" for the value; 10: the value is a pair (name, group):
    // "CreateLikeNameByTree".
    TPDList *FindByValue(int listNumber, const QVariant &value) override;
    // Asks "Организация … не найдена. Добавить?"; Yes stores an organisation
    // of that name and opens its card in add mode (extraValue as the card's
    // value): its identifier after OK, else it is deleted again and 0 is returned.
    TObjectID AddNotFoundValue(const QVariant &value, const QVariant &extraValue) override;
    void ViewExecute();

    // The values of the current organisation, under the grid (read-only),
    // docked once the list is shown.
    TFrameOrgParams *ParamsFrame() const { return m_params; }
    TObjectFrameAdapter *ParamsAdapter() const { return m_paramsAdapter.get(); }

    // The group tabs: "Все" first (no group filter), then one per group.
    QTabBar *GroupTabs() const { return m_groupTabs; }
    // The group filter of the active tab (0: none).
    TObjectID ActiveGroup() const;

    // The selected organisations join, or leave, a group; the session commits.
    void IncludeInGroup(TObjectID treeId);
    void ExcludeFromGroup(TObjectID treeId);
    // Picks a group (reference book 6004) and runs the move.
    void IncludeInGroupExecute();
    void ExcludeFromGroupExecute();
    // The organisation picked becomes a duplicate of the current one and
    // loses its parameter values.
    void AddLink(TObjectID duplicateId) override;
    // Picks the duplicate (list 100 of this book) and links it.
    void AddLinkClick() override;
    // "Редактирование (F4)": the current linked organisation in its card.
    void EditLinkedExecute();
    // The XML exchange of the reference book: the selected rows into a file
    // (".xml" appended), and a file into the list's session.
    void ExportXml(const QString &fileName);
    void ImportXml(const QString &fileName);
    void ExportXmlExecute();
    void ImportXmlExecute();

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    void InitWithParams(TParamsBase *params, const QString &key) override;
    void FormShow() override;

private:
    class TBehaviour;
    void BuildGroupTabs();
    QList<TObjectID> SelectedOrgIDs() const;
    bool RunCard(int mode);

    QTabBar *m_groupTabs = nullptr;
    TFrameOrgParams *m_params = nullptr;
    std::unique_ptr<TObjectFrameAdapter> m_paramsAdapter;
};

// Registration of the organisation classes, the card and the list.
void RegisterOrgModule();
