/*
 * Clicks the front page's map, picture and film buttons on a real main window and checks what each
 * leaves behind: the active page, the layout of the canvas, and what was handed to the browser or
 * the shell. A fixture built from ini text supplies the window and swaps in a recording browser,
 * so addresses are captured as strings instead of being loaded. Files opened outside and error
 * messages are read back from the shared Dialogs records, which must be cleared before each case
 * or earlier entries would count. The settings decide the outcome, so most cases are table rows
 * pairing ini text with an expected result.
 */
#include "Office.h"

#include "app/TFMain.h"
#include "core/ConfigIni.h"
#include "data/DataModule.h"
#include "map/FrontPage.h"
#include "map/WebView.h"
#include "ui/PageControl.h"
#include "ui/PictureBox.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QScrollArea>
#include <QToolButton>
#include <QUrl>

using namespace tessaly;

namespace {

// Stands in for the browser: remembers whether it is shown and every address it was given.
class RecordingWebView : public QWidget, public WebView {
public:
    QWidget* widget() override { return this; }
    // Both bases have a show(), so the QWidget qualification is needed: an unqualified call here
    // would recurse.
    void show() override { QWidget::show(); }
    void hide() override { QWidget::hide(); }
    // isHidden() reads the widget's own flag. isVisible() would also be false whenever an ancestor
    // is not showing, for instance while another page is active.
    bool isShown() const override { return !isHidden(); }
    void navigate(const QUrl& url) override { addresses << url.toString(); }

    // Kept in call order with repeats, so comparing the whole list also catches an extra or
    // missing navigation.
    QStringList addresses;
};

// An application folder with a database, inittree.ini and a main window on them.
struct Fixture : test::Office {
    explicit Fixture(const QByteArray& ini) : Office(QStringLiteral("MDB"), ini) {
        main = &window();
        // Held by a plain pointer. After a map click it is among the canvas's children, so Qt's
        // parent ownership deletes it along with the canvas.
        web = new RecordingWebView;
        main->front->setWebView(web);
        // Gives the canvas a known size well away from the browser's 3x3 hidden size, so the
        // geometry checks can tell the two states apart.
        canvas()->resize(640, 480);
        // Drops whatever was recorded while the window was being built, leaving only what the
        // test's own clicks cause.
        Dialogs::reset();
    }
    QWidget* canvas() const { return main->ScrollBox0->widget(); }
    // A failed QVERIFY returns from this helper only; the failure is recorded but the calling test
    // runs on. The target folder must already exist, since QImage::save does not create it.
    void writePicture(const QString& relative) const {
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(Qt::darkGreen);
        QVERIFY(picture.save(folder.file(relative), "PNG"));
    }

    TFMain* main = nullptr;
    RecordingWebView* web = nullptr;
};

}  // namespace

// Qt Test runs each function once per row of its matching _data function, and init() before each
// row, so a row starts with empty Dialogs records and builds its own fixture.
class tst_FrontPage : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { Dialogs::reset(); }

    void webAddress_data();
    void webAddress();
    void webMapButton_data();
    void webMapButton();
    void pictureButton_data();
    void pictureButton();
    void undecodablePictureIsReported();
    void filmButton_data();
    void filmButton();
    void keysAreReadAtEveryClick();
    void statesFollowThePageSize();
};

void tst_FrontPage::webAddress_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("address");
    QTest::newRow("plain host and path") << "map.example.com/city?z=12"
                                         << "http://map.example.com/city?z=12";
    QTest::newRow("https kept") << "https://maps.example.org/c"
                                << "https://maps.example.org/c";
    QTest::newRow("http kept, any letter case") << "HTTP://x.example.org/"
                                                << "http://x.example.org/";
    QTest::newRow("file kept") << "file:///srv/map/index.html"
                               << "file:///srv/map/index.html";
    QTest::newRow("host with port is no scheme") << "localhost:8080/map"
                                                 << "http://localhost:8080/map";
    QTest::newRow("address with its own colon") << "map.example.com/a:b"
                                                << "http://map.example.com/a:b";
}

void tst_FrontPage::webAddress() {
    QFETCH(QString, value);
    QFETCH(QString, address);
    QCOMPARE(FrontPage::webAddress(value).toString(), address);
}

void tst_FrontPage::webMapButton_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("addresses");
    // The page index after the click: 0 when there is an address to show, 1 when the click leaves
    // the starting page active.
    QTest::addColumn<int>("page");
    QTest::newRow("address") << QByteArray("[mainbmp]\nmap=map.example.com/city\n")
                             << QStringList{"http://map.example.com/city"} << 0;
    QTest::newRow("address with scheme") << QByteArray("[mainbmp]\nmap=https://m.example.org\n")
                                         << QStringList{"https://m.example.org"} << 0;
    QTest::newRow("no key") << QByteArray("[area]\nc1=x\n") << QStringList{} << 1;
    QTest::newRow("empty value") << QByteArray("[mainbmp]\nmap=\n") << QStringList{} << 1;
    QTest::newRow("blanks only") << QByteArray("[mainbmp]\nmap=   \n") << QStringList{} << 1;
}

