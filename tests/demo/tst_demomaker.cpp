/*
 * Makes one demo folder from a fixed seed and checks that its database, pictures and settings
 * agree with one another. initTestCase runs first: it makes the folder, builds the model again
 * from the same seed, opens the database and loads the areas and buildings that later tests and
 * their data functions read. The tests on residents go through the rows in id order, and those on
 * markers compare stored positions with the pixels of the drawings. The last three tests make
 * folders of their own, to compare seeds and to see what a refused or failed run leaves behind.
 */
#include "TestSupport.h"

#include "core/AppSettings.h"
#include "core/Errors.h"
#include "core/IdentityNumber.h"
#include "data/SqlCipherConnection.h"
#include "demo/DemoCommunity.h"
#include "demo/DemoMaker.h"
#include "demo/DemoPictures.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QImageReader>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>

using namespace tessaly;

namespace {

// The folder and the model in m_community must come from the same seed, because the marker tests
// look for the model's rectangles in the folder's pictures.
constexpr quint32 kSeed = 7;

// A file that cannot be opened gives an empty array. No readable file does, since even an empty
// one has a SHA-256 of 32 bytes.
QByteArray fileHash(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// The order by id makes two lists comparable row by row, and select * brings in all columns. The
// table name is put into the text because SQL cannot bind a name as a parameter.
QList<QVariantList> allRows(Connection& cn, const QString& table) {
    const ResultSet rs = cn.query(QStringLiteral("select * from %1 order by id").arg(table));
    QList<QVariantList> rows;
    for (int r = 0; r < rs.rowCount(); ++r) {
        rows << rs.rowValues(r);
    }
    return rows;
}

// Compares red, green and blue one by one and ignores alpha. The slack is needed because JPEG
// shifts colours a little: with a tolerance of 20, a red of 200 matches 215 but not 221.
bool near(QRgb a, QRgb b, int tolerance = 20) {
    return std::abs(qRed(a) - qRed(b)) <= tolerance &&
           std::abs(qGreen(a) - qGreen(b)) <= tolerance &&
           std::abs(qBlue(a) - qBlue(b)) <= tolerance;
}

// Whole years between two dates.
int yearsBetween(const QDate& from, const QDate& to) {
    // Takes off a year when the day in the last year is not reached yet: from 2000-06-16 to
    // 2025-06-15 is 25 - 1 = 24. When to lies before from the result is below zero, so people in
    // the wrong order of age fail the minimums in residentsArePlausible.
    int years = to.year() - from.year();
    if (to.month() < from.month() || (to.month() == from.month() && to.day() < from.day())) {
        --years;
    }
    return years;
}

}  // namespace

class TestDemoMaker : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();

    void linksFormTheHierarchy();
    void residentsLiveInRoomsOfTheirBuilding();
    void residentsArePlausible();
    void picturesDecode_data();
    void picturesDecode();
    void markersSitOnTheirDrawings();
    void markersLeaveNamesVisible_data();
    void markersLeaveNamesVisible();
    void configNamesThePlaces();
    void sameSeedSameFolder();
    void refusesExistingDatabase();
    void failedDatabaseLeavesNoFile();

private:
    // A dwb row with lb=1 as the tests need it: bmpfile gives the area, aheight the floors and
    // awidth the rooms on a floor.
    struct Building {
        QString area;
        int floors = 0;
        int rooms = 0;
    };

    // Members are destroyed in reverse order, so the connection below is closed before the folder
    // object goes.
    std::unique_ptr<test::TempAppFolder> m_folder;
    std::unique_ptr<Connection> m_cn;
    std::unique_ptr<DemoCommunity> m_community;  // the model the folder was made from
    QStringList m_areas;
    // Keyed by name, so a second building with the same name would replace the first.
    // linksFormTheHierarchy compares the size with the number of rows to catch that.
    QMap<QString, Building> m_buildings;
};

