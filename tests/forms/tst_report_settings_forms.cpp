// The administrators' settings forms over files in a temporary reports
// folder and in a packed container: the report catalogue and its print
// settings, parameter files, constants definitions, columns, bands and
// record-card rows.
#include "dm_contract_tests.h"
#include "form_console.h"
#include "form_registry.h"
#include "grid/db_grid.h"
#include "grid/grid_view.h"
#include "list_fakes.h"
#include "mem_storage_traits.h"
#include "modal_run.h"
#include "report/form_report_column.h"
#include "report/form_report_info.h"
#include "report_fakes.h"
#include "script/korvel_bin.h"
#include "settings/fw_report_column.h"
#include "settings/fw_report_info.h"
#include "txt/fw_codepage.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <type_traits>

namespace {

// Drives the settings forms against real files in a temporary reports folder and reads those files
// back to see what was saved. A test writes its input with Write, opens a form either from a tree
// node (OpenFromTree) or as a selection opens it (OpenSelection), changes rows through SetField
// and Post, and compares the grid and the file. Picker forms, file dialogs and tray hints are
// replaced by recorders with prepared answers. LoadPack switches a test from loose files to a
// packed container; SetUp and TearDown set and restore the process-wide state all this depends on.
class ReportSettingsFormsTest : public StorageTest<MemStorage>, protected ListFormHooks
{
protected:
    void SetUp() override
    {
        StorageTest<MemStorage>::SetUp();
        ASSERT_TRUE(dir.isValid());
        InstallListHooks(dir.path(), &answers);
        QDir().mkpath(ReportsFolder);
        MainSession = session;
        // Tests start out on loose files. LoadPack turns the mode on within a test, and TearDown
        // leaves it on.
        PackedMode = false;
        SetReferenceFormServices(&pickers);
        RegisterReportInfoForms();
        RegisterReportColumnForms();
        // SetUp runs for every test while class registration lasts for the process and is not
        // undone in TearDown, so the classes are registered just once.
        if (!FindPDClass(QStringLiteral("TpdReportInfo")))
            RegisterReportInfoClasses();
        // Stands in for the file dialog: it notes the filter and the start folder and answers with
        // fileAnswer. An empty answer acts as a cancelled dialog.
        SetFileNameHook([this](TFileDialogKind, const QString &filter, const QString &folder) {
            fileQuestions << filter + QStringLiteral(" in ") + folder;
            return fileAnswer;
        });
        SetTrayHintHandler([this](const QString &title, const QString &text, int) {
            trayHints << title + QStringLiteral(": ") + text;
        });
    }
    void TearDown() override
    {
        // The windows are destroyed before anything they use. Closing the constants editor also
        // reloads the shared definitions, so FreeConstList has to come later or a list would be
        // left for the next test.
        qDeleteAll(area.subWindowList());
        opened.clear();
        // This handler and the file name hook capture the fixture, so both are removed before it
        // is destroyed.
        SetTrayHintHandler(nullptr);
        SetFileNameHook(nullptr);
        SetReferenceFormServices(nullptr);
        KorvelBin().Clear();
        PackedMode = true;
        MainSession = nullptr;
        FreeConstList();
        RemoveListHooks();
        // Freed after all forms are gone and MainSession no longer points at it.
        session->Free();
        StorageTest<MemStorage>::TearDown();
    }

    // A file below the reports folder ("\" separators), Windows-1251.
    QString Disk(const QString &relative) const
    {
        // The forms show and build paths with backslashes, while the disk is addressed with
        // forward slashes: "Fin\Invoice\PrintReport.xml" becomes Fin/Invoice/PrintReport.xml below
        // the reports folder. The argument is copied first because replace changes the string in
        // place.
        return ReportsFolder + QLatin1Char('/') + QString(relative).replace(QLatin1Char('\\'), QLatin1Char('/'));
    }
    // Creates the folders on the way and replaces an existing file. A failed ASSERT leaves just
    // this helper and not the calling test, which then goes on without its input file.
    void Write(const QString &relative, const QString &text)
    {
        const QString path = Disk(relative);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(ToCp1251(text));
    }
    // A file that cannot be opened reads as an empty string, just like an empty file. Tests that
    // care about the difference ask QFileInfo::exists.
    QString Read(const QString &relative) const
    {
        QFile file(Disk(relative));
        return file.open(QIODevice::ReadOnly) ? FromCp1251(file.readAll()) : QString();
    }
    // The packed container of a folder, built as the pack tool builds it.
    void LoadPack(const QString &folder)
    {
        const QString container = dir.filePath(QStringLiteral("Reports.bin"));
        QFile file(container);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(TKorvelBin::Pack(TKorvelBin::FolderRecords(folder)));
        // Closed before loading, so that all bytes are on disk when the container is read back by
        // its path.
        file.close();
        KorvelBin().LoadFromFile(container);
        // From here to the end of the test, forms that are opened or refreshed look into the
        // container, and their file names lose the reports folder in front.
        PackedMode = true;
    }

