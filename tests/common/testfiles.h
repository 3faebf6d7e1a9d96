#pragma once
// Whole-file reads and writes for tests that compare the bytes on disk.
#include <QByteArray>
#include <QFile>
#include <QTest>

namespace testfiles {

// The file's bytes, or "<missing>" when it cannot be read.
inline QByteArray readBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Replaces the file's content; a file that cannot be written fails the test.
inline void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

}  // namespace testfiles
