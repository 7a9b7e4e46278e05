#pragma once

#include "core/AppState.h"

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QtGlobal>

namespace tessaly::bench {

// A new application folder for one run, removed with it: AppPath points into it and its
// inittree.ini holds the text given (none when empty). A benchmark that could not make it stops
// rather than run on the current folder or without its area tree.
class ScratchFolder {
public:
    explicit ScratchFolder(const QString& inittree = {}) {
        if (!m_dir.isValid()) {
            qFatal("no scratch folder: %s", qPrintable(m_dir.errorString()));
        }
        setupAppPath(m_dir.path());
        if (inittree.isEmpty()) {
            return;
        }
        QFile ini(AppPath + QStringLiteral("inittree.ini"));
        const QByteArray text = inittree.toUtf8();
        if (!ini.open(QIODevice::WriteOnly) || ini.write(text) != text.size() || !ini.flush()) {
            qFatal("cannot write %s", qPrintable(ini.fileName()));
        }
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

private:
    QTemporaryDir m_dir;
};

}  // namespace tessaly::bench
