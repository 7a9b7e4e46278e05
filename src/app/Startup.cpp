/*
 * Parses the command line, sets the application folder and then either runs one batch job or opens
 * the office in its main window. The batch helpers here print progress to standard output and turn
 * an exception into a line on standard error and exit code 1. On the interactive path openOffice
 * leaves a connected data module in Fdm, runMainWindow shows the window on it, and Fdm is deleted
 * afterwards. AppPath and Fdm are shared state: setupAppPath has to run before the code that reads
 * AppPath, and the window must be gone before Fdm is.
 */
#include "app/Startup.h"

#include "admin/DataBackup.h"
#include "app/PasswordCommand.h"
#include "app/TFMain.h"
#include "app/TFWelcome.h"
#include "app/TessalyApplication.h"
#include "core/AppFolder.h"
#include "core/AppSettings.h"
#include "core/AppState.h"
#include "core/StaleParts.h"
#include "data/DataModule.h"
#include "data/OfficeCopy.h"
#include "data/OpenConnection.h"
#include "data/Schema.h"
#include "demo/DemoMaker.h"
#include "ui/Dialogs.h"
#include "ui/IndexProgress.h"

#include <QCommandLineParser>
#include <QDir>
#include <QFont>
#include <QLibraryInfo>
#include <QLocale>
#include <QScreen>
#include <QTranslator>
#include <cstdio>

namespace tessaly {

namespace {

// Every visible text is Chinese, also in Qt's own dialogs and the browser's pages. The
// installed program brings its copy of Qt's translations; a build uses Qt's own.
void setupLanguage(QApplication& app) {
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    QLocale::setDefault(chinese);
    // The application owns the translator, which has to live as long as it is installed.
    auto* translator = new QTranslator(&app);
    for (const QString& folder :
         {QCoreApplication::applicationDirPath() + QStringLiteral("/../share/tessaly/translations"),
          QLibraryInfo::path(QLibraryInfo::TranslationsPath)}) {
        // Qt goes from specific names such as qtbase_zh_CN down to qtbase_zh within a folder. The
        // first folder with a match wins; if neither has one, the program goes on without a
        // translation.
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)) {
            app.installTranslator(translator);
            return;
        }
    }
}

void setupFonts(QApplication& app) {
    // "宋体" is the window font; where SimSun is missing the Noto CJK faces stand in.
    QFont::insertSubstitutions(QStringLiteral("宋体"),
                               {QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                                QStringLiteral("Noto Sans CJK SC")});
    QFont font(QStringLiteral("宋体"));
    // A size in pixels does not follow the font DPI as points would, so the text keeps fitting the
    // fixed pixel heights of the bars and tabs.
    font.setPixelSize(12);
    app.setFont(font);
}

// Scans the raw arguments, so it works before a QApplication exists. Index 0, the program itself,
// is skipped.
bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], flag) == 0) {
            return true;
        }
    }
    return false;
}

void say(const QString& text) {
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputs("\n", stdout);
}

