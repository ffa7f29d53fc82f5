#pragma once
// One running program per user session. The first launch listens on a local socket in the
// user's runtime folder; a later launch hands the projects it was asked to open to it and
// ends. Only a peer of the same user is heard.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;

namespace qm {

class SingleInstance : public QObject {
public:
    // $XDG_RUNTIME_DIR/quillmere.socket (Qt's runtime location when the variable is unset).
    static QString defaultSocketPath();

    explicit SingleInstance(QString socketPath, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process is now the running instance (a socket left by a program that
    // ended is replaced); false when another live instance holds the lock beside the socket
    // ("<socket>.lock"), whether or not it answers in time.
    bool claim();

    // Sends absolute paths to the running instance; true when they were delivered.
    static bool handOver(const QString& socketPath, const QStringList& paths, int timeoutMs = 2000);

    // The paths another launch handed over, on the main thread.
    std::function<void(const QStringList&)> onPaths;

private:
    void accept();

    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
    int lockFd_ = -1;
};

}  // namespace qm