void tst_FrontPage::webMapButton() {
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, addresses);
    QFETCH(int, page);
    Fixture f(ini);

    f.main->ToolButton1->click();

    QCOMPARE(f.web->addresses, addresses);
    QCOMPARE(f.main->pc1->activePageIndex(), page);
    // The web-map state, address or not: the browser shown over the whole page.
    QVERIFY(f.web->isShown());
    QCOMPARE(f.web->geometry(), f.canvas()->rect());
    // Qt keeps sibling widgets in stacking order, so being the last child means the browser lies
    // on top of the picture control.
    QCOMPARE(f.canvas()->children().constLast(), f.web);
    QCOMPARE(f.web->objectName(), QStringLiteral("Web0"));
}

void tst_FrontPage::pictureButton_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("pictureFile");
    QTest::addColumn<bool>("loaded");
    QTest::newRow("picture") << QByteArray("[mainbmp]\nbmp=city.png\n") << "image/city.png" << true;
    // city.png exists in this row and the next although no setting names it, so they show that
    // there is no default picture.
    QTest::newRow("no key") << QByteArray("[area]\nc1=x\n") << "image/city.png" << false;
    QTest::newRow("blanks only") << QByteArray("[mainbmp]\nbmp=  \n") << "image/city.png" << false;
    QTest::newRow("file missing") << QByteArray("[mainbmp]\nbmp=gone.png\n") << "image/city.png"
                                  << false;
    // Quoted in the file, the blanks are part of the value and of the path.
    QTest::newRow("blanks kept in the path, no such file")
        << QByteArray("[mainbmp]\nbmp=\" city.png\"\n") << "image/city.png" << false;
    QTest::newRow("blanks kept in the path, file found")
        << QByteArray("[mainbmp]\nbmp=\" city.png\"\n") << "image/ city.png" << true;
    // Creating a.png also creates image/sub, so the setting names something that exists but is a
    // directory.
    QTest::newRow("folder is no picture")
        << QByteArray("[mainbmp]\nbmp=sub\n") << "image/sub/a.png" << false;
    // Only files in image/ are front-page pictures, whatever the settings name.
    QTest::newRow("up out of image/")
        << QByteArray("[mainbmp]\nbmp=../outside.png\n") << "outside.png" << false;
    QTest::newRow("through a subfolder and up")
        << QByteArray("[mainbmp]\nbmp=sub/../../outside.png\n") << "outside.png" << false;
}

void tst_FrontPage::pictureButton() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, pictureFile);
    QFETCH(bool, loaded);
    // The map key joins whichever section comes last in the ini. In the "no key" row that is
    // [area], so the map click below finds no address, yet still shows the browser.
    Fixture f(ini + "map=map.example.com\n");
    QDir().mkpath(QFileInfo(f.folder.file(pictureFile)).absolutePath());
    f.writePicture(pictureFile);
    // Start from the web map, so the picture button has to take it away.
    f.main->ToolButton1->click();
    QVERIFY(f.web->isShown());
    // Page 2 is neither the map click's result (0 or 1) nor the picture's page (0), so afterwards
    // 0 proves a switch and 2 proves the page was left alone.
    f.main->pc1->setActivePageIndex(2);

    f.main->btn_stop->click();

    QCOMPARE(f.main->Image0->hasPicture(), loaded);
    QCOMPARE(f.main->pc1->activePageIndex(), loaded ? 0 : 2);
    // The picture state, picture or not: browser hidden and shrunk, the picture control filling.
    QVERIFY(!f.web->isShown());
    QCOMPARE(f.web->size(), QSize(3, 3));
    QCOMPARE(f.main->Image0->geometry(), f.canvas()->rect());
    // A missing or refused picture is passed over silently; only a file that exists but cannot be
    // decoded raises a message, as the next test shows.
    QVERIFY(Dialogs::records().isEmpty());
}

void tst_FrontPage::undecodablePictureIsReported() {
    Fixture f("[mainbmp]\nbmp=broken.jpg\n");
    f.folder.writeFile(QStringLiteral("image/broken.jpg"), "not a picture at all");

    // Calls the handler directly inside reportErrors, whose false result shows that the failure
    // left the handler instead of being swallowed there.
    QVERIFY(!reportErrors([&] { f.main->front->btn_stopClick(); }));

    QCOMPARE(Dialogs::texts(Dialogs::Kind::Error).size(), 1);
    QVERIFY(Dialogs::texts(Dialogs::Kind::Error).constFirst().contains("broken.jpg"));
    QCOMPARE(f.main->pc1->activePageIndex(), 1);
}

