#include "capture/trash.hpp"

#include <QFile>
#include <QString>

namespace qm {

bool moveToTrash(const std::filesystem::path& path) {
    // Qt keeps to the Trash specification (the home trash, else the volume's own) and writes
    // the record file managers restore from; it reads the XDG folders anew each time.
    return QFile::moveToTrash(QString::fromStdString(path.string()));
}

}  // namespace qm