    template<class F>
    F *OpenFromTree(int num)
    {
        // The node is stored in the fixture because the form gets a bare pointer to it; the
        // unique_ptr keeps its address stable when the vector grows.
        nodes.push_back(std::make_unique<FakeTreeNode>(num, num, nullptr));
        area.show();
        // The window belongs to the MDI area, and TearDown deletes it there. The QPointer turns
        // null if the form goes away while it is being shown, so the caller gets a null pointer
        // and not a dangling one.
        QPointer<TFormBase> form = F::Class().CreateMDI(&area, nodes.back().get(), session);
        form->show();
        return qobject_cast<F *>(form.data());
    }
    // A form opened as the class-level selection opens it.
    template<class F>
    F *OpenSelection(int listNumber, const QVariant &filter)
    {
        std::unique_ptr<TParamsCxGrid> params;
        // Forms built on the older DB grid need their own parameter type. The choice is made at
        // compile time from the base class; of the forms opened here TFormBaseReportVColumn takes
        // this branch.
        if constexpr (std::is_base_of_v<TFormBaseDBGrid, F>)
            params = std::make_unique<TParamsDBGrid>();
        else
            params = std::make_unique<TParamsCxGrid>();
        params->ListNumber = listNumber;
        params->FilterValue = filter;
        params->KeyField = QStringLiteral("ID");
        TFormBaseDB *created = TFormBaseDB::CreateWithParams(F::Class(), params.get(), QStringLiteral("DEF"), session);
        auto *form = static_cast<F *>(created);
        // The opened list owns the form through a unique_ptr. If closing the window deleted it as
        // well, it would be freed twice.
        form->setAttribute(Qt::WA_DeleteOnClose, false);
        form->ListController().ListNumber = listNumber;
        form->show();
        // The parameters are kept next to the form until TearDown, since the form was created with
        // a bare pointer to them.
        opened.push_back({std::unique_ptr<TFormBase>(form), std::move(params)});
        return form;
    }
    // Reads by row number straight from the data set, so the current record stays where it is and
    // a row in edit is not disturbed. A data set that is not open gives an empty list, which looks
    // the same as one without rows.
    static QStringList Column(TFormBaseCxGrid *form, const QString &field)
    {
        QStringList result;
        TDataSet *data = form->ListController().GridDataSet();
        if (!data->Active())
            return result;
        const TField *f = data->FieldByName(field);
        for (int row = 0; row < data->RecordCount(); ++row)
            result << data->ValueAt(row, f).toString();
        return result;
    }
    static QStringList BandCaptions(TGridView *grid)
    {
        QStringList result;
        // Hidden bands are listed too, with a mark, so one comparison covers both the order and
        // the visibility of the bands.
        for (int i = 0; i < grid->BandCount(); ++i)
            result << grid->Band(i).Caption + (grid->Band(i).Visible ? QString() : QStringLiteral(" (hidden)"));
        return result;
    }
    // Gives the choices of a lookup column in the order the grid offers them. The field has to
    // exist in the grid, because the result of FindColumn is used as it is.
    static QStringList ItemTexts(TGridView *grid, const QString &field)
    {
        QStringList result;
        for (const TGridLookupItem &item : grid->Column(grid->FindColumn(field)).Items)
            result << item.Text;
        return result;
    }
    // Moves the current record, and that is the row on which the forms' buttons and SetField then
    // work.
    static void Locate(TFormBaseCxGrid *form, const QString &field, const QString &value)
    {
        ASSERT_TRUE(form->ListController().GridDataSet()->Locate(field, value)) << value.toStdString();
    }
    static void SetField(TFormBaseCxGrid *form, const QString &field, const QVariant &value)
    {
        TDataSet *data = form->ListController().GridDataSet();
        // Edit is called only when the row is not in edit yet, so several fields go into one
        // change, and a row just added by InsertExecute is not put into edit again. Nothing
        // reaches the file before Post.
        if (!data->IsEditing())
            data->Edit();
        data->FieldByName(field)->SetAsVariant(value);
    }

    // Reports.list lines: id, form, name, PD class, folder.
    static QString ReportLine(int id, const QString &form, const QString &name, const QString &pdClass,
                              const QString &folder)
    {
        // Nineteen tab-separated fields. The class and the folder are the seventh and eighth, the
        // template file is the eleventh, the session kind the fifteenth and the settings name the
        // eighteenth; the expectations on the saved text below count on these places. The four
        // texts are put in by one arg call, so a percent sign in one of them is not taken for a
        // marker.
        return QStringLiteral("%1\t%2\t%3\t\t1\t0\t%4\t%5\t0\t\t\t0\t0\t0\t0\t0\t\t\t0\r\n")
            .arg(id)
            .arg(form, name, pdClass, folder);
    }

    QTemporaryDir dir;
    ScriptedDialogs answers;
    FakeReportPickers pickers;
    QMdiArea area;
    std::vector<std::unique_ptr<FakeTreeNode>> nodes;
    // Forms opened by OpenSelection have no parent window to delete them, so they live here with
    // their parameters until TearDown clears the list.
    std::vector<std::pair<std::unique_ptr<TFormBase>, std::unique_ptr<TParamsCxGrid>>> opened;
    QString fileAnswer;
    QStringList fileQuestions;
    QStringList trayHints;
};

// --- the report catalogue ---

TEST_F(ReportSettingsFormsTest, CatalogueShowsReportsListAndWritesEditsBack)
{
    // The leading comment line is there to be kept: the test ends by checking that saving an
    // edited row left it and the first report as they were.
    Write(QStringLiteral("Reports.list"),
          QStringLiteral("; отчеты\r\n") +
              ReportLine(1, QStringLiteral("Turnover"), QStringLiteral("Обороты"), QStringLiteral("TpdReportInfoLine"),
                         QStringLiteral("Fin")) +
              ReportLine(2, QStringLiteral("Cash"), QStringLiteral("Касса"), QString(), QString()));
    auto *form = OpenFromTree<TFormBaseReportInfo>(6114);
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройка отчетов"));
    EXPECT_EQ(Column(form, QStringLiteral("Name")), (QStringList{QStringLiteral("Обороты"), QStringLiteral("Касса")}));
    EXPECT_EQ(form->FileLabel()->text(), ReportsFolder + QStringLiteral("\\Reports.list"));
    EXPECT_FALSE(form->PrintSettingsBox()->isVisible());
    TGridView *grid = form->Grid();
    EXPECT_EQ(BandCaptions(grid),
              (QStringList{QStringLiteral("Отчет"), QStringLiteral("Параметры"), QStringLiteral("Прочее (hidden)")}));
    EXPECT_EQ(ItemTexts(grid, QStringLiteral("TypeSession.Name")),
              (QStringList{QStringLiteral("DefaultSession"), QStringLiteral("ReportsSession")}));
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("IsPivotGrid"))).Caption, QStringLiteral("Аналитический"));

    // The group-by box takes a header dragged onto it.
    ASSERT_TRUE(grid->GroupPanel()->isVisible());
    // Lets pending layout work finish first, as the drag below is computed from real widget
    // positions.
    QCoreApplication::processEvents();
    TGridHeader *header = grid->Table()->BandedHeader();
    const int folder = grid->FindColumn(QStringLiteral("FolderName"));
    // The folder column may lie outside the visible part, and its header position can only be
    // pressed once it has been scrolled into view.
    grid->Table()->scrollTo(grid->Model()->index(0, folder));
    // Aims at the middle of the column and four pixels above the lower edge, because the upper
    // part of a banded header belongs to the band captions.
    const QPoint from(header->sectionViewportPosition(folder) + header->sectionSize(folder) / 2, header->height() - 4);
    const QPoint to =
        header->viewport()->mapFromGlobal(grid->GroupPanel()->mapToGlobal(grid->GroupPanel()->rect().center()));
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, from);
    // The pointer travels in quarter steps, so the header sees real movement with the button held
    // down and not just a jump from press to release.
    for (int step = 1; step <= 4; ++step)
        QTest::mouseMove(header->viewport(), from + (to - from) * step / 4);
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(grid->Model()->GroupColumns(), QList<int>{folder});
    // Grouping is taken off again, so the rest of the test works on plain rows.
    grid->Model()->SetGroupColumns({});

    Locate(form, QStringLiteral("FormName"), QStringLiteral("Cash"));
    SetField(form, QStringLiteral("Name"), QStringLiteral("Кассовая книга"));
    SetField(form, QStringLiteral("TypeSession.Name"), QStringLiteral("ReportsSession"));
    form->ListController().GridDataSet()->Post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString text = Read(QStringLiteral("Reports.list"));
    EXPECT_TRUE(text.startsWith(QStringLiteral("; отчеты\r\n1\tTurnover\tОбороты"))) << text.toStdString();
    // Choosing ReportsSession by name is stored as its position in the list, 1, in the fifteenth
    // field, where ReportLine had written 0. The other fields keep their values.
    EXPECT_TRUE(text.contains(QStringLiteral("2\tCash\tКассовая книга\t\t1\t0\t\t\t0\t\t\t0\t0\t0\t1\t")))
        << text.toStdString();
}

