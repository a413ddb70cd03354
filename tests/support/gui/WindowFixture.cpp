/*
 * Builds the program's windows around a FakePlatform inside a temporary directory that stays the
 * current directory for the fixture's whole life. Both constructors switch directory before
 * anything else, so a config written by the second one sits where CreateAppWindows is pointed, and
 * ConfigPath, PathOf, ReadConfig and WriteConfig all resolve inside that same directory. Restart
 * resets and recreates the windows through Create, keeping platform_ and its records, and the
 * destructor resets the windows before restoring the previous directory.
 */
#include "gui/WindowFixture.h"

#include <QDir>
#include <QFile>

namespace tav::test {

WindowFixture::WindowFixture() : previousDir_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
    Create();
}

WindowFixture::WindowFixture(const QByteArray& config) : previousDir_(QDir::currentPath()) {
    QDir::setCurrent(dir_.path());
    WriteConfig(config);
    Create();
}

// The windows are reset while the temporary directory is still current; dir_ is a member, so it is
// destroyed only after this body has run.
WindowFixture::~WindowFixture() {
    windows_.Reset();
    QDir::setCurrent(previousDir_);
}

void WindowFixture::Create() {
    windows_ = CreateAppWindows(platform_, ConfigPath().toStdString());
}

void WindowFixture::Restart() {
    // The old windows are destroyed before the new ones are created, so two sets never exist at
    // once.
    windows_.Reset();
    Create();
}

void WindowFixture::Show() {
    Form().ShowAsStarted();
    if (!QTest::qWaitForWindowExposed(&Form())) {
        QTest::qFail("the main window was not exposed", __FILE__, __LINE__);
    }
}

QString WindowFixture::ConfigPath() const {
    return PathOf(QStringLiteral("config.cfg"));
}

QString WindowFixture::PathOf(const QString& name) const {
    return QDir(dir_.path()).filePath(name);
}

QByteArray WindowFixture::ReadConfig() const {
    QFile file(ConfigPath());
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

void WindowFixture::WriteConfig(const QByteArray& bytes) const {
    QFile file(ConfigPath());
    // A short write counts as a failure just like a failed open.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size()) {
        QTest::qFail("config.cfg could not be written", __FILE__, __LINE__);
    }
}

void WindowFixture::RemoveConfig() const {
    QFile::remove(ConfigPath());
}

// Example: MakeConfig(2, "AB") gives byte 0 = 2, bytes 1..20, 121 and 122 = reserved, bytes 21 and
// 22 = 'A' and 'B', and bytes 23..120 NUL; a 150-byte name keeps only its first 100 bytes, which
// fill 21..120 exactly.
QByteArray WindowFixture::MakeConfig(std::uint8_t language, const std::string& company,
                                     char reserved) {
    QByteArray bytes(123, '\0');
    bytes[0] = static_cast<char>(language);
    for (int i = 1; i <= 20; ++i) {
        bytes[i] = reserved;
    }
    bytes[121] = reserved;
    bytes[122] = reserved;
    const std::size_t n = std::min<std::size_t>(company.size(), 100);
    for (std::size_t i = 0; i < n; ++i) {
        bytes[static_cast<qsizetype>(21 + i)] = company[i];
    }
    return bytes;
}

}  // namespace tav::test