// Qt Test calls this before the other tests and their data functions, so picturesDecode_data can
// already list the areas and buildings.
void TestDemoMaker::initTestCase() {
    m_folder = std::make_unique<test::TempAppFolder>();
    DemoMaker(kSeed).make(m_folder->path());
    m_community = std::make_unique<DemoCommunity>(DemoCommunity::generate(kSeed));
    m_cn = SqlCipherConnection::open(m_folder->file(QStringLiteral("vemra.udl")),
                                     AppSettings::dbPassword());

    const ResultSet areas = m_cn->query(QStringLiteral("select acaption from dwb where lb=0"));
    for (int r = 0; r < areas.rowCount(); ++r) {
        m_areas << areas.text(r, 0);
    }
    const ResultSet buildings = m_cn->query(
        QStringLiteral("select acaption, bmpfile, aheight, awidth from dwb where lb=1"));
    for (int r = 0; r < buildings.rowCount(); ++r) {
        m_buildings.insert(buildings.text(r, 0),
                           Building{buildings.text(r, 1), buildings.value(r, 2).toInt(),
                                    buildings.value(r, 3).toInt()});
    }
}

void TestDemoMaker::linksFormTheHierarchy() {
    QVERIFY2(m_areas.size() >= 5 && m_areas.size() <= 6, qPrintable(m_areas.join(',')));
    // A set drops repeats, so equal sizes mean that no area name occurs twice.
    QCOMPARE(QSet<QString>(m_areas.begin(), m_areas.end()).size(), m_areas.size());
    QVERIFY(m_buildings.size() >= 24 && m_buildings.size() <= 60);
    const ResultSet buildingRows =
        m_cn->query(QStringLiteral("select count(*) from dwb where lb=1"));
    QCOMPARE(buildingRows.value(0, 0).toInt(), m_buildings.size());  // names are unique

    QSet<QString> areasWithBuildings;
    for (auto it = m_buildings.cbegin(); it != m_buildings.cend(); ++it) {
        QVERIFY2(m_areas.contains(it->area), qPrintable(it.key()));
        QVERIFY2(it->floors >= 6 && it->floors <= 18, qPrintable(it.key()));
        QVERIFY2(it->rooms >= 2 && it->rooms <= 6, qPrintable(it.key()));
        areasWithBuildings.insert(it->area);
    }
    // The names collected above were all found in m_areas, so equal sizes mean that no area is
    // without a building.
    QCOMPARE(areasWithBuildings.size(), m_areas.size());

    // The reverse lookup from a person's building to its area reads aHint.
    const ResultSet hints = m_cn->query(QStringLiteral(
        "select count(*) from dwb where lb=1 and (aHint is null or aHint<>acaption)"));
    // Comparing a null aHint with <> gives neither true nor false, which is why the query asks for
    // null separately. A count of 0 means that the hint repeats the building's own name
    // throughout.
    QCOMPARE(hints.value(0, 0).toInt(), 0);
    const ResultSet ver = m_cn->query(QStringLiteral("select ver from ver"));
    QCOMPARE(ver.rowCount(), 1);
    QCOMPARE(ver.text(0, 0).trimmed(), QStringLiteral("2011-11-28"));
}

void TestDemoMaker::residentsLiveInRoomsOfTheirBuilding() {
    // The order by id matters: the first row met for a room is taken as the one the grid shows.
    const ResultSet rs =
        m_cn->query(QStringLiteral("select dwhzlh1, fh1, yhzgx1, sfzz1 from main order by id"));
    QVERIFY2(rs.rowCount() >= 1700 && rs.rowCount() <= 2300,
             qPrintable(QString::number(rs.rowCount())));

    static const QRegularExpression roomKey(QStringLiteral("^(\\d\\d)-(\\d\\d)$"));
    QHash<QString, int> firstRowOfRoom;
    QHash<QString, QString> temporaryOfRoom;
    // The number of rooms in all buildings, floors times rooms per floor: 10 floors with 4 rooms
    // give 40.
    int rooms = 0;
    for (const Building& b : m_buildings) {
        rooms += b.floors * b.rooms;
    }
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString building = rs.text(r, 0);
        const QString room = rs.text(r, 1);
        // Must come before the lookup below, because operator[] would add an empty building for an
        // unknown name.
        QVERIFY2(m_buildings.contains(building), qPrintable(building));
        const auto m = roomKey.match(room);
        QVERIFY2(m.hasMatch(), qPrintable(room));
        const Building& b = m_buildings[building];
        const int floor = m.captured(1).toInt();
        const int number = m.captured(2).toInt();
        // Room 03-02 is floor 3, number 2. Both count from 1 and must fit the building's size.
        QVERIFY2(floor >= 1 && floor <= b.floors && number >= 1 && number <= b.rooms,
                 qPrintable(building + ' ' + room));
        const QString key = building + '/' + room;
        if (!firstRowOfRoom.contains(key)) {
            firstRowOfRoom.insert(key, r);
            // The grid shows the first row of a room: the householder.
            QVERIFY2(rs.text(r, 2) == QStringLiteral("户主"), qPrintable(key));
            temporaryOfRoom.insert(key, rs.text(r, 3));
        } else {
            // Together with the check on the first row this gives exactly one 户主 per occupied
            // room. The sfzz1 value must also be the same for the whole room.
            QVERIFY2(rs.text(r, 2) != QStringLiteral("户主"), qPrintable(key));
            QCOMPARE(rs.text(r, 3), temporaryOfRoom[key]);
        }
    }
    QVERIFY(firstRowOfRoom.size() < rooms);  // some rooms stay empty
}

