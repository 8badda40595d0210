#pragma once

// The technology cards' forms: the list (13017) with its cards on "Кратко"
// and every card's materials on "Подробно", and the card's dialog with its
// head, its materials and the extra-loss coefficients beside them.

#include "form_head_db_grid.h"
#include "inventory_schema.h"

#include <QPointer>

#include <memory>

class QCheckBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class TGridView;
class TMemDataset;
class TpdTmcTechKartDoc;
class TqrbDBEdit;

// A read-only grid over rows read in one go.
class TFrameTmcReadOnlyGrid : public QWidget
{
public:
    TGridView *Grid() const { return m_grid; }
    TMemDataset *Rows() const { return m_rows.get(); }
    ~TFrameTmcReadOnlyGrid() override;

protected:
    TFrameTmcReadOnlyGrid(QWidget *parent, const QList<QPair<QString, QString>> &captionsAndFields);

private:
    std::unique_ptr<TMemDataset> m_rows;
    TGridView *m_grid = nullptr;
};

// Every material of every card: card, material, quantity, not written off.
class TFrameTmcTechKartLine : public TFrameTmcReadOnlyGrid
{
public:
    explicit TFrameTmcTechKartLine(QWidget *parent);
    void Load(TDMSession *session);
};

// All extra-loss coefficients: code, name, value.
class TFrameTmcKoefDopParam : public TFrameTmcReadOnlyGrid
{
public:
    explicit TFrameTmcKoefDopParam(QWidget *parent);
    void Load(TDMSession *session);
};

class TFormTmcTechKartDoc : public TFormBaseEQGrid
{
    Q_OBJECT
    FORM_CLASS(TFormTmcTechKartDoc, TFormBaseEQGrid)

public:
    explicit TFormTmcTechKartDoc(QWidget *owner = nullptr);
    static int GetTreeID() { return 13017; }
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseEQGrid::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    QTabWidget *Pages() const { return m_pages; }
    TFrameTmcTechKartLine *LinesFrame() const { return m_lines; }
    // Whether "Подробно" has been entered (its lines are read then, once).
    bool LinesLoaded() const { return m_linesLoaded; }

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;
    // The form (print) action shows the current card in its dialog, read-only.
    void FormCreate() override;

private:
    QTabWidget *m_pages = nullptr;
    TFrameTmcTechKartLine *m_lines = nullptr;
    bool m_linesLoaded = false;
};

class TFormTmcTechKartDocDlg : public TFormBaseDBGridDlg
{
    Q_OBJECT
    FORM_CLASS(TFormTmcTechKartDocDlg, TFormBaseDBGridDlg)

public:
    explicit TFormTmcTechKartDocDlg(QWidget *owner = nullptr);
    static QString GetPackageName() { return QString::fromLatin1(InventoryPackage); }
    static QString GetRevision() { return TFormBaseDBGridDlg::GetRevision() + QStringLiteral("$Revision:1.0$"); }

    TpdTmcTechKartDoc *Card() const;
    TFrameTmcKoefDopParam *Coefficients() const { return m_coefficients; }
    int MaterialColumn() const { return m_materialColumn; }

    // A new card starts with a quantity of 1; the materials and the
    // coefficients are read.
    void OpenEditing() override;
    bool IsModified() const override;
    // The card must be filled; another card in use of the same work is told
    // about, and the card is saved anyway.
    bool ApplyChanges() override;
    // The material button: book 6045 into the line's goods item.
    void PickMaterial();
    // The work button ("Расход МЦ"): book 18001 into the card's work.
    void PickWork();
    // The product button: book 6045 into the card's product.
    void PickProduct();
    // The packing button: book 7012, conversions of the product's unit.
    void PickPacking();

    class TBehaviour;

protected:
    std::unique_ptr<TListBehaviour> CreateBehaviour() override;

private:
    QPointer<TqrbDBEdit> m_work;
    QPointer<TqrbDBEdit> m_product;
    QPointer<TqrbDBEdit> m_info;
    QPointer<TqrbDBEdit> m_kol;
    QPointer<TqrbDBEdit> m_unit;
    QPointer<TqrbDBEdit> m_packing;
    QPointer<TqrbDBEdit> m_perPack;
    QCheckBox *m_disabled = nullptr;
    TFrameTmcKoefDopParam *m_coefficients = nullptr;
    int m_materialColumn = -1;
    bool m_changed = false;
};

// The forms of the cards in the form and dialog registries; safe to call again.
void RegisterTmcCardForms();
