#pragma once

// A desktop of the test's own: an xdg-open first on PATH that notes the arguments of each call
// and exits with the code the test chose, as xdg-open exits 3 where no program opens the kind.
// Held, it waits for release() first (at most 20 s). Without an opener, PATH holds no xdg-open
// at all. The PATH before comes back when it goes.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>
#include <vector>

namespace picmove::ui::testing {

class FakeDesktop {
  public:
    enum class Opener { present, missing };

    explicit FakeDesktop(int exit_code = 0, Opener opener = Opener::present)
        : path_before_(qgetenv("PATH")) {
        if (opener == Opener::missing) {
            qputenv("PATH", QFile::encodeName(dir_.path()));
            return;
        }
        exit_with(exit_code);
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + path_before_);
    }
    FakeDesktop(const FakeDesktop&) = delete;
    FakeDesktop& operator=(const FakeDesktop&) = delete;
    ~FakeDesktop() { qputenv("PATH", path_before_); }

    // Builtins and sleep alone: PATH may name nothing else.
    void exit_with(int code, bool held = false) {
        const QString script = dir_.filePath(QStringLiteral("xdg-open"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        const QByteArray folder = QFile::encodeName(dir_.path());
        QByteArray text =
            "#!/bin/sh\n{ printf '%s' \"$#\"; for a in \"$@\"; do printf '\\t%s' \"$a\"; "
            "done; printf '\\n'; } >> '" +
            folder + "/calls'\n";
        if (held) {
            text += "i=0\nwhile [ ! -e '" + folder +
                    "/release' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n";
        }
        text += "exit " + QByteArray::number(code) + "\n";
        file.write(text);
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void release() { QFile(dir_.filePath(QStringLiteral("release"))).open(QIODevice::WriteOnly); }

    // The arguments of each call so far.
    std::vector<QStringList> calls() const {
        QFile file(dir_.filePath(QStringLiteral("calls")));
        std::vector<QStringList> found;
        if (!file.open(QIODevice::ReadOnly)) {
            return found;
        }
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty()) {
                QStringList fields = QString::fromUtf8(line).split(QLatin1Char('\t'));
                fields.removeFirst();
                found.push_back(fields);
            }
        }
        return found;
    }

  private:
    QTemporaryDir dir_;
    QByteArray path_before_;
};

}  // namespace picmove::ui::testing
