// Writes the program's icon as PNG files for the icon theme, one folder per size
// (FOLDER/16x16/apps/org.quillmere.Quillmere.png ... 256x256), drawn as the windows draw it.
#include <QGuiApplication>
#include <QDir>
#include <QImage>

#include <cstdio>

#include "app/look/app_icon.hpp"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qm_write_icons FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString dir = folder + QStringLiteral("/%1x%1/apps").arg(size);
        if (!QDir().mkpath(dir) || !qm::applicationIconImage(size).save(dir + "/org.quillmere.Quillmere.png", "PNG")) {
            std::fprintf(stderr, "qm_write_icons: cannot write into %s\n", qPrintable(dir));
            return 1;
        }
    }
    return 0;
}
