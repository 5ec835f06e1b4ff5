// The smallest Qt program with a tray item: the baseline of the start-up
// benchmarks. It shows one icon in the tray, says so on standard output and
// waits in Qt's loop until it is ended.

#include <QApplication>
#include <QIcon>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <cstdio>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QPixmap pixmap(22, 22);
    pixmap.fill(Qt::darkGray);
    QSystemTrayIcon icon{QIcon(pixmap)};
    icon.show();
    std::printf("tray program is running\n");
    std::fflush(stdout);
    return application.exec();
}
