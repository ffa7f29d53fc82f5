// A small Qt window for the clicked-element and password-field checks: a push button
// "Record Take" at (40, 40) and a password field at (40, 120), window at the screen's corner.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

// With "--plain X" the window sits at x = X, titled "qm-plain-window", and its field takes
// plain text (started without accessibility, it stands for a program hidden from it).
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const bool plain = argc > 2 && QString(argv[1]) == "--plain";
    QWidget window;
    window.setWindowTitle(plain ? "qm-plain-window" : "qm-a11y-window");
    window.setGeometry(plain ? QString(argv[2]).toInt() : 0, 0, 400, 240);
    QPushButton button("Record Take", &window);
    button.setGeometry(40, 40, 160, 40);
    QLineEdit secret(&window);
    if (!plain) secret.setEchoMode(QLineEdit::Password);
    secret.setGeometry(40, 120, 200, 32);
    window.show();
    return app.exec();
}