void TestDemoMaker::residentsArePlausible() {
    const ResultSet rs = m_cn->query(QStringLiteral(
        "select dwhzlh1, fh1, xm1, xb1, sfzh1, yhzgx1, whcd1, hyzk1, jhsj1, lxdh1, lrsj1, sfzz1, "
        "mz1, fz1, hkszd1 from main order by id"));
    // Ages are taken on the model's own reference date, so the result does not change with the day
    // the test runs.
    const QDate today = DemoCommunity::referenceDate();
    static const QStringList educations{QStringLiteral("博士研究生"), QStringLiteral("硕士研究生"),
                                        QStringLiteral("大学本科"),   QStringLiteral("大专"),
                                        QStringLiteral("高中及中专"), QStringLiteral("初中"),
                                        QStringLiteral("小学")};
    static const QRegularExpression mobile(QStringLiteral("^1[3-9]\\d{9}$"));
    static const QRegularExpression chineseName(QStringLiteral("^\\p{Han}{2,4}$"));
    // Text in another form gives an invalid QDate, which the checks below rely on.
    const auto date = [](const QString& text) {
        return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    };

    QSet<QString> ids;
    // Filled when the 户主 of a room is met. Later rows of the room look the date up, which works
    // because the 户主 has the lowest id there.
    QHash<QString, QDate> householderBirth;
    int temporary = 0;
    int han = 0;
    for (int r = 0; r < rs.rowCount(); ++r) {
        const QString who = rs.text(r, 0) + ' ' + rs.text(r, 1) + ' ' + rs.text(r, 2);
        const QString id = rs.text(r, 4);
        // The number is checked against the reference date, and the sex and birth date used below
        // are then read from it.
        QVERIFY2(IdentityNumber::isValid(id, today), qPrintable(who + ' ' + id));
        QVERIFY2(!ids.contains(id), qPrintable(who + ' ' + id));
        ids.insert(id);
        QVERIFY2(rs.text(r, 3) == IdentityNumber::sex(id), qPrintable(who));
        QVERIFY2(chineseName.match(rs.text(r, 2)).hasMatch(), qPrintable(who));
        QVERIFY2(!rs.text(r, 13).isEmpty() && !rs.text(r, 14).isEmpty(), qPrintable(who));

        const QDate birth = IdentityNumber::birthDate(id);
        const int age = yearsBetween(birth, today);
        QVERIFY2(age >= 0 && age <= 100, qPrintable(who));

        // Relations agree with the householder's age.
        const QString room = rs.text(r, 0) + '/' + rs.text(r, 1);
        const QString relation = rs.text(r, 5);
        if (relation == QStringLiteral("户主")) {
            QVERIFY2(age >= 18, qPrintable(who));
            householderBirth.insert(room, birth);
        } else {
            QVERIFY2(householderBirth.contains(room), qPrintable(who));
            // Positive when this person is younger than the householder: births on 1960-05-01 and
            // 1985-04-30 give 24.
            const int younger = yearsBetween(householderBirth[room], birth);
            if (relation == QStringLiteral("子") || relation == QStringLiteral("女")) {
                QVERIFY2(younger >= 18, qPrintable(who));
            } else if (relation.contains(u'孙')) {
                // Two generations of at least 18 years each make 36. contains also takes in longer
                // relation names with 孙 in them.
                QVERIFY2(younger >= 36, qPrintable(who));
            } else if (relation == QStringLiteral("父亲") || relation == QStringLiteral("母亲")) {
                // The arguments are swapped, since a parent must be the older one.
                QVERIFY2(yearsBetween(birth, householderBirth[room]) >= 18, qPrintable(who));
            } else {
                QVERIFY2(QStringList({QStringLiteral("配偶"), QStringLiteral("儿媳"),
                                      QStringLiteral("女婿"), QStringLiteral("其他")})
                             .contains(relation),
                         qPrintable(who + ' ' + relation));
            }
        }

        const QString education = rs.text(r, 6);
        // Below 6 the field must be empty; from 6 on it must be one of the listed levels, so an
        // empty one fails.
        QVERIFY2(age < 6 ? education.isEmpty() : educations.contains(education),
                 qPrintable(who + ' ' + education));
        const QString marital = rs.text(r, 7);
        if (marital == QStringLiteral("初婚")) {
            const QDate married = date(rs.text(r, 8));
            QVERIFY2(married.isValid() && yearsBetween(birth, married) >= 20 && married <= today,
                     qPrintable(who + ' ' + rs.text(r, 8)));
        } else {
            // 初婚 and 未婚 are the two states allowed, and a person who is 未婚 must not have a wedding
            // date.
            QVERIFY2(marital == QStringLiteral("未婚") && rs.text(r, 8).isEmpty(), qPrintable(who));
        }
        const QString phone = rs.text(r, 9);
        QVERIFY2(phone.isEmpty() || mobile.match(phone).hasMatch(), qPrintable(who + ' ' + phone));
        const QString movedIn = rs.text(r, 10);
        if (!movedIn.isEmpty()) {
            // An invalid date sorts before all valid ones, so text that is no date fails at the
            // comparison with birth.
            QVERIFY2(date(movedIn) >= birth && date(movedIn) <= today,
                     qPrintable(who + ' ' + movedIn));
        }
        const QString sfzz = rs.text(r, 11);
        QVERIFY2(sfzz == QStringLiteral("是") || sfzz == QStringLiteral("否"), qPrintable(who));
        // The comparison adds 1 when true and 0 when false.
        temporary += sfzz == QStringLiteral("是");
        QVERIFY2(rs.text(r, 12).endsWith(u'族'), qPrintable(who));
        han += rs.text(r, 12) == QStringLiteral("汉族");
    }
    // With 2000 residents there must be more than 40 and fewer than 666 temporary ones, and in the
    // next line more than 1600 but not all 汉族.
    QVERIFY(temporary > rs.rowCount() / 50 && temporary < rs.rowCount() / 3);
    QVERIFY(han > rs.rowCount() * 8 / 10 && han < rs.rowCount());
}

