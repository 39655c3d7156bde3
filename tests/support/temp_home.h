#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

namespace benchloft::test {

// Points HOME at a fresh temporary directory for the life of the object, so that the documents
// directory and every file the program writes live there and never in a real user's home.
class TempHome {
public:
    TempHome();
    ~TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    // The documents directory the program sees (created).
    QString documents() const;
    // Writes a file below the home directory, creating its folders; false when that fails.
    bool writeFile(const QString& relativePath, const QByteArray& content = {}) const;

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome;
};

} // namespace benchloft::test