TEST_F(ReportSettingsFormsTest, CatalogueOfADomainClassKeepsItsAncestorsAndDescendants)
{
    // One row for each relation to the filter class: the base class, a descendant of it written in
    // lower case, a class outside that line, an unregistered name, and no class at all.
    Write(QStringLiteral("Reports.list"),
          ReportLine(1, QStringLiteral("Own"), QStringLiteral("Своя"), QStringLiteral("TpdReportInfoBase"), QString()) +
              ReportLine(2, QStringLiteral("Child"), QStringLiteral("Потомок"), QStringLiteral("tpdreportinfoconst"),
                         QString()) +
              ReportLine(3, QStringLiteral("Other"), QStringLiteral("Чужая"), QStringLiteral("TpdNsiInfo"), QString()) +
              ReportLine(4, QStringLiteral("Lost"), QStringLiteral("Без класса"), QStringLiteral("TpdNoSuch"),
                         QString()) +
              ReportLine(5, QStringLiteral("None"), QStringLiteral("Пусто"), QString(), QString()));
    // List number 2 takes the filter as a class name. The base class is an ancestor of
    // TpdReportInfoLine and stays; TpdReportInfoConst is neither above nor below it, so "Child"
    // drops out.
    auto *line = OpenSelection<TFormBaseReportInfo>(2, QStringLiteral("TpdReportInfoLine"));
    EXPECT_EQ(Column(line, QStringLiteral("FormName")), QStringList{QStringLiteral("Own")}) << "an ancestor";
    auto *base = OpenSelection<TFormBaseReportInfo>(2, QStringLiteral("TpdReportInfoBase"));
    // Asked for the base class, the list keeps the class itself and its descendant, which also
    // shows that class names are compared without regard to case.
    EXPECT_EQ(Column(base, QStringLiteral("FormName")), (QStringList{QStringLiteral("Own"), QStringLiteral("Child")}));
    auto *unknown = OpenSelection<TFormBaseReportInfo>(2, QStringLiteral("TpdNoSuch"));
    EXPECT_EQ(Column(unknown, QStringLiteral("FormName")).size(), 5) << "an unregistered class keeps all";
    // The filter narrows what is shown and nothing else: three filtered openings leave all five
    // lines in the file.
    EXPECT_EQ(Read(QStringLiteral("Reports.list")).count(QLatin1Char('\n')), 5) << "the file keeps every report";
}