// One row per picture: the map, the city and the marker, a plan and a photo for each area, and one
// photo for each building. The expected sizes are the model's constants.
void TestDemoMaker::picturesDecode_data() {
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("format");
    QTest::addColumn<QSize>("size");
    QTest::newRow("community map")
        << "image/main.jpg" << QByteArray("jpeg") << DemoCommunity::kMapSize;
    QTest::newRow("city") << "image/city.jpg" << QByteArray("jpeg") << DemoCommunity::kCitySize;
    QTest::newRow("marker") << "123.bmp" << QByteArray("bmp")
                            << QSize(DemoCommunity::kMarkerSize, DemoCommunity::kMarkerSize);
    for (const QString& area : m_areas) {
        QTest::addRow("plan %s", qPrintable(area))
            << "image/" + area + ".jpg" << QByteArray("jpeg") << DemoCommunity::kPlanSize;
        QTest::addRow("photo %s", qPrintable(area))
            << "image/" + area + "sj.jpg" << QByteArray("jpeg") << DemoCommunity::kAreaPhotoSize;
    }
    for (const QString& building : m_buildings.keys()) {
        QTest::addRow("building %s", qPrintable(building))
            << "image/" + building + ".jpg" << QByteArray("jpeg")
            << DemoCommunity::kBuildingPhotoSize;
    }
}

