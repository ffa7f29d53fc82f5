#pragma once
// One running program per user session. The first launch listens on a local socket in the
// user's runtime folder; a later launch hands the projects it was asked to open, and the
// switches saying how to show them, to it and ends. Only a peer of the same user is heard.
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <string>
#include <vector>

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

    // What another launch hands over: absolute paths of projects, and command-line arguments
    // (switches and their values, in order) for the windows of those projects.
    struct HandOver {
        QStringList paths;
        std::vector<std::string> arguments;
    };

    // Sends absolute paths and the arguments to the running instance; true when they were
    // delivered. An argument holding a line break is not sent.
    static bool handOver(const QString& socketPath, const QStringList& paths,
                         const std::vector<std::string>& arguments = {}, int timeoutMs = 2000);

    // What another launch handed over, on the main thread.
    std::function<void(const HandOver&)> onHandOver;

private:
    void accept();

    QString socketPath_;
    std::unique_ptr<QLocalServer> server_;
    int lockFd_ = -1;
};

}  // namespace qm
