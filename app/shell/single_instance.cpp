#include "app/shell/single_instance.hpp"

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

namespace qm {

namespace {

// A hand-over is a few paths; anything longer is not one.
constexpr qint64 largestMessage = 256 * 1024;

// A hand-over is one line per path (absolute, so starting with "/") and one line per
// argument, marked by a leading tab; older programs ignore the arguments' lines.
constexpr char argumentMark = '\t';

bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    const auto descriptor = static_cast<int>(socket.socketDescriptor());
    if (descriptor < 0 || ::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0) return false;
    return credentials.uid == ::getuid();
}

}  // namespace

QString SingleInstance::defaultSocketPath() {
    QString folder = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder))
        folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    return QDir(folder).filePath("quillmere.socket");
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool SingleInstance::claim() {
    // The running instance holds a lock beside the socket for as long as it lives; the
    // system drops it however the program ends. A busy instance that does not answer in
    // time (its backlog full, say) still holds it, so its socket is never taken over.
    const QString lockPath = socketPath_ + QStringLiteral(".lock");
    lockFd_ = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ >= 0 && ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0) {
        ::close(lockFd_);
        lockFd_ = -1;
        return false;
    }
    // Without a lock file (a read-only folder) a live instance is known only by its answer.
    if (lockFd_ < 0) {
        QLocalSocket probe;
        probe.connectToServer(socketPath_);
        if (probe.waitForConnected(500)) return false;
    }
    // Nobody holds the lock: whatever socket file is left belongs to a program that ended.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        server_.reset();
        return true;  // still the only instance we know of; just not reachable
    }
    QObject::connect(server_.get(), &QLocalServer::newConnection, this, [this] { accept(); });
    return true;
}

void SingleInstance::accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        socket->setParent(this);
        if (!peerIsThisUser(*socket)) {
            socket->abort();
            socket->deleteLater();
            continue;
        }
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QLocalSocket::readyRead, socket, [socket, buffer] {
            buffer->append(socket->readAll());
            if (buffer->size() > largestMessage) socket->abort();
        });
        QObject::connect(socket, &QLocalSocket::disconnected, socket, [this, socket, buffer] {
            buffer->append(socket->readAll());
            socket->deleteLater();
            if (buffer->size() > largestMessage || !buffer->endsWith('\n')) return;
            HandOver handed;
            for (const QByteArray& line : buffer->split('\n')) {
                if (line.startsWith(argumentMark)) {
                    handed.arguments.push_back(line.mid(1).toStdString());
                    continue;
                }
                const QString path = QString::fromUtf8(line);
                if (!path.isEmpty() && QDir::isAbsolutePath(path)) handed.paths.push_back(path);
            }
            if (onHandOver) onHandOver(handed);
        });
    }
}

bool SingleInstance::handOver(const QString& socketPath, const QStringList& paths,
                              const std::vector<std::string>& arguments, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(timeoutMs)) return false;
    QByteArray message;
    for (const QString& path : paths) {
        if (path.contains('\n')) continue;  // a line is one path
        message += QDir::cleanPath(QDir::current().absoluteFilePath(path)).toUtf8() + '\n';
    }
    for (const std::string& argument : arguments) {
        if (argument.find_first_of("\r\n") != std::string::npos) continue;
        message += argumentMark + QByteArray::fromStdString(argument) + '\n';
    }
    if (message.isEmpty()) message = "\n";
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs)) return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
    return true;
}

}  // namespace qm
