// A small Qt window for the clicked-element and password-field checks: a push button
// "Record Take" at (40, 40) and a password field at (40, 120), window at the screen's corner.
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle("qm-a11y-window");
    window.setGeometry(0, 0, 400, 240);
    QPushButton button("Record Take", &window);
    button.setGeometry(40, 40, 160, 40);
    QLineEdit secret(&window);
    secret.setEchoMode(QLineEdit::Password);
    secret.setGeometry(40, 120, 200, 32);
    window.show();
    return app.exec();
}