void TestDemoMaker::picturesDecode() {
    QFETCH(QString, file);
    QFETCH(QByteArray, format);
    QFETCH(QSize, size);
    QImageReader reader(m_folder->file(file));
    QCOMPARE(reader.format(), format);
    const QImage image = reader.read();
    QVERIFY2(!image.isNull(), qPrintable(reader.errorString()));
    QCOMPARE(image.size(), size);
    // A drawn scene, not a blank or flat picture.
    const int step = std::max(1, image.width() / 200);
    // Looks at about 200 points across the width, or at each pixel when the picture is narrower
    // than 400. The mask keeps the upper four bits of a channel, so 0x12 and 0x1f count as one
    // colour and JPEG noise does not pass for variety.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += step) {
        for (int x = 0; x < image.width(); x += step) {
            colours.insert(image.pixel(x, y) & 0xf0f0f0);
        }
    }
    QVERIFY2(colours.size() >= 12, qPrintable(QString::number(colours.size())));
}

void TestDemoMaker::markersSitOnTheirDrawings() {
    // Every pixel under each marker is bare block (map) or roof (plan): no house, edge or text.
    const int s = DemoCommunity::kMarkerSize;
    const auto onColour = [s](const QImage& image, QPoint topLeft, QRgb colour) {
        const QRect marker(topLeft, QSize(s, s));
        // A marker reaching past the edge fails here, before pixel is asked for a point outside
        // the image. A picture that did not load has an empty rectangle and fails as well.
        if (!image.rect().contains(marker)) {
            return false;
        }
        // QRect's bottom and right are the last row and column inside it, hence <=.
        for (int y = marker.top(); y <= marker.bottom(); ++y) {
            for (int x = marker.left(); x <= marker.right(); ++x) {
                if (!near(image.pixel(x, y), colour)) {
                    return false;
                }
            }
        }
        return true;
    };

    const QImage map(m_folder->file(QStringLiteral("image/main.jpg")));
    const ResultSet areas =
        m_cn->query(QStringLiteral("select acaption, aleft, atop from dwb where lb=0"));
    for (int r = 0; r < areas.rowCount(); ++r) {
        // Markers are placed in the map's box; the picture lies 8 pixels above its origin.
        const QPoint inPicture(areas.value(r, 1).toInt(),
                               areas.value(r, 2).toInt() - DemoCommunity::kMapPictureTop);
        QVERIFY2(onColour(map, inPicture, DemoPictures::kBlockFill), qPrintable(areas.text(r, 0)));
    }
    const ResultSet buildings =
        m_cn->query(QStringLiteral("select acaption, bmpfile, aleft, atop from dwb where lb=1"));
    // Buildings of one area share its plan, so each plan is decoded once.
    QHash<QString, QImage> plans;
    for (int r = 0; r < buildings.rowCount(); ++r) {
        const QString area = buildings.text(r, 1);
        if (!plans.contains(area)) {
            plans.insert(area, QImage(m_folder->file("image/" + area + ".jpg")));
        }
        // Plan markers are stored in the picture's own coordinates and need no shift, unlike those
        // on the map.
        const QPoint marker(buildings.value(r, 2).toInt(), buildings.value(r, 3).toInt());
        QVERIFY2(onColour(plans[area], marker, DemoPictures::kRoofFill),
                 qPrintable(buildings.text(r, 0)));
    }
}