TEST_F(ReportSettingsFormsTest, CatalogueCommandsOpenTheEditorsOfTheCurrentReportAndPickValues)
{
    Write(QStringLiteral("Reports.list"),
          ReportLine(1, QStringLiteral("Turnover"), QStringLiteral("Обороты"), QString(), QStringLiteral("Fin")));
    auto *form = OpenFromTree<TFormBaseReportInfo>(6114);
    form->Action(QStringLiteral("aForm"))->trigger();
    form->EditBands();
    form->EditColumns();
    // All three commands hand over the same key of the current row, its folder and form name, as
    // "Fin,Turnover". The editors use that pair to find their files.
    EXPECT_EQ(pickers.asked, (QStringList{QStringLiteral("TFormBaseReportInfoLine ID list 1 filter Fin,Turnover"),
                                          QStringLiteral("TFormBaseReportBand ID list 1 filter Fin,Turnover"),
                                          QStringLiteral("TFormBaseReportColumn ID list 1 filter Fin,Turnover")}));
    EXPECT_EQ(form->Action(QStringLiteral("aForm"))->text(), QStringLiteral("Просмотр"));

    pickers.asked.clear();
    // Answers are used up in order: the empty first one acts as a cancelled pick and the second is
    // the class chosen on the next click.
    pickers.answers = {QVariant(), QStringLiteral("TpdOrg")};
    form->PDClassButtonClick();
    EXPECT_EQ(Column(form, QStringLiteral("PDClass")), QStringList{QString()}) << "a cancelled pick changes nothing";
    form->PDClassButtonClick();
    EXPECT_EQ(pickers.asked.value(1), QStringLiteral("6101 Name list 1 filter "));
    EXPECT_EQ(Column(form, QStringLiteral("PDClass")), QStringList{QStringLiteral("TpdOrg")});

    // The folder is dropped and the doubled extension is reduced to one, so this path is stored as
    // "Turnover.fr3". The settings name below comes from a path with backslashes and loses its
    // extension altogether, leaving "Turnover".
    fileAnswer = QStringLiteral("/srv/forms/Turnover.FR3.fr3");
    form->FrfPathButtonClick();
    fileAnswer = QStringLiteral("C:\\Forms\\Turnover.Column");
    form->FormSettingsButtonClick();
    // With an empty answer the third dialog counts as cancelled, and the template chosen before
    // has to survive it.
    fileAnswer.clear();
    form->FrfPathButtonClick();
    EXPECT_EQ(fileQuestions.value(0), QStringLiteral("*.fr3|*.fr3 in "));
    EXPECT_EQ(fileQuestions.value(1), QStringLiteral("*.column|*.column in "));
    EXPECT_EQ(Column(form, QStringLiteral("FrfPath")), QStringList{QStringLiteral("Turnover.fr3")});
    EXPECT_EQ(Column(form, QStringLiteral("FormSettings")), QStringList{QStringLiteral("Turnover")});
    const QString text = Read(QStringLiteral("Reports.list"));
    // The picks are already in the file although the test never calls Post: class and folder in
    // fields seven and eight, the template file in the eleventh.
    EXPECT_TRUE(text.contains(QStringLiteral("\tTpdOrg\tFin\t0\t\tTurnover.fr3\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\tTurnover\t0\r\n"))) << text.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ReportSettingsFormsTest, PrintSettingsAreReadPickedAndSavedAsANewDocument)
{
    Write(QStringLiteral("Reports.list"),
          ReportLine(1, QStringLiteral("Invoice"), QStringLiteral("Счет"), QStringLiteral("TpdOrg"),
                     QStringLiteral("Fin")) +
              ReportLine(2, QStringLiteral("Act"), QStringLiteral("Акт"), QString(), QString()));
    auto *form = OpenFromTree<TFormBaseReportInfo>(6114);
    form->ShowPrintSettings();
    EXPECT_TRUE(form->PrintSettingsBox()->isVisible());
    EXPECT_TRUE(form->PrintObject()->text().isEmpty()) << "no file yet";

    // The first answer is a pair, because a single pick fills both the object box and the SQL
    // field box. The second is stored in upper case: "e-mail" becomes "E-MAIL".
    pickers.answers = {QVariantList{QStringLiteral("Name"), QStringLiteral("ORG_NAME")}, QStringLiteral("e-mail")};
    form->PickPrintObject();
    form->PickPrintEmail();
    // The report's own class goes into the filter of the field pick. The comma after TpdOrg ends
    // the first part, and nothing follows it here.
    EXPECT_EQ(pickers.asked, (QStringList{QStringLiteral("6113 Name;DBName list 1 filter TpdOrg,"),
                                          QStringLiteral("6056 Kod list 1 filter ")}));
    EXPECT_EQ(form->PrintObject()->text(), QStringLiteral("Name"));
    EXPECT_EQ(form->PrintSqlField()->text(), QStringLiteral("ORG_NAME"));
    EXPECT_EQ(form->PrintEmail()->text(), QStringLiteral("E-MAIL"));
    form->SavePrintSettings();
    EXPECT_FALSE(form->PrintSettingsBox()->isVisible());
    // Only Reports.list was written beforehand, so the folders Fin and Invoice exist by now
    // because the form made them.
    const QString path = ReportsFolder + QStringLiteral("\\Fin\\Invoice\\PrintReport.xml");
    EXPECT_EQ(trayHints, QStringList{QStringLiteral("Сохранение настроек: Сохранено в ") + path});
    QFile saved(Disk(QStringLiteral("Fin\\Invoice\\PrintReport.xml")));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QString xml = QString::fromUtf8(saved.readAll());
    EXPECT_TRUE(xml.contains(QStringLiteral("encoding=\"UTF-8\""))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<Email>E-MAIL</Email>"))) << xml.toStdString();

    // Opened a second time, the boxes are filled from the document just saved.
    form->ShowPrintSettings();
    EXPECT_EQ(form->PrintObject()->text(), QStringLiteral("Name"));
    EXPECT_EQ(form->PrintSqlField()->text(), QStringLiteral("ORG_NAME"));

    // Without a class the object's class is picked first.
    Locate(form, QStringLiteral("FormName"), QStringLiteral("Act"));
    form->ShowPrintSettings();
    pickers.asked.clear();
    // This report has no class, so two pickers open in turn: the first answers with a class, which
    // goes into the filter of the second, and the second is cancelled.
    pickers.answers = {QStringLiteral("TpdCurrency"), QVariant()};
    form->PickPrintObject();
    EXPECT_EQ(pickers.asked, (QStringList{QStringLiteral("6100 PdClass list 1 filter "),
                                          QStringLiteral("6113 Name;DBName list 1 filter TpdCurrency,")}));
    EXPECT_TRUE(form->PrintObject()->text().isEmpty()) << "the cancelled field pick changes nothing";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ReportSettingsFormsTest, BrokenPrintSettingsAreReportedAndPackedOnesRead)
{
    Write(QStringLiteral("Reports.list"),
          ReportLine(1, QStringLiteral("Invoice"), QStringLiteral("Счет"), QString(), QStringLiteral("Fin")));
    // The Pd element is closed by the tag of its parent, so the document does not parse.
    Write(QStringLiteral("Fin\\Invoice\\PrintReport.xml"),
          QStringLiteral("<?xml version=\"1.0\"?><root><org><Pd>Name</org></root>"));
    auto *form = OpenFromTree<TFormBaseReportInfo>(6114);
    // The parse error is raised to the caller with the file named in its text, and the boxes stay
    // empty.
    const QString message = RaisedMessage([&] { form->ShowPrintSettings(); });
    EXPECT_TRUE(message.startsWith(QStringLiteral("Ошибка в файле "))) << message.toStdString();
    EXPECT_TRUE(form->PrintObject()->text().isEmpty());

    // An external entity is never read into the settings.
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("TOP-SECRET");
    secret.close();
    Write(QStringLiteral("Fin\\Invoice\\PrintReport.xml"),
          QStringLiteral("<?xml version=\"1.0\"?><!DOCTYPE root [<!ENTITY x SYSTEM \"file://%1\">]>"
                         "<root><org><Pd>&x;</Pd></org></root>")
              .arg(secret.fileName()));
    // Whether this document is refused or read without the entity is left open here. The one thing
    // checked is that the other file's content does not show up in the box.
    RaisedMessage([&] { form->ShowPrintSettings(); });
    EXPECT_FALSE(form->PrintObject()->text().contains(QStringLiteral("TOP-SECRET")));

    // The reports folder's content in a container: the settings come from there.
    QTemporaryDir packed;
    QDir().mkpath(packed.filePath(QStringLiteral("Fin/Invoice")));
    QFile xml(packed.filePath(QStringLiteral("Fin/Invoice/PrintReport.xml")));
    ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
    xml.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><org><Pd>Name</Pd><Sql>ORG</Sql>"
              "<Email>MAIL</Email></org></root>");
    xml.close();
    // The loose copy is removed, so the values found below can come only from the container.
    QFile::remove(Disk(QStringLiteral("Fin\\Invoice\\PrintReport.xml")));
    LoadPack(packed.path());
    form->ShowPrintSettings();
    EXPECT_EQ(form->PrintObject()->text(), QStringLiteral("Name"));
    EXPECT_EQ(form->PrintEmail()->text(), QStringLiteral("MAIL"));
}

