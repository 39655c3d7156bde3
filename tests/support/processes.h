#pragma once

#include <QFile>
#include <QString>

namespace benchloft::test {

// Whether a process with this id exists (zombies included), read from /proc.
inline bool processExists(qint64 pid)
{
    return pid > 0 && QFile::exists(QStringLiteral("/proc/%1").arg(pid));
}

} // namespace benchloft::test