int makeDemo(const QString& folder) {
    try {
        DemoMaker().make(folder);
        say(QStringLiteral("演示文件夹已生成：") + QDir(folder).absolutePath());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

int newDatabase() {
    try {
        const auto cn = openConnection(AppSettings::dbKind(), AppPath, true);
        Schema::createTables(*cn);
        say(QStringLiteral("新数据库已建立。"));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

// Progress of a long copy on one line, a step at each tenth.
DatabaseCopy::Progress printedProgress() {
    // The closure carries its own last between calls, hence mutable. Starting at -1 makes the
    // first call print even at tenth 0.
    return [last = -1](qint64 done, qint64 total) mutable {
        // With total 250, done 24 gives tenth 0 and done 25 gives 1, which prints a new line. A
        // total of 0 counts as finished (10) and avoids the division.
        const int tenth = total > 0 ? int(done * 10 / total) : 10;
        if (tenth != last) {
            last = tenth;
            say(QStringLiteral("已复制 %1 / %2 行").arg(done).arg(total));
        }
    };
}

int copyToServer() {
    try {
        // The source is opened as MDB outright, whatever kind the settings name, because this copy
        // runs from the file to the server.
        const auto file = openConnection(QStringLiteral("MDB"), AppPath, false);
        const auto tables = OfficeCopy::toServer(*file, AppPath, printedProgress());
        say(QStringLiteral("已复制到服务器：") + OfficeCopy::summary(tables));
        // The copy does not switch the program over; the user has to change the setting as printed
        // here.
        say(QStringLiteral("要改用服务器数据库，请在 %1 的 [database] 中写 kind=SQL"
                           "（或设置环境变量 TESSALY_DB_KIND=SQL），然后重新启动程序。")
                .arg(QDir::toNativeSeparators(AppSettings::settingsFile())));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

int copyFromServer() {
    try {
        const auto tables = OfficeCopy::fromServer(AppPath, printedProgress());
        say(QStringLiteral("已从服务器复制到 vemra.udl：") + OfficeCopy::summary(tables));
        say(QStringLiteral("要改用本机数据库，请在 %1 的 [database] 中写 kind=MDB，"
                           "然后重新启动程序。")
                .arg(QDir::toNativeSeparators(AppSettings::settingsFile())));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}

}  // namespace

OfficeStart openOffice() {
    if (!AppFolder::holdsData(AppPath)) {
        TFWelcome welcome;
        if (Dialogs::exec(&welcome) != QDialog::Accepted) {
            return OfficeStart::WelcomeClosed;
        }
        setupAppPath(welcome.folder());
    }
    // Has to exist before the TFdm constructor, which takes its callback and has settled
    // DbConnected by the time it returns.
    IndexProgress indexProgress;
    Fdm = new TFdm(indexProgress.callback());
    if (!DbConnected) {
        // The message is read out of Fdm, so it is shown before Fdm is deleted.
        Dialogs::plain(Fdm->connectMessage());
        delete Fdm;
        return OfficeStart::ConnectionFailed;
    }
    return OfficeStart::Open;
}

int runTessaly(int argc, char** argv) {
    bool batch = false;
    for (const char* flag : {"--make-demo", "--new-database", "--change-password",
                             "--copy-to-server", "--copy-from-server"}) {
        batch = batch || hasFlag(argc, argv, flag);
    }
    // Qt picks its platform plugin while the application object is constructed, so the variable
    // must be set before that. A value already in the environment is kept.
    if (batch && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // no window is shown; pictures are painted
    }
    TessalyApplication app(argc, argv);
    setupFonts(app);
    setupLanguage(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("社区Tessaly"));
    parser.addHelpOption();
    const QCommandLineOption home(QStringLiteral("home"), QStringLiteral("应用程序文件夹"),
                                  QStringLiteral("DIR"));
    const QCommandLineOption demo(QStringLiteral("make-demo"), QStringLiteral("生成演示文件夹"),
                                  QStringLiteral("DIR"));
    const QCommandLineOption fresh(QStringLiteral("new-database"),
                                   QStringLiteral("在应用程序文件夹中建立新的空数据库"));
    const QCommandLineOption rekey(
        QStringLiteral("change-password"),
        QStringLiteral("修改数据库密码：从标准输入依次读原密码和两次新密码，每行一个"));
    const QCommandLineOption toServer(
        QStringLiteral("copy-to-server"),
        QStringLiteral("把 vemra.udl 的数据复制到 dorn.udl 指定的服务器"));
    const QCommandLineOption fromServer(
        QStringLiteral("copy-from-server"),
        QStringLiteral("把 dorn.udl 指定的服务器的数据复制到新的 vemra.udl"));
    parser.addOptions({home, demo, fresh, rekey, toServer, fromServer});
    // For --help or an unknown option this call ends the process itself, so no folder has been
    // touched by then.
    parser.process(app);

    // With several batch options the order of these tests decides, and one job runs. A demo goes
    // to its own folder, so --home and the removal of stale parts are passed over.
    if (parser.isSet(demo)) {
        // The demo's own settings file, if any, decides the password it is made with.
        setupAppPath(parser.value(demo));
        return makeDemo(parser.value(demo));
    }
    setupAppPath(AppFolder::choose(AppFolder::current(parser.value(home))));
    DataBackup::removeStaleParts();
    // Takes AppPath, so it must follow setupAppPath. It also comes before the jobs below that open
    // the database.
    staleparts::removeDatabaseParts(AppPath);
    if (parser.isSet(fresh)) {
        return newDatabase();
    }
    if (parser.isSet(rekey)) {
        return changePasswordFromConsole();
    }
    if (parser.isSet(toServer)) {
        return copyToServer();
    }
    if (parser.isSet(fromServer)) {
        return copyFromServer();
    }
    switch (openOffice()) {
        case OfficeStart::Open:
            break;
        case OfficeStart::WelcomeClosed:
            return 0;
        case OfficeStart::ConnectionFailed:
            return 1;
    }
    const int code = runMainWindow(*Fdm);
    // The window was local to runMainWindow and is already destroyed, so its reference to the data
    // module is no longer used.
    delete Fdm;
    return code;
}

int runMainWindow(TFdm& dm) {
    TFMain window(dm);
    // Without a window manager (a bare X server) maximizing does nothing: fill the screen.
    window.setGeometry(window.screen()->availableGeometry());
    window.showMaximized();
    // The flag was set in the constructor, and the first showing has already run inside
    // showMaximized. Returning here skips the event loop.
    if (window.endRequested()) {
        return 0;
    }
    return QApplication::exec();
}

}  // namespace tessaly