void tst_FrontPage::filmButton_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("opened");  // relative to the folder; empty: nothing opened
    // Unlike the picture, the film has a default name: an absent key means main.avi, while a key
    // that is present but empty opens nothing.
    QTest::newRow("no key: main.avi") << QByteArray("[area]\nc1=x\n") << "image/main.avi";
    QTest::newRow("named film") << QByteArray("[mainbmp]\navi=tour.mp4\n") << "image/tour.mp4";
    QTest::newRow("empty value: the folder, no film") << QByteArray("[mainbmp]\navi=\n") << "";
    QTest::newRow("film missing") << QByteArray("[mainbmp]\navi=gone.avi\n") << "";
    // Nothing outside image/ is handed to the shell.
    QTest::newRow("a program elsewhere")
        << QByteArray("[mainbmp]\navi=../../../../../../usr/bin/sh\n") << "";
    QTest::newRow("up out of image/") << QByteArray("[mainbmp]\navi=../run.sh\n") << "";
}

void tst_FrontPage::filmButton() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, opened);
    Fixture f(ini);
    f.folder.writeFile(QStringLiteral("image/main.avi"), "RIFF");
    f.folder.writeFile(QStringLiteral("image/tour.mp4"), "mp4");
    // Makes the "../run.sh" row point at a file that exists, so a missing file cannot explain why
    // nothing is opened.
    f.folder.writeFile(QStringLiteral("run.sh"), "#!/bin/sh\n");
    // No row sets a map address, so this click shows the browser but stays on page 1. A later page
    // 0 can therefore only come from the film button.
    f.main->ToolButton1->click();  // the film leaves the page as it was

    f.main->btn_play->click();

    const QStringList expected =
        opened.isEmpty() ? QStringList{} : QStringList{f.folder.file(opened)};
    QCOMPARE(Dialogs::texts(Dialogs::Kind::OpenExternal), expected);
    QCOMPARE(f.main->pc1->activePageIndex(), opened.isEmpty() ? 1 : 0);
    QVERIFY(f.web->isShown());
}

void tst_FrontPage::keysAreReadAtEveryClick() {
    Fixture f("[mainbmp]\nmap=first.example.com\n");
    f.folder.writeFile(QStringLiteral("image/main.avi"), "RIFF");
    f.folder.writeFile(QStringLiteral("image/tour.avi"), "RIFF");

    f.main->ToolButton1->click();
    f.main->btn_play->click();
    // Changed through the window's own settings object between clicks. A value cached at start-up
    // or at the first click would repeat first.example.com and main.avi below.
    f.main->ConfigIni->writeString("mainbmp", "map", "second.example.com");
    f.main->ConfigIni->writeString("mainbmp", "avi", "tour.avi");
    f.main->ToolButton1->click();
    f.main->btn_play->click();

    QCOMPARE(f.web->addresses,
             (QStringList{"http://first.example.com", "http://second.example.com"}));
    QCOMPARE(Dialogs::texts(Dialogs::Kind::OpenExternal),
             (QStringList{f.folder.file("image/main.avi"), f.folder.file("image/tour.avi")}));
}

void tst_FrontPage::statesFollowThePageSize() {
    Fixture f("[mainbmp]\nmap=m.example.com\n");
    f.main->resize(1000, 700);
    f.main->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.main));
    // Brings the canvas's page to the front before resizing, as Qt holds back resize events for
    // hidden widgets until they are shown.
    f.main->pc1->setActivePageIndex(0);

    f.main->btn_stop->click();
    f.main->resize(1200, 800);
    QCoreApplication::processEvents();
    // Guards the next check: had the canvas stayed at the fixture's 640 pixels, the picture would
    // match it without having followed anything.
    QVERIFY(f.canvas()->width() > 900);
    QCOMPARE(f.main->Image0->geometry(), f.canvas()->rect());
    QCOMPARE(f.web->size(), QSize(3, 3));

    f.main->ToolButton1->click();
    f.main->resize(900, 600);
    QCoreApplication::processEvents();
    QCOMPARE(f.web->geometry(), f.canvas()->rect());
    // The picture control keeps filling the canvas beneath the browser, so both follow the resize
    // in the map state, while in the picture state the browser stays at 3x3.
    QCOMPARE(f.main->Image0->geometry(), f.canvas()->rect());
}

TESSALY_TEST_MAIN(tst_FrontPage)
#include "tst_frontpage.moc"