void TestDemoMaker::markersLeaveNamesVisible_data() {
    // Stored marker (picture coordinates), the name's rectangle as the drawing computes it, the
    // ground the name is drawn on and the name's colour.
    QTest::addColumn<QString>("picture");
    QTest::addColumn<QRect>("marker");
    QTest::addColumn<QRectF>("name");
    QTest::addColumn<QRect>("ground");
    QTest::addColumn<uint>("text");
    const QSize size(DemoCommunity::kMarkerSize, DemoCommunity::kMarkerSize);
    // Finds the model's entry for a stored row by name, since the rectangles of name and ground
    // come from the model and the marker comes from the database.
    QHash<QString, const DemoCommunity::Area*> areas;
    for (const DemoCommunity::Area& a : m_community->areas()) {
        areas.insert(a.name, &a);
    }
    QHash<QString, const DemoCommunity::Building*> buildings;
    for (const DemoCommunity::Building& b : m_community->buildings()) {
        buildings.insert(b.name, &b);
    }
    const ResultSet rows = m_cn->query(
        QStringLiteral("select lb, acaption, bmpfile, aleft, atop from dwb order by id"));
    // An item missing from the table, an extra row or a repeated name in the model makes these
    // numbers differ.
    QCOMPARE(rows.rowCount(), areas.size() + buildings.size());
    for (int r = 0; r < rows.rowCount(); ++r) {
        const QString caption = rows.text(r, 1);
        const QPoint stored(rows.value(r, 3).toInt(), rows.value(r, 4).toInt());
        if (rows.value(r, 0).toInt() == 0) {
            // value gives a null pointer for a name the model does not have, and the next line
            // stops there before it is used.
            const DemoCommunity::Area* a = areas.value(caption);
            QVERIFY2(a, qPrintable(caption));
            QTest::addRow("area %s", qPrintable(caption))
                << QStringLiteral("image/main.jpg")
                << QRect(stored - QPoint(0, DemoCommunity::kMapPictureTop), size)
                << DemoPictures::areaNameRect(*a) << a->block
                << uint(DemoPictures::kAreaNameColour);
        } else {
            const DemoCommunity::Building* b = buildings.value(caption);
            QVERIFY2(b, qPrintable(caption));
            QTest::addRow("building %s", qPrintable(caption))
                << "image/" + rows.text(r, 2) + ".jpg" << QRect(stored, size)
                << DemoPictures::buildingNameRect(*b) << b->footprint
                << uint(DemoPictures::kBuildingNameColour);
        }
    }
}

void TestDemoMaker::markersLeaveNamesVisible() {
    QFETCH(QString, picture);
    QFETCH(QRect, marker);
    QFETCH(QRectF, name);
    QFETCH(QRect, ground);
    QFETCH(uint, text);
    const QString shown = QStringLiteral("name at %1,%2 %3x%4")
                              .arg(name.x())
                              .arg(name.y())
                              .arg(name.width())
                              .arg(name.height());
    // The marker is drawn over the picture, so the two rectangles must not overlap.
    QVERIFY2(!name.intersects(QRectF(marker)), qPrintable(shown));
    QVERIFY2(QRectF(ground).contains(name), qPrintable(shown));

    // The rectangle is where the name is drawn: it holds plenty of name-coloured pixels, and
    // none lie outside it from the ground's top down to the name (where the marker goes; the
    // size line below a building's name is in a near colour).
    const QImage image(m_folder->file(picture));
    QVERIFY(!image.isNull());
    // Widens the rectangle to whole pixels, so that partly covered edge pixels count as inside:
    // from 10.4 to 30.6 becomes columns 10 to 30.
    const QRect inside = name.toAlignedRect();
    int count = 0;
    // Scans the full width of the ground, but stops at the name's last row.
    for (int y = ground.top(); y <= inside.bottom(); ++y) {
        for (int x = ground.left(); x <= ground.right(); ++x) {
            if (near(image.pixel(x, y), text, 24)) {
                QVERIFY2(inside.contains(x, y),
                         qPrintable(QStringLiteral("%1,%2 outside ").arg(x).arg(y) + shown));
                ++count;
            }
        }
    }
    // Without this an undrawn name would pass, as there would be no pixel to find outside the
    // rectangle.
    QVERIFY2(count >= 40, qPrintable(QString::number(count)));
}