// --- parameter files ---

TEST_F(ReportSettingsFormsTest, ParameterFileOfAReportIsFoundByFolderAndFormAndCreatedByTheFirstRow)
{
    // List number 1 takes the pair of folder and form name. The form name is used twice, as a
    // folder and as the file name: Fin and Turnover lead to Fin\Turnover\Turnover.info.
    auto *form =
        OpenSelection<TFormBaseReportInfoLine>(1, QVariantList{QStringLiteral("Fin"), QStringLiteral("Turnover")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(form->FileName(), ReportsFolder + QStringLiteral("\\Fin\\Turnover\\Turnover.info"));
    EXPECT_TRUE(QFileInfo(Disk(QStringLiteral("Fin\\Turnover"))).isDir()) << "the folder is created";
    // Opening makes the folder but no file; the file appears with the first row posted.
    EXPECT_FALSE(QFileInfo::exists(Disk(QStringLiteral("Fin\\Turnover\\Turnover.info"))));
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Параметры отчета"));
    TGridView *grid = form->Grid();
    EXPECT_EQ(ItemTexts(grid, QStringLiteral("TypeObject.Name")), TypeObjectNames());
    EXPECT_EQ(ItemTexts(grid, QStringLiteral("InfoNum.Name")), InfoNumNames());
    // One choice for each image of the grid, so the icon list and the image list have to grow
    // together.
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("IconIndex"))).Items.size(), grid->ImageCount());
    EXPECT_EQ(grid->Column(grid->FindColumn(QStringLiteral("EditParams"))).Caption, QStringLiteral("Настройка"));

    // Four fields are set and the others keep the defaults of a new row, which the exact line
    // below therefore checks as well.
    form->InsertExecute();
    SetField(form, QStringLiteral("TypeObject.Name"), QStringLiteral("Дата"));
    SetField(form, QStringLiteral("NameEng"), QStringLiteral("DATEFROM"));
    SetField(form, QStringLiteral("Name"), QStringLiteral("С даты"));
    SetField(form, QStringLiteral("NotNull"), true);
    form->ListController().GridDataSet()->Post();
    // In the saved line the kind "Дата" is stored as the number 3 and the ticked NotNull as -1,
    // not as True or 1.
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_EQ(Read(QStringLiteral("Fin\\Turnover\\Turnover.info")).toStdString(),
              "1\t3\tDATEFROM\tС даты\t\t\t-1\t\t0\t0\t0\t0\t0\t\t-1\t\r\n");

    // A report without a folder: two backslashes in a row; in packed mode the form name alone.
    auto *bare = OpenSelection<TFormBaseReportInfoLine>(1, QVariantList{QString(), QStringLiteral("Cash")});
    EXPECT_EQ(bare->FileName(), ReportsFolder + QStringLiteral("\\\\Cash\\Cash.info"));
    QTemporaryDir empty;
    LoadPack(empty.path());
    // In a container the names are relative to its root, so the reports folder is left out, and so
    // is the doubled backslash of an empty folder.
    auto *packed = OpenSelection<TFormBaseReportInfoLine>(1, QVariantList{QString(), QStringLiteral("Cash")});
    EXPECT_EQ(packed->FileName(), QStringLiteral("Cash\\Cash.info"));
    auto *packedFolder =
        OpenSelection<TFormBaseReportInfoLine>(1, QVariantList{QStringLiteral("Fin"), QStringLiteral("Cash")});
    EXPECT_EQ(packedFolder->FileName(), QStringLiteral("Fin\\Cash\\Cash.info"));
    // List number 2 takes the filter as a finished path and uses it unchanged.
    auto *byPath = OpenSelection<TFormBaseReportInfoLine>(2, QStringLiteral("FormSettings\\Orders\\Orders.filter"));
    EXPECT_EQ(byPath->FileName(), QStringLiteral("FormSettings\\Orders\\Orders.filter"));
}

