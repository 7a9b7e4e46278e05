/*
 * Runs the browser as a separate program and talks to it in lines of text: commands go to its
 * standard input, load reports come back on its standard output. The program starts in the
 * constructor, and commands can follow at once. Whether it fails to start or exits later, finish
 * tells the owner once, and later commands are dropped.
 */
#include "map/WebViewProcess.h"

#include <unistd.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace tessaly {

namespace {

constexpr qsizetype kLongestReport = 64 * 1024;

}  // namespace

WebViewProcess::WebViewProcess(const QString& program, Handlers handlers, QObject* parent)
    : QObject(parent), m_process(new QProcess(this)), m_handlers(std::move(handlers)) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (geteuid() == 0 && !environment.contains(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"))) {
        // The engine's sandbox refuses to start as root (tests, CI); users are not root.
        environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    }
    m_process->setProcessEnvironment(environment);
    // Error output goes to this application's own, so that only standard output is parsed for
    // reports.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &WebViewProcess::readReports);
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess emits no finished signal when the start fails, so this case must call finish
        // itself. A crash is followed by finished and needs nothing here.
        if (error == QProcess::FailedToStart) {
            finish();
        }
    });
    connect(m_process, &QProcess::finished, this, &WebViewProcess::finish);
    m_process->start(program, {});
}

WebViewProcess::~WebViewProcess() {
    // Waiting below can emit finished and so run finish; with the handlers emptied, the owner is
    // not called back during destruction.
    m_handlers = {};
    if (m_process->state() != QProcess::NotRunning) {
        // Closing its input ends the browser; one that hangs is ended outright.
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(3000)) {
            m_process->kill();
            m_process->waitForFinished(1000);
        }
    }
}

QString WebViewProcess::installedProgram() {
    const QString folder = QCoreApplication::applicationDirPath();
    for (const QString& candidate :
         {folder + QStringLiteral("/tessaly-webview"),
          folder + QStringLiteral("/../libexec/tessaly/tessaly-webview")}) {
        const QFileInfo file(candidate);
        if (file.isFile() && file.isExecutable()) {
            return file.absoluteFilePath();
        }
    }
    return {};
}

namespace {

QByteArray sizeText(QSize size) {
    return QByteArray::number(size.width()) + ' ' + QByteArray::number(size.height());
}

}  // namespace

void WebViewProcess::embed(quintptr window, QSize size) {
    // Window 4660 at 800 by 600 is sent as "embed 4660 800 600".
    send("embed " + QByteArray::number(quint64(window)) + ' ' + sizeText(size));
}

void WebViewProcess::resize(QSize size) {
    send("size " + sizeText(size));
}

void WebViewProcess::open(const QUrl& page) {
    // One word on one line: the encoded form escapes blanks and line breaks.
    send("open " + page.toEncoded(QUrl::FullyEncoded));
}

void WebViewProcess::send(const QByteArray& line) {
    if (!m_ended) {
        m_process->write(line + '\n');
    }
}

void WebViewProcess::readReports() {
    while (m_process->canReadLine()) {
        handle(m_process->readLine().trimmed());
    }
    // Complete lines are consumed above, so what remains is one unfinished line; up to 65536 bytes
    // of it may wait for the next signal.
    if (m_process->bytesAvailable() > kLongestReport) {
        // Not the browser program: nothing it says is a report.
        m_process->kill();
    }
}

void WebViewProcess::handle(const QByteArray& line) {
    const QList<QByteArray> words = line.split(' ');
    // A report has exactly three words, such as "loaded 1" and an encoded address; other lines are
    // ignored.
    if (words.size() == 3 && words.at(0) == "loaded" &&
        (words.at(1) == "1" || words.at(1) == "0")) {
        const bool ok = words.at(1) == "1";
        // One success is remembered for good, so a later failed load still ends with true.
        m_loadedAny = m_loadedAny || ok;
        if (m_handlers.loaded) {
            m_handlers.loaded(ok, QUrl::fromEncoded(words.at(2)));
        }
    }
}

void WebViewProcess::finish() {
    if (m_ended) {
        return;
    }
    // Set before the handler runs, so a command sent from within it is dropped.
    m_ended = true;
    if (m_handlers.ended) {
        m_handlers.ended(m_loadedAny);
    }
}

}  // namespace tessaly