void TestDemoMaker::configNamesThePlaces() {
    QSettings ini(m_folder->file(QStringLiteral("inittree.ini")), QSettings::IniFormat);
    // Two to twelve Chinese characters. A missing key reads as empty text and fails the match.
    static const QRegularExpression placeName(QStringLiteral("^\\p{Han}{2,12}$"));
    QSet<QString> places;
    for (const char* key : {"area/c1", "area/c2", "area/c3", "area/c4"}) {
        const QString value = ini.value(QLatin1String(key)).toString();
        QVERIFY2(placeName.match(value).hasMatch(), key);
        places.insert(value);
    }
    // The set drops repeats, so the four names must all differ.
    QCOMPARE(places.size(), 4);
    const QString bmp = ini.value(QStringLiteral("mainbmp/bmp")).toString();
    // The setting holds a bare file name inside the image folder; a picture that does not load has
    // width 0.
    QVERIFY(QImage(m_folder->file("image/" + bmp)).width() > 0);
    QCOMPARE(ini.value(QStringLiteral("mainbmp/avi")).toString(), QStringLiteral("main.avi"));
    QVERIFY(!ini.value(QStringLiteral("mainbmp/map")).toString().contains(QStringLiteral("://")));
}

// Equal seeds must give equal rows and equal files, and the next seed must give different rows in
// both tables, which shows that the seed is really used.
void TestDemoMaker::sameSeedSameFolder() {
    QTemporaryDir same, other;
    DemoMaker(kSeed).make(same.path());
    DemoMaker(kSeed + 1).make(other.path());
    const QString password = AppSettings::dbPassword();
    auto sameCn = SqlCipherConnection::open(same.filePath(QStringLiteral("vemra.udl")), password);
    auto otherCn = SqlCipherConnection::open(other.filePath(QStringLiteral("vemra.udl")), password);
    for (const QString& table : {QStringLiteral("dwb"), QStringLiteral("main")}) {
        const QList<QVariantList> rows = allRows(*m_cn, table);
        QCOMPARE(allRows(*sameCn, table), rows);
        QVERIFY(allRows(*otherCn, table) != rows);
    }
    // The database is left out of the file comparison and compared by rows above: SQLCipher puts a
    // random salt into a new database, so equal content still gives different bytes.
    QStringList files{QStringLiteral("inittree.ini"), QStringLiteral("123.bmp")};
    for (const QString& picture :
         QDir(m_folder->file(QStringLiteral("image"))).entryList(QDir::Files)) {
        files << "image/" + picture;
    }
    // The two files just listed, the map and the city, two pictures per area and one per building.
    // With 5 areas and 30 buildings that makes 44, and a stray picture breaks the count.
    QCOMPARE(files.size(), 2 + 2 + 2 * m_areas.size() + m_buildings.size());
    for (const QString& file : files) {
        QVERIFY2(fileHash(same.filePath(file)) == fileHash(m_folder->file(file)), qPrintable(file));
    }
}

// make has to refuse before it writes anything: the old database and the old picture keep their
// bytes, and no settings file appears.
void TestDemoMaker::refusesExistingDatabase() {
    QTemporaryDir dir;
    const QByteArray database("a clerk's register");
    const QByteArray picture("a clerk's picture");
    QDir(dir.path()).mkpath(QStringLiteral("image"));
    for (const auto& [file, content] : {std::pair{QStringLiteral("vemra.udl"), database},
                                        std::pair{QStringLiteral("image/main.jpg"), picture}}) {
        // f is closed at the end of each round, so the bytes are on disk before make runs.
        QFile f(dir.filePath(file));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QVERIFY_THROWS_EXCEPTION(AppError, DemoMaker(kSeed).make(dir.path()));
    QFile db(dir.filePath(QStringLiteral("vemra.udl")));
    QVERIFY(db.open(QIODevice::ReadOnly));
    QCOMPARE(db.readAll(), database);
    QFile pic(dir.filePath(QStringLiteral("image/main.jpg")));
    QVERIFY(pic.open(QIODevice::ReadOnly));
    QCOMPARE(pic.readAll(), picture);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("inittree.ini"))));
}

void TestDemoMaker::failedDatabaseLeavesNoFile() {
    // The database is written under a scratch name first; here that name is taken by a folder.
    QTemporaryDir dir;
    // A folder of that name keeps make from creating its scratch file.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("vemra.udl.part")));
    // Any standard exception will do here, unlike the refusal above, which must be an AppError.
    QVERIFY_THROWS_EXCEPTION(std::exception, DemoMaker(kSeed).make(dir.path()));
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("vemra.udl"))));
}

TESSALY_TEST_MAIN(TestDemoMaker)
#include "tst_demomaker.moc"