TEST_F(ReportSettingsFormsTest, SettingButtonFollowsTheKindOfTheRow)
{
    // Three rows with the kinds 2, 13 and 0 in the second field. The setting button behaves
    // differently for each: two pickers in a row, a dialog, or nothing.
    Write(QStringLiteral("Fin\\Turnover\\Turnover.info"),
          QStringLiteral("1\t2\tORG\tОрганизация\t\t\tFalse\t\t0\t0\t0\t0\t0\t\t-1\t\r\n"
                         "2\t13\tCUR\tВалюта\t\tTpdCurrency^a.name\tFalse\t\t0\t0\t0\t0\t0\t\t-1\t\r\n"
                         "3\t0\tTXT\tТекст\t\told\tFalse\t\t0\t0\t0\t0\t0\t\t-1\t\r\n"));
    auto *form =
        OpenSelection<TFormBaseReportInfoLine>(1, QVariantList{QStringLiteral("Fin"), QStringLiteral("Turnover")});
    Locate(form, QStringLiteral("NameEng"), QStringLiteral("ORG"));
    // This kind needs two picks, an object with its class and then a field of that class. The
    // setting is written only when both were answered, so cancelling the second leaves it empty.
    pickers.answers = {QVariantList{6001, QStringLiteral("TpdOrg")}, QVariant()};
    form->SettingButtonClick();
    EXPECT_EQ(Column(form, QStringLiteral("Setting")).value(0), QString()) << "the field pick was cancelled";
    pickers.answers = {QVariantList{6001, QStringLiteral("TpdOrg")}, QStringLiteral("Name")};
    form->SettingButtonClick();
    // The list of questions was not cleared between the clicks. Each click asked twice, so index 3
    // is the field pick of the second click, filtered by the class picked just before it.
    EXPECT_EQ(pickers.asked.value(3), QStringLiteral("6113 Name list 1 filter TpdOrg,"));
    EXPECT_EQ(Column(form, QStringLiteral("Setting")).value(0), QStringLiteral("6001,TpdOrg,Name"));

    Locate(form, QStringLiteral("NameEng"), QStringLiteral("CUR"));
    QStringList shown;
    // The button opens a modal dialog and does not return until it is closed. The first function
    // therefore works on the dialog while the second is still waiting inside the click. The texts
    // are noted before act changes them.
    const auto runDialog = [&](const std::function<void(TFormBaseReportInfoBaseDlg *)> &act) {
        RunWithModal<TFormBaseReportInfoBaseDlg, int>(
            [&](TFormBaseReportInfoBaseDlg *dialog) {
                for (QLineEdit *edit : dialog->Inputs())
                    shown << edit->text();
                act(dialog);
            },
            [&] {
                form->SettingButtonClick();
                return 0;
            });
    };
    runDialog([](TFormBaseReportInfoBaseDlg *dialog) {
        // A value is typed in before cancelling, so the unchanged setting below shows that Cancel
        // drops what was entered.
        dialog->Inputs().at(2)->setText(QStringLiteral("NAME"));
        dialog->CancelButton()->click();
    });
    // The stored text is split at '^': "TpdCurrency^a.name" fills the first two of the six inputs
    // and leaves the other four empty.
    EXPECT_EQ(shown, (QStringList{QStringLiteral("TpdCurrency"), QStringLiteral("a.name"), QString(), QString(),
                                  QString(), QString()}));
    EXPECT_EQ(Column(form, QStringLiteral("Setting")).value(1), QStringLiteral("TpdCurrency^a.name"));
    pickers.answers = {QVariantList{6021, QStringLiteral("TpdCurrencyRate")}};
    runDialog([](TFormBaseReportInfoBaseDlg *dialog) {
        dialog->PdClassButtonClick();
        dialog->Inputs().at(2)->setText(QStringLiteral("NAME"));
        dialog->OkButton()->click();
    });
    // All six inputs are joined again with their places kept, so three filled ones give
    // "TpdCurrencyRate^a.name^NAME^^^" with five separators. The alias part was not touched and
    // comes back as it was read.
    EXPECT_EQ(Column(form, QStringLiteral("Setting")).value(1), QStringLiteral("TpdCurrencyRate^a.name^NAME^^^"));

    Locate(form, QStringLiteral("NameEng"), QStringLiteral("TXT"));
    const int asked = int(pickers.asked.size());
    form->SettingButtonClick();
    // For this kind the button asks nothing, and the old text in the setting column stays.
    EXPECT_EQ(pickers.asked.size(), asked);
    const QString text = Read(QStringLiteral("Fin\\Turnover\\Turnover.info"));
    EXPECT_TRUE(text.contains(QStringLiteral("\t6001,TpdOrg,Name\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\tTpdCurrencyRate^a.name^NAME^^^\t"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("3\t0\tTXT\tТекст\t\told\t"))) << text.toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

// --- constants definitions ---

TEST_F(ReportSettingsFormsTest, ConstantsKeepEnglishNamesUniqueAndImportOnlyNewOnes)
{
    // MAIN is of kind 12 and CITY of kind 0. The new row keeps kind 0 unless told otherwise, and
    // the checks on names below compare it with both.
    Write(QStringLiteral("Const.list"), QStringLiteral("1\t12\tMAIN\tОсновные\t\t\tFalse\t\t0\t\t0\t0\tFalse\tFalse\r\n"
                                                       "2\t0\tCITY\tГород\t\t\tFalse\t\t1\t\t0\t1\tFalse\tFalse\r\n"));
    auto *form = OpenFromTree<TFormBaseReportInfoConst>(6121);
    EXPECT_EQ(form->FileName(), ReportsFolder + QStringLiteral("\\Const.list"));
    EXPECT_EQ(Column(form, QStringLiteral("NameEng")), (QStringList{QStringLiteral("MAIN"), QStringLiteral("CITY")}));
    EXPECT_TRUE(form->Action(QStringLiteral("aImportConst"))->isVisible());

    form->InsertExecute();
    SetField(form, QStringLiteral("NameEng"), QStringLiteral("CITY"));
    // The check runs on Post and raises, which keeps the row open for correction; the next lines
    // change the name and post the same row again.
    EXPECT_EQ(RaisedMessage([&] { form->ListController().GridDataSet()->Post(); }),
              QStringLiteral("Название анг. не уникально."));
    EXPECT_TRUE(form->ListController().GridDataSet()->IsEditing()) << "the row stays in edit";
    SetField(form, QStringLiteral("NameEng"), QStringLiteral("MAIN"));
    form->ListController().GridDataSet()->Post();
    EXPECT_TRUE(errors.isEmpty()) << "a category may share its name";

    // CITY is already defined and has to be skipped even though its other fields differ, while
    // DATE is new.
    Write(QStringLiteral("Other.list"),
          QStringLiteral("5\t0\tCITY\tГород 2\t\t\tFalse\t\t0\t\t0\t0\tFalse\tFalse\r\n"
                         "6\t3\tDATE\tДата\tинфо\t\tTrue\t\t1\tTask\t2\t1.5\tTrue\tFalse\r\n"));
    fileAnswer = Disk(QStringLiteral("Other.list"));
    form->ImportConstants();
    // The second import of the same file finds DATE in the list and adds nothing, so the rows stay
    // at four.
    form->ImportConstants();
    EXPECT_EQ(fileQuestions.value(0), QStringLiteral("*.list|*.list in ") + ReportsFolder);
    EXPECT_EQ(Column(form, QStringLiteral("NameEng")), (QStringList{QStringLiteral("MAIN"), QStringLiteral("CITY"),
                                                                    QStringLiteral("MAIN"), QStringLiteral("DATE")}));
    const QString text = Read(QStringLiteral("Const.list"));
    // An imported row gets the next free number here, 4 in place of its own 6, and its True in the
    // seventh field is written as -1.
    EXPECT_TRUE(text.endsWith(QStringLiteral("4\t3\tDATE\tДата\tинфо\t\t-1\t\t1\tTask\t2\t1.5\t-1\t-1\r\n")))
        << text.toStdString();

    // Closing the editor reloads the program-wide definitions.
    FreeConstList();
    qDeleteAll(area.subWindowList());
    ASSERT_NE(ReportConstList(), nullptr);
    EXPECT_EQ(ReportConstList()->GetCount(), 4);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    QTemporaryDir empty;
    LoadPack(empty.path());
    auto *packed = OpenFromTree<TFormBaseReportInfoConst>(6121);
    // In packed mode the name is relative to the container, and the import command is hidden.
    EXPECT_EQ(packed->FileName(), QStringLiteral("Const.list"));
    EXPECT_FALSE(packed->Action(QStringLiteral("aImportConst"))->isVisible());
}

// --- columns, bands and record-card rows ---

TEST_F(ReportSettingsFormsTest, ColumnFileIsChosenByListNumberAndLanguageAndSortedByNumber)
{
    // The numbers in the seventh field run against the order of the lines, 2 and then 1, so "Код"
    // coming first proves that the rows are sorted.
    const QString lines =
        QStringLiteral("1\tСумма\tSUMMA\t80\tИтоги\t0\t2\t1\t0\t0\t\t\t0\t0\t0\t2\t0\t0\t0\t\t0\t0\r\n"
                       "2\tКод\tKOD\t60\t\t0\t1\t0\t0\t0\t\t\t0\t0\t0\t2\t0\t0\t0\t\t0\t0\r\n");
    Write(QStringLiteral("Fin\\Turnover\\Turnover.column1049"), lines);
    // The plain file exists but is empty. If the form took it instead of the one with the language
    // suffix, no rows would show.
    Write(QStringLiteral("Fin\\Turnover\\Turnover.column"), QString());
    auto *form =
        OpenSelection<TFormBaseReportColumn>(1, QVariantList{QStringLiteral("Fin"), QStringLiteral("Turnover")});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    const QString file = ReportsFolder + QStringLiteral("\\Fin\\Turnover\\Turnover.column1049");
    EXPECT_EQ(form->FileName(), file);
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Настройка колонок ") + file);
    // The settings base is the file path up to the extension. The band picker uses it to reach the
    // .band file of the same set.
    EXPECT_EQ(form->SettingsBase, ReportsFolder + QStringLiteral("\\Fin\\Turnover\\Turnover"));
    EXPECT_EQ(Column(form, QStringLiteral("Name")), (QStringList{QStringLiteral("Код"), QStringLiteral("Сумма")}));
    TGridView *grid = form->Grid();
    EXPECT_EQ(ItemTexts(grid, QStringLiteral("ColumnType.Name")), ColumnTypeNames());
    EXPECT_EQ(ItemTexts(grid, QStringLiteral("ColumnViewType.Name")).size(), 11);
    EXPECT_EQ(BandCaptions(grid),
              (QStringList{QStringLiteral("Колонка"), QStringLiteral("Настройка"), QStringLiteral("Сумма"),
                           QStringLiteral("Preview"), QStringLiteral("Настройка аналит. отчета (PivotGrid)")}));

    // With the suffixed file gone, the same opening falls back to the plain .column file.
    QFile::remove(Disk(QStringLiteral("Fin\\Turnover\\Turnover.column1049")));
    Write(QStringLiteral("Fin\\Turnover\\Turnover.column"), lines);
    auto *plain =
        OpenSelection<TFormBaseReportColumn>(1, QVariantList{QStringLiteral("Fin"), QStringLiteral("Turnover")});
    EXPECT_EQ(plain->FileName(), ReportsFolder + QStringLiteral("\\Fin\\Turnover\\Turnover.column"));

    // A list's settings name: the folder is made, the first row makes the file.
    auto *list = OpenSelection<TFormBaseReportColumn>(2, QStringLiteral("Orders"));
    EXPECT_EQ(list->FileName(), ReportsFolder + QStringLiteral("\\FormSettings\\Orders\\Orders.column"));
    EXPECT_TRUE(QFileInfo(Disk(QStringLiteral("FormSettings\\Orders"))).isDir());
    EXPECT_TRUE(Column(list, QStringLiteral("Name")).isEmpty());
    list->InsertExecute();
    SetField(list, QStringLiteral("Name"), QStringLiteral("Номер"));
    SetField(list, QStringLiteral("Num"), 1);
    // The column type is chosen by its name and stored as a number: CheckColumn becomes 3 in the
    // eighth field, right after the row number 1.
    SetField(list, QStringLiteral("ColumnType.Name"), QStringLiteral("CheckColumn"));
    list->ListController().GridDataSet()->Post();
    EXPECT_TRUE(Read(QStringLiteral("FormSettings\\Orders\\Orders.column"))
                    .startsWith(QStringLiteral("1\tНомер\t\t0\t\t0\t1\t3\t")));

    // A column file's path: its own folder, its name without extension.
    auto *byPath = OpenSelection<TFormBaseReportColumn>(3, ReportsFolder + QStringLiteral("\\Pattern\\Sales.column"));
    EXPECT_EQ(byPath->SettingsBase, ReportsFolder + QStringLiteral("\\Pattern\\Sales"));
    EXPECT_TRUE(QFileInfo(Disk(QStringLiteral("Pattern"))).isDir());
    // List number 3 takes a full path. The file's own folder is made, but neither the file nor a
    // further folder Sales as list number 2 would have it.
    EXPECT_FALSE(QFileInfo::exists(Disk(QStringLiteral("Pattern\\Sales.column")))) << "no folder named like the file";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ReportSettingsFormsTest, ColumnFormPicksAndEditsTheBandsOfItsSettingsSet)
{
    Write(QStringLiteral("Fin\\Turnover\\Turnover.column"),
          QStringLiteral("1\tСумма\tSUMMA\t80\t\t0\t1\t1\t0\t0\t\t\t0\t0\t0\t2\t0\t0\t0\t\t0\t0\r\n"));
    Write(QStringLiteral("Fin\\Turnover\\Turnover.band"), QStringLiteral("2\tИтоги\t0\t1\r\n1\tОсновное\t1\t0\r\n"));
    auto *form =
        OpenSelection<TFormBaseReportColumn>(1, QVariantList{QStringLiteral("Fin"), QStringLiteral("Turnover")});
    QStringList bandRows;
    // Runs inside each pick and opens the real band form with the caller's list number and filter.
    // This proves that the path handed over by the column form leads to the band file of the same
    // set. bandRows holds what the latest pick has seen.
    pickers.onSelect = [&](const TFormClass &formClass, TSelectParams &params) {
        // The band form as the selection opens it, with the caller's filter.
        auto *bands = OpenSelection<TFormBaseReportBand>(params.ListNumber, params.FilterValue);
        EXPECT_EQ(&formClass, &TFormBaseReportBand::Class());
        EXPECT_EQ(bands->FileName(), ReportsFolder + QStringLiteral("\\Fin\\Turnover\\Turnover.band"));
        bandRows = Column(bands, QStringLiteral("Name")) + Column(bands, QStringLiteral("FixedKind.Name"));
    };
    pickers.answers = {QStringLiteral("Итоги")};
    form->BandButtonClick();
    // The picked band goes into the row in edit, and Post is what brings it into the file.
    form->ListController().GridDataSet()->Post();
    form->EditBands();
    const QString base = ReportsFolder + QStringLiteral("\\Fin\\Turnover\\Turnover");
    // Both calls pass the same settings base. Picking a band asks for its name, while editing the
    // bands opens the same form on the ID key.
    EXPECT_EQ(pickers.asked, (QStringList{QStringLiteral("TFormBaseReportBand Name list 1 filter ") + base,
                                          QStringLiteral("TFormBaseReportBand ID list 1 filter ") + base}));
    EXPECT_EQ(bandRows, (QStringList{QStringLiteral("Итоги"), QStringLiteral("Основное"), QStringLiteral("fkLeft"),
                                     QStringLiteral("fkNone")}));
    EXPECT_TRUE(Read(QStringLiteral("Fin\\Turnover\\Turnover.column"))
                    .startsWith(QStringLiteral("1\tСумма\tSUMMA\t80\tИтоги\t")));
    // A pair in the filter is taken as folder and form name even under list number 5, which no
    // other opening here uses.
    auto *byFolder =
        OpenSelection<TFormBaseReportBand>(5, QVariantList{QStringLiteral("Fin"), QStringLiteral("Turnover")});
    EXPECT_EQ(Column(byFolder, QStringLiteral("Name")).size(), 2) << "[folder, form] whatever the list number";
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ReportSettingsFormsTest, RecordCardRowsComeFromTheListsSettingsAndTheFormLeavesWithItsModule)
{
    // The file has "Сумма" first and the form shows "Основное" first, so the order on screen is
    // not the order of the lines.
    Write(QStringLiteral("FormSettings\\Orders\\Orders.vcolumn"),
          QStringLiteral("1\tСумма\tSUMMA\t0\t3\t0\t0\t0\r\n2\tОсновное\t\t1\t1\t0\t0\t0\r\n"));
    auto *form = OpenSelection<TFormBaseReportVColumn>(2, QStringLiteral("Orders"));
    EXPECT_EQ(form->FileName(), ReportsFolder + QStringLiteral("\\FormSettings\\Orders\\Orders.vcolumn"));
    EXPECT_EQ(Column(form, QStringLiteral("Name")), (QStringList{QStringLiteral("Основное"), QStringLiteral("Сумма")}));
    EXPECT_EQ(form->Grid()->Column(form->Grid()->FindColumn(QStringLiteral("Group"))).Caption,
              QStringLiteral("Категория"));
    // A list of the older generation: its DB grid, and a posted row saves itself into the file.
    EXPECT_TRUE(FormClassInherits(TFormBaseReportVColumn::Class(), QStringLiteral("TFormBaseDBGrid")));
    // The cast answers null for another kind of grid, so this checks the real type of the widget
    // and not just the registered parent name.
    EXPECT_NE(qobject_cast<TqrbDBGrid *>(form->Grid()), nullptr);
    Locate(form, QStringLiteral("Name"), QStringLiteral("Сумма"));
    // Only the field name is changed; the check on the file looks for it between tabs, as a whole
    // field.
    SetField(form, QStringLiteral("FieldName"), QStringLiteral("SUMMA_NDS"));
    form->ListController().GridDataSet()->Post();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(Read(QStringLiteral("FormSettings\\Orders\\Orders.vcolumn")).contains(QStringLiteral("\tSUMMA_NDS\t")));
    EXPECT_NE(FindFormClass(QStringLiteral("TFormBaseReportVColumn")), nullptr);
    // Takes the record-card form out of the registry, while the column form can still be found.
    // The next test is not affected, because SetUp registers the forms again.
    UnregisterReportColumnForms();
    EXPECT_EQ(FindFormClass(QStringLiteral("TFormBaseReportVColumn")), nullptr);
    EXPECT_NE(FindFormClass(QStringLiteral("TFormBaseReportColumn")), nullptr);
}

TEST_F(ReportSettingsFormsTest, ASettingsFileThatDoesNotParseShowsNoRowsAndIsNotWritten)
{
    // The seventh field holds "x" where the readable column files of the other tests have a
    // number.
    const QString broken = QStringLiteral("1\tСумма\tSUMMA\t80\t\t0\tx\t1\r\n");
    Write(QStringLiteral("Fin\\Turnover\\Turnover.column"), broken);
    auto *form =
        OpenSelection<TFormBaseReportColumn>(1, QVariantList{QStringLiteral("Fin"), QStringLiteral("Turnover")});
    // The error has to name the file, so that the user can tell which settings are broken.
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.join('\n').contains(QStringLiteral("Turnover.column"))) << errors.join('\n').toStdString();
    EXPECT_TRUE(Column(form, QStringLiteral("Name")).isEmpty());
    // Showing no rows must not end in saving no rows: the text on disk stays exactly as it was
    // written.
    EXPECT_EQ(Read(QStringLiteral("Fin\\Turnover\\Turnover.column")), broken);
    // The errors were expected and have been checked, so they are dropped before the test ends.
    errors.clear();
}

} // namespace
